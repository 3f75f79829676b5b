#pragma once

// The working state of an open picture book: the document and its spreads as edited, the selection
// (kept valid and shared with the project tree), the undo history, and the saving of the whole layout
// 900 ms after the last edit through an editor save session, paused on a "changed elsewhere" refusal
// until the author resolves it. The studio's frame shows it and runs its commands; it holds no widgets, and
// what it asks the author goes through the questions it is given.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#endif
#include "platform/async/clock.h"
#include "platform/state/shared_ref.h"
#include "studio/components/canvas/canvas_view.h"
#include "studio/components/canvas/layout_history.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/illustrations/batch_illustration_page.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class PictureBookPageSelection;
struct PictureBookPreflightIssue;

using PictureBookSpreads = std::vector<PictureBookSpread>;

// What one save sends: copies of the document and the spreads, and the edit count they were taken at.
struct PictureBookSaveSnapshot {
  PictureBookDocument document;
  PictureBookSpreads spreads;
  std::int64_t revision = 0;
};

// The author's answers the state asks for. Each may be left empty: a missing question answers no.
struct PictureBookStudioQuestions {
  // "Delete page element?": true to remove.
  std::function<QCoro::Task<bool>()> confirmElementDelete;
  // "Delete this page?" for a page with or without elements: true to remove.
  std::function<QCoro::Task<bool>(bool hasElements)> confirmPageDelete;
  // "Resolve editing conflict": "reload", "overwrite", or none for Cancel.
  std::function<QCoro::Task<std::optional<QString>>()> resolveConflict;
  // A short notice to the author (a snack bar).
  std::function<void(const QString&)> notify;
  // One image file chosen by the author: its name and bytes; none when nothing was chosen.
  std::function<QCoro::Task<std::optional<std::pair<QString, QByteArray>>>()> pickImage;
  // "Illustration alt text": the text as typed, or none for Cancel.
  std::function<QCoro::Task<std::optional<QString>>(IllustrationAsset)> askAltText;
  // "Delete illustration?" for an asset placed nowhere: true to delete.
  std::function<QCoro::Task<bool>(IllustrationAsset)> confirmAssetDelete;
  // "Illustration is in use": "remove", "replace" (offered only with candidates), or none.
  std::function<QCoro::Task<std::optional<QString>>(IllustrationAsset asset, int placements, bool canReplace)>
      resolveAssetInUse;
  // "Choose replacement" among the candidates; none when nothing was chosen.
  std::function<QCoro::Task<std::optional<IllustrationAsset>>(std::vector<IllustrationAsset>)> chooseReplacement;
};

