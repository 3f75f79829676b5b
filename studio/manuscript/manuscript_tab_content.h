#pragma once

// The manuscript editor inside scene and chapter tabs: builders for the workspace's tab contents,
// and the workspace's view of the editor's state.

#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"

#include <QPointer>

namespace qv {

class DocumentEditorState;

// The workspace's handle on one manuscript editor's state; answers "nothing unsaved" once the state
// is gone.
class ManuscriptWorkspaceEditor final : public WorkspaceDocumentEditor {
 public:
  explicit ManuscriptWorkspaceEditor(DocumentEditorState* state);
  ~ManuscriptWorkspaceEditor() override;
  bool hasUnsavedChanges() const override;
  void flushDirtyScenes() override;
  std::optional<Uuid> focusedScene() const override;
  QMetaObject::Connection onFocusedSceneChanged(QObject* context, std::function<void()> onChange) override;
  DocumentEditorState* state() const { return m_state; }

 private:
  QPointer<DocumentEditorState> m_state;
};

// Adds the builders of scene and chapter tabs to `builders`.
void addManuscriptTabContent(WorkspaceTabContentBuilders& builders);

// The tab-content builders of every editor that has landed, for the start-up to install.
state::Override workspaceTabContentBuildersOverride();

}  // namespace qv
