/*
 * Draws a cover composition as one scaled board and turns pointer and key input into edits that
 * the controller applies. A change signal, a resize, a new book size or a new asset list leads to
 * rebuild(), which computes m_geometry and m_view first, then the child markers placed from them,
 * then asks for a repaint. A press stores its hit in m_pressed, and the gesture hooks read that
 * hit later to choose between moving, resizing and turning. Drag steps go to the controller
 * without a checkpoint, and the end of the drag commits them together. The controller's signal
 * then brings the new state back to the board.
 */
#include "studio/cover_designer/cover_composer_canvas.h"

#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/theme/material_icons.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace cover_composer_canvas {
namespace {

// These sizes are widget pixels, applied after the board scale, so handles and knob stay equally
// easy to grab on a small or a large board.
constexpr double kHandleSize = 10;
constexpr double kKnobSize = 14;
constexpr double kKnobRise = 28;  // from the knob's top to the box's top edge
constexpr double kLockSize = 16;

// An element, handle or knob as assistive technology and tests see it; the canvas does the drawing
// and takes the pointer.
class Marker : public QAbstractButton {
 public:
  // The checked state carries the selection to assistive technology. The marker is a child of the
  // canvas, which therefore owns it.
  Marker(const QString& name, const QString& label, const QString& hint, bool selected, QWidget* parent)
      : QAbstractButton(parent) {
    setObjectName(name);
    setAccessibleName(label);
    setAccessibleDescription(hint);
    setCheckable(true);
    setChecked(selected);
    // Focus has to stay on the canvas, because its keyPressEvent() does the nudging.
    setFocusPolicy(Qt::NoFocus);
    // Without this the child would receive presses inside its rectangle and the canvas could not
    // run its own hit test there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // QAbstractButton leaves paintEvent() pure, so an override is required; it is empty because
  // paintElement() draws the visible shapes.
  void paintEvent(QPaintEvent*) override {}
};

QString surfaceName(CoverSurface surface) {
  switch (surface) {
    case CoverSurface::front: return QStringLiteral("Front");
    case CoverSurface::back: return QStringLiteral("Back");
    case CoverSurface::spine: return QStringLiteral("Spine");
  }
  return {};
}

QRectF pointsRect(const PrintCoverRect& r) { return {r.x, r.y, r.width, r.height}; }

QRectF centredSquare(QPointF centre, double size) {
  return {centre.x() - size / 2, centre.y() - size / 2, size, size};
}

// Each component of the direction point scales half the box, so -1, 0 and 1 give one edge, the
// middle and the other edge. For a box from x = 40 to 140, a component of 1 gives 90 + 50 = 140.
QPointF handleCentre(const QRectF& box, CoverResizeDirection direction) {
  const QPointF p = coverResizeDirectionPoint(direction);
  return {box.center().x() + p.x() * box.width() / 2, box.center().y() + p.y() * box.height() / 2};
}

// The knob is 14 px high and starts 28 px above the box, which leaves a 14 px gap between them and
// keeps it clear of the top handles, which reach 5 px above the edge.
QRectF knobRect(const QRectF& box) {
  return {box.center().x() - kKnobSize / 2, box.top() - kKnobRise, kKnobSize, kKnobSize};
}

// Opposite directions share a cursor, since they drag along the same line.
Qt::CursorShape resizeCursor(CoverResizeDirection direction) {
  switch (direction) {
    case CoverResizeDirection::northWest:
    case CoverResizeDirection::southEast: return Qt::SizeFDiagCursor;
    case CoverResizeDirection::northEast:
    case CoverResizeDirection::southWest: return Qt::SizeBDiagCursor;
    case CoverResizeDirection::north:
    case CoverResizeDirection::south: return Qt::SizeVerCursor;
    case CoverResizeDirection::east:
    case CoverResizeDirection::west: return Qt::SizeHorCursor;
  }
  return Qt::ArrowCursor;
}

// Separates two ways of turning. A quarter turn rotates just the content inside an upright box,
// while another non-zero angle also turns the frame, the handles and the area that takes the
// pointer.
bool turnedAsAWhole(const CoverElementBase& e) { return e.rotationDegrees != 0 && !isCoverQuarterTurn(e.rotationDegrees); }

}  // namespace
}  // namespace cover_composer_canvas

