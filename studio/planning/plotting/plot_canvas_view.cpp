/*
 * Turns pointer input on the plot board into view changes, node moves and calls to the handlers,
 * and keeps the scene panel and zoom buttons placed above it. The surface passes its events to the
 * gesture helper, whose hooks read and write the transform and positions held in m_state. Hits are
 * found in canvas units through the state's node index, and the same hit result drives the cursor,
 * the hover fades, dragging and taps. Whatever changes the transform, the open scene or the
 * positions must also place the panel again and repaint, since the panel is a widget that does not
 * move with the painted board.
 */
#include "studio/planning/plotting/plot_canvas_view.h"

#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/components/canvas/canvas_repaint.h"
#include "studio/planning/plotting/plot_scene_inspector.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv::plotting {

namespace {

constexpr double kNodeHoverMs = 140;
constexpr double kPortHoverMs = 120;
constexpr double kDragThreshold = 3;
constexpr int kControlsInset = 20;

// Gives the finished share of a fade, held within 0 and 1: 70 ms into a span of 140 gives 0.5, and
// anything past the span stays at 1.
double progress(std::int64_t now, std::int64_t since, double span) {
  return std::clamp(double(now - since) / span, 0.0, 1.0);
}

}  // namespace

// The board itself: paints through the view and turns pointer input into drags, taps, pans and zooms.
class CanvasSurface : public QWidget {
 public:
  explicit CanvasSurface(PlotCanvasView* view) : QWidget(view), m_view(view) {
    setObjectName(QStringLiteral("canvasSurface"));
    // Without tracking, Qt sends move events only while a button is down, and hovering would never
    // be noticed.
    setMouseTracking(true);
    // Qt then skips clearing the background, so painting has to cover the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    m_view->paintCanvas(p, size(), event->rect());
  }

  void mousePressEvent(QMouseEvent* e) override { m_gestures.press(e); }

