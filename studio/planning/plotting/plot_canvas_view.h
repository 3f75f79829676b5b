// The plot editor's canvas: every chapter and scene of the plot as a node on a pannable, zoomable board
// whose arrangement is kept per plot in this machine's preferences. Changes to the plot itself go to the
// editor's handlers; the canvas rebuilds from the reloaded plot the editor hands back.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "studio/planning/plotting/plot_canvas_painter.h"
#include "studio/planning/plotting/plot_canvas_state.h"
#include "studio/planning/plotting/plot_view_handlers.h"

class QToolButton;

namespace qv {
class Clock;
class Preferences;
class TimerHandle;
namespace state {
class Ref;
}
}  // namespace qv

namespace qv::plotting {

class CanvasSceneOverlay;

// The strip of zoom in, zoom out and fit buttons at the canvas's bottom-right corner.
class CanvasControls : public QWidget {
 public:
  CanvasControls(std::function<void()> zoomIn, std::function<void()> zoomOut, std::function<void()> fit,
                 QWidget* parent = nullptr);
  QToolButton* zoomInButton() const { return m_in; }
  QToolButton* zoomOutButton() const { return m_out; }
  QToolButton* fitButton() const { return m_fit; }

 private:
  QToolButton* m_in;
  QToolButton* m_out;
  QToolButton* m_fit;
};

class PlotCanvasView : public PlotView {
 public:
  // Positions are read from and written to `preferences` (may be null); hover fades and the save delay
  // run on `clock`. Both must outlive the view.
  PlotCanvasView(PlotViewHandlers handlers, state::Ref& ref, Preferences* preferences, Clock& clock,
                 QWidget* parent = nullptr);
  // The same with the preferences and clock of the app's providers.
  PlotCanvasView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent = nullptr);
  ~PlotCanvasView() override;

  // The canvas has its own scene selection (its floating panel); the editor's selection is not used.
  void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) override;

  CanvasViewState& canvasState() { return m_state; }
  QWidget* surface() const { return m_surface; }
  CanvasSceneOverlay* overlay() const { return m_overlay; }
  CanvasControls* controls() const { return m_controls; }
  // Viewport points of a node's parts, for the pointer: its corner, a button's centre, the output port.
  std::optional<QPointF> nodeCorner(const QString& id) const;
  std::optional<QPointF> chapterButtonCenter(const QString& chapterId, ChapterNodeButton b) const;
  std::optional<QPointF> sceneButtonCenter(const QString& sceneId, SceneNodeButton b) const;
  std::optional<QPointF> outputPortCenter(const QString& chapterId) const;
  const CanvasHover& hover() const { return m_hover; }

  // Paints the canvas into `painter` as the surface shows it (a viewport of `size`).
  void paintCanvas(QPainter& painter, QSizeF size, const QRect& exposed = QRect());

  // What lies under a viewport point, topmost first.
  struct Hit {
    enum class Kind { none, chapter, scene, chapterButton, sceneButton, outputPort } kind = Kind::none;
    QString id;
    ChapterNodeButton chapterButton = ChapterNodeButton::addScene;
    SceneNodeButton sceneButton = SceneNodeButton::edit;
  };
  Hit hitAt(QPointF viewportPoint) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class CanvasSurface;
  void rebuild();
  void placeOverlay();
  void openOverlay(const PlotScene& scene);
  void closeOverlay();
  void pressButton(const Hit& hit);
  void setHovered(const QString& nodeId, const QString& portChapterId);
  void tickHover();
  std::optional<PlotChapter> chapterById(const QString& id) const;
  std::optional<PlotScene> sceneById(const QString& id) const;

  std::shared_ptr<state::Ref> m_ref;
  PlotViewHandlers m_handlers;
  Clock& m_clock;
  CanvasViewState m_state;
  CanvasPainter m_painter;
  std::vector<PlotBook> m_books;
  QWidget* m_surface;
  CanvasSceneOverlay* m_overlay;
  CanvasControls* m_controls;
  CanvasHover m_hover;
  std::int64_t m_nodeHoverSince = 0;
  std::int64_t m_fadeSince = 0;
  double m_fadeFrom = 0;
  std::int64_t m_portHoverSince = 0;
  std::unique_ptr<TimerHandle> m_hoverTicker;
};

}  // namespace qv::plotting
