#pragma once

// The editor of a note tab: a rich-text page under a header with the note's name and its save state.
// Every change marks the note unsaved and restarts the auto-save delay; when it runs out the text is
// written through the note store. The saving is the editor session's: writes of one note run one
// after another, so a save, a thumbnail write and the flush on close never overtake each other, and
// a delay that runs out during a save starts over when it ends.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/note.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#endif
#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace qv {

class RichTextEditor;
class RichTextToolbar;
class NoteSaveSession;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class NoteEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  enum class SaveStatus { saved, unsaved, saving };

  // `editors` (may be null) is where the editor registers as the tab's dirty-aware editor.
  NoteEditor(state::Ref& ref, Note note, QString tabId, WorkspaceEditorRegistry* editors, QWidget* parent = nullptr);
  ~NoteEditor() override;

  // The fresh record after the note list reloaded: the header follows it; the document stays.
  void setNote(Note note);
  const Note& note() const { return m_note; }

  bool hasUnsavedChanges() const override;
  void flushPendingSaves() override;

  SaveStatus status() const { return m_status; }
  static QString statusText(SaveStatus status);
  RichTextEditor* page() const { return m_page; }
  RichTextToolbar* toolbar() const { return m_toolbar; }
  QLabel* nameLabel() const { return m_name; }
  QLabel* statusLabel() const { return m_statusText; }
  // The region the thumbnail renders.
  QWidget* thumbnailRegion() const { return m_pageFrame; }

 private:
  void _loadContent(const std::optional<QString>& content);
  void _startSession();
  QString _currentText() const;
  void _refreshStatus();
  void _setStatus(SaveStatus status);
  void _captureThumbnail(bool force);

  std::shared_ptr<state::Ref> m_ref;
  Note m_note;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  std::shared_ptr<NoteSaveSession> m_session;
  SaveStatus m_status = SaveStatus::saved;
  QLabel* m_name;
  QLabel* m_statusMark;
  QWidget* m_statusSpinner;
  QLabel* m_statusText;
  RichTextToolbar* m_toolbar;
  QWidget* m_pageFrame;
  RichTextEditor* m_page;
};

// The content of note tabs: the note found by the tab's id in the project's notes (a spinner while
// they load, "Note not found" when absent), handed afresh to the editor after every reload.
class NoteTabContent : public QWidget {
  Q_OBJECT
 public:
  NoteTabContent(const WorkspaceTabContentContext& context, QWidget* parent = nullptr);
  NoteEditor* editor() const { return m_editor; }

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  WorkspaceTabContentContext m_context;
  state::ProviderWatcher* m_watcher;
  QWidget* m_placeholder = nullptr;
  QPointer<NoteEditor> m_editor;
};

// Adds the builder of note tabs to `builders`.
void addNoteTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