  void mouseMoveEvent(QMouseEvent* e) override {
    // Hover is looked up only for moves the gestures do not take, so it stays as it was during a
    // drag or pan.
    if (!m_gestures.move(e)) hoverAt(e->position());
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!m_gestures.release(e)) return;
    // Looks up the hit afresh after a gesture, which also replaces the closed hand set at the
    // press.
    hoverAt(e->position());
  }

  void leaveEvent(QEvent*) override {
    // A drag may leave the widget while the button is held; the hover is kept then, since the
    // gesture is still going on.
    if (m_gestures.phase() == CanvasGesture::idle) m_view->setHovered({}, {});
  }

  void wheelEvent(QWheelEvent* e) override { m_gestures.wheel(e); }

  bool event(QEvent* e) override {
    // Only a pinch that the gestures accept is consumed; everything else takes the normal widget
    // path.
    if (e->type() == QEvent::NativeGesture && m_gestures.pinch(static_cast<QNativeGestureEvent*>(e))) return true;
    return QWidget::event(e);
  }

 private:
  void hoverAt(QPointF pos) {
    using K = PlotCanvasView::Hit::Kind;
    const PlotCanvasView::Hit hit = m_view->hitAt(pos);
    switch (hit.kind) {
      case K::none:
        unsetCursor();
        break;
      case K::chapter:
      case K::scene:
        setCursor(Qt::OpenHandCursor);
        break;
      default:
        setCursor(Qt::PointingHandCursor);
    }
    // A port reports its chapter as both the hovered node and the hovered port, so the two fades
    // run together.
    m_view->setHovered(hit.kind == K::none ? QString() : hit.id, hit.kind == K::outputPort ? hit.id : QString());
  }

  // The wheel pans (Ctrl+wheel and pinch zoom); a drag from a node moves it, from the board pans it;
  // a tap counts where it started and ended on the same part.
  CanvasGestures makeGestures() {
    CanvasGestureConfig config;
    config.limits = canvasLimits();
    config.wheelPans = true;
    // One wheel notch is 120 units in Qt, so a notch zooms by 1.0015 to the power 120, about 1.2.
    config.wheelNotchZoom = std::pow(1.0015, 120);
    config.dragThreshold = kDragThreshold;
    CanvasGestures::Hooks hooks;
    // The hooks read the view and size at the time of the call, so the state stays the one owner
    // of the transform and the zoom buttons and gestures cannot drift apart.
    hooks.view = [this] { return m_view->m_state.transform(); };
    hooks.setView = [this](const CanvasView& view) {
      m_view->m_state.setTransform(view);
      changed();
    };
    hooks.viewportSize = [this] { return QSizeF(size()); };
    hooks.dragKind = [this](QPointF point, Qt::KeyboardModifiers) {
      using K = PlotCanvasView::Hit::Kind;
      // The hit is kept for the whole gesture: the drag hooks move the node it names, and a tap is
      // compared with it on release.
      m_pressHit = m_view->hitAt(point);
      if (m_pressHit.kind == K::chapter || m_pressHit.kind == K::scene) setCursor(Qt::ClosedHandCursor);
      // Only bare board pans. Buttons and ports also start a drag, since their hit carries the id
      // of the node they belong to.
      return m_pressHit.kind == K::none ? CanvasGesture::panning : CanvasGesture::dragging;
    };
    // A drag that starts anywhere on a node, its buttons included, moves that node; only where it
    // and its lines were and are is drawn again.
    hooks.dragStarted = [this](QPointF) {
      // The first step also clears where the node rested.
      m_dragRepaint.reset();
      m_dragRepaint.next(m_view->m_state.transform().toViewport(draggedArea()));
    };
    hooks.dragged = [this](QPointF) {
      // The node moves first, because both the panel's place and the repaint area below are worked
      // out from its new position.
      m_view->m_state._moveNode(m_pressHit.id, m_gestures.lastStep());
      m_view->placeOverlay();
      update(m_dragRepaint.next(m_view->m_state.transform().toViewport(draggedArea())));
    };
    hooks.clicked = [this](QPointF, Qt::KeyboardModifiers) {
      const PlotCanvasView::Hit now = m_view->hitAt(m_gestures.lastPoint());
      if (now.kind == m_pressHit.kind && now.id == m_pressHit.id) m_view->pressButton(m_pressHit);
    };
    return CanvasGestures(config, std::move(hooks));
  }

  // A pan or zoom shifts everything on the board, so the whole surface is repainted, unlike a node
  // drag.
  void changed() {
    m_view->placeOverlay();
    update();
  }

  // The dragged node with its ports and hover room, and the ends of the lines that join it (a line
  // lies within the box of its two ends), in canvas units.
  QRectF draggedArea() const {
    const CanvasViewState& state = m_view->m_state;
    const auto at = state.position(m_pressHit.id);
    // A node without a position gives an empty area.
    if (!at) return {};
    // A drag begun on a scene's button has another kind and takes the chapter size, which is
    // larger and still covers the scene's card.
    const bool scene = m_pressHit.kind == PlotCanvasView::Hit::Kind::scene;
    QRectF area(*at, scene ? QSizeF(canvas::sceneWidth, canvas::sceneHeight)
                           : QSizeF(canvas::chapterWidth, canvas::chapterHeight));
    const auto join = [&](const QString& id) {
      // The joined rectangle is 1 by 1 because QRectF ignores a null rectangle when uniting, so a
      // bare point would add nothing.
      if (const auto p = state.position(id)) area |= QRectF(*p, QSizeF(1, 1));
    };
    const auto& chapters = state.chapters();
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      const PlotChapter& chapter = chapters[i];
      const QString id = chapter.id.toString();
      const bool mine = id == m_pressHit.id;
      bool holdsScene = false;
      if (chapter.scenes) {
        for (const PlotScene& s : *chapter.scenes) {
          const QString sceneId = s.id.toString();
          if (mine) join(sceneId);
          if (sceneId == m_pressHit.id) holdsScene = true;
        }
      }
      // Dragging a scene changes the line to its chapter, so the chapter's full box is included.
      if (holdsScene) area |= QRectF(state.position(id).value_or(*at), QSizeF(canvas::chapterWidth, canvas::chapterHeight));
      if (mine) {
        // The chapter chain links neighbours in canvas order, so a dragged chapter affects the
        // lines to the one before and the one after; the first and last have only one.
        if (i > 0) join(chapters[i - 1].id.toString());
        if (i + 1 < chapters.size()) join(chapters[i + 1].id.toString());
      }
    }
    // The margin is 31 units left and right, the port radius plus 24, and 24 above and below. It
    // is in canvas units, so it grows and shrinks with the zoom.
    return area.adjusted(-portRadius - 24, -24, portRadius + 24, 24);
  }

  PlotCanvasView* m_view;
  PlotCanvasView::Hit m_pressHit;
  // Built after m_view and m_pressHit, in declaration order. The hooks capture this and touch the
  // other members only when events arrive, by which time m_dragRepaint exists too.
  CanvasGestures m_gestures{makeGestures()};
  DragRepaint m_dragRepaint;
};