CoverComposerCanvas::CoverComposerCanvas(CoverComposerController* controller, double trimWidthPt, double trimHeightPt,
                                         std::int64_t pageCount, PrintCoverReadingDirection readingDirection,
                                         std::vector<IllustrationAsset> assets, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_trimWidthPt(trimWidthPt),
      m_trimHeightPt(trimHeightPt),
      m_pageCount(pageCount),
      m_direction(readingDirection),
      m_assets(std::move(assets)),
      m_gestures(CanvasGestureConfig{.limits = CanvasLimits{.minScale = 0.01, .maxScale = 1e6}},
                 CanvasGestures::Hooks{}) {
  using namespace cover_composer_canvas;
  setObjectName(QStringLiteral("cover-composer-canvas"));
  setAccessibleName(QStringLiteral("Cover composer canvas"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends move events only while a button is held, and the cursor could not
  // change on hover.
  setMouseTracking(true);
  CanvasGestures::Hooks hooks;
  // Reads m_view at the time of the call, because layoutBoard() replaces it on each successful
  // layout.
  hooks.view = [this] { return m_view; };
  hooks.setView = [](const CanvasView&) {};  // the board always fits its pane
  hooks.viewportSize = [this] { return QSizeF(size()); };
  // Decides from m_pressed rather than from the point passed in, so mousePressEvent() must store
  // the hit before it forwards the press. An element that is gone or locked gives idle, and so
  // does a press on the empty board.
  hooks.dragKind = [this](QPointF, Qt::KeyboardModifiers) {
    const std::optional<CoverElement> e = m_controller ? m_controller->element(m_pressed.elementId) : std::nullopt;
    const bool movable = e && !coverElementBase(*e).locked;
    return movable && m_pressed.part != Part::none ? CanvasGesture::dragging : CanvasGesture::idle;
  };
  hooks.dragStarted = [this](QPointF) {
    setFocus(Qt::MouseFocusReason);
    // A handle or knob needs no selecting here, because hitAt() reports those parts for the
    // selected element alone.
    if (m_controller && m_pressed.part == Part::body) m_controller->selectElement(m_pressed.elementId);
  };
  hooks.dragged = [this](QPointF canvasDelta) { gestureStep(canvasDelta); };
  hooks.dragEnded = [this] { endGesture(); };
  // A click on the empty board clears the selection. A click on a handle or knob passes the id
  // that is selected already, which selectElement() ignores.
  hooks.clicked = [this](QPointF, Qt::KeyboardModifiers) {
    setFocus(Qt::MouseFocusReason);
    if (!m_controller) return;
    m_controller->selectElement(m_pressed.part == Part::none ? std::nullopt
                                                             : std::optional<QString>(m_pressed.elementId));
  };
  // Replaces the object built with empty hooks in the initialiser list but keeps its config,
  // including the scale limits.
  m_gestures = CanvasGestures(m_gestures.config(), std::move(hooks));
  // Passing this as the context ends the connection with the canvas, so the lambda cannot run on a
  // destroyed widget.
  if (m_controller) connect(m_controller, &CoverComposerController::changed, this, [this] { rebuild(); });
  rebuild();
  setFocus(Qt::OtherFocusReason);
}

void CoverComposerCanvas::setAssetImage(const QString& assetId, const QImage& image) {
  m_images.insert(assetId, image);
  update();
}

// Can be called again with the same loader, as setAssets() does: the old connections are removed
// first, so a picture is not handled twice. A null loader just detaches the old one and leaves the
// stored pictures in place.
void CoverComposerCanvas::setImageLoader(AvatarImageLoader* loader) {
  if (m_loader) disconnect(m_loader, nullptr, this, nullptr);
  m_loader = loader;
  if (!loader) return;
  // Serves both success and failure. The loop does not stop at the first match, because several
  // assets may share one address and each needs its own entry in m_images.
  const auto arrived = [this](const QString& url) {
    for (const IllustrationAsset& asset : m_assets) {
      if (asset.storagePath == url) setAssetImage(asset.id.toString(), m_loader ? m_loader->image(url) : QImage());
    }
  };
  connect(loader, &AvatarImageLoader::imageReady, this, arrived);
  connect(loader, &AvatarImageLoader::imageFailed, this, arrived);
  // Picks up pictures that the loader already holds or has given up on. A null image without a
  // failure is skipped, since storing it would show a broken picture while the real one is still
  // on its way.
  for (const IllustrationAsset& asset : m_assets) {
    const QImage image = loader->image(asset.storagePath);
    if (!image.isNull() || loader->hasFailed(asset.storagePath)) setAssetImage(asset.id.toString(), image);
  }
}

void CoverComposerCanvas::setBookSize(double trimWidthPt, double trimHeightPt, std::int64_t pageCount) {
  m_trimWidthPt = trimWidthPt;
  m_trimHeightPt = trimHeightPt;
  m_pageCount = pageCount;
  rebuild();
}

// Pictures of assets that left the list stay in m_images, but they are not drawn, because the
// paint code looks the id up in m_assets first.
void CoverComposerCanvas::setAssets(std::vector<IllustrationAsset> assets) {
  m_assets = std::move(assets);
  // Connecting again also runs the request loop over the new list.
  if (m_loader) setImageLoader(m_loader);
  rebuild();
}

// The order matters: syncMarkers() places its children with the geometry and view that
// layoutBoard() has just set.
void CoverComposerCanvas::rebuild() {
  layoutBoard();
  syncMarkers();
  update();
}

void CoverComposerCanvas::layoutBoard() {
  // Cleared first, so a missing controller or a failed computation leaves no geometry behind.
  // Painting, hit testing and markers test for it before they use it; m_view keeps its former
  // value in that case.
  m_geometry.reset();
  if (!m_controller) return;
  try {
    m_geometry = coverDisplayGeometry(m_controller->composition(), m_trimWidthPt, m_trimHeightPt, m_pageCount,
                                      m_direction);
  } catch (const std::exception&) {
    return;  // measurements the wrap cannot hold: an empty board until they are mended
  }
  // A widget without a size yet falls back to the wrap's own size, which makes both ratios 1 and
  // the scale 1.
  const double w = width() > 0 ? width() : m_geometry->fullWidthPt;
  const double h = height() > 0 ? height() : m_geometry->fullHeightPt;
  // The smaller ratio makes the whole wrap fit, and the spare room is split evenly. A wrap of 1000
  // x 400 pt in a widget of 900 x 600 px gives ratios 0.9 and 1.5, so the scale is 0.9, the board
  // is 360 px high and starts 120 px down.
  const double scale = std::max(0.01, std::min(w / m_geometry->fullWidthPt, h / m_geometry->fullHeightPt));
  m_view = CanvasView{scale, QPointF((w - m_geometry->fullWidthPt * scale) / 2,
                                     (h - m_geometry->fullHeightPt * scale) / 2)};
}

// The size is in points, not pixels, and empty while there is no geometry.
QSizeF CoverComposerCanvas::surfaceSize(CoverSurface surface) const {
  if (!m_geometry) return {};
  const PrintCoverRect r = coverSurfaceRect(*m_geometry, surface);
  return {r.width, r.height};
}

// Position and size are stored as fractions of the element's surface. On a surface that starts at
// 500 pt and is 400 pt wide, x = 0.1 and width = 0.8 span 540 to 860 pt, which the view then maps
// to pixels. The rotation is left out.
QRectF CoverComposerCanvas::elementBox(const CoverElement& element) const {
  if (!m_geometry) return {};
  const CoverElementBase& e = coverElementBase(element);
  const PrintCoverRect r = coverSurfaceRect(*m_geometry, e.surface);
  return m_view.toViewport(QRectF(r.x + e.x * r.width, r.y + e.y * r.height, e.width * r.width, e.height * r.height));
}

// Turns the pointer back instead of turning the box, so hit tests can use plain upright
// rectangles. For an element turned 45 degrees about (100, 100), a pointer at (100, 150) is tested
// as about (135.4, 135.4).
QPointF CoverComposerCanvas::unturned(const CoverElement& element, QPointF point) const {
  const CoverElementBase& e = coverElementBase(element);
  if (!cover_composer_canvas::turnedAsAWhole(e)) return point;
  const QPointF centre = elementBox(element).center();
  QTransform undo;
  // QTransform applies the last call first: the centre moves to the origin, the turn is undone
  // there, and the centre moves back.
  undo.translate(centre.x(), centre.y());
  undo.rotate(-e.rotationDegrees);
  undo.translate(-centre.x(), -centre.y());
  return undo.map(point);
}

// Builds all markers anew instead of matching them to the previous ones, so names, labels,
// positions and checked states come from one reading of the composition.
void CoverComposerCanvas::syncMarkers() {
  using namespace cover_composer_canvas;
  // Deleting a child also takes it off its parent's list, so Qt does not delete it twice. The
  // vector must be emptied before the early return below, or it would keep dangling pointers.
  for (QWidget* marker : m_markers) delete marker;
  m_markers.clear();
  if (!m_controller || !m_geometry) return;
  const std::optional<QString>& selected = m_controller->selectedElementId();
  for (const CoverElement& element : m_controller->composition().elements) {
    const CoverElementBase& e = coverElementBase(element);
    const bool isSelected = selected && *selected == e.id;
    const QString label = std::holds_alternative<CoverTextElement>(element)
                              ? QStringLiteral("Text: ") + std::get<CoverTextElement>(element).text
                              : QStringLiteral("Cover artwork");
    const QString hint = e.locked ? QStringLiteral("Locked. Select it in the layers panel to unlock.")
                                  : QStringLiteral("Drag to move. Arrow keys nudge by one point.");
    // The marker covers the upright box even when the element is turned, and is rounded outwards
    // to whole pixels.
    const QRectF box = elementBox(element);
    auto* marker = new Marker(QStringLiteral("cover-element-") + e.id, label, hint, isSelected, this);
    marker->setGeometry(box.toAlignedRect());
    m_markers.push_back(marker);
    // The same condition governs the handles in hitAt() and paintElement(); change all three
    // together, or markers will announce handles that cannot be seen or used.
    if (!isSelected || e.locked) continue;
    for (const CoverResizeDirection direction : kCoverResizeDirections) {
      const QString name = QStringLiteral("cover-resize-%1-%2").arg(e.id, coverResizeDirectionName(direction));
      auto* handle = new Marker(name, QStringLiteral("Resize ") + coverResizeDirectionName(direction), {}, false, this);
      handle->setGeometry(centredSquare(handleCentre(box, direction), kHandleSize).toAlignedRect());
      m_markers.push_back(handle);
    }
    auto* knob = new Marker(QStringLiteral("cover-rotate-") + e.id, QStringLiteral("Rotate"), {}, false, this);
    knob->setGeometry(knobRect(box).toAlignedRect());
    m_markers.push_back(knob);
  }
  // Qt does not show a child that is added to an already visible parent, so each marker is shown
  // explicitly.
  for (QWidget* marker : m_markers) marker->show();
}

// Tests the selected element's knob and handles before any body, so they can be grabbed even where
// another element lies over them. An empty hit has Part::none.
CoverComposerCanvas::Hit CoverComposerCanvas::hitAt(QPointF point) const {
  using namespace cover_composer_canvas;
  if (!m_controller || !m_geometry) return {};
  const std::vector<CoverElement>& elements = m_controller->composition().elements;
  if (const std::optional<CoverElement> selected = m_controller->selectedElement();
      selected && !coverElementBase(*selected).locked) {
    const QRectF box = elementBox(*selected);
    // Knob and handles turn with the element, so the pointer is taken into its upright frame once
    // for all of them.
    const QPointF p = unturned(*selected, point);
    const QString id = coverElementBase(*selected).id;
    if (knobRect(box).contains(p)) return {Part::knob, id};
    // On a small box the handles overlap, and the first match in the order of
    // kCoverResizeDirections wins.
    for (const CoverResizeDirection direction : kCoverResizeDirections) {
      if (centredSquare(handleCentre(box, direction), kHandleSize).contains(p)) return {Part::handle, id, direction};
    }
  }
  // paintEvent() draws in list order, so going backwards finds the element seen on top. Locked
  // elements count as well and shield what is under them; dragKind is what refuses to drag them.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (elementBox(*it).contains(unturned(*it, point))) return {Part::body, coverElementBase(*it).id};
  }
  return {};
}

void CoverComposerCanvas::gestureStep(QPointF canvasDelta) {
  if (!m_controller) return;
  // Fetched from the controller at each step, so an edit builds on the result of the last one, and
  // an element removed or locked in mid-drag gets no further steps.
  const std::optional<CoverElement> element = m_controller->element(m_pressed.elementId);
  if (!element || coverElementBase(*element).locked) return;
  // The edit functions take pixels along with the scale, so a canvas delta of 12 at scale 0.5 is
  // passed on as 6 px.
  const QPointF px = canvasDelta * m_view.scale;
  const QSizeF size = surfaceSize(coverElementBase(*element).surface);
  // The drag hook passes no modifiers, so the mouse handlers store them in m_modifiers beforehand.
  const bool free = m_modifiers.testFlag(Qt::AltModifier);
  std::optional<CoverElement> next;
  switch (m_pressed.part) {
    case Part::body:
      next = coverElementMoved(*element, px, size, m_view.scale, m_controller->composition().safeMarginPt, free);
      break;
    case Part::handle:
      next = coverElementResized(*element, m_pressed.direction, px, size, m_view.scale);
      break;
    case Part::knob:
      next = coverElementTurned(*element, px, free);
      break;
    case Part::none:
      break;
  }
  // The false makes the first changing step open a gesture in the controller and later steps join
  // it, until endGesture() commits.
  if (next) m_controller->updateElement(*next, false);
}

// Harmless after a drag that changed nothing, because commitGesture() returns when no gesture is
// open.
void CoverComposerCanvas::endGesture() {
  if (m_controller) m_controller->commitGesture();
}

void CoverComposerCanvas::resizeEvent(QResizeEvent*) { rebuild(); }

void CoverComposerCanvas::mousePressEvent(QMouseEvent* event) {
  m_modifiers = event->modifiers();
  // Must come before press(), since the gesture hooks read m_pressed.
  m_pressed = hitAt(event->position());
  // A resize handle follows the pointer from its first pixel; elements keep the usual threshold so a
  // tap does not nudge them.
  m_gestures.config().dragThreshold = m_pressed.part == Part::handle ? 0 : CanvasGestureConfig{}.dragThreshold;
  if (!m_gestures.press(event)) QWidget::mousePressEvent(event);
}

void CoverComposerCanvas::mouseMoveEvent(QMouseEvent* event) {
  using namespace cover_composer_canvas;
  // Updated before move(), so pressing or releasing Alt in mid-drag counts from this step on.
  m_modifiers = event->modifiers();
  // While a gesture takes the moves, the cursor keeps the shape it had, even if the pointer leaves
  // the handle.
  if (m_gestures.move(event)) return;
  const Hit over = hitAt(event->position());
  setCursor(over.part == Part::handle ? resizeCursor(over.direction)
            : over.part == Part::none ? Qt::ArrowCursor
                                      : Qt::SizeAllCursor);
}

void CoverComposerCanvas::mouseReleaseEvent(QMouseEvent* event) {
  m_modifiers = event->modifiers();
  if (!m_gestures.release(event)) QWidget::mouseReleaseEvent(event);
}

void CoverComposerCanvas::focusOutEvent(QFocusEvent* event) {
  // A drag that loses the pointer ends as if released: its steps stay one undo step.
  if (m_gestures.phase() == CanvasGesture::dragging) {
    m_gestures.cancel();
    endGesture();
  } else {
    m_gestures.cancel();
  }
  QWidget::focusOutEvent(event);
}

void CoverComposerCanvas::keyPressEvent(QKeyEvent* event) {
  const std::optional<CoverElement> element = m_controller ? m_controller->selectedElement() : std::nullopt;
  QPointF direction;
  switch (event->key()) {
    case Qt::Key_Left: direction = {-1, 0}; break;
    case Qt::Key_Right: direction = {1, 0}; break;
    case Qt::Key_Up: direction = {0, -1}; break;
    case Qt::Key_Down: direction = {0, 1}; break;
    default: break;
  }
  // Other keys leave the direction null. Handing the event to QWidget ignores it, which lets a
  // parent widget act on it. A non-empty element also proves that m_controller is set.
  if (!element || coverElementBase(*element).locked || direction.isNull()) {
    QWidget::keyPressEvent(event);
    return;
  }
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  // The true gives each key event its own undo step, repeats of a held key included. A nudge that
  // leaves the element unchanged adds none, because updateElement() compares first.
  m_controller->updateElement(
      coverElementNudged(*element, direction, shift, surfaceSize(coverElementBase(*element).surface)), true);
  event->accept();
}

void CoverComposerCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!m_controller || !m_geometry) return;
  const QRectF board = m_view.toViewport(QRectF(0, 0, m_geometry->fullWidthPt, m_geometry->fullHeightPt));
  painter.fillRect(board, QColor::fromRgba(kBoardColor));
  // Cuts off whatever reaches past the wrap, so it does not paint on the pane around the board.
  painter.setClipRect(board);
  // Surfaces come first, then guides, then elements, so artwork on a surface cannot hide the
  // guides but an element can.
  for (const CoverSurface surface : {CoverSurface::front, CoverSurface::back, CoverSurface::spine}) {
    paintSurface(painter, surface);
  }
  paintGuides(painter);
  for (const CoverElement& element : m_controller->composition().elements) paintElement(painter, element);
}

