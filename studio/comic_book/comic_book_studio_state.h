#pragma once

// The working state of an open comic book: the document and its spreads as edited, the selection (four
// ids that may go stale and come back with an undo), the undo history, and the saving of the whole
// layout 900 ms after the last edit through an editor save session, paused on a "changed elsewhere"
// refusal until the author reloads or overwrites. It holds no widgets: the frame shows it and runs its
// commands, and what it asks the author goes through the questions it is given.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "export/fixed_layout/comic_book_layout.h"
#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_data.h"
#include "platform/async/clock.h"
#include "platform/state/shared_ref.h"
#include "studio/components/canvas/layout_history.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct ComicBookPage;
struct ComicElement;
struct ComicPanel;

using ComicSpreads = std::vector<ComicBookSpread>;

// What one save sends: copies of the document and the spreads, and the edit count they were taken at.
struct ComicSaveSnapshot {
  ComicBookDocument document;
  std::int64_t revision = 0;
  ComicSpreads spreads;
};

// The entries of the "Page actions" menu.
enum class ComicPageAction { duplicate, moveEarlier, moveLater, remove };

// The request handed to Story Assist: the page size in points and the book it writes for.
struct ComicStoryAssistRequest {
  double trimWidthPt = 0;
  double trimHeightPt = 0;
  double safeMarginPt = 36;
  QString title;
  QString readingDirection;
  QString defaultBackground = QStringLiteral("#FFFFFF");  // of the new pages
};

// The author's answers the state asks for. Each may be left empty: a missing question answers no.
struct ComicBookStudioQuestions {
  // A removal asked with "Cancel" and "Delete": true to remove.
  std::function<QCoro::Task<bool>(QString title, QString message)> confirmRemoval;
  // "Resolve editing conflict": "reload", "overwrite", or none for Cancel.
  std::function<QCoro::Task<std::optional<QString>>()> resolveConflict;
  // A short notice to the author (a snack bar).
  std::function<void(const QString&)> notify;
  // One image file chosen by the author: its name and bytes; none when nothing was chosen.
  std::function<QCoro::Task<std::optional<std::pair<QString, QByteArray>>>()> pickImage;
  // "Illustration alt text": the text exactly as typed, or none for Cancel.
  std::function<QCoro::Task<std::optional<QString>>(IllustrationAsset)> askAltText;
  // "Illustration is in use": "remove", "replace" (offered only when `canReplace`), or none.
  std::function<QCoro::Task<std::optional<QString>>(int placements, bool canReplace)> resolveAssetInUse;
  // "Choose replacement" among the other illustrations: the chosen id, or none.
  std::function<QCoro::Task<std::optional<Uuid>>(std::vector<IllustrationAsset>)> chooseReplacement;
  // Story Assist: asks for the script and shows the proposal; each page the author accepts comes back
  // as one new spread through `accept`. Throws when it fails.
  std::function<QCoro::Task<void>(ComicStoryAssistRequest, std::function<void(ComicSpreads)> accept)> storyAssist;
};

