/*
 * Draws panels, balloons, captions, lettering and artwork with a painter that is already set to
 * the pixels of the parent box. For each element the stored style is first resolved into a plain
 * look, with defaults filled in per type, and then painted from that look. Balloon outlines, their
 * strokes, laid-out texts and scaled pictures are costly to make, so each kind has a cache whose
 * text key lists the inputs the result is made from; a cache that grows past its limit is emptied
 * as a whole. Detail too small for the current scale is simplified or left out. The handles drawn
 * here share their sizes with the scene's hit targets.
 */
#include "studio/comic_book/canvas/comic_element_painter.h"

#include "export/fixed_layout/comic_layout_json.h"
#include "export/fixed_layout/plain_delta.h"
#include "platform/json/json.h"
#include "studio/comic_book/canvas/comic_canvas_scene.h"
#include "studio/components/canvas/canvas_detail.h"
#include "studio/components/hairline_painter.h"
#include "studio/theme/material_icons.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QStaticText>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace qv {

using comic_canvas::styleFlag;
using comic_canvas::styleText;

namespace {

QPainterPath tailTriangle(double baseX, double baseY, double halfBase, const QPointF& tail) {
  QPainterPath triangle;
  triangle.moveTo(baseX - halfBase, baseY);
  triangle.lineTo(tail);
  triangle.lineTo(baseX + halfBase, baseY);
  triangle.closeSubpath();
  return triangle;
}

// Keeps the foot of the tail in the middle 60 percent of the body, away from its corners: on a
// body from 0 to 100 a tail pointing at 95 starts at 80. The tip itself is not limited.
double tailBaseX(const QRectF& body, const QPointF& tail) {
  return std::clamp(tail.x(), body.left() + 0.2 * body.width(), body.left() + 0.8 * body.width());
}

// The radius never exceeds half the shorter side, so a body of 200 by 30 gets 15 instead of 24.
// The tail starts 5 pixels above the lower edge so that it overlaps the body and the union becomes
// one outline without a line across the joint.
QPainterPath speechOutline(const QRectF& body, const QPointF& tail) {
  QPainterPath rounded;
  const double radius = std::min({24.0, body.width() / 2, body.height() / 2});
  rounded.addRoundedRect(body, radius, radius);
  return rounded.united(tailTriangle(tailBaseX(body, tail), body.bottom() - 5, 12, tail));
}

// Builds the cloud from an ellipse and twelve bumps set 30 degrees apart around it. On a body of
// 200 by 100 the bumps have a radius of 16 and the outermost sit 84 from the centre, so they reach
// 100, the body's side edges.
QPainterPath thoughtOutline(const QRectF& body, const QPointF& tail) {
  const QPointF centre = body.center();
  const double w = body.width();
  const double h = body.height();
  QPainterPath cloud;
  cloud.addEllipse(centre, 0.4 * w, 0.375 * h);
  const double bump = 0.16 * std::min(w, h);
  for (int i = 0; i < 12; ++i) {
    const double angle = qDegreesToRadians(i * 30.0);
    QPainterPath circle;
    circle.addEllipse(QPointF(centre.x() + std::cos(angle) * 0.42 * w, centre.y() + std::sin(angle) * 0.38 * h), bump,
                      bump);
    cloud = cloud.united(circle);
  }
  // The two small circles of the tail stay contours of their own.
  const QPointF towards = tail - centre;
  // The circles sit at 62 and 82 percent of the way from the centre to the tip: with the centre at
  // (100, 40) and the tip at (100, 140) they land at y 102 and 122.
  cloud.addEllipse(centre + 0.62 * towards, 8, 8);
  cloud.addEllipse(centre + 0.82 * towards, 4, 4);
  // Under the default odd-even rule a tail circle that overlaps the cloud would show as a hole.
  cloud.setFillRule(Qt::WindingFill);
  return cloud;
}

// The valleys beside the lowest spike end about 88 percent down the body. Starting the tail at 82
// percent puts its base inside the star there, so the union leaves no gap.
QPainterPath shoutOutline(const QRectF& body, const QPointF& tail) {
  QPainterPath star;
  star.addPolygon(comic_balloon::shoutStar(body));
  star.closeSubpath();
  const double baseY = body.bottom() - 0.18 * body.height();
  return star.united(tailTriangle(tailBaseX(body, tail), baseY, 16, tail));
}

// Holds the inputs of the outline, with the same defaults for shape and tail that outline() and
// balloonTail() use. A new input to the path has to be added here too, or an old outline would be
// reused. Position is left out because outlines are built at the origin.
QString shapeKey(const ComicElementData& element, const QSizeF& box) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(element.id)
      .arg(int(element.shape.value_or(ComicBalloonShape::speech)))
      .arg(box.width(), 0, 'g', 9)
      .arg(box.height(), 0, 'g', 9)
      .arg(element.tailX.value_or(0.5), 0, 'g', 9)
      .arg(element.tailY.value_or(1.0), 0, 'g', 9);
}

}  // namespace