// Three states are told apart: no entry draws nothing, a null image draws the broken picture, and
// a real image is fitted or cropped.
void CoverComposerCanvas::paintImage(QPainter& painter, const QRectF& box, const QString& assetId,
                                     const PrintCoverCrop& crop, bool contain) const {
  const auto found = m_images.constFind(assetId);
  if (found == m_images.constEnd()) return;  // still loading
  painter.save();
  // Intersecting keeps the board's clip in force; the default mode would replace it.
  painter.setClipRect(box, Qt::IntersectClip);
  if (found->isNull()) {
    painter.fillRect(box, palette().color(QPalette::Midlight));
    // Half the shorter side, held between 8 and 48 px: a 60 x 200 box gets a 30 px icon, a 300 x
    // 400 box gets 48.
    const int size = int(std::clamp(std::min(box.width(), box.height()) / 2, 8.0, 48.0));
    const QPixmap icon = materialIconPixmap(QStringLiteral("broken_image"), palette().color(QPalette::Mid), size);
    painter.drawPixmap(QPointF(box.center().x() - size / 2.0, box.center().y() - size / 2.0), icon);
  } else if (contain) {
    // Shows the whole picture and ignores the crop. A 200 x 100 picture in a 100 x 100 box becomes
    // 100 x 50, with 25 px free above and below.
    const QSizeF fitted = QSizeF(found->size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                             fitted.width(), fitted.height()),
                      *found);
  } else if (crop.width > 0 && crop.height > 0) {
    // Enlarges the whole picture until the cropped part fills the box, and the clip hides the
    // rest. With a box 100 px wide, crop.x = 0.25 and crop.width = 0.5, the picture is drawn 200
    // px wide from 50 px left of the box. The check above prevents a division by zero.
    const double w = box.width() / crop.width;
    const double h = box.height() / crop.height;
    painter.drawImage(QRectF(box.x() - crop.x * w, box.y() - crop.y * h, w, h), *found);
  }
  painter.restore();
}

