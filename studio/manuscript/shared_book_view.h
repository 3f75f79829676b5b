#pragma once

// A book another author shares with the user, in place of the workspace: a binder of the book's
// drafts, chapters and scenes, the manuscript editor of the chosen scene, and the writing tools. The
// collaborator's role decides the editing: a viewer reads, an editor's changes are tracked, a
// co-author and the owner edit freely.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/scene.h"
#include "studio/frame/workspace_tabs/workspace_panels.h"
#endif
#include "studio/manuscript/document_editor_ref.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace qv {

class DocumentEditor;
class ManuscriptWorkspaceEditor;
namespace state {
class ProviderWatcher;
class Ref;
}

// The one editor of a shared-book view, reached through the view's key: the state of the editor
// shown now, none while no scene is chosen.
class GlobalKeyEditorRef : public DocumentEditorRef {
 public:
  explicit GlobalKeyEditorRef(std::shared_ptr<QPointer<DocumentEditor>> key) : m_key(std::move(key)) {}
  DocumentEditorState* currentState() const override;
  bool designatesSame(const DocumentEditorRef& other) const override;

 private:
  std::shared_ptr<QPointer<DocumentEditor>> m_key;
};

class SharedBookView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBinderWidth = 300;
  static constexpr int kBinderMinWidth = 200;
  static constexpr int kBinderMaxWidth = 420;

  SharedBookView(state::Ref& ref, BookCollaborator collaboration, QWidget* parent = nullptr);
  ~SharedBookView() override;

  bool readOnly() const { return m_collaboration.role == BookCollaboratorRole::viewer; }
  bool trackChanges() const { return m_collaboration.role == BookCollaboratorRole::editor; }
  std::optional<Uuid> chosenScene() const { return m_sceneId; }
  std::optional<Uuid> expandedDraft() const { return m_expandedDraft; }
  // The world node a mention in the editor asked for, for the writing tools.
  std::optional<Uuid> worldNodeRequest() const { return m_worldNodeRequest; }
  DocumentEditor* editor() const;
  std::shared_ptr<const DocumentEditorRef> editorRef() const { return m_editorRef; }
  QWidget* binder() const { return m_binder; }
  // The binder's lines: drafts ("> name" / "v name"), chapters ("# title") and scenes ("- title",
  // "* title" for the chosen one), or its message.
  QStringList binderTexts() const;

  void chooseScene(const Scene& scene, const Chapter& chapter);
  void expandDraft(const Uuid& draftId);
  // Saves what is unsaved and returns to the user's own books.
  void close();

 signals:
  void worldNodeRequested(const qv::Uuid& nodeId);

 private:
  void rebuildBinder();
  void showEditor();
  WritingRailConfig railConfig();

  std::shared_ptr<state::Ref> m_ref;
  BookCollaborator m_collaboration;
  std::optional<Uuid> m_sceneId;
  std::optional<Chapter> m_chapter;
  std::optional<Uuid> m_expandedDraft;
  std::optional<Uuid> m_worldNodeRequest;
  std::shared_ptr<QPointer<DocumentEditor>> m_key = std::make_shared<QPointer<DocumentEditor>>();
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::unique_ptr<ManuscriptWorkspaceEditor> m_workspaceEditor;
  std::unique_ptr<WorkspaceEditorRegistry> m_registry;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QWidget* m_binder = nullptr;
  QVBoxLayout* m_binderList = nullptr;
  QStackedWidget* m_editorArea = nullptr;
  WritingRail m_rail;
};

// Installs the view into the workspace section's seam.
state::Override sharedBookViewBuilderOverride();

}  // namespace qv