class PictureBookStudioState : public QObject, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSaveDelay = std::chrono::milliseconds(900);

  PictureBookStudioState(state::SharedRef ref, Clock& clock, PictureBookDocument document, PictureBookSpreads spreads,
                         PictureBookPageSelection* pageSelection, PictureBookStudioQuestions questions,
                         QObject* parent = nullptr);
  const state::SharedRef& ref() const { return m_ref; }
  // With unsaved edits, saves once more in the background: after a save that still runs (claiming the
  // version it returns), or at once; with a conflict open, tells the author the edits were not saved.
  ~PictureBookStudioState() override;

  const PictureBookDocument& document() const { return _document; }
  const PictureBookSpreads& spreads() const { return _spreads; }
  const LayoutHistory<PictureBookSpreads>& history() const { return _history; }
  bool dirty() const { return _dirty; }
  // A save or a conflict's refresh runs.
  bool saving() const { return _resolving || _session->saving(); }
  bool conflict() const { return _session->paused(); }
  const std::optional<QString>& status() const { return _status; }
  std::int64_t revision() const { return _revision; }
  bool saveArmed() const { return _session->timerRunning(); }
  std::optional<Uuid> selectedSpreadId() const { return _selectedSpreadId; }
  std::optional<Uuid> selectedPageId() const { return _selectedPageId; }
  std::optional<Uuid> selectedElementId() const { return _selectedElementId; }

  // The status line: the status text, else "Saving…", "Unsaved changes" or "Saved".
  QString statusLine() const;
  // The save button: "Resolve" during a conflict, else "Save"; enabled with unsaved edits and no save running.
  QString saveButtonLabel() const { return conflict() ? QStringLiteral("Resolve") : QStringLiteral("Save"); }
  bool saveButtonEnabled() const { return _dirty && !saving(); }

  // What the workspace asks before a tab closes.
  bool hasUnsavedChanges() const override { return _dirty || saving(); }
  void flushPendingSaves() override;

  // Selection.
  const PictureBookSpread* _selectedSpread() const;
  const PictureBookPage* _selectedPage() const;
  const PictureBookPageElement* _selectedElement() const;
  const PictureBookPage* _findPage(const Uuid& pageId) const;
  void _selectSpread(const PictureBookSpread& spread, bool notify = true);
  void _selectPageById(const Uuid& pageId, bool notify = true);
  void selectElement(std::optional<Uuid> elementId);
  void _repairSelection();
  // Goes to a finding: its spread (by position in reading order), its page (by position in the whole
  // book, else the spread's first page) and its element, in one change. A place outside the book
  // changes nothing.
  void _selectPreflightIssue(const PictureBookPreflightIssue& issue);

  // New data from the providers. Unsaved edits win; the echo of this studio's own save changes
  // nothing (the undo history stays); a version saved elsewhere replaces the working copy, clears the
  // history and tells the author.
  void takeReload(PictureBookDocument document, PictureBookSpreads spreads);

  // Editing. Each records an undo step (unless told not to, for the later moves of one gesture),
  // changes the working layout and arms the save.
  void _changeElement(const PictureBookPageElement& element, bool checkpoint = true);
  void _updateText(const QString& text, bool checkpoint = true);
  QCoro::Task<void> _deleteSelectedElement();
  void _moveLayer(int delta);
  void _addSpread(int pages = 1);
  void _addPage();
  // A text block on top of the selected page.
  void _addText();
  QCoro::Task<void> _deleteSelectedPage();
  void _undo();
  void _redo();

  // Illustrations. Uploads above kUploadLimit bytes are refused before anything is sent.
  static constexpr qsizetype kUploadLimit = 25 * 1024 * 1024;
  // Stores a picture as a new illustration of the book's project: the illustration panel's upload and
  // the print cover designer's. Throws, before anything is sent, for a picture above kUploadLimit,
  // and with the server's reason when the upload fails.
  static QCoro::Task<IllustrationAsset> storeIllustration(state::SharedRef ref, QByteArray bytes, QString fileName,
                                                          Uuid projectId);
  void setAssets(std::vector<IllustrationAsset> assets) { m_assets = std::move(assets); }
  const std::vector<IllustrationAsset>& assets() const { return m_assets; }
  bool uploading() const { return _uploading; }
  void _insertIllustration(const IllustrationAsset& asset);
  QCoro::Task<void> _uploadIllustration();
  QCoro::Task<void> _editAssetAltText(IllustrationAsset asset);
  QCoro::Task<void> _deleteAsset(IllustrationAsset asset);
  // The generation results by page, in their order: each placed on its page when it still exists.
  void _applyBatchIllustrations(const std::vector<std::pair<Uuid, IllustrationAsset>>& placed);
  // "landscape", "portrait" or "square" from the trim.
  QString aspectRatio() const;
  // Every page of the book numbered 1, 2, 3... across the spreads, for the batch dialog.
  std::vector<BatchIllustrationPage> batchPages() const;
  // The approved assets, offered to the generation dialogs as references.
  std::vector<IllustrationAsset> approvedAssets() const;
  // The safe margin Story Assist lays pages out with: the book's, or 36 points when it has none.
  double storyAssistSafeMargin() const { return _document.safeMarginPt > 0 ? _document.safeMarginPt : 36.0; }
  // Story Assist's accepted pages: one undo step, appended after the spreads and numbered on from
  // them, the last one selected, saved by the autosave, and "Inserted n pages." told.
  void _acceptStoryAssist(PictureBookSpreads newSpreads);

  // The book's settings and publication data: saved with the layout, never undone.
  void applyDocumentSettings(PictureBookDocument document);
  // What "Book settings" edits (title, trim, bleed, safe margin, default background) taken from
  // `settings`; the rest of the document stays as it is now, so that a print cover or publication
  // settings applied while the dialog was open are kept.
  void applyBookSettings(const PictureBookDocument& settings);
  // The six publication values; a cleared one becomes none.
  void _applyPublicationSettings(std::optional<QString> creator, QString language, std::optional<QString> publisher,
                                 std::optional<QString> isbn, std::optional<Timestamp> publicationDate,
                                 std::optional<Uuid> coverAssetId);

  // The canvas's pan and zoom, shared by the canvas and the zoom commands; not part of the book.
  const CanvasView& canvasView() const { return _canvasTransformation; }
  void setCanvasView(const CanvasView& view);
  // The scale times `factor` within 0.25..4, about the content's own top-left corner (the pan stays).
  void _zoomCanvas(double factor);
  void _resetCanvasZoom() { setCanvasView(CanvasView{}); }
  bool guidesShown() const { return _guidesShown; }
  void toggleGuides();

  // The outputs: while one runs the output menus rest; a failed one leaves its text as the status.
  bool exporting() const { return _exporting; }
  void setExporting(bool exporting);
  void setStatus(std::optional<QString> status);

  // Saving.
  void _markDirty();
  QCoro::Task<void> _save();
  QCoro::Task<void> _resolveConflict();
  // A copy that shares nothing with `spreads`; the history copies every value in and out through it.
  static PictureBookSpreads _copySpreads(const PictureBookSpreads& spreads) { return spreads; }

 signals:
  void changed();
  // The canvas view moved or zoomed.
  void viewChanged();

 private:
  using SaveSession = LiveDocumentSaveSession<PictureBookSaveSnapshot>;
  using SaveLink = SavedVersionLink<std::optional<Timestamp>>;
  static QCoro::Task<void> saveRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                   std::shared_ptr<SaveLink> link, PictureBookSaveSnapshot snapshot);
  static QCoro::Task<void> resolveRun(QPointer<PictureBookStudioState> self, state::SharedRef ref, Uuid documentId,
                                      std::function<QCoro::Task<std::optional<QString>>()> ask);
  static QCoro::Task<void> deleteRun(QPointer<PictureBookStudioState> self, std::function<QCoro::Task<bool>()> confirm);
  static QCoro::Task<void> uploadRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                     PictureBookStudioQuestions questions);
  static QCoro::Task<void> altTextRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                      PictureBookStudioQuestions questions, IllustrationAsset asset);
  static QCoro::Task<void> deleteAssetRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                          PictureBookStudioQuestions questions, IllustrationAsset asset);
  void notify(const QString& text) const;
  static QCoro::Task<void> deletePageRun(QPointer<PictureBookStudioState> self,
                                         std::function<QCoro::Task<bool>(bool)> confirm);
  PictureBookPage* selectedPageMut();
  PictureBookSaveSnapshot snapshot() const;
  void applyRequestedPageSelection();
  void publishPage();

  state::SharedRef m_ref;
  Clock& m_clock;
  QPointer<PictureBookPageSelection> m_pageSelection;
  PictureBookStudioQuestions m_questions;
  std::shared_ptr<SaveLink> m_link = std::make_shared<SaveLink>();
  std::shared_ptr<SaveSession> _session;
  std::vector<IllustrationAsset> m_assets;
  bool _uploading = false;

  PictureBookDocument _document;
  PictureBookSpreads _spreads;
  LayoutHistory<PictureBookSpreads> _history{&PictureBookStudioState::_copySpreads};
  std::optional<Uuid> _selectedSpreadId;
  std::optional<Uuid> _selectedPageId;
  std::optional<Uuid> _selectedElementId;
  bool _dirty = false;
  bool _resolving = false;
  bool _exporting = false;
  std::optional<QString> _status;
  std::int64_t _revision = 0;
  CanvasView _canvasTransformation;
  bool _guidesShown = true;
};

}  // namespace qv
