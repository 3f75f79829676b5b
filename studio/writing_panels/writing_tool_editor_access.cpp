/*
 * Fills the gaps in a set of editor functions so that callers can call any member without testing
 * it first. The provider at the end publishes a set made wholly of these defaults, which stands
 * until it is overridden.
 */
#include "studio/writing_panels/writing_tool_editor_access.h"

namespace qv {

WritingToolEditorAccess withEditorAccessDefaults(WritingToolEditorAccess a) {
  if (!a.refForTab) a.refForTab = [](const WorkspaceEditorRef&) { return std::shared_ptr<const DocumentEditorRef>(); };
  if (!a.currentState) a.currentState = [](const DocumentEditorRef&) { return static_cast<QObject*>(nullptr); };
  // Without an installed comparison, two handles count as the same only when they are one object
  // in memory.
  if (!a.sameEditor) a.sameEditor = [](const DocumentEditorRef& x, const DocumentEditorRef& y) { return &x == &y; };
  // The default never calls the callback and returns an empty connection, which tests false and
  // can be passed to disconnect without effect.
  if (!a.onRevisionChanged)
    a.onRevisionChanged = [](QObject*, QObject*, std::function<void()>) { return QMetaObject::Connection(); };
  if (!a.onActiveSpellCheckerChanged)
    a.onActiveSpellCheckerChanged = [](QObject*, QObject*, std::function<void()>) { return QMetaObject::Connection(); };
  if (!a.activeSpellChecker) a.activeSpellChecker = [](QObject*) { return static_cast<SceneSpellChecker*>(nullptr); };
  if (!a.trackedChangeCount) a.trackedChangeCount = [](QObject*, const std::optional<Uuid>&) { return 0; };
  return a;
}

const state::Provider<std::shared_ptr<const WritingToolEditorAccess>> writingToolEditorAccessProvider(
    [](state::Ref&) { return std::make_shared<const WritingToolEditorAccess>(withEditorAccessDefaults({})); },
    {.name = QStringLiteral("writingToolEditorAccessProvider")});

}  // namespace qv
