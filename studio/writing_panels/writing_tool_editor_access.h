#pragma once

// How the writing-tools rail reaches the manuscript editor beside it without including the editor:
// the manuscript feature installs these by overriding writingToolEditorAccessProvider. The editor's
// state is passed around as the QObject it is; every member has a default that finds no editor.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace qv {

class DocumentEditorRef;
class SceneSpellChecker;

struct WritingToolEditorAccess {
  // The handle on a workspace tab's manuscript editor, as the panels take it.
  std::function<std::shared_ptr<const DocumentEditorRef>(const WorkspaceEditorRef& tab)> refForTab;
  // The editor's current state (a DocumentEditorState), none while the editor is not built.
  std::function<QObject*(const DocumentEditorRef& ref)> currentState;
  // Whether two handles designate the same editor.
  std::function<bool(const DocumentEditorRef& a, const DocumentEditorRef& b)> sameEditor;
  // The state's revision counter and its active spell checker, and their change notifications.
  std::function<QMetaObject::Connection(QObject* state, QObject* context, std::function<void()> onChange)>
      onRevisionChanged;
  std::function<QMetaObject::Connection(QObject* state, QObject* context, std::function<void()> onChange)>
      onActiveSpellCheckerChanged;
  std::function<SceneSpellChecker*(QObject* state)> activeSpellChecker;
  // The tracked changes of a scene in that state.
  std::function<int(QObject* state, const std::optional<Uuid>& sceneId)> trackedChangeCount;
};

// Every member set, with the "no editor" defaults for those left empty.
WritingToolEditorAccess withEditorAccessDefaults(WritingToolEditorAccess access);

extern const state::Provider<std::shared_ptr<const WritingToolEditorAccess>> writingToolEditorAccessProvider;

}  // namespace qv