namespace comic_balloon {

// Twenty-four points 15 degrees apart, starting at the top: even ones reach the body's edge, odd
// ones 78 percent of the way, which makes twelve spikes. On a body of 200 by 100 at the origin the
// first point is (100, 0) and the second about (120.2, 12.3).
QPolygonF shoutStar(const QRectF& body) {
  const QPointF centre = body.center();
  QPolygonF points;
  for (int i = 0; i < 24; ++i) {
    const double angle = qDegreesToRadians(i * 15.0 - 90.0);
    const double reach = i % 2 == 0 ? 1.0 : 0.78;
    points << QPointF(centre.x() + std::cos(angle) * body.width() / 2 * reach,
                      centre.y() + std::sin(angle) * body.height() / 2 * reach);
  }
  return points;
}

}  // namespace comic_balloon

// A box less than 2 pixels wide gives balloonBody() a negative width. Raising both sides to at
// least 1 keeps the radius positive and the bounds of std::clamp in tailBaseX() in order. A
// whisper has the outline of speech and differs by its dashes alone.
QPainterPath buildBalloonPath(const QRectF& rect, ComicBalloonShape shape, const QPointF& tail) {
  const QRectF body(rect.left(), rect.top(), std::max(1.0, rect.width()), std::max(1.0, rect.height()));
  switch (shape) {
    case ComicBalloonShape::thought:
      return thoughtOutline(body, tail);
    case ComicBalloonShape::shout:
      return shoutOutline(body, tail);
    case ComicBalloonShape::speech:
    case ComicBalloonShape::whisper:
      break;
  }
  return speechOutline(body, tail);
}

// The inset of 1 leaves room for the outer half of the default outline, which is 2 wide. In a box
// of 200 by 100 the body ends at y 79 and the remaining 21 pixels are the tail's.
QRectF balloonBody(const QSizeF& box) { return {1, 1, box.width() - 2, 0.78 * box.height()}; }

// The fractions refer to the whole box, not to the body, and are not clamped. The default is the
// middle of the box's lower edge.
QPointF balloonTail(const ComicElementData& element, const QSizeF& box) {
  return {element.tailX.value_or(0.5) * box.width(), element.tailY.value_or(1.0) * box.height()};
}

// A given colour takes precedence over the one in the style. An alignment that is not recognized
// is centred, and so is a missing one, as the caller passes "center" for it.
ComicTextLook comicTextLook(const Json& style, const QString& alignment, const std::optional<QString>& color) {
  ComicTextLook look;
  look.padding = comic_layout::_numberAt(style, "padding", 8);
  if (alignment == QLatin1String("left")) look.alignment = Qt::AlignLeft;
  else if (alignment == QLatin1String("right")) look.alignment = Qt::AlignRight;
  else if (alignment == QLatin1String("justify")) look.alignment = Qt::AlignJustify;
  else look.alignment = Qt::AlignHCenter;
  look.fontSize = comic_layout::_numberAt(style, "fontSize", 18);
  look.weight = styleFlag(style, "bold") ? 800 : 400;
  look.italic = styleFlag(style, "italic");
  look.color = comic_canvas::inkColor(color ? *color : styleText(style, "color", QStringLiteral("#000000")));
  return look;
}