class ComicBookStudioState : public QObject, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSaveDelay = std::chrono::milliseconds(900);
  // Uploads above this many bytes are refused before anything is sent.
  static constexpr qsizetype kUploadLimit = 40LL * 1024 * 1024;
  // Stores a picture as a new illustration of the comic's project: the art panel's upload and the
  // print cover designer's. Throws, before anything is sent, for a picture above kUploadLimit, and
  // with the server's reason when the upload fails.
  static QCoro::Task<IllustrationAsset> storeIllustration(state::SharedRef ref, QByteArray bytes, QString fileName,
                                                          Uuid projectId);
  static inline const QString kConflictText =
      QStringLiteral("This comic changed elsewhere. Reload or overwrite before saving.");
  static inline const QString kClosedInConflictText =
      QStringLiteral("Comic changes were not saved: this comic changed elsewhere.");

  ComicBookStudioState(state::SharedRef ref, Clock& clock, ComicBookDocument document, ComicSpreads spreads,
                       ComicBookStudioQuestions questions, QObject* parent = nullptr);
  const state::SharedRef& ref() const { return m_ref; }
  // Leaves the layout to the save session, which sends it now or right after the running save; with a
  // conflict open, tells the author the edits were not saved.
  ~ComicBookStudioState() override;

  // The history's clone: a deep copy in which a missing pages, panels or elements list is empty.
  static ComicSpreads _copySpreads(const ComicSpreads& spreads);

  const ComicBookDocument& document() const { return _document; }
  const ComicSpreads& spreads() const { return _spreads; }
  const LayoutHistory<ComicSpreads>& history() const { return _history; }
  const EditorSaveSession<ComicSaveSnapshot>& autosave() const { return *_autosave; }
  bool dirty() const { return _dirty; }
  bool saving() const { return _saving; }
  bool exporting() const { return _exporting; }
  bool uploading() const { return _uploading; }
  bool drawingPanel() const { return _drawingPanel; }
  bool showGuides() const { return _showGuides; }
  bool paused() const { return _autosave->paused(); }
  const std::optional<QString>& status() const { return _status; }
  std::int64_t revision() const { return _revision; }
  std::optional<Uuid> selectedSpreadId() const { return _selectedSpreadId; }
  std::optional<Uuid> selectedPageId() const { return _selectedPageId; }
  std::optional<Uuid> selectedPanelId() const { return _selectedPanelId; }
  std::optional<Uuid> selectedElementId() const { return _selectedElementId; }

  // The "Save" button: enabled with unsaved edits and no save running.
  bool saveEnabled() const { return _dirty && !_saving; }
  // The banner's action: "Resolve" while a conflict waits, else "Retry".
  QString bannerAction() const { return paused() ? QStringLiteral("Resolve") : QStringLiteral("Retry"); }

  // What the workspace asks before a tab closes.
  bool hasUnsavedChanges() const override { return _dirty || _saving || paused(); }
  void flushPendingSaves() override;

  // The project's illustrations as last loaded (empty while loading or after a failure).
  void setAssets(std::vector<IllustrationAsset> assets);
  const std::vector<IllustrationAsset>& assets() const { return m_assets; }
  // The Art panel's error: the status while it tells of a failed upload.
  std::optional<QString> uploadError() const;

  // Derived objects, found afresh on each call. The spread and page fall back to the first; the rest
  // give none for an id that names nothing.
  const ComicBookSpread* _spread() const;
  const ComicBookPage* _page() const;
  const ComicPanel* _panel() const;
  const ComicElement* _element() const;
  // The selected page read into its typed panels and elements; none when the page id names no page
  // or the page cannot be read (pageDataError() then says why).
  std::optional<ComicPageData> _pageData() const;
  std::optional<ComicPanelData> _panelData() const;
  QString pageDataError() const;

  // Selection.
  void chooseSpread(const ComicBookSpread& spread);
  void choosePage(const Uuid& pageId);
  void choosePanel(const Uuid& panelId);
  void chooseElement(const ComicElement& element);
  void toggleDrawingPanel();
  void toggleGuides();
  void setExporting(bool exporting);
  void setStatus(std::optional<QString> status);
  // Replaces the working document (its publication settings or print cover) and saves it like any
  // other edit; the layout history is not touched.
  void replaceDocument(ComicBookDocument document);

  // Gesture hooks of the canvas and the panel inspector.
  void _checkpoint();
  void _changed();

  // Layout commands. Each whose precondition fails does nothing.
  void _addSpread();
  void _addPage();
  QCoro::Task<void> _handlePageAction(ComicPageAction action);
  void _duplicateSelectedPage();
  void _moveSelectedPage(int delta);
  QCoro::Task<void> _deleteSelectedPage();
  QCoro::Task<void> _deleteSelectedSpread();
  void _reorderSpreads(ComicSpreads spreads);
  void _applyTemplate(ComicPanelTemplate panelTemplate);
  void _createPanel(const Uuid& pageId, ComicPanel panel);
  void _updatePanel(const ComicPanel& panel);
  void _updatePanelData(const ComicPanelData& data);
  QCoro::Task<void> _deletePanel(ComicPanel panel);
  void _insertElement(ComicElementType type, const std::optional<IllustrationAsset>& asset = std::nullopt,
                      const std::optional<QString>& scriptText = std::nullopt);
  void _updateElement(const ComicElementData& data);
  QCoro::Task<void> _removeElement();
  void _changeElementOwner(const std::optional<QString>& ownerId);
  void _moveSelectedElementLayer(int delta);
  void _updateReadingOrder(const ComicPageData& pageData);

  // Saving, undo and conflicts.
  void _scheduleAutosave();
  QCoro::Task<void> _save();
  QCoro::Task<void> _resolveConflict();
  void _undo();
  void _redo();

  // Illustrations and Story Assist.
  QCoro::Task<void> _uploadIllustration();
  QCoro::Task<void> _editIllustrationAltText(IllustrationAsset asset);
  QCoro::Task<void> _deleteIllustration(IllustrationAsset asset, std::vector<IllustrationAsset> assets);
  QCoro::Task<void> _openStoryAssist();
  void _acceptStoryAssist(ComicSpreads newSpreads);
  // The request Story Assist is given: a safe margin of 0 or less goes as 36 points.
  ComicStoryAssistRequest storyAssistRequest() const;

 signals:
  void changed();

 private:
  // A stored comic's version: the server refuses a save whose time or revision is not its own.
  using SaveLink = SavedVersionLink<std::pair<std::optional<Timestamp>, std::int64_t>>;
  using Autosave = LiveDocumentSaveSession<ComicSaveSnapshot>;
  static QCoro::Task<void> _saveSnapshot(QPointer<ComicBookStudioState> self, state::SharedRef ref,
                                         std::shared_ptr<SaveLink> link, ComicSaveSnapshot snapshot);
  static QCoro::Task<void> saveRun(QPointer<ComicBookStudioState> self);
  static QCoro::Task<void> resolveRun(QPointer<ComicBookStudioState> self, state::SharedRef ref);
  static QCoro::Task<bool> confirmRun(QPointer<ComicBookStudioState> self, QString title, QString message);
  static QCoro::Task<void> uploadRun(QPointer<ComicBookStudioState> self, state::SharedRef ref);
  static QCoro::Task<void> altTextRun(QPointer<ComicBookStudioState> self, state::SharedRef ref,
                                      IllustrationAsset asset);
  static QCoro::Task<void> deleteAssetRun(QPointer<ComicBookStudioState> self, state::SharedRef ref,
                                          IllustrationAsset asset, std::vector<IllustrationAsset> assets);
  static QCoro::Task<void> storyAssistRun(QPointer<ComicBookStudioState> self);

  const ComicBookPage* selectedPageRecord() const;
  ComicBookSpread* spreadMut();
  ComicBookPage* pageMut();
  // Ends every command that changed the layout: dirty, one redraw, the save scheduled.
  void commit();
  void redraw() { emit changed(); }
  void notify(const QString& text) const;
  ComicSaveSnapshot snapshot(const ComicBookDocument& document) const;

  state::SharedRef m_ref;
  Clock& m_clock;
  ComicBookStudioQuestions m_questions;
  std::shared_ptr<SaveLink> m_link;
  std::vector<IllustrationAsset> m_assets;

  ComicBookDocument _document;
  ComicSpreads _spreads;
  LayoutHistory<ComicSpreads> _history;
  std::shared_ptr<Autosave> _autosave;
  std::optional<Uuid> _selectedSpreadId;
  std::optional<Uuid> _selectedPageId;
  std::optional<Uuid> _selectedPanelId;
  std::optional<Uuid> _selectedElementId;
  bool _drawingPanel = false;
  bool _showGuides = true;
  bool _dirty = false;
  bool _saving = false;
  bool _exporting = false;
  bool _uploading = false;
  std::optional<QString> _status;
  std::int64_t _revision = 0;
};

}  // namespace qv
