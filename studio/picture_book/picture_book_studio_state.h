#pragma once

// The working state of an open picture book: the document and its spreads as edited, the selection
// (kept valid and shared with the project tree), the undo history, and the saving of the whole layout
// 900 ms after the last edit, one save at a time, stopping on a "changed elsewhere" refusal until the
// author resolves it. The studio's frame shows it and runs its commands; it holds no widgets, and
// what it asks the author goes through the questions it is given.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#endif
#include "platform/async/clock.h"
#include "platform/state/shared_ref.h"
#include "studio/components/canvas/layout_history.h"
#include "studio/components/workspace_tabs/workspace_editors.h"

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

using PictureBookSpreads = std::vector<PictureBookSpread>;

// The author's answers the state asks for. Each may be left empty: a missing question answers no.
struct PictureBookStudioQuestions {
  // "Delete page element?": true to remove.
  std::function<QCoro::Task<bool>()> confirmElementDelete;
  // "Delete this page?": true to remove.
  std::function<QCoro::Task<bool>()> confirmPageDelete;
  // "Resolve editing conflict": "reload", "overwrite", or none for Cancel.
  std::function<QCoro::Task<std::optional<QString>>()> resolveConflict;
  // A short notice to the author (a snack bar).
  std::function<void(const QString&)> notify;
};

class PictureBookStudioState : public QObject, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSaveDelay = std::chrono::milliseconds(900);

  PictureBookStudioState(state::SharedRef ref, Clock& clock, PictureBookDocument document, PictureBookSpreads spreads,
                         PictureBookPageSelection* pageSelection, PictureBookStudioQuestions questions,
                         QObject* parent = nullptr);
  // With unsaved edits, saves once more in the background: after a save that still runs (claiming the
  // version it returns), or at once; with a conflict open, tells the author the edits were not saved.
  ~PictureBookStudioState() override;

  const PictureBookDocument& document() const { return _document; }
  const PictureBookSpreads& spreads() const { return _spreads; }
  const LayoutHistory<PictureBookSpreads>& history() const { return _history; }
  bool dirty() const { return _dirty; }
  bool saving() const { return _saving; }
  bool conflict() const { return _conflict; }
  const std::optional<QString>& status() const { return _status; }
  std::int64_t revision() const { return _revision; }
  bool saveArmed() const { return _saveTimer && _saveTimer->isActive(); }
  std::optional<Uuid> selectedSpreadId() const { return _selectedSpreadId; }
  std::optional<Uuid> selectedPageId() const { return _selectedPageId; }
  std::optional<Uuid> selectedElementId() const { return _selectedElementId; }

  // The status line: the status text, else "Saving…", "Unsaved changes" or "Saved".
  QString statusLine() const;
  // The save button: "Resolve" during a conflict, else "Save"; enabled with unsaved edits and no save running.
  QString saveButtonLabel() const { return _conflict ? QStringLiteral("Resolve") : QStringLiteral("Save"); }
  bool saveButtonEnabled() const { return _dirty && !_saving; }

  // What the workspace asks before a tab closes.
  bool hasUnsavedChanges() const override { return _dirty || _saving; }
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

  // New data from the providers. Unsaved edits win; the echo of this studio's own save changes
  // nothing (the undo history stays); a version saved elsewhere replaces the working copy, clears the
  // history and tells the author.
  void takeReload(PictureBookDocument document, PictureBookSpreads spreads);

  // Editing. Each records an undo step (unless told not to, for the later moves of one gesture),
  // changes the working layout and arms the save.
  void _changeElement(const PictureBookPageElement& element, bool checkpoint = true);
  void _updateText(const QString& text);
  QCoro::Task<void> _deleteSelectedElement();
  void _moveLayer(int delta);
  void _addSpread(int pages = 1);
  void _addPage();
  // A text block on top of the selected page.
  void _addText();
  QCoro::Task<void> _deleteSelectedPage();
  void _undo();
  void _redo();

  // Saving.
  void _markDirty();
  QCoro::Task<void> _save();
  QCoro::Task<void> _resolveConflict();
  static PictureBookSpreads _copySpreads(const PictureBookSpreads& spreads) { return spreads; }

 signals:
  void changed();

 private:
  struct SaveTicket;
  static QCoro::Task<void> saveRun(QPointer<PictureBookStudioState> self, state::SharedRef ref,
                                   PictureBookDocument document, PictureBookSpreads spreads,
                                   std::shared_ptr<SaveTicket> ticket);
  static QCoro::Task<void> resolveRun(QPointer<PictureBookStudioState> self, state::SharedRef ref, Uuid documentId,
                                      std::function<QCoro::Task<std::optional<QString>>()> ask);
  static QCoro::Task<void> deleteRun(QPointer<PictureBookStudioState> self, std::function<QCoro::Task<bool>()> confirm);
  static QCoro::Task<void> deletePageRun(QPointer<PictureBookStudioState> self,
                                         std::function<QCoro::Task<bool>()> confirm);
  PictureBookPage* selectedPageMut();
  void armSave();
  void applyRequestedPageSelection();
  void publishPage();

  state::SharedRef m_ref;
  Clock& m_clock;
  QPointer<PictureBookPageSelection> m_pageSelection;
  PictureBookStudioQuestions m_questions;
  std::shared_ptr<SaveTicket> m_ticket;

  PictureBookDocument _document;
  PictureBookSpreads _spreads;
  LayoutHistory<PictureBookSpreads> _history;
  std::optional<Uuid> _selectedSpreadId;
  std::optional<Uuid> _selectedPageId;
  std::optional<Uuid> _selectedElementId;
  std::unique_ptr<TimerHandle> _saveTimer;
  bool _dirty = false;
  bool _saving = false;
  bool _conflict = false;
  std::optional<QString> _status;
  std::int64_t _revision = 0;
};

}  // namespace qv