ComicElementLook comicElementLook(const ComicElementData& element) {
  ComicElementLook look;
  const Json& style = element.style.json();
  const QString alignment = styleText(style, "alignment", QStringLiteral("center"));
  // A missing fill is white, but a text that cannot be read as a colour goes through inkColor()
  // and comes out black.
  look.fill = comic_canvas::inkColor(styleText(style, "fill", QStringLiteral("#FFFFFF")));
  look.outline = comic_canvas::inkColor(styleText(style, "outline", QStringLiteral("#000000")));
  switch (element.type) {
    case ComicElementType::artwork:
      break;
    case ComicElementType::balloon:
      look.text = element.text.value_or(QString());
      look.textLook = comicTextLook(style, alignment, std::nullopt);
      look.outlineWidth = comic_layout::_numberAt(style, "outlineWidth", 2);
      look.dashed = element.shape == ComicBalloonShape::whisper;
      break;
    case ComicElementType::caption:
      look.text = element.text.value_or(QString());
      look.textLook = comicTextLook(style, alignment, std::nullopt);
      look.outlineWidth = 1;
      break;
    case ComicElementType::soundEffect: {
      // The sound effect's own defaults go in first and the stored keys are laid over them, so a
      // style with "bold": false is honoured while one without a size gets 36 instead of the
      // general 18.
      Json merged = Json::object();
      merged["fontSize"] = 36;
      merged["bold"] = true;
      if (style.is_object())
        for (auto it = style.begin(); it != style.end(); ++it) merged[it.key()] = it.value();
      look.text = element.text.value_or(QString());
      look.textLook = comicTextLook(merged, alignment, std::nullopt);
      break;
    }
    case ComicElementType::text:
      // Rich text is reduced to its plain characters. Alignment and colour come from the element's
      // own fields here, not from the style as with the other lettering.
      look.text = plainDelta(element.delta.value_or(QStringLiteral("[]")));
      look.textLook = comicTextLook(style, element.alignment, element.color);
      break;
  }
  return look;
}

QPen dashedPen(const QPen& pen) {
  QPen dashed = pen;
  // A zero-wide pen counts as one pixel wide.
  const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;
  // Qt measures dash patterns in pen widths, so dividing by the width keeps dashes 5 and gaps 3
  // pixels long: a pen 2 wide gets 2.5 and 1.5. Flat caps matter because the default square ones
  // would add 1 pixel at both ends of each dash and shrink that gap to 1.
  dashed.setDashPattern({5.0 / width, 3.0 / width});
  dashed.setCapStyle(Qt::FlatCap);
  return dashed;
}

void drawDashedPath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  painter.save();
  painter.setPen(dashedPen(pen));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

ComicElementPainter::ComicElementPainter() : m_hairlines(std::make_unique<HairlinePainter>()) {}
// Defaulted here, where HairlinePainter is a complete type, as the unique_ptr needs in order to
// delete it.
ComicElementPainter::~ComicElementPainter() = default;

// The reference leads into the cache, so it has to be used before the next call, which may insert
// an entry or empty the cache. Resizing a balloon makes a new key at each step; the limit keeps
// those from piling up.
const QPainterPath& ComicElementPainter::outline(const ComicElementData& element, const QSizeF& box) {
  const QString key = shapeKey(element, box);
  auto it = m_outlines.find(key);
  if (it == m_outlines.end()) {
    if (m_outlines.size() > 4096) m_outlines.clear();
    it = m_outlines.insert(key, buildBalloonPath(balloonBody(box), element.shape.value_or(ComicBalloonShape::speech),
                                                 balloonTail(element, box)));
  }
  return *it;
}

