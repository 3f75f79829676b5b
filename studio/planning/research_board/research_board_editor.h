#pragma once

// The workspace tab of one research board: a toolbar (name and rename, add note, group, image,
// shape and entity link, snap to grid, auto-arrange, delete, search, the auto-save switch or the
// save button) over the board canvas. Saving is the session's; this widget builds a new canvas
// whenever the session says the content was replaced. It pastes clipboard pictures and takes
// dropped picture files.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/research_board.h"
#include "studio/planning/research_board/research_board_editor_session.h"
#endif
#include "platform/state/ref.h"
#include "studio/components/canvas_editor/canvas_save_controls.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"
#include "studio/planning/research_board/board_image_source.h"
#include "studio/planning/research_board/research_board_canvas.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace qv {

struct ResearchBoard;
class ResearchBoardEditorSession;

// What the tab reaches outside its folder; unset ones fall back to the studio's own services.
struct ResearchBoardEditorHooks {
  std::function<void(const WorkspaceTab&)> openTab;
  // Thumbnails of the board area; the thumbnail service when unset.
  std::function<void(Uuid id, QWidget* area, bool force, std::function<void(QString)> onStored)> captureThumbnail;
  // Test seams; the file dialog, the server upload, the system clipboard, the pickers and dialogs when unset.
  std::function<QCoro::Task<std::optional<UploadedBoardImage>>(QWidget* anchor)> pickAndUploadImage;
  std::function<QCoro::Task<UploadedBoardImage>(PickedImage image)> uploadImage;
  ClipboardImageSource* clipboard = nullptr;
  std::function<QCoro::Task<std::optional<EntityLinkTarget>>(QWidget* anchor)> pickEntity;
  std::function<QCoro::Task<bool>(QWidget* anchor, QString title, QString message)> confirmDelete;
  std::function<QCoro::Task<std::optional<QString>>(QWidget*, QPoint, std::vector<ResearchBoardCanvas::MenuItem>)>
      chooseFromMenu;
  AvatarImageLoader* images = nullptr;
};

// A file dropped on the board: its path, and its bytes when the drop carried them.
struct DroppedBoardFile {
  QString path;
  std::optional<QByteArray> bytes;
};

class ResearchBoardEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  ResearchBoardEditor(state::Ref& ref, ResearchBoard record, QString tabId, WorkspaceEditorRegistry* registry,
                      std::function<void()> closeSelf, ResearchBoardEditorHooks hooks, QWidget* parent = nullptr);
  ~ResearchBoardEditor() override;

  // The workspace's list reloaded: the same record again, changed elsewhere, or another board.
  void recordHandedOver(const ResearchBoard& record);

  bool hasUnsavedChanges() const override;
  void flushPendingSaves() override;

  ResearchBoardEditorSession& session() { return *m_session; }
  ResearchBoardCanvas* canvas() const { return m_canvas; }
  int canvasGeneration() const { return m_session->reloadVersion(); }
  QLabel* lastSavedLabel() const { return m_saveControls.lastSaved; }
  QToolButton* button(const QString& name) const;
  QCheckBox* autoSaveBox() const { return m_saveControls.autoSave; }
  QLineEdit* searchField() const { return m_search; }
  bool snapToGrid() const { return m_snapToGrid; }

  QCoro::Task<void> addImage();
  QCoro::Task<void> linkEntity();
  QCoro::Task<void> deleteBoard();
  QCoro::Task<void> rename();
  QCoro::Task<void> pasteImage();
  QCoro::Task<void> handleDroppedFiles(std::vector<DroppedBoardFile> files);

 protected:
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildCanvas();
  void refreshToolbar();
  void notify(const QString& text);
  QCoro::Task<UploadedBoardImage> upload(PickedImage image);

  std::shared_ptr<state::Ref> m_ref;
  QString m_tabId;
  WorkspaceEditorRegistry* m_registry;
  std::function<void()> m_closeSelf;
  ResearchBoardEditorHooks m_hooks;
  std::shared_ptr<ResearchBoardEditorSession> m_session;
  std::unique_ptr<SystemClipboardImageSource> m_systemClipboard;
  int m_builtVersion = -1;
  bool m_snapToGrid = false;

  QLabel* m_name = nullptr;
  CanvasSaveControls m_saveControls;
  QLineEdit* m_search = nullptr;
  QWidget* m_body = nullptr;
  QStackedLayout* m_stack = nullptr;
  ResearchBoardCanvas* m_canvas = nullptr;
};

}  // namespace qv