CanvasControls::CanvasControls(std::function<void()> zoomIn, std::function<void()> zoomOut, std::function<void()> fit,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("canvasControls"));
  // A QWidget subclass does not paint a style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#canvasControls{background:rgba(18,22,32,220);border:1px solid "
                               "rgba(255,255,255,30);border-radius:10px;}"
                               "QToolButton{border:none;padding:6px;}"
                               "QFrame#canvasControlsRule{background:rgba(255,255,255,30);}"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(0);
  auto make = [&](const QString& icon, std::function<void()> fn) {
    auto* b = new QToolButton(this);
    b->setIcon(materialIcon(icon, QColor::fromRgbF(1, 1, 1, 0.8f), 18));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The button is the context of its own connection, so the callback goes away with it; an empty
    // callback makes the button do nothing.
    connect(b, &QToolButton::clicked, b, [fn = std::move(fn)] {
      if (fn) fn();
    });
    return b;
  };
  auto rule = [&] {
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("canvasControlsRule"));
    line->setFixedHeight(1);
    return line;
  };
  m_in = make(QStringLiteral("add"), std::move(zoomIn));
  m_out = make(QStringLiteral("remove"), std::move(zoomOut));
  m_fit = make(QStringLiteral("fit_screen"), std::move(fit));
  m_in->setAccessibleName(QStringLiteral("Zoom in"));
  m_out->setAccessibleName(QStringLiteral("Zoom out"));
  m_fit->setAccessibleName(QStringLiteral("Fit to screen"));
  v->addWidget(m_in);
  v->addWidget(rule());
  v->addWidget(m_out);
  v->addWidget(rule());
  v->addWidget(m_fit);
  // The parent places this widget by its size, so it has to fit its buttons from the start.
  adjustSize();
}

PlotCanvasView::PlotCanvasView(PlotViewHandlers handlers, state::Ref& ref, Preferences* preferences, Clock& clock,
                               QWidget* parent)
    : PlotView(parent), m_ref(ref.shared_from_this()), m_handlers(std::move(handlers)), m_clock(clock), m_state(preferences, clock) {
  setObjectName(QStringLiteral("plotCanvasView"));
  // Created before the panel and the controls: later siblings are stacked above earlier ones, so
  // the board stays at the bottom.
  m_surface = new CanvasSurface(this);
  SceneInspectorActions actions;
  actions.close = [this] { closeOverlay(); };
  actions.edit = [this] {
    // Copied before closing, because closeOverlay empties the optional this scene comes from. The
    // remove action below does the same.
    const std::optional<PlotScene> scene = m_state.overlayScene();
    closeOverlay();
    if (scene && m_handlers.editScene) m_handlers.editScene(*scene);
  };
  actions.remove = [this] {
    const std::optional<PlotScene> scene = m_state.overlayScene();
    closeOverlay();
    if (scene && m_handlers.deleteScene) m_handlers.deleteScene(*scene);
  };
  actions.statusChanged = [this](const QString& status) {
    // Unlike edit and remove, a status change leaves the panel open.
    if (m_state.overlayScene() && m_handlers.updateSceneStatus)
      m_handlers.updateSceneStatus(*m_state.overlayScene(), status);
  };
  m_overlay = new CanvasSceneOverlay(m_ref, std::move(actions), this);
  m_overlay->hide();
  // The buttons change the state directly instead of going through the surface's hooks, so each
  // has to call rebuild itself.
  m_controls = new CanvasControls(
      [this] {
        m_state.zoomIn();
        rebuild();
      },
      [this] {
        m_state.zoomOut();
        rebuild();
      },
      [this] {
        m_state._fitToScreen();
        rebuild();
      },
      this);
}

