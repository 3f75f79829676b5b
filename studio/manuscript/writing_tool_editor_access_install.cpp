/*
 * Fills a table of callbacks through which writing tools reach manuscript editors, and offers that
 * table as a provider override. Editors pass through it as refs or as plain QObject pointers: a
 * workspace tab becomes a ref, the ref yields the current editor state, and the callbacks that
 * take an object cast it back to that type before using it. An object that fails the cast gives a
 * neutral result, such as null, zero or an empty connection.
 */
#include "studio/manuscript/writing_tool_editor_access_install.h"

#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/manuscript_tab_content.h"
#include "studio/writing_panels/writing_tool_editor_access.h"

namespace qv {

namespace writing_tool_editor_access_install_detail {
namespace {

// The workspace's handle on a tab's editor: asks the workspace's registry at every use.
class TabEditorRef final : public DocumentEditorRef {
 public:
  explicit TabEditorRef(WorkspaceEditorRef ref) : m_ref(std::move(ref)) {}
  DocumentEditorState* currentState() const override {
    // Null comes back both when the tab has no editor at this moment and when its editor is not a
    // manuscript one.
    auto* editor = dynamic_cast<ManuscriptWorkspaceEditor*>(m_ref.currentState());
    return editor ? editor->state() : nullptr;
  }
  bool designatesSame(const DocumentEditorRef& other) const override {
    // A ref of another class is never the same, even if it currently leads to the same editor
    // state.
    const auto* same = dynamic_cast<const TabEditorRef*>(&other);
    return same && same->m_ref == m_ref;
  }

 private:
  WorkspaceEditorRef m_ref;
};

DocumentEditorState* stateOf(QObject* object) { return qobject_cast<DocumentEditorState*>(object); }

}  // namespace
}  // namespace writing_tool_editor_access_install_detail

WritingToolEditorAccess manuscriptWritingToolEditorAccess() {
  using namespace writing_tool_editor_access_install_detail;
  WritingToolEditorAccess a;
  a.refForTab = [](const WorkspaceEditorRef& tab) -> std::shared_ptr<const DocumentEditorRef> {
    if (!tab.registry()) return nullptr;
    return std::make_shared<TabEditorRef>(tab);
  };
  a.currentState = [](const DocumentEditorRef& ref) -> QObject* { return ref.currentState(); };
  a.sameEditor = [](const DocumentEditorRef& x, const DocumentEditorRef& y) { return x == y; };
  a.onRevisionChanged = [](QObject* object, QObject* context, std::function<void()> onChange) {
    DocumentEditorState* state = stateOf(object);
    // The empty connection tests false, and `onChange` is never called.
    if (!state) return QMetaObject::Connection();
    // Qt drops the connection when `state` or `context` is destroyed, so whatever `onChange`
    // captures must live as long as `context`.
    return QObject::connect(state, &DocumentEditorState::revisionChanged, context, [onChange] { onChange(); });
  };
  a.onActiveSpellCheckerChanged = [](QObject* object, QObject* context, std::function<void()> onChange) {
    DocumentEditorState* state = stateOf(object);
    if (!state) return QMetaObject::Connection();
    return QObject::connect(state, &DocumentEditorState::activeSpellCheckerChanged, context,
                            [onChange] { onChange(); });
  };
  a.activeSpellChecker = [](QObject* object) -> SceneSpellChecker* {
    DocumentEditorState* state = stateOf(object);
    return state ? state->activeSpellChecker() : nullptr;
  };
  a.trackedChangeCount = [](QObject* object, const std::optional<Uuid>& sceneId) {
    DocumentEditorState* state = stateOf(object);
    // Zero means either no tracked changes or no editor state to ask.
    return state ? int(state->getTrackedChanges(sceneId).size()) : 0;
  };
  return withEditorAccessDefaults(std::move(a));
}

state::Override writingToolEditorAccessOverride() {
  return writingToolEditorAccessProvider.overrideWith([](state::Ref&) {
    return std::shared_ptr<const WritingToolEditorAccess>(
        std::make_shared<const WritingToolEditorAccess>(manuscriptWritingToolEditorAccess()));
  });
}

}  // namespace qv