void ComicElementPainter::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen, double scale) {
  const CanvasStroke far = canvas_detail::stroke(pen.widthF(), scale);
  if (!far.hairline) {
    painter.strokePath(path, pen);
    return;
  }
  // Thinner than a pixel far out: the same ink as a one-pixel hairline at the part it covers.
  QColor ink = pen.color();
  // Multiplying, rather than setting, the alpha keeps an ink's own transparency.
  ink.setAlphaF(float(ink.alphaF() * far.coverage));
  paintHairlinePath(painter, path, ink, *m_hairlines);
}

// Paints background, content and border in that order, so the content cannot cover the border. The
// callback runs between save and restore and may change the painter's state freely; it draws in
// the panel's pixels, with the origin at the panel's top-left corner.
void ComicElementPainter::paintPanel(QPainter& painter, const ComicScenePanel& panel, double scale,
                                     const std::function<void()>& content) {
  const QRectF box(QPointF(0, 0), panel.size);
  const double radius = std::max(0.0, panel.cornerRadius);
  painter.setRenderHint(QPainter::Antialiasing, radius == 0 || canvas_detail::smoothCorners(radius, scale));
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  if (panel.backgroundColor) painter.fillPath(shape, comic_canvas::inkColor(*panel.backgroundColor));
  painter.save();
  // Intersecting keeps a clip the painter already has, such as the area being repainted; replacing
  // it would let the content draw outside that area.
  if (panel.clipContent) painter.setClipPath(shape, Qt::IntersectClip);
  content();
  painter.restore();
  // A selected panel gets a border at least 2 wide even when its own is 0, so the selection shows.
  // For the same reason the early return below cannot skip the resize handle.
  const double width = panel.selected ? std::max(panel.borderWidth, 2.0) : panel.borderWidth;
  if (!(width > 0)) return;
  const QColor ink = panel.selected ? m_colors.primary : comic_canvas::inkColor(panel.borderColor);
  // A stroke is centred on its path, so the path moves in by half the width. With a border of 4
  // and a radius of 10 it lies 2 inside with a radius of 8, and the stroke's outer edge falls
  // exactly on the panel's box.
  const QRectF inside = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
  const double innerRadius = std::max(0.0, radius - width / 2);
  QPainterPath border;
  border.addRoundedRect(inside, innerRadius, innerRadius);
  stroke(painter, border, QPen(ink, width), scale);
  if (panel.selected) {
    // The same rectangle the scene registers as the panelResize target; a change to one needs the
    // other.
    const QRectF handle(box.right() - comic_canvas::kPanelResizeHandle, box.bottom() - comic_canvas::kPanelResizeHandle,
                        comic_canvas::kPanelResizeHandle, comic_canvas::kPanelResizeHandle);
    painter.fillRect(handle, m_colors.primary);
    painter.setPen(QPen(Qt::white, 1.5));
    // Two diagonal grip lines: in the handle's own 22 by 22 pixels they run from (17, 6) to (6,
    // 17) and from (17, 12) to (12, 17).
    painter.drawLine(handle.topRight() + QPointF(-5, 6), handle.bottomLeft() + QPointF(6, -5));
    painter.drawLine(handle.topRight() + QPointF(-5, 12), handle.bottomLeft() + QPointF(12, -5));
  }
}

