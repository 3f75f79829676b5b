/*
 * Keeps the latest dirty-aware editor of each tab in a public map that tests can inspect. Document
 * editors are ignored, and looking one up finds none.
 */
#pragma once

// A workspace editor registry that records the dirty-aware editors registered for each tab.

#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QHash>
#include <QString>

namespace qvtest {

class RecordingEditorRegistry : public qv::WorkspaceEditorRegistry {
 public:
  void registerEditor(const QString&, qv::WorkspaceDocumentEditor*) override {}
  void unregisterEditor(const QString&, qv::WorkspaceDocumentEditor*) override {}
  qv::WorkspaceDocumentEditor* editorStateFor(const QString&) const override { return nullptr; }
  void registerDirtyAware(const QString& tabId, qv::WorkspaceDirtyAware* editor) override { dirtyAware[tabId] = editor; }
  void unregisterDirtyAware(const QString& tabId, qv::WorkspaceDirtyAware* editor) override {
    // An editor that was already replaced on its tab must not remove its successor's entry when it
    // unregisters late.
    if (dirtyAware.value(tabId) == editor) dirtyAware.remove(tabId);
  }
  QHash<QString, qv::WorkspaceDirtyAware*> dirtyAware;
};

}  // namespace qvtest