// The preferences may be null, but the clock is dereferenced and must exist.
PlotCanvasView::PlotCanvasView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent)
    : PlotCanvasView(std::move(handlers), ref, ref.read(preferencesProvider), *ref.read(clockProvider), parent) {}

// The state's destructor writes a pending position save.
PlotCanvasView::~PlotCanvasView() = default;

void PlotCanvasView::showPlot(const Plot& plot, StructureTemplate, const std::optional<Uuid>&) {
  const PlotLists lists(plot);
  m_books = lists.books();
  // The canvas lives while the plot has a chapter of its own or a book; an emptied plot ends it, and
  // the next chapter or book starts it afresh (default layout, then the stored positions).
  const bool hasContent = !lists.chapters().empty() || !m_books.empty();
  const QString plotId = plot.id.toString();
  if (!hasContent) {
    if (m_state.isStarted()) m_state.stop();
  } else if (!m_state.isStarted() || m_state.plotId() != plotId) {
    // Stopping first writes a pending save under the old plot's key; start then replaces the plot
    // id that key is built from.
    if (m_state.isStarted()) m_state.stop();
    m_state.start(plotId, lists.allChapters());
  } else {
    m_state.update(lists.allChapters());
  }
  // The update may have swapped in a newer copy of the open scene, so the panel is filled again.
  // If the scene is gone, rebuild hides the panel.
  if (m_state.overlayScene()) m_overlay->showScene(*m_state.overlayScene());
  rebuild();
}

void PlotCanvasView::rebuild() {
  placeOverlay();
  m_surface->update();
}

void PlotCanvasView::placeOverlay() {
  const std::optional<QPointF> at = m_state.overlayTopLeft();
  if (!at) {
    m_overlay->hide();
    return;
  }
  // The panel may use the height less a margin of 8 at the top and bottom, 584 of 600; a very
  // small view gives 0, never a negative height.
  m_overlay->setMaxHeight(std::max(0, height() - 2 * int(canvas::overlayMargin)));
  m_overlay->move(at->toPoint());
  m_overlay->show();
  m_overlay->raise();
  // Raised after the panel, so the zoom buttons stay reachable where the two overlap.
  m_controls->raise();
}

void PlotCanvasView::openOverlay(const PlotScene& scene) {
  m_state.setOverlayScene(scene);
  m_overlay->showScene(scene);
  rebuild();
}

void PlotCanvasView::closeOverlay() {
  m_state.setOverlayScene(std::nullopt);
  rebuild();
}

void PlotCanvasView::resizeEvent(QResizeEvent* event) {
  PlotView::resizeEvent(event);
  m_surface->setGeometry(rect());
  // Must come before placeOverlay, which fits the panel into the size stored in the state.
  m_state.setViewportSize(QSizeF(size()));
  m_controls->adjustSize();
  // Keeps the controls 20 pixels from the right and bottom edges.
  m_controls->move(width() - kControlsInset - m_controls->width(), height() - kControlsInset - m_controls->height());
  placeOverlay();
}

void PlotCanvasView::paintCanvas(QPainter& painter, QSizeF size, const QRect& exposed) {
  m_painter.paint(painter, m_state, m_books, m_hover, size, themeOf(m_ref), exposed);
}

// Returns a copy, as sceneById does, so what a handler receives stays valid even if that handler
// brings in a reloaded plot and replaces the state's chapters.
std::optional<PlotChapter> PlotCanvasView::chapterById(const QString& id) const {
  for (const PlotChapter& c : m_state.chapters())
    if (c.id.toString() == id) return c;
  return std::nullopt;
}

std::optional<PlotScene> PlotCanvasView::sceneById(const QString& id) const {
  for (const PlotChapter& c : m_state.chapters()) {
    if (!c.scenes) continue;
    for (const PlotScene& s : *c.scenes)
      if (s.id.toString() == id) return s;
  }
  return std::nullopt;
}