void ComicElementPainter::paintElement(QPainter& painter, const ComicSceneElement& element, double scale) {
  const QRectF& box = element.box;
  painter.save();
  // The same turn about the box's centre as ComicSceneElement::drawingToCanvas(), applied to the
  // painter.
  if (element.data.rotationDegrees != 0) {
    painter.translate(box.center());
    painter.rotate(element.data.rotationDegrees);
    painter.translate(-box.center());
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  const ComicElementData& data = element.data;
  const ComicElementLook look = comicElementLook(data);
  switch (data.type) {
    case ComicElementType::artwork:
      paintArtwork(painter, data, box, scale);
      break;
    case ComicElementType::balloon: {
      // The outline is built for a box at the origin, so the painter moves instead of the path and
      // a dragged balloon keeps using its cached outline. The move is undone before the text,
      // which is given the box in parent pixels.
      painter.translate(box.topLeft());
      const QPainterPath& path = outline(data, box.size());
      painter.fillPath(path, look.fill);
      const QPen pen(look.outline, std::max(0.0, look.outlineWidth));
      if (look.outlineWidth > 0) {
        // Asked before the cache is touched, so that no stroke outline is made for a line too thin
        // to need one. A hairline is drawn without the whisper's dashes.
        if (canvas_detail::stroke(pen.widthF(), scale).hairline) {
          stroke(painter, path, pen, scale);
        } else {
          // The stroke's own outline is made once per outline, width and dashes.
          const QString key = shapeKey(data, box.size()) + QStringLiteral("|%1|%2").arg(pen.widthF()).arg(int(look.dashed));
          auto it = m_strokes.find(key);
          if (it == m_strokes.end()) {
            if (m_strokes.size() > 4096) m_strokes.clear();
            QPainterPathStroker stroker(look.dashed ? dashedPen(pen) : pen);
            it = m_strokes.insert(key, stroker.createStroke(path));
          }
          // The stroke is itself a shape to be filled, so its colour is not part of the key and a
          // recoloured balloon reuses it.
          painter.fillPath(*it, look.outline);
        }
      }
      painter.translate(-box.topLeft());
      paintText(painter, box, look.text, look.textLook, scale);
      break;
    }
    case ComicElementType::caption:
      painter.fillRect(box, look.fill);
      painter.setPen(QPen(look.outline, 1));
      painter.setBrush(Qt::NoBrush);
      // Moving in by half a pixel puts the line, 1 wide, wholly inside the box along its edge.
      painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
      paintText(painter, box, look.text, look.textLook, scale);
      break;
    case ComicElementType::soundEffect:
    case ComicElementType::text:
      paintText(painter, box, look.text, look.textLook, scale);
      break;
  }
  painter.restore();
}

// Drawn on the unturned box even when the element itself is turned, because the scene's hit
// targets for the handles are unturned too. The painter must therefore be in the parent's pixels,
// without the element's rotation.
void ComicElementPainter::paintElementHandles(QPainter& painter, const ComicSceneElement& element) {
  if (!element.selected) return;
  const QRectF& box = element.box;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(m_colors.primary, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box.adjusted(1, 1, -1, -1));
  const double resize = comic_canvas::kElementResizeHandle;
  painter.fillRect(QRectF(box.right() - resize, box.bottom() - resize, resize, resize), m_colors.primary);
  const double side = comic_canvas::kElementDeleteButton;
  const QRectF button(box.right() - side, box.top(), side, side);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_colors.error);
  // The visible disc is 24 across inside a target of 28, leaving 2 pixels around it that still
  // respond.
  painter.drawEllipse(button.adjusted(2, 2, -2, -2));
  const int icon = 16;
  painter.drawPixmap(QPointF(button.center().x() - icon / 2.0, button.center().y() - icon / 2.0),
                     materialIconPixmap(QStringLiteral("delete"), Qt::white, icon, IconStyle::filled,
                                        painter.device() ? painter.device()->devicePixelRatioF() : 1.0));
  painter.restore();
}

