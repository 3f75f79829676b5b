#pragma once

// The strip on the right of a prose editor: the rail of the sixteen writing tools and, to its left,
// the slide-out panel of the chosen tool. It owns which tool is shown, whether the panel is open and
// whether the rail is collapsed, remembers them for the process and in three preferences, counts the
// comment, tracked-change and spelling badges, and answers its host's requests (shortcuts, a world
// node opened from a mention).

#include "platform/core/uuid.h"
#include "platform/state/ref.h"
#include "studio/frame/workspace_tabs/writing_tool_requests.h"
#include "studio/writing_panels/writing_tool_sources.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class DocumentEditorRef;
class InnerShadow;
class RailWidthAnimator;
struct WritingToolEditorAccess;
class ScaledPanelHost;
class PanelHeader;
namespace state {
class ProviderWatcher;
}

// The shared-book view's request to show a world node: each change to an id asks for the World
// Building panel focused on that node.
class WorldNodeRequestChannel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  std::optional<Uuid> value() const { return m_value; }
  void request(std::optional<Uuid> nodeId) {
    m_value = nodeId;
    emit changed(m_value);
  }

 signals:
  void changed(std::optional<qv::Uuid> nodeId);

 private:
  std::optional<Uuid> m_value;
};

// The last rail state of this process, shared by every rail (a rail made again starts from it).
struct WritingRailMemory {
  std::optional<bool> lastRailCollapsed;
  std::optional<int> lastToolIndex;
  std::optional<bool> lastPanelOpen;
};
extern const state::Provider<std::shared_ptr<WritingRailMemory>> writingRailMemoryProvider;

struct WritingRightToolbarInputs {
  WritingTool initialTool = WritingTool::goals;
  bool panelInitiallyOpen = false;
  bool railInitiallyCollapsed = false;
  std::optional<Uuid> sceneId;
  std::optional<Chapter> chapter;
  std::shared_ptr<const DocumentEditorRef> editorRef;
  QPointer<WritingToolRequests> requests;
  QPointer<WorldNodeRequestChannel> worldNodeRequests;
};

class WritingRightToolbar : public QWidget {
  Q_OBJECT
 public:
  WritingRightToolbar(state::Ref& ref, WritingRightToolbarInputs inputs, QWidget* parent = nullptr);
  ~WritingRightToolbar() override;

  // The host's rebuild with new inputs (scene, chapter, editor or request channels).
  void setInputs(WritingRightToolbarInputs inputs);
  const WritingRightToolbarInputs& inputs() const { return m_inputs; }

  WritingTool activeTool() const { return m_activeTool; }
  bool panelOpen() const { return m_panelOpen; }
  bool railCollapsed() const { return m_railCollapsed; }
  bool panelVisible() const { return m_panelOpen && !m_railCollapsed; }
  std::optional<Uuid> focusWorldNodeId() const { return m_focusWorldNodeId; }
  int trackChangesCount() const { return m_trackChangesCount; }
  int spellErrorCount() const { return m_spellErrorCount; }
  std::optional<int> commentCount() const { return m_commentCount; }
  // How often the rail's buttons were brought up to date (badge recounts that change nothing skip it).
  int railRefreshes() const { return m_railRefreshes; }

  // A rail button's tap: opens the tool's panel; the tool already open stays open.
  void _toggleTool(WritingTool tool);
  // A request from the host: after the frame, closes the tool's panel when it is on show, else opens
  // it and expands the rail.
  void _openSearchForTyping();
  void _openTool(WritingTool tool);
  void closePanel();
  void toggleRail();

  // Parts, for hosts and tests.
  QWidget* panelArea() const { return m_panelArea; }
  QWidget* railArea() const { return m_railArea; }
  QWidget* collapseToggle() const { return m_toggle; }
  QAbstractButton* railButton(WritingTool tool) const;
  // How far a rail button's look is from inactive (0) to active (1); it changes over 160 ms.
  double railButtonLook(WritingTool tool) const;
  // The badge shown on a tool's rail button ("" for none).
  QString badgeText(WritingTool tool) const;
  QColor badgeColor(WritingTool tool) const;
  // The panel content on show, none while the panel is closed.
  QWidget* panelContent() const;
  QString panelIdentity() const { return m_panelIdentity; }
  ScaledPanelHost* panelHost() const { return m_host; }
  PanelHeader* panelHeader() const { return m_header; }
  int panelTargetWidth() const;
  int railTargetWidth() const;
  double scaleFactor() const { return m_scale; }
  // The scale the panel's 320-px layout is shown at: the display scale, or less on a narrow window
  // where the full panel would not fit beside the editor.
  double panelScale() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Button;
  void _resolveStart();
  void _applyPreferences();
  WritingTool _resolvePersistedTool(std::optional<int> index) const;
  bool _aiEnabled() const;
  bool _questsEnabled() const;
  void _savePrefs();
  void _listenToRequests();
  void _onOpenWorldNodeRequest(std::optional<Uuid> nodeId);
  void _onToggleToolbarRequest();
  QObject* _editorState() const;
  void _subscribeToTrackChanges();
  void _updateTrackChangesCount();
  void _subscribeToSpellChecker();
  void _onActiveSpellCheckerChanged();
  void _updateSpellErrorCount();
  void _watchComments();
  void _afterFrame(std::function<void()> step);
  void _transition();
  void _refreshRail();
  void _applyRailShadow(InnerShadow* shell, double look);
  void _refreshPanel();
  void _refreshSizes();
  void _build();

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const WritingToolSources> m_sources;
  std::shared_ptr<const WritingToolEditorAccess> m_access;
  std::shared_ptr<WritingRailMemory> m_memory;
  WritingRightToolbarInputs m_inputs;
  state::ProviderWatcher* m_watcher = nullptr;
  state::ProviderWatcher* m_commentsWatcher = nullptr;

  WritingTool m_activeTool = WritingTool::goals;
  bool m_panelOpen = false;
  bool m_railCollapsed = false;
  std::optional<Uuid> m_focusWorldNodeId;
  int m_trackChangesCount = 0;
  int m_spellErrorCount = 0;
  std::optional<int> m_commentCount;
  int m_railRefreshes = 0;
  double m_scale = 1.0;
  bool m_narrow = false;
  QPointer<QWidget> m_window;  // the window whose width the panel follows

  // What the badges follow.
  QPointer<QObject> m_revisionSource;
  QMetaObject::Connection m_revisionConnection;
  QPointer<QObject> m_checkerSource;
  QMetaObject::Connection m_checkerSourceConnection;
  SceneSpellChecker* m_checker = nullptr;
  QMetaObject::Connection m_checkerConnection;
  std::vector<QMetaObject::Connection> m_requestConnections;

  QWidget* m_toggle = nullptr;
  QWidget* m_panelArea = nullptr;
  QWidget* m_panelFrame = nullptr;
  PanelHeader* m_header = nullptr;
  ScaledPanelHost* m_host = nullptr;
  QString m_panelIdentity;
  std::function<void(const WritingPanelInputs&)> m_panelUpdate;
  QWidget* m_railArea = nullptr;
  std::map<WritingTool, std::unique_ptr<Button>> m_buttons;
  RailWidthAnimator* m_panelWidth = nullptr;
  RailWidthAnimator* m_railWidth = nullptr;
};

}  // namespace qv