void CoverComposerCanvas::paintSurface(QPainter& painter, CoverSurface surface) const {
  using namespace cover_composer_canvas;
  const CoverSurfaceSpec& spec = m_controller->composition().surfaceSpec(surface);
  const QRectF r = m_view.toViewport(pointsRect(coverSurfaceRect(*m_geometry, surface)));
  painter.fillRect(r, QColor::fromRgba(coverColorArgb(spec.background, 0xFFFFFFFF)));
  if (spec.assetId) {
    // A picture may still be in m_images after its asset has left the list, so the list decides.
    const bool known = std::any_of(m_assets.begin(), m_assets.end(),
                                   [&](const IllustrationAsset& a) { return a.id.toString() == *spec.assetId; });
    if (known) paintImage(painter, r, *spec.assetId, spec.crop, false);
  }

  // The chip naming the surface; on the spine it reads from bottom to top.
  QFont font = this->font();
  // The chip is sized in pixels and does not grow or shrink with the board.
  font.setPixelSize(9);
  font.setWeight(QFont::Bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  const QString name = surfaceName(surface).toUpper();
  const QFontMetricsF metrics(font);
  const QSizeF chip(metrics.horizontalAdvance(name) + 12, metrics.height() + 6);
  painter.save();
  painter.translate(r.left() + 6, r.top() + 6);
  if (surface == CoverSurface::spine) {
    // Turning by -90 makes the chip run upwards from its origin, so the origin first moves down by
    // the chip's length. A chip 50 px long starts 56 px below the spine's top and ends 6 px below
    // it.
    painter.translate(0, chip.width());
    painter.rotate(-90);
  }
  QColor fill = palette().color(QPalette::Base);
  fill.setAlphaF(0.82);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(QPointF(0, 0), chip), 4, 4);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRectF(QPointF(0, 0), chip), Qt::AlignCenter, name);
  painter.restore();
}

