/*
 * Builds the editor widget for scene and chapter tabs and links its state to the workspace's
 * registry of open editors. One builder serves both kinds: it picks the target, passes callbacks
 * that register and unregister a handle, creates the editor, and returns it with a function that
 * applies later contexts. The handle refers to the state weakly, so it can outlive it. Book tabs
 * get their own builder in the same table.
 */
#include "studio/manuscript/manuscript_tab_content.h"

#include "studio/manuscript/book_details_view.h"
#include "studio/manuscript/document_editor.h"

#include <memory>

namespace qv {

ManuscriptWorkspaceEditor::ManuscriptWorkspaceEditor(DocumentEditorState* state) : m_state(state) {}
ManuscriptWorkspaceEditor::~ManuscriptWorkspaceEditor() = default;

bool ManuscriptWorkspaceEditor::hasUnsavedChanges() const { return m_state && m_state->hasUnsavedChanges(); }

void ManuscriptWorkspaceEditor::flushDirtyScenes() {
  if (m_state) m_state->flushDirtyScenes();
}

std::optional<Uuid> ManuscriptWorkspaceEditor::focusedScene() const {
  return m_state ? m_state->focusedScene() : std::nullopt;
}

QMetaObject::Connection ManuscriptWorkspaceEditor::onFocusedSceneChanged(QObject* context,
                                                                        std::function<void()> onChange) {
  // Without a state there is nothing to connect to, so the caller gets an invalid connection,
  // which tests false.
  if (!m_state) return {};
  return QObject::connect(m_state.data(), &DocumentEditorState::focusedSceneChanged, context,
                          [onChange = std::move(onChange)] { onChange(); });
}

namespace manuscript_tab_content {
namespace {

WorkspaceTabContent buildEditor(const WorkspaceTabContentContext& context, QWidget* parent) {
  if (!context.ref) return {};
  const bool chapterMode = context.kind == WorkspaceTabKind::chapter;
  DocumentEditor::TabTarget target;
  if (chapterMode) {
    // The chapter the workspace has resolved wins over the tab's raw target id; a scene id is
    // chosen the same way below.
    target.chapterId = context.chapter ? context.chapter->id : context.targetId;
  } else {
    target.sceneId = context.sceneId ? *context.sceneId : context.targetId;
  }

  // The registry entry lives from the editor's creation to its disposal; the workspace flushes it
  // when the tab closes or the project changes.
  auto entry = std::make_shared<std::unique_ptr<ManuscriptWorkspaceEditor>>();
  // Copied out with the tab id because the callbacks run after this call may have returned, when
  // the context can be gone.
  WorkspaceEditorRegistry* registry = context.editors;
  const QString tabId = context.tabId;
  DocumentEditorConfig callbacks;
  callbacks.onOpenWorldNode = context.openWorldNode;
  // Both callbacks share `entry`, so the handle made at creation is the very one unregistered at
  // disposal. Without a registry the handle is still made but not announced.
  callbacks.onEditorCreated = [entry, registry, tabId](DocumentEditorState& state) {
    *entry = std::make_unique<ManuscriptWorkspaceEditor>(&state);
    if (registry) registry->registerEditor(tabId, entry->get());
  };
  callbacks.onEditorDisposed = [entry, registry, tabId](DocumentEditorState&) {
    // `*entry` is null if the creation callback never ran, and then there is nothing to
    // unregister.
    if (registry && *entry) registry->unregisterEditor(tabId, entry->get());
  };
  DocumentEditor* editor = DocumentEditor::forTab(*context.ref, target, context.tabId, std::move(callbacks), parent);
  // The workspace found the chapter itself: a scene moved to another chapter follows it.
  const auto& found = editor->state().config().chapter;
  if (context.chapter && (!found || found->id != context.chapter->id)) {
    // Starts from a copy of the current configuration, so that everything except the chapter, the
    // callbacks included, stays as it is.
    DocumentEditorConfig config = editor->state().config();
    config.chapter = context.chapter;
    editor->reconfigure(std::move(config));
  }

  QPointer<DocumentEditor> guard(editor);
  auto update = [guard, chapterMode](const WorkspaceTabContentContext& next) {
    // An update that comes after the editor is destroyed, or that carries no chapter, changes
    // nothing.
    if (!guard || !next.chapter) return;
    DocumentEditorConfig config = guard->state().config();
    config.chapter = next.chapter;
    // A chapter tab clears the scene id. A scene tab takes the new one, or keeps its current scene
    // when the context names none.
    config.sceneId = chapterMode ? std::nullopt : (next.sceneId ? next.sceneId : config.sceneId);
    config.onOpenWorldNode = next.openWorldNode;
    guard->reconfigure(std::move(config));
  };
  return {editor, std::move(update)};
}

}  // namespace
}  // namespace manuscript_tab_content

void addManuscriptTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::scene, &manuscript_tab_content::buildEditor);
  builders.set(WorkspaceTabKind::chapter, &manuscript_tab_content::buildEditor);
  builders.set(WorkspaceTabKind::book, &buildBookDetailsTab);
}

state::Override workspaceTabContentBuildersOverride() {
  return workspaceTabContentBuildersProvider.overrideWith([](state::Ref&) {
    auto builders = std::make_shared<WorkspaceTabContentBuilders>();
    addManuscriptTabContent(*builders);
    return std::shared_ptr<const WorkspaceTabContentBuilders>(std::move(builders));
  });
}

}  // namespace qv
