// One plot scene's planning fields with its three actions (status, edit, delete), in two looks: the light
// side panel beside the corkboard, outline and beat grid, and the dark card that floats beside a scene
// node on the canvas. Both only show what they are given and report the author's choices.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "client/protocol/definitions/plot.h"
#include "studio/planning/plotting/plot_view_handlers.h"

class QScrollArea;
class QVBoxLayout;

namespace qv::state {
class Ref;
}

namespace qv::plotting {

// What the inspector reports; each is called with nothing, the host knows the scene.
struct SceneInspectorActions {
  std::function<void()> close;
  std::function<void(const QString& status)> statusChanged;
  std::function<void()> edit;
  std::function<void()> remove;
};

// The side panel, 380 wide at the editor's right edge.
class SceneInspectorPanel : public QWidget {
 public:
  SceneInspectorPanel(std::shared_ptr<state::Ref> ref, PlotViewHandlers handlers, std::function<void()> onClose,
                      QWidget* parent = nullptr);
  // Shows the scene (hidden without one); called again with the reloaded record after every change.
  void showScene(const std::optional<PlotScene>& scene);
  const std::optional<PlotScene>& scene() const { return m_scene; }

 private:
  std::shared_ptr<state::Ref> m_ref;
  PlotViewHandlers m_handlers;
  std::function<void()> m_onClose;
  std::optional<PlotScene> m_scene;
  QScrollArea* m_scroll;
};

// The dark floating card of the canvas, 306 wide and at most 460 high (its column scrolls beyond).
class CanvasSceneOverlay : public QWidget {
 public:
  CanvasSceneOverlay(std::shared_ptr<state::Ref> ref, SceneInspectorActions actions, QWidget* parent = nullptr);
  void showScene(const PlotScene& scene);
  // Keeps the card inside a viewport lower than its content.
  void setMaxHeight(int height);
  const std::optional<PlotScene>& scene() const { return m_scene; }

 private:
  void fit();

  std::shared_ptr<state::Ref> m_ref;
  SceneInspectorActions m_actions;
  std::optional<PlotScene> m_scene;
  QScrollArea* m_scroll;
  int m_maxHeight;
};

}  // namespace qv::plotting
