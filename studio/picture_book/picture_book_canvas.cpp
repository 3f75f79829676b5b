/*
 * Shows the pages of one spread on a surface that can be panned and zoomed, and reports selection
 * and element edits to its owner. setContent() stores the content and derives a layout from it and
 * the widget size; painting, hit tests and the hover cursor all read that layout. Input goes to
 * CanvasGestures, which calls the hooks installed in the constructor. The pan, zoom, selection and
 * edited records belong to the owner: the widget reads the view through a callback and sends
 * changes out through others, and an edit becomes visible here once the owner passes it back
 * through setContent().
 */
#include "studio/picture_book/picture_book_canvas.h"

#include "export/fixed_layout/normalized_rect.h"
#include "platform/json/json.h"
#include "studio/components/canvas/canvas_detail.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace picture_book_canvas {
namespace {

using Layout = PictureBookCanvasLayout;

const QColor kBackground = QColor::fromRgb(0xE4, 0xE5, 0xF0);  // the high surface container
// Fill and text colour of the box drawn in place of an image element whose asset is not in the
// content.
const QColor kErrorContainer = QColor::fromRgb(0xF9, 0xDE, 0xDC);
const QColor kOnErrorContainer = QColor::fromRgb(0x41, 0x0E, 0x0B);

// Replaces the colour's own alpha and does not multiply it; alpha runs from 0 to 1.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

// The pan kept within the reach on every axis where the reach is larger than the viewport.
CanvasView keptInReach(CanvasView view, QSizeF viewport, QRectF reach) {
  // A canvas coordinate c appears at c * scale + t. The lower bound puts the far edge of the reach
  // on the far edge of the viewport, the upper bound puts the near edge at 0. With start -50,
  // length 1000, scale 2 and size 800 the pan is held to -1100..100, so 300 becomes 100.
  auto axis = [](double t, double start, double length, double scale, double size) {
    // When the reach fits the viewport the bounds would be in the wrong order, which std::clamp
    // does not allow, so the pan is left as it is.
    if (length * scale <= size) return t;
    return std::clamp(t, size - (start + length) * scale, -start * scale);
  };
  view.translation.setX(axis(view.translation.x(), reach.x(), reach.width(), view.scale, viewport.width()));
  view.translation.setY(axis(view.translation.y(), reach.y(), reach.height(), view.scale, viewport.height()));
  return view;
}

// Any other value, an empty one included, is set to the left.
Qt::Alignment alignmentOf(const QString& alignment) {
  if (alignment == QLatin1String("center")) return Qt::AlignHCenter;
  if (alignment == QLatin1String("right")) return Qt::AlignRight;
  if (alignment == QLatin1String("justify")) return Qt::AlignJustify;
  return Qt::AlignLeft;
}

}  // namespace
}  // namespace picture_book_canvas

using namespace picture_book_canvas;

// The element being dragged, alive from dragStarted to dragEnded. It keeps the id and not a
// pointer, because each relayout replaces the layout and its elements. The kind stays fixed for
// the whole drag, and `first` is true until a change has been reported.
struct PictureBookCanvas::Drag {
  Uuid elementId;
  Layout::Drag kind = Layout::Drag::move;
  bool first = true;
};

// Used both for the gesture configuration and in takeView(), so the two hold the scale to the same
// range.
CanvasLimits PictureBookCanvas::limits() {
  CanvasLimits limits;
  limits.minScale = Layout::kMinScale;
  limits.maxScale = Layout::kMaxScale;
  return limits;
}