void CoverComposerCanvas::paintGuides(QPainter& painter) const {
  using namespace cover_composer_canvas;
  const CoverComposition& c = m_controller->composition();
  QColor fold = palette().color(QPalette::Link);
  fold.setAlphaF(0.48);
  QColor line = fold;
  line.setAlphaF(0.34);
  painter.save();
  // One-pixel upright and level lines would blur over two pixels with antialiasing on; restore()
  // brings it back for the elements.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(fold, 1));
  const QRectF spine = m_view.toViewport(pointsRect(m_geometry->spine));
  const QRectF board = m_view.toViewport(QRectF(0, 0, m_geometry->fullWidthPt, m_geometry->fullHeightPt));
  painter.drawLine(QPointF(spine.left(), board.top()), QPointF(spine.left(), board.bottom()));
  painter.drawLine(QPointF(spine.right(), board.top()), QPointF(spine.right(), board.bottom()));
  painter.setPen(QPen(line, 1));
  for (const PrintCoverRect& trim : {m_geometry->front, m_geometry->back}) {
    const double m = c.safeMarginPt;
    // The margin comes off both sides, and the size stops at zero when it takes more than the trim
    // has: 20 pt wide with a 12 pt margin gives 0 rather than -4.
    const QRectF safe(trim.x + m, trim.y + m, std::max(0.0, trim.width - 2 * m), std::max(0.0, trim.height - 2 * m));
    painter.drawRect(m_view.toViewport(safe));
  }
  if (c.showBarcodeGuide) painter.drawRect(m_view.toViewport(pointsRect(m_geometry->barcode)));
  painter.restore();
}