void ComicElementPainter::paintText(QPainter& painter, const QRectF& box, const QString& text, const ComicTextLook& look,
                                    double scale) {
  if (text.isEmpty() || !(look.fontSize > 0) || !canvas_detail::readable(look.fontSize, scale)) return;
  QFont font = painter.font();
  // Font pixel sizes are whole numbers and must be above zero: 17.5 becomes 18, and 0.3 would
  // round to 0 and is raised to 1.
  font.setPixelSize(std::max(1, int(std::lround(look.fontSize))));
  font.setWeight(QFont::Weight(look.weight));
  font.setItalic(look.italic);
  painter.setFont(font);
  painter.setPen(look.color);
  const QRectF inner = box.adjusted(look.padding, look.padding, -look.padding, -look.padding);
  // Padding may use up the whole width, for example 8 on both sides of a box 16 wide, and then
  // there is no room to lay out lines.
  if (inner.width() <= 0) return;
  // The lines are laid out once per text, look and width; each frame only draws them.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                          .arg(font.pixelSize())
                          .arg(look.weight)
                          .arg(int(look.italic))
                          .arg(int(look.alignment))
                          .arg(inner.width(), 0, 'g', 9)
                          .arg(text);
  // The text is the last argument of the key because later arg() calls would take a "%5" inside it
  // for a place marker. Colour is not part of the key, since the painter's pen supplies it when
  // the text is drawn.
  auto it = m_texts.find(key);
  if (it == m_texts.end()) {
    if (m_texts.size() > 4096) m_texts.clear();
    QStaticText laid(text);
    QTextOption option(look.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.setTextOption(option);
    laid.setTextWidth(inner.width());
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(painter.transform(), font);
    it = m_texts.insert(key, laid);
  }
  // Centres the block vertically. Text taller than the inner box spills evenly over both ends: 60
  // in a height of 40 starts 10 above it and ends 10 below.
  const double top = inner.top() + (inner.height() - it->size().height()) / 2;
  painter.drawStaticText(QPointF(inner.left(), top), *it);
}

// The icon is at most 32 and shrinks with the box, to 20 in a box of 20 by 50, but never below 1
// pixel. The filled background marks a missing or still loading picture; one that failed gets the
// icon alone.
void ComicElementPainter::paintBrokenImage(QPainter& painter, const QRectF& box, bool withBox) {
  if (withBox) painter.fillRect(box, m_colors.placeholder);
  const int side = std::max(1, int(std::min({32.0, box.width(), box.height()})));
  const QPixmap icon = materialIconPixmap(QStringLiteral("broken_image"), m_colors.placeholderInk, side,
                                          IconStyle::filled, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
  painter.drawPixmap(QPointF(box.center().x() - side / 2.0, box.center().y() - side / 2.0), icon);
}

// Asks the source for a picture of fitting size, works out which part of it falls inside the box,
// scales that part once into the cache and draws the copy. Without a source or an asset id the
// request yields nothing and the placeholder is drawn.
void ComicElementPainter::paintArtwork(QPainter& painter, const ComicElementData& element, const QRectF& box,
                                       double scale) {
  const QString assetId = element.assetId.value_or(QString());
  const NormalizedCrop crop = element.crop.value_or(NormalizedCrop{}).clamp();
  const auto ask = [&](QSizeF shownWhole) -> std::optional<ComicArtworkImage> {
    if (!m_artwork || assetId.isEmpty()) return std::nullopt;
    return m_artwork(assetId, QSize(std::max(1, int(std::ceil(shownWhole.width() * scale))),
                                    std::max(1, int(std::ceil(shownWhole.height() * scale)))));
  };
  // The whole picture at the size its crop would be shown at stretched; once the picture's proportions
  // are known, at the size the covering crop is shown at when that is larger.
  std::optional<ComicArtworkImage> found = ask(QSizeF(box.width() / crop.width, box.height() / crop.height));
  if (found && !found->image.isNull()) {
    // A picture of 400 by 200 that covers a box of 100 by 100 uncropped is shown at 200 by 100,
    // larger than the 100 first asked for, so it is requested again. The half pixel of tolerance
    // stops rounding from causing a second request.
    const QSizeF covering = placeFramedPicture(found->image.size(), crop, box, FramedPictureFit::cover).size();
    if (std::max(covering.width(), covering.height()) >
        std::max(box.width() / crop.width, box.height() / crop.height) + 0.5) {
      // If the larger picture is not there yet, the first one stays in use instead of giving way
      // to the placeholder.
      if (std::optional<ComicArtworkImage> larger = ask(covering); larger && !larger->image.isNull())
        found = std::move(larger);
    }
  }
  if (!found || (found->image.isNull() && !found->failed)) {
    // No such asset, or its picture is still on its way.
    paintBrokenImage(painter, box, true);
    return;
  }
  if (found->image.isNull()) {
    paintBrokenImage(painter, box, false);
    return;
  }
  const QImage& image = found->image;
  // The crop covers the box with the picture's proportions kept, as the print PDF and the e-book place
  // it; the part of the picture that falls inside the box is drawn.
  const QRectF whole = placeFramedPicture(image.size(), crop, box, FramedPictureFit::cover);
  if (whole.isEmpty()) return;
  // Converts the box from parent pixels to picture pixels. With a box of 100 by 100 at the origin
  // and the whole picture, 400 by 200, lying at (-50, 0) at a size of 200 by 100, the source
  // starts at x 100 and is 200 by 200.
  const QRectF source((box.x() - whole.x()) / whole.width() * image.width(),
                      (box.y() - whole.y()) / whole.height() * image.height(),
                      box.width() / whole.width() * image.width(), box.height() / whole.height() * image.height());
  // That part of the picture over the box, scaled once for the size it is shown at. An upright
  // box is drawn pixel for pixel, without the painter scaling the picture again on every frame.
  const QTransform& toDevice = painter.transform();
  // Covers transforms that at most move and scale; a turned panel or element takes the other path,
  // since its box does not line up with the pixel grid.
  const bool upright = toDevice.type() <= QTransform::TxScale;
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QRect target;
  if (upright) {
    const QRectF shown = toDevice.mapRect(box);
    // Edges are rounded rather than the size, so boxes that share an edge still meet. QRect
    // includes its last pixel, hence the -1: edges at 10.4 and 50.6 become 10 and 51, stored as 10
    // to 50, which is 41 wide.
    target = QRect(QPoint(int(std::lround(shown.left())), int(std::lround(shown.top()))),
                   QPoint(int(std::lround(shown.right())) - 1, int(std::lround(shown.bottom())) - 1));
    if (target.isEmpty()) return;
  }
  // The target is in logical pixels, so the device ratio is applied on top: 41 wide at a ratio of
  // 2 needs 82 real pixels.
  const QSize device = upright ? (QSizeF(target.size()) * ratio).toSize()
                               : QSize(std::max(1, int(std::ceil(box.width() * scale))),
                                       std::max(1, int(std::ceil(box.height() * scale))));
  // The picture's cacheKey is part of the key, so a larger or replaced picture under the same
  // asset id gets its own scaled copy.
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
                          .arg(element.id, assetId)
                          .arg(image.cacheKey())
                          .arg(int(upright))
                          .arg(crop.x, 0, 'g', 9)
                          .arg(crop.y, 0, 'g', 9)
                          .arg(crop.width, 0, 'g', 9)
                          .arg(crop.height, 0, 'g', 9)
                          .arg(device.width())
                          .arg(device.height());
  auto it = m_scaled.find(key);
  if (it == m_scaled.end()) {
    if (m_scaled.size() > 512) m_scaled.clear();
    QImage resized(device.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    QPainter into(&resized);
    into.setRenderHint(QPainter::SmoothPixmapTransform, true);
    into.drawImage(QRectF(QPointF(0, 0), QSizeF(resized.size())), image, source);
    into.end();
    // Set after the scaling, which works in real pixels. With it, an image of 82 pixels at a ratio
    // of 2 covers the 41 logical pixels of the target.
    if (upright) resized.setDevicePixelRatio(ratio);
    it = m_scaled.insert(key, resized);
  }
  painter.save();
  if (upright) {
    // The target already has the painter's transform worked in, so leaving the transform on would
    // apply it twice.
    painter.resetTransform();
    painter.drawImage(target.topLeft(), *it);
  } else {
    // The turned case maps the cached copy through the painter's transform, so it is resampled at
    // drawing time and needs smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(box, *it);
  }
  painter.restore();
}

}  // namespace qv