PictureBookCanvas::PictureBookCanvas(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks,
                                     QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_images(images),
      m_callbacks(std::move(callbacks)),
      m_gestures(CanvasGestureConfig{.limits = limits(), .wheelPans = true}, {}) {
  setObjectName(QStringLiteral("pictureBookCanvas"));
  setAccessibleName(QStringLiteral("Page canvas"));
  setFocusPolicy(Qt::StrongFocus);
  // The hover cursor needs move events while no button is down.
  setMouseTracking(true);
  setMinimumSize(320, 240);
  // m_gestures was built with empty hooks in the initializer list; these capture the widget and
  // are put in place below with the same configuration.
  CanvasGestures::Hooks hooks;
  hooks.view = [this] { return view(); };
  hooks.setView = [this](const CanvasView& next) { takeView(next); };
  hooks.viewportSize = [this] { return QSizeF(size()); };
  hooks.fit = [this] { takeView(CanvasView{}); };
  // A press on an element starts a drag of it; a press on bare page or background pans the view.
  hooks.dragKind = [this](QPointF at, Qt::KeyboardModifiers) {
    const Layout::Hit hit = m_layout->hitAt(view().toCanvas(at));
    return hit.element >= 0 ? CanvasGesture::dragging : CanvasGesture::panning;
  };
  hooks.dragStarted = [this](QPointF at) {
    const QPointF point = view().toCanvas(at);
    const Layout::Hit hit = m_layout->hitAt(point);
    const Layout::Element* element = m_layout->elementAt(hit);
    if (!element) return;
    // Decided where the drag starts, with the selection as it was: an element not yet selected moves.
    const Layout::Drag kind = Layout::dragFor(Layout::toLocal(*element, point), element->box.size(), element->selected);
    // The id and kind are copied before select() is called, because its callbacks may lead to
    // setContent(), which replaces the layout and leaves `element` dangling.
    m_drag = std::make_unique<Drag>(Drag{element->record->id, kind, true});
    select(hit);
  };
  hooks.dragged = [this](QPointF delta) {
    if (!m_drag || !m_callbacks.onChanged) return;
    // Looked up afresh at each step, so the change starts from the element as the newest layout
    // has it. If it has been removed in the meantime, the step is dropped.
    const Layout::Element* element = m_layout->findElement(m_drag->elementId);
    if (!element) return;
    const QSizeF page = Layout::pageSize(m_document);
    PictureBookPageElement changed;
    switch (m_drag->kind) {
      case Layout::Drag::move:
        changed = Layout::moved(*element, delta, page);
        break;
      case Layout::Drag::resize:
        // The delta is turned into the element's own axes first, so that a rotated element grows
        // along its sides and not along the page's.
        changed = Layout::resized(*element, Layout::toLocalDelta(*element, delta), page);
        break;
      case Layout::Drag::rotate:
        // Rotation follows only the horizontal part of the gesture's last step; the delta passed
        // in plays no part.
        changed = Layout::rotated(*element, m_gestures.lastStep().x());
        break;
    }
    // Lets the receiver tell the first change of a drag from the ones that continue it. The flag
    // is cleared before the callback runs.
    const bool first = m_drag->first;
    m_drag->first = false;
    m_callbacks.onChanged(changed, first);
  };
  hooks.dragEnded = [this] { m_drag.reset(); };
  // A click that hits a page but no element selects the page and clears the element selection.
  hooks.clicked = [this](QPointF at, Qt::KeyboardModifiers) { select(m_layout->hitAt(view().toCanvas(at))); };
  m_gestures = CanvasGestures(m_gestures.config(), std::move(hooks));
  // An empty layout from the start means that layout(), the hooks and takeView() can dereference
  // m_layout before any content has been set.
  m_layout = std::make_unique<Layout>(m_document, nullptr, std::nullopt, std::nullopt, false, QSizeF(size()));
  // An image that arrives later changes only what is painted, so a repaint is enough and the
  // layout stays.
  if (m_images) connect(m_images, &IllustrationImages::changed, this, qOverload<>(&QWidget::update));
}

PictureBookCanvas::~PictureBookCanvas() = default;

// The layout is rebuilt after all members are stored, because it is handed a pointer to the spread
// held in m_spread; one built earlier would describe the previous content.
void PictureBookCanvas::setContent(const PictureBookDocument& document, std::optional<PictureBookSpread> spread,
                                   QHash<QString, IllustrationAsset> assets, std::optional<Uuid> selectedPage,
                                   std::optional<Uuid> selectedElement, bool showGuides) {
  m_document = document;
  m_spread = std::move(spread);
  m_assets = std::move(assets);
  m_selectedPage = selectedPage;
  m_selectedElement = selectedElement;
  m_showGuides = showGuides;
  relayout();
  update();
}

const PictureBookCanvasLayout& PictureBookCanvas::layout() const { return *m_layout; }

// Needed whenever the content, the selection, the guides or the widget size change, since all of
// them are inputs of the layout. Without a spread it gets a null pointer. Pointers to elements of
// the old layout are invalid afterwards.
void PictureBookCanvas::relayout() {
  m_layout = std::make_unique<Layout>(m_document, m_spread ? &*m_spread : nullptr, m_selectedPage, m_selectedElement,
                                      m_showGuides, QSizeF(size()));
}

// Without a callback the default view is used, so the widget can still paint and hit-test.
CanvasView PictureBookCanvas::view() const { return m_callbacks.view ? m_callbacks.view() : CanvasView{}; }

// The single way out for a new pan or zoom. The scale is limited first because the bounds of the
// pan are computed from it. Nothing is kept here: the owner stores the view, and the repaint reads
// it back through view(). Without a setView callback the change is lost.
void PictureBookCanvas::takeView(const CanvasView& next) {
  CanvasView kept = next;
  kept.scale = limits().clampScale(kept.scale);
  kept = keptInReach(kept, QSizeF(size()), m_layout->reach());
  if (m_callbacks.setView) m_callbacks.setView(kept);
  update();
}

// Null for a text element, for an image without an asset id and for an id that the content does
// not hold. The pointer leads into m_assets and is good until the next setContent().
const IllustrationAsset* PictureBookCanvas::_assetFor(const PictureBookElementData& element) const {
  if (!element.isImage() || !element.assetId) return nullptr;
  const auto it = m_assets.constFind(*element.assetId);
  return it == m_assets.constEnd() ? nullptr : &*it;
}

// A miss leaves the selection alone. A hit reports the page first and then the element, or no
// element if only the page was hit.
void PictureBookCanvas::select(const PictureBookCanvasLayout::Hit& hit) {
  if (!hit) return;
  const Layout::Page& page = m_layout->pages()[std::size_t(hit.page)];
  // Both ids are copied before the first callback, since a callback that sets new content would
  // invalidate `page` and `element` before the second one runs.
  const Uuid pageId = page.record->id;
  const Layout::Element* element = m_layout->elementAt(hit);
  const std::optional<Uuid> elementId = element ? std::optional<Uuid>(element->record->id) : std::nullopt;
  if (m_callbacks.onSelectPage) m_callbacks.onSelectPage(pageId);
  if (m_callbacks.onSelectElement) m_callbacks.onSelectElement(elementId);
}

// Drawing ---------------------------------------------------------------------------------------------

void PictureBookCanvas::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  // With no spread only the background shows; a spread without pages gets the hint below instead.
  if (!m_spread) return;
  if (m_layout->pages().empty()) {
    painter.setPen(theme.softInk);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Add a page to begin laying out this spread."));
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const CanvasView v = view();
  painter.setTransform(v.transform());
  // Physical pixels per canvas unit, for choices about detail, icons and image size. A zoom of 1.5
  // on a display with ratio 2 gives 3.
  const double deviceScale = v.scale * devicePixelRatioF();
  for (const QRectF& gap : m_layout->gaps()) painter.fillRect(gap, withAlpha(Qt::black, 0.22));
  for (const Layout::Page& page : m_layout->pages()) drawPage(painter, theme, page, deviceScale);
  if (hasFocus()) {
    // Back to widget coordinates, so the focus frame stays 2 wide at any zoom. The inset of 1
    // keeps the whole stroke inside the widget.
    painter.resetTransform();
    painter.setPen(QPen(QuorvantaTheme::lightEditorial(theme).primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void PictureBookCanvas::drawPage(QPainter& painter, const Theme& served, const PictureBookCanvasLayout::Page& page,
                                 double scale) const {
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
  // A soft shadow below the page: black at 18 % spread over a few widening rings, 10 down.
  if (canvas_detail::offsetShows(10, scale)) {
    painter.setPen(Qt::NoPen);
    // The four rings lie over one another, growing by 3, 6, 9 and 12. Each has an alpha of 0.045,
    // so where all overlap the shadow reaches about 17 percent and fades outwards as fewer rings
    // cover it.
    painter.setBrush(withAlpha(Qt::black, 0.18 / 4));
    for (int ring = 0; ring < 4; ++ring) {
      const double grow = 3.0 * (ring + 1);
      painter.drawRoundedRect(page.rect.translated(0, 10).adjusted(-grow, -grow, grow, grow), grow, grow);
    }
  }
  painter.fillRect(page.rect, Layout::_parseColor(page.record->backgroundColor));
  painter.save();
  // Cuts off the parts of elements that stick out over the page edge. The guide is drawn under the
  // same clip, after the elements and so on top of them.
  painter.setClipRect(page.rect, Qt::IntersectClip);
  for (const Layout::Element& element : page.elements) drawElement(painter, served, element, scale);
  if (page.guide) {
    const QColor tertiary = theme.secondary;
    QPen outline(withAlpha(tertiary, 0.65), 1);
    // Keeps the line one pixel wide at every zoom.
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*page.guide);
  }
  painter.restore();
  if (page.selected) {
    // A pen straddles its path, so the path is moved in by half the width to keep the border
    // within the page.
    const double half = Layout::kPageBorder / 2;
    painter.setPen(QPen(theme.primary, Layout::kPageBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.rect.adjusted(half, half, -half, -half));
  }
}

void PictureBookCanvas::drawElement(QPainter& painter, const Theme& served, const PictureBookCanvasLayout::Element& element,
                                    double scale) const {
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
  const PictureBookElementData& data = element.data;
  painter.save();
  // The origin moves to the element's centre before turning, so the rotation is about the centre.
  // From here on coordinates are the element's own and the box is symmetric around 0,0; the
  // handles turn along with it.
  painter.translate(element.box.center());
  painter.rotate(data.rotationDegrees);
  const QRectF box(-element.box.width() / 2, -element.box.height() / 2, element.box.width(), element.box.height());
  if (element.selected) {
    const double half = Layout::kElementBorder / 2;
    painter.setPen(QPen(theme.primary, Layout::kElementBorder));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(half, half, -half, -half));
  }
  const QRectF inset = box.adjusted(Layout::kTextInset, Layout::kTextInset, -Layout::kTextInset, -Layout::kTextInset);
  if (data.isImage()) {
    const IllustrationAsset* asset = _assetFor(data);
    if (!asset) {
      painter.fillRect(box, kErrorContainer);
      QFont font = painter.font();
      // Given in canvas units, so the text grows and shrinks with the zoom.
      font.setPixelSize(11);
      painter.setFont(font);
      painter.setPen(kOnErrorContainer);
      painter.drawText(inset, Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("Missing illustration\n") + data.assetId.value_or(QString()));
    } else {
      drawImage(painter, served, element, box, scale);
    }
  } else {
    // Font sizes are held to 4..200 for drawing only: a stored 2 is drawn as 4 and a stored 500 as
    // 200, while the record keeps its value.
    const double size = std::clamp(data.fontSize(), 4.0, 200.0);
    // Text that would be too small to read at this scale is left out.
    if (canvas_detail::readable(size, scale)) {
      QFont font = painter.font();
      font.setPixelSize(std::max(1, int(std::lround(size))));
      font.setWeight(data.bold() ? QFont::Bold : QFont::Normal);
      font.setItalic(data.italic());
      painter.setFont(font);
      painter.setPen(Layout::_parseColor(data.color));
      QTextOption option(alignmentOf(data.alignment) | Qt::AlignTop);
      // Breaks inside a word when the word alone is wider than the box, so that long words stay
      // within the inset.
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      painter.drawText(inset, Layout::_plainText(data.delta.value_or(QString())), option);
    }
  }
  if (element.selected) {
    // Rounded up to a whole number so that zooming does not make new icons on every frame: scales
    // of 1.2 and 1.9 both use 2, and 2.1 uses 3. Anything below 1 uses 1.
    const qreal ratio = std::max<qreal>(1, std::ceil(scale));
    if (m_iconRatio != ratio) {
      m_rotateIcon = materialIconPixmap(QStringLiteral("rotate_right"), theme.onPrimary, 14, IconStyle::filled, ratio);
      m_resizeIcon = materialIconPixmap(QStringLiteral("south_east"), theme.onPrimary, 13, IconStyle::filled, ratio);
      m_iconRatio = ratio;
    }
    const QPixmap& rotateIcon = m_rotateIcon;
    const QPixmap& resizeIcon = m_resizeIcon;
    // The turning handle sits inside the box at the middle of the top edge, and the resize handle
    // below fills the bottom right corner. Both keep the sizes defined in the layout class, so a
    // change there has to agree with the hit areas of dragFor().
    const QRectF turn(-Layout::kRotationHandle / 2, box.top(), Layout::kRotationHandle, Layout::kRotationHandle);
    painter.setPen(QPen(theme.onPrimary, 2));
    painter.setBrush(theme.primary);
    painter.drawEllipse(turn.adjusted(1, 1, -1, -1));
    painter.drawPixmap(QRectF(turn.center() - QPointF(7, 7), QSizeF(14, 14)), rotateIcon, rotateIcon.rect());
    const QRectF grow(box.right() - Layout::kResizeHandle, box.bottom() - Layout::kResizeHandle, Layout::kResizeHandle,
                      Layout::kResizeHandle);
    // A square with only its top left corner rounded, by 6; the other three stay sharp so that it
    // fits into the corner of the element.
    QPainterPath corner;
    corner.moveTo(grow.bottomRight());
    corner.lineTo(grow.bottomLeft());
    corner.lineTo(grow.left(), grow.top() + 6);
    corner.quadTo(grow.topLeft(), QPointF(grow.left() + 6, grow.top()));
    corner.lineTo(grow.topRight());
    corner.closeSubpath();
    painter.drawPath(corner);
    painter.drawPixmap(QRectF(grow.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), resizeIcon, resizeIcon.rect());
  }
  painter.restore();
}

// Call only for an element whose asset is known, as drawElement() does; the asset is dereferenced
// without a test.
void PictureBookCanvas::drawImage(QPainter& painter, const Theme& theme, const PictureBookCanvasLayout::Element& element,
                                  QRectF box, double scale) const {
  const IllustrationAsset* asset = _assetFor(element.data);
  const NormalizedCrop crop = element.data.crop.value_or(NormalizedCrop{}).clamp();
  // The size the whole picture needs for its cropped part to fill the box. A box of 200 by 100
  // with a crop 0.5 wide and 0.25 high needs 400 by 400, and at a scale of 2 the wanted size is
  // 800 by 800.
  const QSizeF stretched(box.width() / crop.width, box.height() / crop.height);
  // Each side is capped at 16384 separately, which bounds the memory a strong zoom or a tiny crop
  // can ask for.
  const QSize wanted = (stretched * scale).toSize().boundedTo(QSize(1 << 14, 1 << 14));
  const QImage image = m_images ? m_images->image(asset->storagePath, wanted) : QImage();
  if (image.isNull()) {
    // Two cases without a picture: a failed load, or no image source at all, names the file; a
    // picture still on its way gets a faint fill until the changed signal causes a repaint.
    if (!m_images || m_images->failed(asset->storagePath)) {
      painter.fillRect(box, theme.mist.lighter(130));
      painter.setPen(theme.ink);
      QFont font = painter.font();
      font.setPixelSize(12);
      painter.setFont(font);
      painter.drawText(box.adjusted(Layout::kTextInset, Layout::kTextInset, -Layout::kTextInset, -Layout::kTextInset),
                       Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Could not load ") + asset->originalFileName);
    } else {
      painter.fillRect(box, withAlpha(theme.mist, 0.35));
    }
    return;
  }
  // Scaled once to the size drawn, so a frame copies the picture instead of filtering it again.
  const QString key = asset->storagePath + QLatin1Char('@') + QString::number(wanted.width()) + QLatin1Char('x') +
                      QString::number(wanted.height());
  const auto cached = m_scaled.constFind(key);
  QImage fitted;
  // A scaled copy counts only if it was made from the very image now delivered. If the source
  // hands out another image for the same path, its cacheKey differs and the copy is made again.
  if (cached != m_scaled.constEnd() && cached->cacheKey() != 0 && m_scaledFrom.value(key) == image.cacheKey()) {
    fitted = *cached;
  } else {
    // An image that already has the wanted size is used as it is. So is any image when the wanted
    // size is empty, since scaling to an empty size would give a null image.
    fitted = image.size() == wanted || wanted.isEmpty()
                 ? image
                 : image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Each zoom level adds a key of its own, so the cache is emptied as a whole once it holds more
    // than 64 entries. Both maps are cleared together because an entry is checked against its
    // source key.
    if (m_scaled.size() > 64) {
      m_scaled.clear();
      m_scaledFrom.clear();
    }
    m_scaled.insert(key, fitted);
    m_scaledFrom.insert(key, image.cacheKey());
  }
  painter.save();
  // The picture is placed so that its cropped part covers the box; the clip hides what lies
  // outside the crop.
  painter.setClipRect(box, Qt::IntersectClip);
  painter.drawImage(placeFramedPicture(fitted.size(), crop, box, FramedPictureFit::stretch), fitted);
  painter.restore();
}

// Input -----------------------------------------------------------------------------------------------

bool PictureBookCanvas::event(QEvent* event) {
  // Trackpad pinches arrive as native gesture events, which have no handler of their own in
  // QWidget, so they are picked out here. Those the gestures do not take go on to the base class.
  if (event->type() == QEvent::NativeGesture && m_gestures.pinch(static_cast<QNativeGestureEvent*>(event))) return true;
  return QWidget::event(event);
}

void PictureBookCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The widget size is an input of the layout. The view itself is not limited again here; that
  // happens at the next takeView().
  relayout();
}

void PictureBookCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // A press the gestures decline goes to the base class, which ignores it so that it can reach the
  // parent. The release, wheel and key handlers work the same way.
  if (!m_gestures.press(event)) QWidget::mousePressEvent(event);
}

void PictureBookCanvas::mouseMoveEvent(QMouseEvent* event) {
  // While a gesture runs it decides the cursor, and hovering is not evaluated.
  if (m_gestures.phase() != CanvasGesture::idle) {
    m_gestures.move(event);
    setCursor(m_gestures.cursor(true));
    return;
  }
  const QPointF point = view().toCanvas(event->position());
  const Layout::Element* element = m_layout->elementAt(m_layout->hitAt(point));
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (element) {
    // The same test as at the start of a drag, so the cursor announces what a press at this point
    // would do.
    switch (Layout::dragFor(Layout::toLocal(*element, point), element->box.size(), element->selected)) {
      case Layout::Drag::rotate:
        shape = Qt::OpenHandCursor;
        break;
      case Layout::Drag::resize:
        shape = Qt::SizeFDiagCursor;
        break;
      case Layout::Drag::move:
        shape = Qt::SizeAllCursor;
        break;
    }
  }
  setCursor(shape);
}

void PictureBookCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_gestures.release(event)) QWidget::mouseReleaseEvent(event);
}

void PictureBookCanvas::wheelEvent(QWheelEvent* event) {
  if (!m_gestures.wheel(event)) QWidget::wheelEvent(event);
}

void PictureBookCanvas::keyPressEvent(QKeyEvent* event) {
  if (!m_gestures.key(event)) QWidget::keyPressEvent(event);
}

void PictureBookCanvas::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Takes the focus frame off, as paintEvent() draws it only while the widget has the focus.
  update();
}

}  // namespace qv