// Works on two nested painter states. The outer one holds the opacity and a turn of the whole
// element, shared by content and selection; the inner one holds a quarter turn, which applies to
// the content alone.
void CoverComposerCanvas::paintElement(QPainter& painter, const CoverElement& element) const {
  using namespace cover_composer_canvas;
  const CoverElementBase& e = coverElementBase(element);
  const QRectF box = elementBox(element);
  const QPointF centre = box.center();
  const bool quarter = isCoverQuarterTurn(e.rotationDegrees);
  painter.save();
  painter.setOpacity(std::clamp(e.opacity, 0.0, 1.0));
  if (turnedAsAWhole(e)) {
    painter.translate(centre);
    painter.rotate(e.rotationDegrees);  // clockwise on screen, as printed
    painter.translate(-centre);
  }

  // The content, in a box of swapped size turned about the centre for a quarter turn.
  painter.save();
  QRectF content = box;
  if (quarter) {
    painter.translate(centre);
    painter.rotate(e.rotationDegrees);
    // The origin is now the centre of the box, so the content lies around (0, 0). A box of 40 x
    // 200 px gives a content rectangle of 200 x 40 from (-100, -20), which covers the box again
    // once turned.
    content = QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width());
  }
  if (const auto* text = std::get_if<CoverTextElement>(&element)) {
    QFont font;
    font.setFamilies({QStringLiteral("LiberationSerif"), QStringLiteral("Liberation Serif")});
    const double pixels = std::max(text->fontSizePt * m_view.scale, 4.0);
    font.setPixelSize(std::max(4, int(std::lround(pixels))));
    font.setWeight(text->bold ? QFont::Bold : QFont::Normal);
    font.setItalic(text->italic);
    font.setLetterSpacing(QFont::AbsoluteSpacing, text->letterSpacingPt * m_view.scale);
    QTextOption option(text->alignment == CoverTextAlignment::left    ? Qt::AlignLeft
                       : text->alignment == CoverTextAlignment::right ? Qt::AlignRight
                                                                      : Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    // Taken from the unrounded size, so line spacing follows the scale smoothly while the font
    // moves in whole pixels. At 24 pt, scale 0.4 and line height 1.2, the font is 10 px and a line
    // takes 9.6 * 1.2 = 11.52 px.
    const double lineHeight = pixels * text->lineHeight;
    // The layouts are kept until all paragraphs are measured, because the vertical position
    // depends on the total height.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double height = 0;
    // QTextLayout does not break at a newline character, so each paragraph gets its own layout. An
    // empty one still yields one line, which keeps blank lines in the text.
    for (const QString& paragraph : text->text.split(QLatin1Char('\n'))) {
      auto layout = std::make_unique<QTextLayout>(paragraph, font);
      layout->setTextOption(option);
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(content.width());
        line.setPosition(QPointF(0, height + (lineHeight - line.height()) / 2));
        height += lineHeight;
      }
      layout->endLayout();
      layouts.push_back(std::move(layout));
    }
    painter.setPen(QColor::fromRgba(coverColorArgb(text->color, 0xFF000000)));
    // Centres the block vertically. Text taller than the box runs over equally on both sides: 60
    // px in a 40 px box starts 10 px above it.
    const QPointF origin(content.left(), content.top() + (content.height() - height) / 2);
    for (const auto& layout : layouts) layout->draw(&painter, origin);
  } else if (const auto* image = std::get_if<CoverImageElement>(&element)) {
    // An id outside the list gets the notice below, while a listed asset whose picture has not
    // arrived draws nothing for now.
    const bool known = std::any_of(m_assets.begin(), m_assets.end(),
                                   [&](const IllustrationAsset& a) { return a.id.toString() == image->assetId; });
    if (known) {
      paintImage(painter, content, image->assetId, image->crop, image->fit == CoverImageFit::contain);
    } else {
      painter.fillRect(content, QColor(0xF9, 0xDE, 0xDC));
      QFont font = this->font();
      font.setPixelSize(11);
      painter.setFont(font);
      painter.setPen(QColor(0x41, 0x0E, 0x0B));
      painter.drawText(content, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Missing artwork"));
    }
  }
  painter.restore();

  // The selection, upright for a quarter turn, turned with the element otherwise.
  const std::optional<QString>& selected = m_controller->selectedElementId();
  if (selected && *selected == e.id) {
    const QColor primary = palette().color(QPalette::Link);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(primary, 2));
    painter.drawRect(box);
    if (e.locked) {
      const QPixmap lock = materialIconPixmap(QStringLiteral("lock"), primary, int(kLockSize));
      painter.drawPixmap(QPointF(box.right() - 4 - kLockSize, box.top() + 4), lock);
    } else {
      painter.setBrush(palette().color(QPalette::Base));
      // Uses the same helpers as hitAt(), so a handle is drawn exactly where it takes the pointer.
      for (const CoverResizeDirection direction : kCoverResizeDirections) {
        painter.drawRoundedRect(centredSquare(handleCentre(box, direction), kHandleSize), 2, 2);
      }
      painter.setBrush(primary);
      painter.setPen(QPen(QColor(Qt::white), 2));  // the colour drawn on primary
      painter.drawEllipse(knobRect(box));
    }
  }
  painter.restore();
}

}  // namespace qv
