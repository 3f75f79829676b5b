/*
 * Paints comic pages and the cover through QPainter. The constructor decodes every picture once,
 * and the const paint methods only look them up. A page is painted panel by panel (fill, elements,
 * border), followed by the elements that belong to no panel. An element's fractions are scaled by
 * its owner's size, then helpers draw the picture, balloon or lettering. All of them share one
 * painter, so each change of clip or transform must sit between a save and its restore.
 */
#include "export/fixed_layout/fixed_layout_page_painter.h"

#include "export/fixed_layout/comic_book_preflight.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qv {

namespace fixed_layout_painter {
namespace {

using Type = ComicBookExportElementType;

// Text is laid out at this many units per point, then scaled back, so fractional sizes keep their size.
constexpr double kTextScale = 4;

// QColor reads eight hex digits as #AARRGGBB, but here the alpha comes last, so the two parts are
// read separately: "#11223380" gives the colour #112233 with alpha 128.
QColor cssColor(const QString& text) {
  const QString css = ComicBookEpubGenerator::_cssColor(text);
  if (css.size() == 9) {  // #RRGGBBAA
    QColor color(css.left(7));
    color.setAlpha(css.mid(7).toInt(nullptr, 16));
    return color;
  }
  return QColor(css);
}

// Returns pointers into `elements`, which must outlive the result and stay unchanged. Elements
// with the same sortOrder keep their stored order.
std::vector<const ComicBookExportElement*> bySortOrder(const std::vector<ComicBookExportElement>& elements) {
  std::vector<const ComicBookExportElement*> sorted;
  for (const ComicBookExportElement& element : elements) sorted.push_back(&element);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->sortOrder < b->sortOrder; });
  return sorted;
}

// Turns about the box's centre by moving the origin there and back, so the box's own coordinates
// can still be used for drawing. The transform stays on the painter: the caller saves before and
// restores after. A non-finite angle counts as no turn.
void rotateAbout(QPainter& painter, const QRectF& box, double degrees) {
  if (degrees == 0 || !std::isfinite(degrees)) return;
  painter.translate(box.center());
  painter.rotate(degrees);
  painter.translate(-box.center());
}

// The picture's crop over `box` as `fit` says: covering it, centred and cut at the box, or stretched.
void drawSliced(QPainter& painter, const QImage& image, const NormalizedCrop& crop, const QRectF& box,
                FramedPictureFit fit = FramedPictureFit::cover) {
  if (image.isNull() || box.isEmpty()) return;
  painter.save();
  // With `cover` the crop can reach past the box along one axis, and this clip cuts it off.
  // Intersecting keeps a clip already set by the panel in force.
  painter.setClipRect(box, Qt::IntersectClip);
  // Only the crop's pixels are drawn, so that smoothing never pulls in colours from beyond it.
  const QRectF whole = placeFramedPicture(image.size(), crop, box, fit);
  // `whole` is where the full picture would lie. Target and source are the same part of it, once
  // in painter units and once in pixels: a crop with x 0.25 and width 0.5 of a picture 400 pixels
  // wide reads pixels 100 to 300.
  const QRectF shown(whole.x() + crop.x * whole.width(), whole.y() + crop.y * whole.height(), crop.width * whole.width(),
                     crop.height * whole.height());
  const QRectF source(crop.x * image.width(), crop.y * image.height(), crop.width * image.width(),
                      crop.height * image.height());
  painter.drawImage(shown, image, source);
  painter.restore();
}

// `shift` moves the text but not the clip, so shifted copies are still cut at the box. An
// alignment other than left, right or justify is centred.
void drawLettering(QPainter& painter, const ComicBookExportElement& element, const QRectF& box, double padding,
                   const QColor& color, QPointF shift = {}) {
  const QString& align = element.alignment;
  const Qt::Alignment horizontal = align == u"left"      ? Qt::AlignLeft
                                   : align == u"right"   ? Qt::AlignRight
                                   : align == u"justify" ? Qt::AlignJustify
                                                         : Qt::AlignHCenter;
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  // Pixel sizes are whole numbers, so rounding comes after scaling up: 10.3 becomes 41, which
  // shows as 10.25 and not 10. Qt refuses sizes below 1, hence the minimum.
  font.setPixelSize(std::max(1, int(std::lround(std::max(0.0, element.fontSize) * kTextScale))));
  font.setBold(element.bold);
  font.setItalic(element.italic);
  const QRectF inner = box.adjusted(padding, padding, -padding, -padding).translated(shift);
  painter.save();
  // Set before the scale, while the box is still in points. The text rectangle is multiplied by 4
  // instead: 100 points wide becomes 400 and shows as 100 again.
  painter.setClipRect(box, Qt::IntersectClip);
  painter.setFont(font);
  painter.setPen(color);
  painter.scale(1 / kTextScale, 1 / kTextScale);
  const QRectF scaled(inner.topLeft() * kTextScale, inner.size() * kTextScale);
  painter.drawText(scaled, int(horizontal | Qt::AlignVCenter | Qt::TextWordWrap), element.text.value_or(QString()));
  painter.restore();
}