// Finds the topmost part under a viewport point. Within a node, the small targets are tested
// before the body, which would otherwise swallow them.
PlotCanvasView::Hit PlotCanvasView::hitAt(QPointF viewportPoint) const {
  const QPointF p = m_state.transform().toCanvas(viewportPoint);
  // This call rebuilds a stale index, so the refs and the keys walked below belong to the same
  // build.
  const std::vector<CanvasNodeRef>& nodes = m_state.nodeRefs();
  Hit hit;
  // Scenes lie above chapters, later nodes above earlier ones: the index names them from the top
  // down. A chapter's port reaches past its footprint by its radius.
  for (int key : m_state.nodeIndex().at(p, portRadius)) {
    const CanvasNodeRef& node = nodes[std::size_t(key)];
    if (node.scene) {
      const QString id = node.scene->id.toString();
      const QPointF local = p - m_state.position(id).value_or(QPointF(0, 0));
      // The index holds every node at chapter size, so a scene has to be checked against its own
      // card. A point at (300, 50) from its corner is outside the 260 by 140 card and falls
      // through to the node beneath.
      if (!QRectF(0, 0, canvas::sceneWidth, canvas::sceneHeight).contains(local)) continue;
      hit.id = id;
      for (SceneNodeButton b : {SceneNodeButton::edit, SceneNodeButton::remove}) {
        if (sceneButtonHitRect(b).contains(local)) {
          hit.kind = Hit::Kind::sceneButton;
          hit.sceneButton = b;
          return hit;
        }
      }
      hit.kind = Hit::Kind::scene;
      return hit;
    }
    const QString id = node.chapter->id.toString();
    const QPointF local = p - m_state.position(id).value_or(QPointF(0, 0));
    const QPointF port(canvas::chapterWidth, canvas::chapterHeight / 2);
    const QPointF d = local - port;
    // Compares squared distances from the port's centre at (320, 90). A point at (326, 92) gives
    // 36 + 4 = 40, within 49, so it hits although it lies outside the card; that is why this test
    // comes before the card's.
    if (d.x() * d.x() + d.y() * d.y() <= portRadius * portRadius) {
      hit.kind = Hit::Kind::outputPort;
      hit.id = id;
      return hit;
    }
    // Reached also for points that only the index's extra radius let in; those go on to the next
    // node down.
    if (!QRectF(0, 0, canvas::chapterWidth, canvas::chapterHeight).contains(local)) continue;
    hit.id = id;
    for (ChapterNodeButton b : {ChapterNodeButton::addScene, ChapterNodeButton::rename, ChapterNodeButton::actLabel,
                                ChapterNodeButton::remove}) {
      if (chapterButtonHitRect(b).contains(local)) {
        hit.kind = Hit::Kind::chapterButton;
        hit.chapterButton = b;
        return hit;
      }
    }
    hit.kind = Hit::Kind::chapter;
    return hit;
  }
  return hit;
}

// Carries out a tap. The hit holds only an id, so the chapter or scene is looked up in the current
// state and a tap on one that has vanished does nothing. Handlers that were not set are skipped.
void PlotCanvasView::pressButton(const Hit& hit) {
  using K = Hit::Kind;
  switch (hit.kind) {
    case K::none:
    case K::chapter:
      return;  // a tap on a chapter's body does nothing
    case K::scene:
      if (const auto scene = sceneById(hit.id)) openOverlay(*scene);
      return;
    case K::outputPort:
      // The port's chapter is not passed on; the handler is called with no value.
      if (m_handlers.createChapter) m_handlers.createChapter(std::nullopt);
      return;
    case K::sceneButton: {
      const auto scene = sceneById(hit.id);
      if (!scene) return;
      if (hit.sceneButton == SceneNodeButton::edit) {
        if (m_handlers.editScene) m_handlers.editScene(*scene);
      } else if (m_handlers.deleteScene) {
        m_handlers.deleteScene(*scene);
      }
      return;
    }
    case K::chapterButton: {
      const auto chapter = chapterById(hit.id);
      if (!chapter) return;
      switch (hit.chapterButton) {
        case ChapterNodeButton::addScene:
          if (m_handlers.createScene) m_handlers.createScene(*chapter);
          break;
        case ChapterNodeButton::rename:
          if (m_handlers.renameChapter) m_handlers.renameChapter(*chapter);
          break;
        case ChapterNodeButton::actLabel:
          if (m_handlers.setChapterActLabel) m_handlers.setChapterActLabel(*chapter);
          break;
        case ChapterNodeButton::remove:
          if (m_handlers.deleteChapter) m_handlers.deleteChapter(*chapter);
          break;
      }
      return;
    }
  }
}

