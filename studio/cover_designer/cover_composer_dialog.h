#pragma once

// The Cover Designer: the board beside a rail with the pagination and message banners, the print
// check's findings and the document controls (the trim, paper and guides, the active surface's
// colour, artwork and crop and its PNG export, and for prose books the spine's page count). "Apply
// cover" completes with the validated composition, "Remove cover" (after a question) with the
// removal, "Cancel" with nothing. Undo, redo and removing the selected layer have their keys over the
// whole dialog; Delete and Backspace stay with a text field that has the focus.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include "export/cover/cover_composition.h"
#include "export/cover/cover_preflight.h"
#include "export/cover/prose_cover_pagination.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/theme.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace qv {

class AvatarImageLoader;
class CoverComposerCanvas;
class BusyRing;
class CoverComposerController;
class CoverElementInspector;
class CoverLayersPanel;
class CoverTemplateGallery;
struct CoverTemplateSelection;

struct ApplyCoverComposerEditResult {
  CoverComposition composition;
  bool operator==(const ApplyCoverComposerEditResult&) const = default;
};
struct RemoveCoverComposerEditResult {
  bool operator==(const RemoveCoverComposerEditResult&) const = default;
};
using CoverComposerEditResult = std::variant<ApplyCoverComposerEditResult, RemoveCoverComposerEditResult>;

struct CoverComposerDialogInput {
  std::optional<CoverComposition> initialComposition{};  // none for a book without a cover
  double trimWidthPt = 432;
  double trimHeightPt = 648;
  std::int64_t pageCount = 0;
  PrintCoverReadingDirection readingDirection = PrintCoverReadingDirection::leftToRight;
  std::vector<IllustrationAsset> assets{};
  std::optional<bool> isNewCover{};  // none: new exactly when there is no initial composition
  std::optional<QString> title{};
  std::optional<QString> creator{};
  std::optional<CoverPaginationStatus> paginationStatus{};  // prose books
  std::optional<CoverCompositionIssue> initialIssue{};
  AvatarImageLoader* imageLoader = nullptr;  // where the artwork's pictures come from; none: not loaded
  Theme theme = Theme::classic();  // the look the designer is drawn in
  // Stores a picture as a new illustration of the project and answers it; none: "Add artwork" offers
  // no upload.
  std::function<QCoro::Task<IllustrationAsset>(QByteArray bytes, QString fileName)> uploadArtwork{};
  // Asks the author for the picture to upload (its bytes and file name); none when cancelled. None:
  // the system's open-file dialog.
  std::function<QCoro::Task<std::optional<std::pair<QByteArray, QString>>>(QWidget* parent)> pickArtwork{};
  // What a printer would say of a cover, for the findings shown beside the design; none: no findings.
  std::function<QCoro::Task<std::vector<CoverCompositionIssue>>(CoverComposition composition, double trimWidthPt,
                                                                double trimHeightPt, std::int64_t pageCount)>
      preflight{};
  // One surface of the cover as it stands, as a 300 dpi PNG; none: no PNG export.
  std::function<QCoro::Task<QByteArray>(CoverComposition composition, CoverSurface surface)> renderSurfacePng{};
  // Where to write an exported picture, proposing `suggestedName`; empty when cancelled. None: the
  // system's save dialog.
  std::function<QCoro::Task<QString>(QWidget* parent, QString suggestedName)> pickSavePath{};
  // Starts following the book's trim and page count: the designer hands in where a change goes and
  // keeps the returned handle while it is open. None: they stay as opened.
  std::function<std::shared_ptr<void>(std::function<void(double trimWidthPt, double trimHeightPt, std::int64_t pageCount)>)>
      followBookSize{};
};

// The number a measurement or crop field shows: whole numbers bare ("9"), others to four decimals
// without trailing zeros ("0.1621", "0.18").
QString coverFieldNumber(double value);
// The line of the pagination banner; empty without a status.
QString coverPaginationLabel(const std::optional<CoverPaginationStatus>& status);
// The book's trim as the designer shows it: "Trim 6 × 9 in (432 × 648 pt)".
QString coverTrimLabel(double trimWidthPt, double trimHeightPt);

class CoverComposerDialog : public QuorvantaDialog {
  Q_OBJECT

 public:
  // `newId` gives each element the designer or a template adds a fresh id.
  CoverComposerDialog(CoverComposerDialogInput input, std::function<QString()> newId, QWidget* parent = nullptr);
  ~CoverComposerDialog() override;

  // Shows the designer over `anchor`'s window; completes when it closes.
  static QCoro::Task<std::optional<CoverComposerEditResult>> run(QWidget* anchor, CoverComposerDialogInput input);
  // The kinds of picture "Upload picture…" takes, as file extensions.
  static QStringList artworkFileTypes();