// The balloon's shape in its 100 x 100 box, stretched over `box`; the outline is stretched with it.
void drawBalloon(QPainter& painter, const ComicBookExportElement& element, const QRectF& box) {
  const QString& s = element.balloonShape;
  // The tail's tip is a fraction of the box; when unset it is (50, 100), the middle of the bottom
  // edge.
  const double tx = element.tailX.value_or(0.5) * 100;
  const double ty = element.tailY.value_or(1) * 100;
  painter.save();
  painter.translate(box.topLeft());
  painter.scale(box.width() / 100, box.height() / 100);
  QPen pen(cssColor(element.outline), std::max(0.0, element.outlineWidth));
  // Qt measures dashes in pen widths, so dividing by the width gives dashes of 5 and gaps of 4
  // balloon units: at width 2 the pattern is 2.5 and 2. The 0.01 floor prevents a division by
  // zero.
  if (s == u"whisper") pen.setDashPattern({5 / std::max(0.01, element.outlineWidth), 4 / std::max(0.01, element.outlineWidth)});
  // Qt still draws a thin line for a pen of width 0, so having no outline needs NoPen. The negated
  // test also catches NaN.
  if (!(element.outlineWidth > 0)) pen = Qt::NoPen;
  painter.setPen(pen);
  painter.setBrush(cssColor(element.fill));
  const auto tail = [&](double startX, double startY, double endX, double endY) {
    QPainterPath path;
    path.moveTo(startX, startY);
    path.lineTo(tx, ty);
    path.lineTo(endX, endY);
    painter.drawPath(path);  // filled like the markup's open path
  };
  // Only the smallest circle follows the tail's tip. The shout star below has fixed points and
  // ignores the tip altogether.
  if (s == u"thought") {
    painter.drawEllipse(QPointF(50, 43), 45, 35);
    painter.drawEllipse(QPointF(58, 82), 7, 7);
    painter.drawEllipse(QPointF(tx, ty), 4, 4);
  } else if (s == u"shout") {
    static const QPointF points[] = {{4, 45},  {16, 34}, {9, 18},  {28, 19}, {38, 4},  {51, 17},
                                     {69, 7},  {73, 26}, {94, 24}, {85, 43}, {98, 57}, {77, 62},
                                     {75, 84}, {56, 76}, {42, 96}, {31, 76}, {10, 82}, {15, 62}};
    painter.drawPolygon(points, int(std::size(points)));
  } else if (s == u"whisper") {
    painter.drawEllipse(QPointF(50, 46), 46, 40);
    tail(45, 80, 62, 78);
  } else {
    // Unknown shape names end up here too. The ellipse's lower edge is at about 80.8 for x 45, so
    // the tail starts just inside it; drawn second, with a tip below, an opaque fill hides the
    // outline across the tail's root.
    painter.drawEllipse(QPointF(50, 43), 46, 38);
    tail(45, 78, 62, 76);
  }
  painter.restore();
}

}  // namespace
}  // namespace fixed_layout_painter

FixedLayoutPagePainter::FixedLayoutPagePainter(std::shared_ptr<const ComicBookExportDocument> document,
                                               const ComicBookEpubAssets& images)
    : m_document(std::move(document)) {
  for (const auto& [assetId, image] : images.entries()) {
    m_images.insert(assetId, decodeComicBookImage(image.bytes));
  }
}

// An unknown id and a null picture both give nullptr, so callers need one test. The pointer leads
// into `m_images`, which does not change after construction.
const QImage* FixedLayoutPagePainter::imageOf(const QString& assetId) const {
  const auto it = m_images.constFind(assetId);
  return it == m_images.constEnd() || it->isNull() ? nullptr : &*it;
}

bool FixedLayoutPagePainter::hasCover() const {
  return m_document->coverAssetId && imageOf(*m_document->coverAssetId);
}

void FixedLayoutPagePainter::paintCover(QPainter& painter) const {
  const QRectF page(0, 0, m_document->trimWidthPt, m_document->trimHeightPt);
  painter.fillRect(page, Qt::white);
  if (!m_document->coverAssetId) return;
  if (const QImage* image = imageOf(*m_document->coverAssetId)) {
    // Whole picture, `cover` fit: on a 400 x 600 page an 800 x 800 cover is scaled by 0.75 to 600
    // x 600 and loses 100 on the left and on the right.
    fixed_layout_painter::drawSliced(painter, *image, NormalizedCrop{}, page);
  }
}

