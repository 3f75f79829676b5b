#pragma once

// The picture book's outputs: the preview and export menus of its toolbar, the print PDF and the
// fixed-layout EPUB (each previewed, or previewed and written), the print cover (edited in the Cover
// Designer, previewed and written), the findings dialog with its jump to the page concerned, and the
// accessibility audit. They run one at a time under the studio's exporting flag; only the pictures a
// book shows (placed ones and the digital cover) are fetched, one after the other, from web
// addresses only.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#endif
#include "export/cover/cover_preflight.h"
#include "studio/fixed_layout_export/comic_export_menus.h"
#include "studio/fixed_layout_export/fixed_layout_output_flow.h"

#include <QObject>
#include <QPointer>

namespace qv {

class PictureBookStudioState;
struct PictureBookPreflightIssue;
struct Theme;

// The menu choice.
enum class PictureBookOutputFormat { pdf, epub, printCoverPdf };

class PictureBookOutputMenu : public FixedLayoutOutputMenu {
  Q_OBJECT
 public:
  // Chooses an entry as a click would (for keyboard paths and tests).
  void choose(PictureBookOutputFormat format) { pick(int(format)); }

 signals:
  void chosen(PictureBookOutputFormat format);

 protected:
  PictureBookOutputMenu(const Theme& theme, const QString& tooltip, const QString& icon, bool ringWhenBusy,
                        const QStringList& labels, QWidget* parent);
};

// "Preview picture book": "Preview PDF", "Preview EPUB", "Preview print cover PDF".
class PictureBookPreviewMenu : public PictureBookOutputMenu {
  Q_OBJECT
 public:
  explicit PictureBookPreviewMenu(const Theme& theme, QWidget* parent = nullptr);
};

// "Export picture book": "Print PDF", "Fixed-layout EPUB", "Print cover PDF"; a ring while busy.
class PictureBookExportMenu : public PictureBookOutputMenu {
  Q_OBJECT
 public:
  explicit PictureBookExportMenu(const Theme& theme, QWidget* parent = nullptr);
};

// The open picture-book studio as its output flows see it.
class PictureBookOutputStudio : public FixedLayoutBookStudio<PictureBookDocument, PictureBookSpread> {
 public:
  // The project's illustrations as the studio holds them.
  virtual std::vector<IllustrationAsset> assets() const = 0;
  // Goes to a clicked finding's spread, page and element.
  virtual void selectPreflightIssue(const PictureBookPreflightIssue& issue) = 0;
};

// The illustrations a book shows, by id text: those its image elements place and its digital cover.
QSet<QString> pictureBookShownAssetIds(const PictureBookDocument& document,
                                       const std::vector<PictureBookSpread>& spreads);

QCoro::Task<void> exportPictureBookPdf(std::shared_ptr<PictureBookOutputStudio> studio,
                                       FixedLayoutOutputServices services, bool allowExport = true);
QCoro::Task<void> exportPictureBookEpub(std::shared_ptr<PictureBookOutputStudio> studio,
                                        FixedLayoutOutputServices services, bool allowExport = true);
QCoro::Task<void> showPictureBookAudit(std::shared_ptr<PictureBookOutputStudio> studio,
                                       FixedLayoutOutputServices services);

// The studio's output operations over its state and its frame; what they need of the network, the
// file dialogs and the fonts comes in `services`.
class PictureBookOutputs : public QObject {
  Q_OBJECT
 public:
  PictureBookOutputs(PictureBookStudioState* state, QWidget* anchor, FixedLayoutOutputServices services,
                     QObject* parent = nullptr);

  QCoro::Task<void> _exportPdf(bool allowExport = true);
  QCoro::Task<void> _exportEpub(bool allowExport = true);
  QCoro::Task<void> _exportPrintCover(bool allowExport = true);
  QCoro::Task<void> _editPrintCover(std::optional<CoverCompositionIssue> initialIssue = std::nullopt);
  QCoro::Task<bool> _confirmPrintCoverIssues(std::vector<CoverCompositionIssue> issues, bool allowExport);
  QCoro::Task<void> _showAccessibilityAudit();
  void _showMessage(const QString& text);

  // Runs the chosen output in the background: a preview, or (`allowExport`) an export.
  void start(PictureBookOutputFormat format, bool allowExport);

 private:
  QPointer<PictureBookStudioState> m_state;
  std::shared_ptr<PictureBookOutputStudio> m_studio;
  FixedLayoutOutputServices m_services;
};

}  // namespace qv
