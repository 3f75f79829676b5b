/*
 * Draws a row of comic pages with their panels and elements, and turns pointer, wheel, key and
 * pinch input into view changes and callbacks. The canvas does not edit the comic itself: it
 * reports a changed record through a callback, and new content arrives through setState(), which
 * builds a new scene. A left press is hit-tested into m_press. Presses on elements and resize or
 * delete handles are then followed here through m_raw, while the others go to m_gestures, whose
 * hooks read m_press. Since a callback may replace the scene, drags remember an id and look up
 * their target again on each move.
 */
#include "studio/comic_book/canvas/comic_canvas.h"

#include "platform/async/clock.h"
#include "studio/components/canvas/canvas_detail.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const Clock& studioClock() {
  static QtClock clock;  // stateless: one for the process
  return clock;
}

// Room around an item's box for what may hang over it: a balloon's tail, text set past the box, the
// selected element's frame.
constexpr double kOverhang = 48;

}  // namespace

// m_gestures starts with empty hooks and is replaced at the end of the constructor, once the hooks
// are filled in; the configuration given here is carried over.
ComicCanvas::ComicCanvas(ComicCanvasCallbacks callbacks, QWidget* parent)
    : QWidget(parent),
      m_callbacks(std::move(callbacks)),
      m_gestures(CanvasGestureConfig{.limits = CanvasLimits{.minScale = comic_canvas::kMinScale,
                                                            .maxScale = comic_canvas::kMaxScale}},
                 CanvasGestures::Hooks{}) {
  setObjectName(QStringLiteral("comic-canvas"));
  setAccessibleName(QStringLiteral("Comic canvas"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events come only while a button is held, and the hover cursors in
  // mouseMoveEvent() would not change.
  setMouseTracking(true);
  // Qt does not clear the background for an opaque widget, so paintEvent() has to fill the whole
  // exposed rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  CanvasGestures::Hooks hooks;
  hooks.view = [this] { return m_view; };
  hooks.setView = [this](const CanvasView& view) { setView(view); };
  hooks.viewportSize = [this] { return QSizeF(size()); };
  hooks.dragKind = [this](QPointF, Qt::KeyboardModifiers) { return dragKindAt(); };
  hooks.dragStarted = [this](QPointF) {
    const ComicScenePanel* panel = m_scene.panel(m_press);
    if (!panel) return;
    // Set before the callbacks run, so that a rebuild they cause already counts as part of a drag.
    m_panelDrag = PanelDrag{panel->record.id.toString(), panel->geometry.frame, panel->geometry.rotationDegrees};
    m_dragRepaint.reset();
    m_dragRepaint.next(shownArea(m_scene.findPanel(m_panelDrag->id)));  // where it stood
    const ComicPanel record = panel->record;  // the callbacks may rebuild the scene
    if (m_callbacks.selectPanel) m_callbacks.selectPanel(record);
    if (m_callbacks.checkpoint) m_callbacks.checkpoint();
  };
  hooks.dragged = [this](QPointF canvasDelta) {
    if (!m_panelDrag) return;
    const std::optional<ComicHit> found = m_scene.findPanel(m_panelDrag->id);
    if (!found) return;
    // The frame builds up in m_panelDrag, so each delta adds to the previous result even if the
    // scene has not caught up. The delta is turned back by the panel's rotation before it is
    // applied to the frame.
    m_panelDrag->frame = comic_canvas::movedFrame(
        m_panelDrag->frame, comic_canvas::unturned(canvasDelta, m_panelDrag->rotation), m_scene.pageSize());
    const ComicPanel changed = comic_canvas::changedFrame(m_scene.panel(*found)->record, m_panelDrag->frame,
                                                          m_panelDrag->rotation);
    if (m_callbacks.panelUpdated) m_callbacks.panelUpdated(changed);
  };
  hooks.dragEnded = [this] {
    if (!m_panelDrag) return;
    // Cleared before the callback, so a rebuild caused by changed() repaints the whole canvas and
    // not just the dragged area.
    m_panelDrag.reset();
    m_dragRepaint.reset();
    if (m_callbacks.changed) m_callbacks.changed();
  };
  hooks.bandStarted = [this](QPointF canvasStart) {
    m_drawPage = m_press.page;
    if (m_drawPage < 0 || m_drawPage >= int(m_scene.pages().size())) return;
    // The band is kept relative to its page's top left corner: a start at canvas x 500 on a page
    // that begins at 400 is stored as 100.
    const QPointF start = canvasStart - m_scene.pages()[size_t(m_drawPage)].box.topLeft();
    m_drawn = QRectF(start, start);
    update();
  };
  hooks.banded = [this](QRectF band) {
    // Checked again on each move because a rebuild during the drag may have left fewer pages.
    if (m_drawPage < 0 || m_drawPage >= int(m_scene.pages().size())) return;
    m_drawn = band.translated(-m_scene.pages()[size_t(m_drawPage)].box.topLeft());
    update();
  };
  hooks.bandEnded = [this](QRectF band) {
    // The page index is saved first, as the band's state is cleared before the panel is created.
    const int page = m_drawPage;
    m_drawPage = -1;
    m_drawn.reset();
    update();
    if (page < 0 || page >= int(m_scene.pages().size())) return;
    const ComicScenePage& shown = m_scene.pages()[size_t(page)];
    const ComicBookPage record = shown.record;
    const std::optional<ComicPanel> panel =
        comic_canvas::drawnPanel(record, band.translated(-shown.box.topLeft()), m_scene.pageSize(),
                                 (m_clock ? *m_clock : studioClock()).now());
    // drawnPanel() may return nothing for a band, and then no panel is reported.
    if (panel && m_callbacks.createPanel) m_callbacks.createPanel(record, *panel);
  };
  hooks.clicked = [this](QPointF, Qt::KeyboardModifiers) {
    if (m_press.kind == ComicHitKind::panel) {
      if (const ComicScenePanel* panel = m_scene.panel(m_press); panel && m_callbacks.selectPanel) {
        // A copy, because the callback may call setState() and so destroy the scene that holds the
        // original.
        const ComicPanel record = panel->record;
        m_callbacks.selectPanel(record);
      }
    } else if (m_press.kind == ComicHitKind::page && m_callbacks.selectPage) {
      const ComicBookPage record = m_scene.pages()[size_t(m_press.page)].record;
      m_callbacks.selectPage(record);
    }
  };
  m_gestures = CanvasGestures(m_gestures.config(), std::move(hooks));
  m_painter.setColors({.primary = palette().color(QPalette::Link),
                       .outlineVariant = palette().color(QPalette::Mid),
                       .error = QColor::fromRgb(0x9D4E45)});
}

void ComicCanvas::setState(ComicCanvasState state) {
  m_state = std::move(state);
  rebuild();
}

// The dragged item is looked up in the old scene and again in the new one, since a hit holds
// indexes that a rebuild may shift. If it was missing before, everything is repainted; if it is
// missing only afterwards, repaintDragged() gets an empty hit and also repaints everything.
void ComicCanvas::rebuild() {
  std::optional<ComicHit> dragged;
  if (m_raw) {
    dragged = m_raw->kind == ComicHitKind::panelResize ? m_scene.findPanel(m_raw->id) : m_scene.findElement(m_raw->id);
  } else if (m_panelDrag) {
    dragged = m_scene.findPanel(m_panelDrag->id);
  }
  m_scene = ComicCanvasScene(m_state, height());
  if (dragged) {
    // Only what moves is drawn again while a drag goes on.
    if (m_raw) {
      dragged = m_raw->kind == ComicHitKind::panelResize ? m_scene.findPanel(m_raw->id) : m_scene.findElement(m_raw->id);
    } else {
      dragged = m_scene.findPanel(m_panelDrag->id);
    }
    repaintDragged(dragged);
    return;
  }
  update();
}

void ComicCanvas::setArtworkSource(ComicArtworkSource source) {
  m_painter.setArtworkSource(std::move(source));
  artworkChanged();
}

void ComicCanvas::artworkChanged() {
  m_painter.dropArtwork();
  // The generation is part of each panel layer's key, so raising it makes the cached layers redraw
  // with the new artwork.
  ++m_artworkGeneration;
  update();
}

CanvasView ComicCanvas::bounded(const CanvasView& view) const {
  // A row that fits the viewport may wander up to the margin past its edges; a larger one may not
  // leave more than the margin of empty canvas in view at either side.
  const QRectF row = view.toViewport(m_scene.rowBox());
  // The margin is a canvas length, scaled here because the row's edges are already in viewport
  // pixels.
  const double margin = comic_canvas::kBoundaryMargin * view.scale;
  const auto axis = [margin](double start, double end, double viewport) {
    const bool fits = end - start <= viewport;
    const double low = fits ? -margin - start : viewport - margin - end;
    const double high = fits ? viewport + margin - end : margin - start;
    // Gives the smallest shift that brings the axis within bounds, or 0 if it already is. With a
    // viewport of 800 and a margin of 50, a row from 200 to 1400 has the range -650 to -150, so it
    // moves by -150 and starts at 50. A row from -80 to 220 fits, has the range 30 to 630 and
    // moves by 30 to start at -50.
    return std::clamp(0.0, std::min(low, high), std::max(low, high));
  };
  return view.pannedBy(QPointF(axis(row.left(), row.right(), width()), axis(row.top(), row.bottom(), height())));
}

void ComicCanvas::setView(const CanvasView& view) {
  // The scale is limited first, since the row's size and margin in bounded() depend on it.
  const CanvasView next = bounded(
      CanvasView{std::clamp(view.scale, comic_canvas::kMinScale, comic_canvas::kMaxScale), view.translation});
  if (next == m_view) return;
  m_view = next;
  update();
}

// Decides from m_press what a drag does. A panel moves only while no element is selected, and a
// drag on a page or on empty canvas pans only with nothing selected and draw mode off. The handle
// and element kinds are taken by mousePressEvent() before m_gestures sees the press.
CanvasGesture ComicCanvas::dragKindAt() const {
  switch (m_press.kind) {
    case ComicHitKind::panel:
      return m_state.selectedElementId ? CanvasGesture::idle : CanvasGesture::dragging;
    case ComicHitKind::drawLayer:
      return CanvasGesture::banding;
    case ComicHitKind::page:
    case ComicHitKind::none: {
      const bool selection = m_state.selectedPanelId || m_state.selectedElementId;
      return selection || m_state.drawPanelMode ? CanvasGesture::idle : CanvasGesture::panning;
    }
    case ComicHitKind::panelResize:
    case ComicHitKind::element:
    case ComicHitKind::elementResize:
    case ComicHitKind::elementDelete:
      break;
  }
  return CanvasGesture::idle;
}

bool ComicCanvas::gestureActive() const { return m_raw || m_panelDrag; }

// Returns the viewport rectangle to repaint for a hit, empty if there is none. A panel's area
// includes its elements, which move with it and may reach outside its box.
QRectF ComicCanvas::shownArea(const std::optional<ComicHit>& hit) const {
  if (!hit) return {};
  QRectF area;
  const auto elementArea = [this](const ComicSceneElement& element) {
    // The overhang is added before mapping, so it turns and scales with the element.
    return element.drawingToCanvas().mapRect(element.box.adjusted(-kOverhang, -kOverhang, kOverhang, kOverhang));
  };
  if (hit->kind == ComicHitKind::element) {
    if (const ComicSceneElement* element = m_scene.element(*hit)) area = elementArea(*element);
  } else if (const ComicScenePanel* panel = m_scene.panel(*hit)) {
    area = panel->toCanvas.mapRect(QRectF(QPointF(0, 0), panel->size)).adjusted(-4, -4, 4, 4);
    const ComicScenePage& page = m_scene.pages()[size_t(hit->page)];
    for (int e : panel->elements) area |= elementArea(page.elements[size_t(e)]);
  }
  return m_view.toViewport(area);
}

void ComicCanvas::repaintDragged(const std::optional<ComicHit>& hit) {
  if (!hit) {
    update();
    return;
  }
  update(m_dragRepaint.next(shownArea(hit)));
}

// --- pointer ---------------------------------------------------------------------------------------

void ComicCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // Stays set until the release, because the hooks for dragging, banding and clicking decide by
  // what was pressed and not by what is now under the pointer.
  m_press = m_scene.hitAt(m_view.toCanvas(event->position()));
  m_dragRepaint.reset();
  const QPointF at = event->position();
  // What a raw press will move is repainted where it stood as well as where it goes.
  if (m_press.kind == ComicHitKind::element || m_press.kind == ComicHitKind::elementResize) {
    // The kind is set to element even for a resize handle, since shownArea() would otherwise take
    // the panel branch.
    m_dragRepaint.next(shownArea(ComicHit{ComicHitKind::element, m_press.page, m_press.panel, m_press.element}));
  } else if (m_press.kind == ComicHitKind::panelResize) {
    m_dragRepaint.next(shownArea(m_press));
  }
  switch (m_press.kind) {
    case ComicHitKind::element:
    case ComicHitKind::elementResize: {
      const ComicSceneElement* element = m_scene.element(m_press);
      // The rotation is left at 0 because rawMove() reads an element's parent rotation from the
      // scene. m_raw is set before the callbacks, so a rebuild they cause knows which element is
      // held.
      m_raw = RawPress{m_press.kind, element->data.id, element->data.frame, 0, at, at};
      const ComicElement record = element->record;  // the callbacks may rebuild the scene
      if (m_callbacks.selectElement) m_callbacks.selectElement(record);
      if (m_callbacks.checkpoint) m_callbacks.checkpoint();
      return;
    }
    case ComicHitKind::elementDelete:
      // Pressing only arms the delete button; rawRelease() decides whether the element is removed.
      m_raw = RawPress{m_press.kind, m_scene.element(m_press)->data.id, {}, 0, at, at};
      return;
    case ComicHitKind::panelResize: {
      const ComicScenePanel* panel = m_scene.panel(m_press);
      m_raw = RawPress{m_press.kind, panel->record.id.toString(), panel->geometry.frame,
                       panel->geometry.rotationDegrees, at, at};
      if (m_callbacks.checkpoint) m_callbacks.checkpoint();
      return;
    }
    case ComicHitKind::none:
    case ComicHitKind::page:
    case ComicHitKind::panel:
    case ComicHitKind::drawLayer:
      break;
  }
  m_gestures.press(event);
}

// Moves or resizes the held item by the step since the last event and reports the changed copy.
// The frame builds up in m_raw, so steps add up even between rebuilds.
void ComicCanvas::rawMove(const QPointF& at) {
  const QPointF step = at - m_raw->last;
  m_raw->last = at;
  if (step.isNull()) return;
  // Pixels become canvas units: a step of 10 at scale 2 is 5 units.
  const QPointF canvasStep = step / m_view.scale;
  if (m_raw->kind == ComicHitKind::panelResize) {
    const std::optional<ComicHit> found = m_scene.findPanel(m_raw->id);
    if (!found) return;
    m_raw->frame = comic_canvas::resizedFrame(m_raw->frame, comic_canvas::unturned(canvasStep, m_raw->rotation),
                                              m_scene.pageSize());
    const ComicPanel changed = comic_canvas::changedFrame(m_scene.panel(*found)->record, m_raw->frame, m_raw->rotation);
    if (m_callbacks.panelUpdated) m_callbacks.panelUpdated(changed);
    return;
  }
  if (m_raw->kind == ComicHitKind::elementDelete) return;
  const std::optional<ComicHit> found = m_scene.findElement(m_raw->id);
  if (!found) return;
  const ComicSceneElement& element = *m_scene.element(*found);
  // An element's frame is measured inside its parent, so the step is turned into the parent's axes
  // first.
  const QPointF local = comic_canvas::unturned(canvasStep, element.parentRotation);
  m_raw->frame = m_raw->kind == ComicHitKind::element
                     ? comic_canvas::movedFrame(m_raw->frame, local, element.parentSize)
                     : comic_canvas::resizedFrame(m_raw->frame, local, element.parentSize);
  // Finished before the callback, which may replace the scene that element refers to.
  const ComicElementData changed = element.data.copyWith({.frame = m_raw->frame});
  if (m_callbacks.elementUpdated) m_callbacks.elementUpdated(changed);
}

void ComicCanvas::rawRelease(const QPointF& at) {
  // Works on a copy and clears m_raw first, so a rebuild from the callbacks below is no longer
  // treated as a drag.
  const RawPress press = *m_raw;
  m_raw.reset();
  m_dragRepaint.reset();
  update();
  if (press.kind == ComicHitKind::elementDelete) {
    const ComicHit now = m_scene.hitAt(m_view.toCanvas(at));
    const ComicSceneElement* element = m_scene.element(now);
    // The pointer must still be on the delete button of the same element, so sliding off before
    // letting go cancels the removal.
    if (now.kind == ComicHitKind::elementDelete && element && element->data.id == press.id && m_callbacks.removeElement) {
      const ComicElement record = element->record;
      m_callbacks.removeElement(record);
    }
    return;
  }
  // Also called when the pointer did not move, which pairs it with the checkpoint made on the
  // press.
  if (m_callbacks.changed) m_callbacks.changed();
  // A press that did not move is also a click on the element.
  if (press.kind == ComicHitKind::element &&
      (at - press.start).manhattanLength() < m_gestures.config().dragThreshold) {
    // Looked up again by id, since changed() may have rebuilt the scene. The distance runs from
    // press to release, so 3 across and 2 down counts as 5, and a press that wandered off and came
    // back still counts as a click.
    if (const std::optional<ComicHit> found = m_scene.findElement(press.id); found && m_callbacks.selectElement) {
      const ComicElement record = m_scene.element(*found)->record;
      m_callbacks.selectElement(record);
    }
  }
}

void ComicCanvas::mouseMoveEvent(QMouseEvent* event) {
  // A raw press never reached m_gestures, so its moves must not go there either.
  if (m_raw) {
    rawMove(event->position());
    return;
  }
  if (m_gestures.move(event)) {
    setCursor(m_state.drawPanelMode ? Qt::CrossCursor : m_gestures.cursor(false));
    return;
  }
  const ComicHit over = m_scene.hitAt(m_view.toCanvas(event->position()));
  if (over.kind == ComicHitKind::drawLayer) {
    setCursor(Qt::CrossCursor);
  } else if (over.kind == ComicHitKind::panelResize || over.kind == ComicHitKind::elementResize) {
    setCursor(Qt::SizeFDiagCursor);
  } else if (over.kind == ComicHitKind::elementDelete) {
    setCursor(Qt::PointingHandCursor);
  } else {
    // Follows the same rule as dragKindAt(): a panel cannot be dragged while an element is
    // selected, so the cursor does not offer it.
    const bool movable = over.kind == ComicHitKind::element ||
                         (over.kind == ComicHitKind::panel && !m_state.selectedElementId);
    setCursor(m_gestures.cursor(movable));
  }
}

void ComicCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  if (m_raw) {
    rawRelease(event->position());
    return;
  }
  m_gestures.release(event);
  // Cleared only after release(), because the click and band hooks that finish the gesture may
  // still need the press.
  m_press = {};
}