void FixedLayoutPagePainter::paintElement(QPainter& painter, const ComicBookExportElement& element, double ow,
                                          double oh) const {
  using namespace fixed_layout_painter;
  const QRectF box(element.x * ow, element.y * oh, element.width * ow, element.height * oh);
  // Only a box with positive width and height is painted; this comes before the save, so returning
  // leaves the painter balanced.
  if (!box.isValid()) return;
  painter.save();
  rotateAbout(painter, box, element.rotationDegrees);
  const QColor color = cssColor(element.color);
  switch (element.type) {
    case Type::artwork: {
      const QImage* image = element.assetId ? imageOf(*element.assetId) : nullptr;
      // Leaves the switch and not the method, because the restore at the end still has to run.
      if (!image) break;
      // The crop as the markup's view box takes it, as fractions of the decoded picture.
      drawSliced(painter, *image, exportedCrop(element), box, m_document->pictureFit);
      break;
    }
    case Type::balloon:
      drawBalloon(painter, element, box);
      drawLettering(painter, element, box, 5, color);
      break;
    case Type::caption: {
      painter.fillRect(box, cssColor(element.fill));
      if (element.outlineWidth > 0) {
        const double w = element.outlineWidth;
        painter.setPen(QPen(cssColor(element.outline), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));  // the border lies inside the box
      }
      // Padding counts from the border's inner edge: a border of 2 gives 7.
      drawLettering(painter, element, box, 5 + std::max(0.0, element.outlineWidth), color);
      break;
    }
    case Type::soundEffect: {
      const double c = element.outlineWidth;
      if (std::isfinite(c) && c != 0) {
        const QColor outline = cssColor(element.outline);
        // The outline copies go first so that the lettering lies on top of them. A negative width
        // gives the same eight shifts in another order.
        for (const QPointF shift : {QPointF(-c, 0), QPointF(c, 0), QPointF(0, -c), QPointF(0, c), QPointF(-c, -c),
                                    QPointF(c, -c), QPointF(-c, c), QPointF(c, c)}) {
          drawLettering(painter, element, box, 0, outline, shift);
        }
      }
      drawLettering(painter, element, box, 0, color);
      break;
    }
    case Type::text:
      drawLettering(painter, element, box, 5, color);
      break;
  }
  painter.restore();
}

void FixedLayoutPagePainter::paintPage(QPainter& painter, const ComicBookExportPage& page) const {
  using namespace fixed_layout_painter;
  const double tw = m_document->trimWidthPt;
  const double th = m_document->trimHeightPt;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipRect(QRectF(0, 0, tw, th), Qt::IntersectClip);
  painter.fillRect(QRectF(0, 0, tw, th), cssColor(page.backgroundColor));
  // Sorted once for the page; each panel picks its elements from this list and so paints them in
  // order.
  const auto elements = bySortOrder(page.elements);
  std::vector<const ComicBookExportPanel*> panels;
  for (const ComicBookExportPanel& panel : page.panels) panels.push_back(&panel);
  std::stable_sort(panels.begin(), panels.end(), [](const auto* a, const auto* b) { return a->sortOrder < b->sortOrder; });
  for (const ComicBookExportPanel* panel : panels) {
    const QRectF box(panel->x * tw, panel->y * th, panel->width * tw, panel->height * th);
    if (!box.isValid()) continue;
    painter.save();
    rotateAbout(painter, box, panel->rotationDegrees);
    // The border lies inside the box (border-box sizing); its contents sit inside the border.
    const double border = std::max(0.0, panel->borderWidth);
    // Half the shorter side is the limit: 30 on a 100 x 40 box becomes 20.
    const double radius = std::clamp(panel->cornerRadius, 0.0, std::min(box.width(), box.height()) / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    if (panel->backgroundColor) painter.fillPath(outline, cssColor(*panel->backgroundColor));
    // The outer save holds the rotation, this one the clip and the moved origin. Undoing only this
    // one lets the border be drawn turned with the panel, but unclipped and in page coordinates.
    painter.save();
    const QRectF inner = box.adjusted(border, border, -border, -border);
    if (panel->clipContent) {
      QPainterPath clip;
      // A radius of 10 with a border of 4 leaves 6 on the inside; a border wider than the radius
      // gives square inner corners.
      const double innerRadius = std::max(0.0, radius - border);
      clip.addRoundedRect(inner, innerRadius, innerRadius);
      painter.setClipPath(clip, Qt::IntersectClip);
    }
    painter.translate(inner.topLeft());
    for (const ComicBookExportElement* element : elements) {
      // An element naming a panel that is not on the page, or one skipped for its size, is not
      // painted at all: the last loop takes only elements without a panelId.
      if (element->panelId == panel->id) paintElement(painter, *element, box.width(), box.height());
    }
    painter.restore();
    // Comes after the contents, so unclipped ones pass beneath it. A pen is centred on its path,
    // so the path moves in by half: border 4 and radius 10 give a path 2 inside with radius 8.
    if (border > 0) {
      painter.setPen(QPen(cssColor(panel->borderColor), border));
      painter.setBrush(Qt::NoBrush);
      const double half = border / 2;
      painter.drawRoundedRect(box.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                              std::max(0.0, radius - half));
    }
    painter.restore();
  }
  // These lie above all panels, whatever their sortOrder.
  for (const ComicBookExportElement* element : elements) {
    if (!element->panelId) paintElement(painter, *element, tw, th);
  }
  painter.restore();
}

}  // namespace qv
