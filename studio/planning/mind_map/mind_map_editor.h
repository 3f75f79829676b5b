#pragma once

// The workspace tab of one mind map: a toolbar (name, last-saved time, PNG and Mermaid export,
// delete, the auto-save switch or the save button, tips) over the canvas. Saving is the session's;
// this widget builds the canvas again whenever the session says the content was replaced.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/mind_map.h"
#include "studio/planning/mind_map/mind_map_editor_session.h"
#endif
#include "platform/state/ref.h"
#include "studio/components/canvas_editor/canvas_save_controls.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"
#include "studio/planning/mind_map/mind_map_widget.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace qv {

struct MindMap;
class MindMapEditorSession;

// The lines of the editor's help pop-up: touch gestures on a narrow window, else the desktop ones.
QStringList mindMapTips(bool narrowWindow);

// What the tab needs from areas it cannot include; the start-up fills these in.
struct MindMapEditorHooks {
  // Opens a workspace tab (kind, target id, title, world-node type name when the target is one).
  std::function<void(WorkspaceTabKind kind, Uuid id, QString title, std::optional<QString> worldNodeType)> openTab;
  // The project-entity picker; nothing when the user cancels.
  std::function<QCoro::Task<std::optional<MindMapEntityTarget>>(QWidget* anchor)> pickEntity;
  // Creates a note in the project and answers its id and name.
  std::function<QCoro::Task<std::pair<Uuid, QString>>(Uuid projectId, QString title, QString content)> createNote;
  // The rename dialog; true when the name was changed and saved.
  std::function<QCoro::Task<bool>(QWidget* anchor, MindMap& mindMap)> rename;
  // Where to write an export (title, suggested file name, extension); nothing when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* anchor, QString title, QString fileName, QString extension)>
      chooseExportPath;
  // The thumbnail of the canvas; the stored path goes to `onStored`.
  std::function<void(Uuid id, QWidget* canvas, bool force, std::function<void(QString)> onStored)> captureThumbnail;
};

class MindMapEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  MindMapEditor(state::Ref& ref, MindMap record, QString tabId, WorkspaceEditorRegistry* registry,
                std::function<void()> closeSelf, MindMapEditorHooks hooks, QWidget* parent = nullptr);
  ~MindMapEditor() override;

  // The workspace's list reloaded: the same record again, changed elsewhere, or another map.
  void recordHandedOver(const MindMap& record);

  bool hasUnsavedChanges() const override;
  void flushPendingSaves() override;

  MindMapEditorSession& session() { return *m_session; }
  MindMapWidget* canvas() const { return m_canvas; }

  QCoro::Task<void> exportAsPng();
  QCoro::Task<void> exportAsMermaid();
  QCoro::Task<void> deleteMindMap();
  QCoro::Task<void> createOutlineNote(QString title, QString content);
  void openLinkedEntity(const MindMapNode& node);

 private:
  void buildCanvas();
  void refreshToolbar();
  void notify(const QString& text);
  QCoro::Task<void> writeExport(QString title, QString extension, QByteArray bytes);

  std::shared_ptr<state::Ref> m_ref;
  QString m_tabId;
  WorkspaceEditorRegistry* m_registry;
  std::function<void()> m_closeSelf;
  MindMapEditorHooks m_hooks;
  std::shared_ptr<MindMapEditorSession> m_session;
  int m_builtVersion = -1;

  QLabel* m_name = nullptr;
  CanvasSaveControls m_saveControls;
  QWidget* m_body = nullptr;
  QStackedLayout* m_stack = nullptr;
  MindMapWidget* m_canvas = nullptr;
};

}  // namespace qv