  CoverComposerController* controller() const { return m_controller; }
  CoverComposerCanvas* canvas() const { return m_canvas; }
  CoverSurface activeSurface() const { return m_activeSurface; }
  const std::optional<QString>& message() const { return m_message; }
  // While shown, the rail holds the template gallery alone.
  CoverTemplateGallery* templateGallery() const { return m_gallery; }
  CoverElementInspector* inspector() const { return m_inspector; }
  CoverLayersPanel* layersPanel() const { return m_layers; }
  QScrollArea* rail() const { return m_rail; }
  bool templatesShown() const { return m_showTemplates; }
  // Puts the chosen template in as one undo step, asking "Replace cover design?" first unless the
  // cover is still the untouched starter; a template that cannot be built leaves its message.
  QCoro::Task<void> applyTemplateSelection(CoverTemplateSelection selection);
  const std::optional<CoverComposerEditResult>& result() const { return *m_result; }
  // The size of the content box for a screen of that height: 1260 wide, the height less 300 held to
  // 260..720.
  static QSize contentSize(int screenHeight);

  // "Apply cover": the pending gesture committed, the fields checked (the focus to "Bleed (pt)" when
  // one fails), the composition validated; it closes with the result or shows the message.
  void apply();
  // "Remove cover": asks first, closes with the removal on yes.
  QCoro::Task<void> removeCover();

  // The book's trim or page count changed while the designer is open (its format was edited): the
  // board, the trim line and the findings follow.
  void setBookSize(double trimWidthPt, double trimHeightPt, std::int64_t pageCount);
  double trimWidthPt() const { return m_input.trimWidthPt; }
  double trimHeightPt() const { return m_input.trimHeightPt; }
  const std::vector<IllustrationAsset>& assets() const { return m_input.assets; }
  // "Upload picture…" of "Add artwork": the picked picture stored as an illustration, offered from
  // then on and placed on the active surface; a failure shows in the message banner.
  QCoro::Task<void> uploadArtwork();
  bool uploading() const { return m_uploading; }
  // The findings of the last check of the cover as it stands (empty before the first one ends).
  const std::vector<CoverCompositionIssue>& findings() const { return m_findings; }
  // "Export as PNG…": the active surface drawn at 300 dpi and written where the author says; the
  // banner tells how it went.
  QCoro::Task<void> exportSurfacePng();
  bool exporting() const { return m_exporting; }
  // True while a check of the present cover is pending or running.
  bool checking() const { return m_checkPending || m_checkRunning; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Field;
  static std::vector<QWidget*> actionsFor(CoverComposerDialog* self, bool removable);
  void build();
  void layoutBody();
  void refresh();
  void onControllerChanged();
  Field* addField(QVBoxLayout* into, const QString& label, const QString& key,
                  std::function<QString(const QString&)> check, std::function<void(const QString&)> changed);
  void updateSurface(const CoverSurfaceSpec& spec, bool checkpoint);
  QWidget* buildAddToolbar();
  void showTemplates(bool shown);
  void scheduleInspectorFocus();
  bool validateFields();
  void fillArtworkMenu();
  void fillSurfaceArt();
  void addAsset(const IllustrationAsset& asset);
  void scheduleCheck();
  QCoro::Task<void> runCheck();
  void showFindings();

  CoverComposerDialogInput m_input;
  CoverComposerController* m_controller = nullptr;
  CoverComposerCanvas* m_canvas = nullptr;
  QWidget* m_body = nullptr;
  QWidget* m_canvasPane = nullptr;
  QScrollArea* m_rail = nullptr;
  QWidget* m_editPanels = nullptr;
  CoverTemplateGallery* m_gallery = nullptr;
  CoverElementInspector* m_inspector = nullptr;
  CoverLayersPanel* m_layers = nullptr;
  QComboBox* m_addSurface = nullptr;
  QToolButton* m_undo = nullptr;
  QToolButton* m_redo = nullptr;
  QPushButton* m_addArtwork = nullptr;
  QWidget* m_paginationRow = nullptr;
  BusyRing* m_paginationBusy = nullptr;
  QLabel* m_paginationIcon = nullptr;
  QLabel* m_paginationBanner = nullptr;
  QLabel* m_messageBanner = nullptr;
  QComboBox* m_paper = nullptr;
  Field* m_caliper = nullptr;
  Field* m_bleed = nullptr;
  Field* m_safeMargin = nullptr;
  QCheckBox* m_barcode = nullptr;
  QLabel* m_surfaceHeading = nullptr;
  Field* m_background = nullptr;
  QComboBox* m_surfaceArt = nullptr;
  QWidget* m_cropRow = nullptr;
  std::vector<Field*> m_crop;
  QWidget* m_pagination = nullptr;
  QComboBox* m_paginationMode = nullptr;
  Field* m_manualCount = nullptr;
  std::vector<std::unique_ptr<Field>> m_fields;
  CoverSurface m_activeSurface = CoverSurface::front;
  std::optional<QString> m_lastSelected;
  std::optional<QString> m_message;
  std::function<QString()> m_newId;
  bool m_showTemplates = false;
  std::shared_ptr<std::optional<CoverComposerEditResult>> m_result;
  bool m_refreshing = false;
  QLabel* m_trimLabel = nullptr;
  QWidget* m_findingsPanel = nullptr;
  QVBoxLayout* m_findingsList = nullptr;
  QTimer* m_checkTimer = nullptr;
  std::vector<CoverCompositionIssue> m_findings;
  std::uint64_t m_checkGeneration = 0;
  bool m_checkPending = false;
  bool m_checkRunning = false;
  bool m_uploading = false;
  bool m_exporting = false;
  QPushButton* m_exportPng = nullptr;
  std::shared_ptr<void> m_bookSizeWatch;
};

}  // namespace qv
