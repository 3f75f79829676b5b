#pragma once

// How the editors inside workspace tabs meet the workspace without including it: the workspace
// keeps a registry of them by tab id, flushes their unsaved work before a tab closes, and skips
// tabs with unsaved work when it reloads tabs.

#include "platform/core/uuid.h"

#include <QHashFunctions>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace qv {

// An editor that saves on a timer and must not lose edits when its tab closes (the planning and
// world-building editors). It registers for its tab when created and unregisters when destroyed.
class WorkspaceDirtyAware {
 public:
  virtual ~WorkspaceDirtyAware() = default;
  // True while there are changes not yet saved or a save is in flight.
  virtual bool hasUnsavedChanges() const = 0;
  // Cancels the pending autosave and starts saving now; the caller does not wait.
  virtual void flushPendingSaves() = 0;
};

// The manuscript editor of a scene or chapter tab, as the workspace and the writing-tools rail see it.
class WorkspaceDocumentEditor {
 public:
  virtual ~WorkspaceDocumentEditor() = default;
  // True while a scene has edits not yet saved.
  virtual bool hasUnsavedChanges() const = 0;
  // Starts saving every scene with unsaved edits, without waiting.
  virtual void flushDirtyScenes() = 0;
  // The scene whose text field last had the focus, if any.
  virtual std::optional<Uuid> focusedScene() const = 0;
  // Calls `onChange` after each change of focusedScene while `context` lives; disconnect to stop.
  virtual QMetaObject::Connection onFocusedSceneChanged(QObject* context, std::function<void()> onChange) = 0;
};

// The workspace's registry of tab editors. Registering replaces an earlier entry for the tab (a reload
// makes the new editor before the old one goes); unregistering removes the entry only when it is
// still the very object given.
class WorkspaceEditorRegistry {
 public:
  virtual ~WorkspaceEditorRegistry() = default;
  virtual void registerEditor(const QString& tabId, WorkspaceDocumentEditor* editor) = 0;
  virtual void unregisterEditor(const QString& tabId, WorkspaceDocumentEditor* editor) = 0;
  virtual WorkspaceDocumentEditor* editorStateFor(const QString& tabId) const = 0;
  virtual void registerDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) = 0;
  virtual void unregisterDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) = 0;
};

// A handle on the manuscript editor of one tab. It asks the registry at every use, so it stays valid
// across a reload of the tab and yields null while no editor is registered. Keep the handle, not
// the editor.
class WorkspaceEditorRef {
 public:
  WorkspaceEditorRef() = default;
  WorkspaceEditorRef(const WorkspaceEditorRegistry* registry, QString tabId)
      : m_registry(registry), m_tabId(std::move(tabId)) {}
  WorkspaceDocumentEditor* currentState() const { return m_registry ? m_registry->editorStateFor(m_tabId) : nullptr; }
  const WorkspaceEditorRegistry* registry() const { return m_registry; }
  const QString& tabId() const { return m_tabId; }
  bool operator==(const WorkspaceEditorRef& other) const {
    return m_registry == other.m_registry && m_tabId == other.m_tabId;
  }

 private:
  const WorkspaceEditorRegistry* m_registry = nullptr;
  QString m_tabId;
};

}  // namespace qv

template <>
struct std::hash<qv::WorkspaceEditorRef> {
  std::size_t operator()(const qv::WorkspaceEditorRef& ref) const noexcept {
    return std::hash<const void*>()(ref.registry()) ^ (qHash(ref.tabId()) << 1);
  }
};