void ComicCanvas::wheelEvent(QWheelEvent* event) {
  // What the gestures do not use goes to the base class, which ignores it so that a parent widget
  // can handle it.
  if (!m_gestures.wheel(event)) QWidget::wheelEvent(event);
}

void ComicCanvas::keyPressEvent(QKeyEvent* event) {
  if (!m_gestures.key(event)) QWidget::keyPressEvent(event);
}

bool ComicCanvas::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture && m_gestures.pinch(static_cast<QNativeGestureEvent*>(event))) return true;
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The delete buttons are painted and are not widgets, so the tooltip has to be chosen by a hit
    // test.
    if (m_scene.hitAt(m_view.toCanvas(help->pos())).kind == ComicHitKind::elementDelete) {
      QToolTip::showText(help->globalPos(), QStringLiteral("Delete element"), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void ComicCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The scene is laid out from the widget's height, so it is built anew before bounded() measures
  // the row against the new size.
  m_scene = ComicCanvasScene(m_state, height());
  m_view = bounded(m_view);
  update();
}

// --- painting --------------------------------------------------------------------------------------

void ComicCanvas::paintPage(QPainter& painter, const ComicScenePage& page, const QTransform& view, double scale) {
  painter.setTransform(view);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The page's shadow is skipped when its 3-unit offset would not show at this scale.
  if (canvas_detail::offsetShows(3, scale)) painter.fillRect(page.box.translated(0, 3), QColor(0, 0, 0, 36));
  painter.fillRect(page.box, comic_canvas::pageColor(page.record.backgroundColor));
  const QColor primary = palette().color(QPalette::Link);
  const double border = page.selected ? 2 : 1;
  painter.setPen(QPen(page.selected ? primary : palette().color(QPalette::Mid), border));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(page.box);

  for (const ComicScenePanel& panel : page.panels) {
    // Makes the callback that paintPanel() uses to draw the panel's elements with the given
    // painter. Both branches below share it, one with the widget's painter and one with the
    // layer's.
    const auto content = [&](QPainter& into) {
      return [&] {
        for (int e : panel.elements) {
          m_painter.paintElement(into, page.elements[size_t(e)], scale);
          m_painter.paintElementHandles(into, page.elements[size_t(e)]);
        }
      };
    };
    if (!panel.clipContent) {
      // Its content may reach past its box: drawn straight onto the canvas.
      painter.setTransform(panel.toCanvas * view);
      m_painter.paintPanel(painter, panel, scale, content(painter));
      continue;
    }
    // A clipping panel keeps to its box, so it is drawn once into a layer of its own and the layer
    // is shown again until the panel, its content or the zoom change.
    const QTransform toDevice = panel.toCanvas * view;
    const QRectF shown = toDevice.mapRect(QRectF(QPointF(0, 0), panel.size));
    // Rounded down to a whole pixel with one more to spare for soft edges: a left edge at 10.4
    // gives 9.
    const QPoint origin(int(std::floor(shown.left())) - 1, int(std::floor(shown.top())) - 1);
    const QPointF offset = QPointF(toDevice.dx(), toDevice.dy()) - QPointF(origin);
    // Whatever changes the layer's pixels has to go into this key, or an old image stays on
    // screen. Position counts only by its fraction of a pixel, in eighths: panning by 40 whole
    // pixels moves the transform and the origin alike and keeps the layer, while an offset
    // fraction going from 0.30 to 0.50 changes the value from 2 to 4 and redraws it.
    std::size_t key = qHashMulti(0, panel.record.geometryJson, panel.record.styleJson, panel.selected, scale,
                                 std::lround((offset.x() - std::floor(offset.x())) * 8),
                                 std::lround((offset.y() - std::floor(offset.y())) * 8), m_artworkGeneration,
                                 int(std::ceil(shown.width())), int(std::ceil(shown.height())));
    for (int e : panel.elements) {
      const ComicSceneElement& element = page.elements[size_t(e)];
      key = qHashMulti(key, element.data.hash(), element.selected);
    }
    PanelLayer& layer = m_panelLayers[panel.record.id.toString()];
    if (layer.image.isNull() || layer.key != key) {
      // With edges at 10.4 and 110.2 the origin is 9 and the width is 111 + 1 - 9 + 1 = 104, which
      // leaves spare pixels on the right as well.
      const QSize size(int(std::ceil(shown.right())) + 1 - origin.x() + 1, int(std::ceil(shown.bottom())) + 1 - origin.y() + 1);
      const double ratio = devicePixelRatioF();
      layer.image = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
      // Lets the painter keep using widget coordinates: at a ratio of 2, a layer 104 wide holds
      // 208 pixels.
      layer.image.setDevicePixelRatio(ratio);
      // A new QImage holds undefined pixels until it is filled.
      layer.image.fill(Qt::transparent);
      layer.key = key;
      QPainter into(&layer.image);
      into.setFont(font());
      // Shifts the drawing so that origin falls on the image's top left corner.
      into.setTransform(toDevice * QTransform::fromTranslate(-origin.x(), -origin.y()));
      m_painter.paintPanel(into, panel, scale, content(into));
    }
    // The image already contains the zoom and rotation, so it is placed in plain widget
    // coordinates.
    painter.resetTransform();
    painter.drawImage(origin, layer.image);
  }
  // Layers are stored by panel id and outlast their panels, so the whole cache is dropped once it
  // passes 256 entries and refills on later paints. This comes after the loop because clearing
  // would invalidate the layer reference used inside it.
  if (m_panelLayers.size() > 256) m_panelLayers.clear();
  // Elements that belong to the page itself use page coordinates and are drawn over all its
  // panels.
  painter.setTransform(QTransform::fromTranslate(page.box.left(), page.box.top()) * view);
  for (int e : page.pageElements) {
    m_painter.paintElement(painter, page.elements[size_t(e)], scale);
    m_painter.paintElementHandles(painter, page.elements[size_t(e)]);
  }
  // The safe area is in canvas coordinates, so the page offset is taken off again. Drawn last, the
  // guide lies on top of the page's content.
  painter.setTransform(view);
  if (page.safeArea) {
    QColor guide = primary;
    guide.setAlphaF(0.45f);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(guide, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*page.safeArea);
  }
}

void ComicCanvas::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  const QTransform view = m_view.transform();
  // Includes the pixel ratio, so painting decisions follow real device pixels: a view scale of 1.5
  // on a ratio of 2 gives 3.
  const double scale = m_view.scale * devicePixelRatioF();
  // The exposed rectangle in canvas units, used to skip pages that lie too far from it.
  const QRectF visible = m_view.toCanvas(QRectF(event->rect()));
  for (const ComicScenePage& page : m_scene.pages()) {
    // A page's artwork and lettering may reach past its edges, so a margin of it counts as shown.
    if (!page.box.adjusted(-page.box.width(), -page.box.height(), page.box.width(), page.box.height())
             .intersects(visible))
      continue;
    paintPage(painter, page, view, scale);
  }
  if (m_drawn && m_drawPage >= 0 && m_drawPage < int(m_scene.pages().size())) {
    const QPointF origin = m_scene.pages()[size_t(m_drawPage)].box.topLeft();
    // The band is stored relative to its page, so the page's offset is added back before the view.
    painter.setTransform(QTransform::fromTranslate(origin.x(), origin.y()) * view);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor fill = palette().color(QPalette::Link);
    fill.setAlphaF(0.14f);
    painter.setPen(QPen(palette().color(QPalette::Link), 2));
    painter.setBrush(fill);
    // Normalized because a band drawn up or to the left may have a negative width or height.
    painter.drawRect(m_drawn->normalized());
  }
}

}  // namespace qv