std::optional<QPointF> PlotCanvasView::nodeCorner(const QString& id) const {
  const auto p = m_state.position(id);
  if (!p) return std::nullopt;
  return m_state._canvasToScreen(*p);
}

std::optional<QPointF> PlotCanvasView::chapterButtonCenter(const QString& chapterId, ChapterNodeButton b) const {
  const auto p = m_state.position(chapterId);
  if (!p) return std::nullopt;
  // The node's corner and the icon's centre are added in canvas units and converted together, so
  // the point is right at any zoom.
  return m_state._canvasToScreen(*p + chapterButtonRect(b).center());
}

std::optional<QPointF> PlotCanvasView::sceneButtonCenter(const QString& sceneId, SceneNodeButton b) const {
  const auto p = m_state.position(sceneId);
  if (!p) return std::nullopt;
  return m_state._canvasToScreen(*p + sceneButtonRect(b).center());
}

std::optional<QPointF> PlotCanvasView::outputPortCenter(const QString& chapterId) const {
  const auto p = m_state.position(chapterId);
  if (!p) return std::nullopt;
  // The middle of the card's right edge, the same point hitAt measures the port from.
  return m_state._canvasToScreen(*p + QPointF(canvas::chapterWidth, canvas::chapterHeight / 2));
}

void PlotCanvasView::setHovered(const QString& nodeId, const QString& portChapterId) {
  const std::int64_t now = m_clock.monotonicMillis();
  // Only a change of node restarts the fades; further moves over the same node leave the start
  // times alone.
  if (nodeId != m_hover.nodeId) {
    // There is one fading slot, so a node still fading out is dropped when the pointer leaves
    // another. Coming from bare board the id is empty and nothing fades.
    m_hover.fadingNodeId = m_hover.nodeId;
    m_fadeFrom = m_hover.node;
    m_fadeSince = now;
    m_hover.nodeId = nodeId;
    m_hover.node = 0;
    m_nodeHoverSince = now;
  }
  if (portChapterId != m_hover.portChapterId) {
    m_hover.portChapterId = portChapterId;
    m_hover.port = 0;
    m_portHoverSince = now;
  }
  // Ticks about 60 times a second, with one ticker shared by all fades. The direct call after it
  // shows the change at once and drops the ticker again if nothing is left to animate.
  if (!m_hoverTicker) m_hoverTicker = m_clock.repeating(std::chrono::milliseconds(16), [this] { tickHover(); });
  tickHover();
}

void PlotCanvasView::tickHover() {
  const std::int64_t now = m_clock.monotonicMillis();
  // Progress comes from the clock and not from counting ticks, so a late tick makes a fade coarser
  // but not longer.
  const double nodeIn = progress(now, m_nodeHoverSince, kNodeHoverMs);
  const double fadeOut = progress(now, m_fadeSince, kNodeHoverMs);
  const double portIn = progress(now, m_portHoverSince, kPortHoverMs);
  m_hover.node = m_hover.nodeId.isEmpty() ? 0 : nodeIn;
  // The leaving node fades from where its own fade-in had got to.
  const bool fading = !m_hover.fadingNodeId.isEmpty() && fadeOut < 1;
  if (!fading) m_hover.fadingNodeId.clear();
  // A node left at 0.5 is at 0.375 after 35 ms, a quarter of the span, so a short pass over a node
  // does not flash to full strength.
  m_hover.fadingNode = fading ? m_fadeFrom * (1 - fadeOut) : 0;
  m_hover.port = m_hover.portChapterId.isEmpty() ? 0 : portIn;
  m_surface->update();
  // The ticker lives only while some fade is unfinished, so a resting pointer costs no repaints.
  const bool running = (!m_hover.nodeId.isEmpty() && nodeIn < 1) || fading ||
                       (!m_hover.portChapterId.isEmpty() && portIn < 1);
  if (!running) m_hoverTicker.reset();  // the handle may be dropped inside its own callback
}

}  // namespace qv::plotting
