/*
 * Checks an export document, loads the font faces and draws the pages into one PDF with its print
 * boxes. generate fills a shared Job step by step, and draw then only reads it on a worker thread.
 * Drawing runs from page to panel to element, where the element's type picks the routine. Frames
 * are fractions of their owner, turned into points with y down and shifted by the bleed. Each
 * canvas save has its restore, so a clip or rotation ends with the item that set it.
 */
#include "export/fixed_layout/comic_book_pdf_generator.h"

#include "export/image_bytes.h"
#include "export/pdf/pdf_canvas.h"
#include "export/pdf/pdf_font_cache.h"
#include "export/pdf/pdf_page_boxes.h"
#include "export/pdf/pdf_text_setter.h"
#include "export/worker_task.h"
#include "platform/core/errors.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace comic_pdf {
namespace {

using Type = ComicBookExportElementType;

// The order is fixed by generate, which takes entry 0 as regular, 1 as bold, 2 as italic and 3 as
// bold italic.
const char* const kFontFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                  "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};

// std::clamp hands a NaN back unchanged, so values that must end inside a range pass through here
// first.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Everything one export draws from; read-only while the pages are drawn.
struct Job {
  ComicBookExportDocument document;
  PdfFontSet fonts;
  // Borrowed pointers into document.assets. They are filled once the document has been moved into
  // the Job; replacing or resizing that list afterwards would leave them dangling.
  QHash<QString, const ComicBookExportAsset*> assets;
  // Pictures by asset id. The preflight adds those it had to decode, and artwork then looks here
  // before decoding anything itself.
  ComicBookDecodedImages decoded;
  double bleed = 0;
  ComicBookPdfProfile profile;

  QColor color(const QString& text) const {
    return profile.strictColors ? ComicBookPdfGenerator::_strictColor(text) : ComicBookPdfGenerator::_color(text);
  }
  // With a range of 8 to 24, a size of 40 becomes 24 and a NaN becomes 8. Without a range the size
  // passes through as it is, so setText still has to refuse sizes it cannot set.
  double fontSize(double size) const {
    return profile.fontSizeRange ? std::clamp(finiteOr(size, profile.fontSizeRange->first), profile.fontSizeRange->first,
                                              profile.fontSizeRange->second)
                                 : size;
  }
};

PdfFace faceOf(bool bold, bool italic) {
  return bold && italic ? PdfFace::boldItalic : bold ? PdfFace::bold : italic ? PdfFace::italic : PdfFace::regular;
}

// The names are matched exactly, so "Left" with a capital falls to the other alignment.
Qt::Alignment alignmentOf(const QString& alignment, Qt::Alignment other) {
  if (alignment == u"left") return Qt::AlignLeft;
  if (alignment == u"right") return Qt::AlignRight;
  if (alignment == u"justify") return Qt::AlignJustify;
  if (alignment == u"center") return Qt::AlignHCenter;
  return other;
}

// The element's text set in a column `width` wide, one paragraph per line of the text.
std::vector<PdfSetLine> setText(const Job& job, const ComicBookExportElement& element, double width) {
  std::vector<PdfSetLine> lines;
  const QString text = element.text.value_or(QString());
  const double size = job.fontSize(element.fontSize);
  // Written as !(size > 0) so that a NaN is refused along with zero and negative sizes. The empty
  // result has height 0 and draws nothing.
  if (text.isEmpty() || width <= 0 || !(size > 0)) return lines;
  PdfTextSetter setter(job.fonts);
  for (const QString& paragraph : text.split(u'\n')) {
    const PdfBlock block = PdfBlock::paragraph({PdfSpan{paragraph, faceOf(element.bold, element.italic), size}},
                                               alignmentOf(element.alignment, job.profile.otherAlignment));
    for (PdfSetLine& line : setter.set(block, width)) lines.push_back(std::move(line));
  }
  return lines;
}

// Adds up the same advances drawLines steps by, so a block centred with this height ends where it
// should.
double heightOf(const std::vector<PdfSetLine>& lines) {
  double height = 0;
  for (const PdfSetLine& line : lines) height += line.advancePt;
  return height;
}

void drawLines(PdfCanvas& canvas, const std::vector<PdfSetLine>& lines, QPointF topLeft, const QColor& color) {
  double y = topLeft.y();
  for (const PdfSetLine& line : lines) {
    // Each run is copied before it is shifted and coloured. soundEffect draws the same lines up to
    // nine times, and shifting them in place would add the offsets up.
    for (PdfGlyphRun run : line.runs) {
      for (QPointF& at : run.positions) at += QPointF(topLeft.x(), y);
      run.color = color;
      canvas.drawGlyphRun(run);
    }
    y += line.advancePt;
  }
}

// The text in `box`, centred vertically or from its top.
void drawText(PdfCanvas& canvas, const Job& job, const ComicBookExportElement& element, const QRectF& box,
              bool centred, const QColor& color) {
  const std::vector<PdfSetLine> lines = setText(job, element, box.width());
  // Text taller than its box sticks out equally above and below when centred: 60 points of lines
  // in a box of 40 start at (40 - 60) / 2, 10 points above it. Nothing here clips them.
  const double top = centred ? box.y() + (box.height() - heightOf(lines)) / 2 : box.y();
  drawLines(canvas, lines, QPointF(box.x(), top), color);
}

// The outline is stroked after the fill, which would otherwise cover part of it.
void fillAndStroke(PdfCanvas& canvas, const QPainterPath& path, const ComicBookExportElement& element,
                   const std::vector<double>& dash = {}) {
  canvas.fillPath(path, ComicBookPdfGenerator::_color(element.fill));
  canvas.strokePath(path, element.outlineWidth, ComicBookPdfGenerator::_color(element.outline), dash);
}

QPainterPath circle(QPointF centre, double radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& point : points) {
    if (first) path.moveTo(point), first = false;
    else path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}

// The balloon's shape over a box w x h drawn at the current origin. The shape is worked out with the
// box's bottom left corner as origin and y up, then flipped to the page's y down.
void paintBalloon(PdfCanvas& canvas, const ComicBookExportElement& element, double w, double h) {
  // Flips a point from y up to y down: with h = 100, a height of 22 above the bottom becomes y =
  // 78.
  const auto p = [h](double x, double y) { return QPointF(x, h - y); };
  // The tail is stored as fractions of the box with y down and defaults to the middle of the
  // bottom edge: a tailY of 1 gives a height of 0 here, which p turns back into h. The clamp lets
  // the tip reach at most one box size beyond each edge.
  const QPointF tip(std::clamp(finiteOr(element.tailX.value_or(0.5), 0.5), -1.0, 2.0) * w,
                    h - std::clamp(finiteOr(element.tailY.value_or(1), 1), -1.0, 2.0) * h);  // y up
  // The body spans heights 0.22 h to 0.98 h in all the shapes, which leaves the strip below it for
  // the tail.
  const double body = 0.76 * h;
  const QString& shape = element.balloonShape;
  if (shape == u"thought") {
    const QPointF centre(w / 2, 0.22 * h + body / 2);
    const double rx = 0.38 * w;
    const double ry = 0.34 * body;
    const double r = 0.15 * std::min(w, body);
    // Twelve puffs, one every 30 degrees, are centred on the rim of an ellipse that is filled
    // afterwards.
    for (int i = 0; i < 12; ++i) {
      const double a = i * 30.0 * M_PI / 180.0;
      fillAndStroke(canvas, circle(p(centre.x() + std::cos(a) * rx, centre.y() + std::sin(a) * ry), r), element);
    }
    // Filled without an outline, this ellipse hides the parts of the puffs' outlines that lie
    // inside it, so the rim reads as one cloud. It has to come after the puffs.
    QPainterPath ellipse;
    ellipse.addEllipse(p(centre.x(), centre.y()), rx, ry);
    canvas.fillPath(ellipse, ComicBookPdfGenerator::_color(element.fill));
    // Two shrinking bubbles stand in for a tail, at 68 and 88 percent of the way from the cloud's
    // centre to the tip. Their radii have floors of 3 and 2 points: r = 20 gives 7.6 and 4, while
    // r = 5 gives 3 and 2.
    const QPointF toTip = tip - centre;
    const QPointF first = centre + 0.68 * toTip;
    const QPointF second = centre + 0.88 * toTip;
    fillAndStroke(canvas, circle(p(first.x(), first.y()), std::max(0.38 * r, 3.0)), element);
    fillAndStroke(canvas, circle(p(second.x(), second.y()), std::max(0.2 * r, 2.0)), element);
    return;
  }
  if (shape == u"shout") {
    QPainterPath star;
    // Points every 15 degrees, starting straight up. Even ones lie at full reach and odd ones at
    // 0.76 of it, which makes twelve spikes.
    for (int i = 0; i < 24; ++i) {
      const double a = (i * 15.0 + 90.0) * M_PI / 180.0;
      const double f = i % 2 == 0 ? 1.0 : 0.76;
      const QPointF point = p(w / 2 + std::cos(a) * 0.49 * w * f, 0.22 * h + body / 2 + std::sin(a) * 0.49 * body * f);
      if (i == 0) star.moveTo(point);
      else star.lineTo(point);
    }
    star.closeSubpath();
    fillAndStroke(canvas, star, element);
    // The base of this tail stays right of the middle, from 0.58 w to 0.74 w, wherever the tip
    // lies. It starts a few points above the body's lower limit so that it overlaps the star.
    fillAndStroke(canvas, polygon({p(w / 2 + 0.08 * w, 0.22 * h + 5), p(tip.x(), tip.y()), p(w / 2 + 0.24 * w, 0.22 * h + 6)}),
                  element);
    return;
  }
  // Speech, and every other name; a whisper is the speech shape with a dashed outline.
  const std::vector<double> dash = shape == u"whisper" ? std::vector<double>{4, 3} : std::vector<double>{};
  QPainterPath rounded;
  const double radius = 0.22 * std::min(w, body);
  // Given directly with y down, not through p: for h = 100 the body runs from y = 2 to y = 78, the
  // same band as in the other shapes.
  rounded.addRoundedRect(QRectF(1, h - 0.98 * h, w - 2, body), radius, radius);
  fillAndStroke(canvas, rounded, element, dash);
  // The tail's base follows the tip sideways, but only so far that its corners stay between 0.14 w
  // and 0.86 w, under the body. It begins 3 points inside the body, so no gap opens at the join.
  const double baseX = std::clamp(tip.x(), 0.22 * w, 0.78 * w);
  fillAndStroke(canvas,
                polygon({p(baseX - 0.08 * w, 0.22 * h + 3), p(tip.x(), tip.y()), p(baseX + 0.08 * w, 0.22 * h + 3)}),
                element, dash);
}

// The whole pixels holding the crop: its edges rounded outwards, so that nothing of the crop is lost.
QRect pixelsHolding(const NormalizedCrop& crop, QSize size) {
  // Needs a picture of at least one pixel each way, since std::clamp requires an ordered range.
  // For a width of 100, a crop from 0.255 with width 0.5 gives left 25 and right 76, so 51 columns
  // are kept. Because left stops at width - 1, left + 1 is a valid lower limit and at least one
  // column remains.
  const int left = std::clamp(int(std::floor(crop.x * size.width())), 0, size.width() - 1);
  const int top = std::clamp(int(std::floor(crop.y * size.height())), 0, size.height() - 1);
  const int right = std::clamp(int(std::ceil((crop.x + crop.width) * size.width())), left + 1, size.width());
  const int bottom = std::clamp(int(std::ceil((crop.y + crop.height) * size.height())), top + 1, size.height());
  // QRect takes its bottom right corner as the last pixel inside, hence the - 1.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void artwork(PdfCanvas& canvas, const Job& job, const ComicBookExportElement& element, const QRectF& box) {
  // An element without an asset id or with an unknown one gets a null asset here and draws
  // nothing; the export goes on.
  const ComicBookExportAsset* asset = element.assetId ? job.assets.value(*element.assetId) : nullptr;
  if (!asset || !asset->bytes || asset->bytes->isEmpty() || box.width() <= 0 || box.height() <= 0) return;
  const auto known = job.decoded.constFind(asset->id);
  const QImage image = known != job.decoded.constEnd() ? *known : decodeComicBookImage(*asset->bytes);
  if (image.isNull()) return;  // the preflight refuses such a document before anything is drawn
  const NormalizedCrop crop = exportedCrop(element);
  // Where the whole picture goes: its crop stretched over the box, or covering it with the picture's
  // proportions kept, as the canvas and the e-book place it. The box clips what lies beyond.
  const QRectF all = placeFramedPicture(image.size(), crop, box, job.document.pictureFit);
  if (all.isEmpty()) return;
  canvas.save();
  canvas.clipRect(box);
  const bool whole = crop == NormalizedCrop{};
  if (sniffImageBytes(*asset->bytes) == ImageBytesKind::jpeg) {
    // The file goes in as it is; the clip cuts it to the crop.
    canvas.drawImage(image, all, *asset->bytes);
  } else if (whole || job.document.pictureFit == FramedPictureFit::stretch) {
    // All the pixels go into the file here, including those the clip hides.
    canvas.drawImage(image, all);
  } else {
    // Only the pixels under the crop go in, placed where they lie in the whole picture, so that a crop
    // edge inside a pixel is kept.
    const QRect kept = pixelsHolding(crop, image.size());
    // Points per pixel in each direction. A picture 100 pixels wide placed 200 points wide at x =
    // -50 has sx = 2, so a kept part starting at pixel 25 lands at -50 + 25 * 2 = 0.
    const double sx = all.width() / image.width();
    const double sy = all.height() / image.height();
    canvas.drawImage(image.copy(kept), QRectF(all.x() + kept.x() * sx, all.y() + kept.y() * sy, kept.width() * sx,
                                              kept.height() * sy));
  }
  canvas.restore();
}

void soundEffect(PdfCanvas& canvas, const Job& job, const ComicBookExportElement& element, const QRectF& box) {
  const std::vector<PdfSetLine> lines = setText(job, element, box.width());
  const QPointF at(box.x(), box.y() + (box.height() - heightOf(lines)) / 2);
  // The cap of 8 points limits how far the outline copies are moved from the lettering.
  const double ow = std::clamp(finiteOr(element.outlineWidth, 0), 0.0, 8.0);
  if (ow > 0) {
    const QColor outline = ComicBookPdfGenerator::_color(element.outline);
    // The outline is made of eight shifted copies of the text. Diagonal shifts use 0.7 of the
    // width in both directions, so they end about as far out as the straight ones: a width of 2
    // gives 1.4 and 1.4, a distance of about 1.98.
    const double d = 0.7 * ow;
    for (const QPointF shift : {QPointF(-ow, 0), QPointF(ow, 0), QPointF(0, -ow), QPointF(0, ow), QPointF(-d, -d),
                                QPointF(d, -d), QPointF(-d, d), QPointF(d, d)}) {
      drawLines(canvas, lines, at + shift, outline);
    }
  }
  // The lettering itself comes last and covers the middle of the copies, leaving only their rim to
  // be seen.
  drawLines(canvas, lines, at, ComicBookPdfGenerator::_color(element.color));
}

// Turns what follows about the centre of `box`, clockwise for positive angles.
void rotateAbout(PdfCanvas& canvas, const QRectF& box, double degrees) {
  // The rotation stays on the canvas until the caller's restore, so call this only after a save.
  if (degrees == 0 || !std::isfinite(degrees)) return;
  canvas.translate(box.center());
  canvas.rotate(degrees);
  canvas.translate(-box.center());
}

// The page element's box on the sheet under the profile's frame rules.
QRectF pageBox(const Job& job, const ComicBookExportElement& element, const QRectF& trim) {
  double x = element.x, y = element.y, width = element.width, height = element.height;
  if (job.profile.clampFrames) {
    x = std::clamp(finiteOr(x, 0), 0.0, 1.0);
    y = std::clamp(finiteOr(y, 0), 0.0, 1.0);
    // x and y are settled first because the size is cut to what they leave: x = 0.8 with a width
    // of 0.5 gives 0.2.
    width = std::min(std::clamp(finiteOr(width, 0.01), 0.01, 1.0), 1 - x);
    height = std::min(std::clamp(finiteOr(height, 0.01), 0.01, 1.0), 1 - y);
  }
  QRectF box(trim.x() + x * trim.width(), trim.y() + y * trim.height(), width * trim.width(), height * trim.height());
  if (job.profile.picturesIntoBleed && element.type == Type::artwork) {
    const double b = job.bleed;
    // Each edge is moved alone while the opposite one stays. A picture over the full width of a
    // 400 point trim with a bleed of 9 becomes 418 points wide; one touching only the left edge
    // grows there alone. When frames are clamped, the clamped values are the ones tested.
    if (x <= 0) box.setLeft(box.left() - b);
    if (y <= 0) box.setTop(box.top() - b);
    if (x + width >= 1) box.setRight(box.right() + b);
    if (y + height >= 1) box.setBottom(box.bottom() + b);
  }
  return box;
}

// With onPage the owner is the trim box and the profile's frame rules apply. Otherwise the owner
// is a panel's box and the fractions are used as stored.
void renderElement(PdfCanvas& canvas, const Job& job, const ComicBookExportElement& element, const QRectF& owner,
                   bool onPage = false) {
  const QRectF box = onPage ? pageBox(job, element, owner)
                            : QRectF(owner.x() + element.x * owner.width(), owner.y() + element.y * owner.height(),
                                     element.width * owner.width(), element.height * owner.height());
  const double w = box.width();
  const double h = box.height();
  // Leaves before the save below, so skipping an element with an unusable frame keeps saves and
  // restores in balance.
  if (!std::isfinite(box.x()) || !std::isfinite(box.y()) || !std::isfinite(w) || !std::isfinite(h)) return;
  canvas.save();
  rotateAbout(canvas, box, element.rotationDegrees);
  const QColor color = job.color(element.color);
  switch (element.type) {
    case Type::artwork:
      artwork(canvas, job, element, box);
      break;
    case Type::balloon: {
      // paintBalloon draws from the origin, so the move to the box's corner gets its own save.
      // Without the restore the text, which is placed in sheet coordinates, would be shifted
      // twice.
      canvas.save();
      canvas.translate(box.topLeft());
      paintBalloon(canvas, element, w, h);
      canvas.restore();
      // Insets keep the text off the outline, and the larger bottom one keeps it above the tail's
      // strip. A balloon of 200 x 100 gives 20, 10 and 24, leaving 160 x 66 for the text. In a
      // tiny balloon the floors can leave no width, and then setText returns no lines.
      const double side = std::max(0.1 * w, 6.0);
      const double top = std::max(0.1 * h, 5.0);
      const double bottom = std::max(0.24 * h, 8.0);
      drawText(canvas, job, element, QRectF(box.x() + side, box.y() + top, w - 2 * side, h - top - bottom), true, color);
      break;
    }
    case Type::caption: {
      QPainterPath frame;
      frame.addRect(box);
      fillAndStroke(canvas, frame, element);
      drawText(canvas, job, element, box.adjusted(5, 5, -5, -5), true, color);
      break;
    }
    case Type::soundEffect:
      soundEffect(canvas, job, element, box);
      break;
    case Type::text:
      drawText(canvas, job, element, box, false, color);
      break;
  }
  canvas.restore();
}

// The pointers lead into page.elements, so the page must outlive the list. Elements with equal
// sortOrder keep their stored order, which makes the layering repeatable.
std::vector<const ComicBookExportElement*> sortedElements(const ComicBookExportPage& page) {
  std::vector<const ComicBookExportElement*> sorted;
  for (const ComicBookExportElement& element : page.elements) sorted.push_back(&element);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return a->sortOrder < b->sortOrder; });
  return sorted;
}

void renderPanel(PdfCanvas& canvas, const Job& job, const ComicBookExportPanel& panel,
                 const std::vector<const ComicBookExportElement*>& elements) {
  const ComicBookExportDocument& d = job.document;
  const double pw = panel.width * d.trimWidthPt;
  const double ph = panel.height * d.trimHeightPt;
  const QRectF box(job.bleed + panel.x * d.trimWidthPt, job.bleed + panel.y * d.trimHeightPt, pw, ph);
  if (!std::isfinite(box.x()) || !std::isfinite(box.y()) || !std::isfinite(pw) || !std::isfinite(ph)) return;
  // The radius is capped at half the shorter side, 30 points for a panel of 100 x 60. The inner
  // maximum keeps the upper limit from going below 0 when a panel has a negative size.
  const double radius = std::clamp(finiteOr(panel.cornerRadius, 0), 0.0, std::max(0.0, std::min(pw, ph) / 2));
  QPainterPath outline;
  if (radius > 0) outline.addRoundedRect(box, radius, radius);
  else outline.addRect(box);
  canvas.save();
  rotateAbout(canvas, box, panel.rotationDegrees);
  if (panel.backgroundColor) canvas.fillPath(outline, ComicBookPdfGenerator::_color(*panel.backgroundColor));
  // A second save holds only the clip. It is undone before the border is stroked, so the border is
  // not cut along the outline, while the rotation from the outer save still applies to it.
  canvas.save();
  if (panel.clipContent) canvas.clipPath(outline);
  // The list holds the whole page's elements in drawing order; picking out this panel's keeps that
  // order.
  for (const ComicBookExportElement* element : elements) {
    if (element->panelId == panel.id) renderElement(canvas, job, *element, box);
  }
  canvas.restore();
  canvas.strokePath(outline, panel.borderWidth, ComicBookPdfGenerator::_color(panel.borderColor));
  canvas.restore();
}

void renderPage(PdfCanvas& canvas, const Job& job, const ComicBookExportPage& page, QSizeF size) {
  const ComicBookExportDocument& d = job.document;
  // The page colour covers the whole sheet, bleed included, not just the trim box.
  canvas.fillRect(QRectF(QPointF(0, 0), size), job.color(page.backgroundColor));
  canvas.save();
  canvas.clipRect(QRectF(QPointF(0, 0), size));
  const auto elements = sortedElements(page);
  std::vector<const ComicBookExportPanel*> panels;
  for (const ComicBookExportPanel& panel : page.panels) panels.push_back(&panel);
  std::stable_sort(panels.begin(), panels.end(), [](const auto* a, const auto* b) { return a->sortOrder < b->sortOrder; });
  for (const ComicBookExportPanel* panel : panels) renderPanel(canvas, job, *panel, elements);
  const QRectF trim(job.bleed, job.bleed, d.trimWidthPt, d.trimHeightPt);
  // Elements directly on the page are drawn after all the panels and so lie over them, whatever
  // their sortOrder. That number only orders elements of one owner among themselves.
  for (const ComicBookExportElement* element : elements) {
    if (!element->panelId) renderElement(canvas, job, *element, trim, true);
  }
  canvas.restore();
}

// Marks continuing the trim lines from the page edge, stopping 2 points short of the trim box.
void paintCropMarks(PdfCanvas& canvas, double bleed, QSizeF page) {
  const double length = bleed - 2;
  // A bleed of 2 points or less leaves no room for marks; a bleed of 9 gives marks 7 points long.
  if (!(length > 0)) return;
  const double pw = page.width();
  const double ph = page.height();
  const QColor black(Qt::black);
  for (const double y : {bleed, ph - bleed}) {
    canvas.strokeLine(QPointF(0, y), QPointF(length, y), 0.5, black);
    canvas.strokeLine(QPointF(pw - length, y), QPointF(pw, y), 0.5, black);
  }
  for (const double x : {bleed, pw - bleed}) {
    canvas.strokeLine(QPointF(x, 0), QPointF(x, length), 0.5, black);
    canvas.strokeLine(QPointF(x, ph - length), QPointF(x, ph), 0.5, black);
  }
}

QByteArray draw(const Job& job, bool includeBleed) {
  const ComicBookExportDocument& d = job.document;
  PdfCanvas canvas(PdfDocumentInfo{d.title, d.creator.value_or(QString()), false});
  // A trim of 432 x 648 points with a bleed of 9 gives a sheet of 450 x 666.
  const QSizeF size(d.trimWidthPt + 2 * job.bleed, d.trimHeightPt + 2 * job.bleed);
  for (const ComicBookExportPage& page : d.pages) {
    canvas.beginPage(size);
    renderPage(canvas, job, page, size);
    // With bleedAlways the sheet can carry a bleed though includeBleed is off, so marks are tied
    // to includeBleed as well. They go on after renderPage has restored the canvas and lie over
    // the artwork.
    if (includeBleed && job.bleed > 0 && job.profile.cropMarks) paintCropMarks(canvas, job.bleed, size);
  }
  const QByteArray pdf = canvas.finish();
  // PDF space runs from the bottom: the trim box is the same inset from every edge.
  return withPdfPrintBoxes(pdf, QRectF(job.bleed, job.bleed, d.trimWidthPt, d.trimHeightPt));
}

}  // namespace
}  // namespace comic_pdf

// "#FF8000" gives 255, 128, 0. Every character is checked because the number parser alone would
// accept more than digits, such as surrounding spaces.
QColor ComicBookPdfGenerator::_strictColor(const QString& text) {
  QString digits = text;
  const qsizetype hash = digits.indexOf(u'#');
  if (hash >= 0) digits.remove(hash, 1);
  bool ok = digits.size() == 6;
  for (const QChar c : digits) {
    const char16_t u = c.toLower().unicode();
    ok = ok && ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'));
  }
  const unsigned rgb = ok ? digits.toUInt(nullptr, 16) : 0xFFFFFFu;
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// Longer numbers lose their upper digits: "#80FF0000" reads as FF0000, so a leading alpha pair has
// no effect.
QColor ComicBookPdfGenerator::_color(const QString& text) {
  QString digits = text;
  const qsizetype hash = digits.indexOf(u'#');
  if (hash >= 0) digits.remove(hash, 1);
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok, 16);
  const unsigned rgb = ok ? unsigned(value & 0xFFFFFFu) : 0xFFFFFFu;
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QCoro::Task<QByteArray> ComicBookPdfGenerator::generate(ComicBookExportDocument document,
                                                        std::shared_ptr<FontBytesLoader> fonts, bool includeBleed,
                                                        ComicBookDecodedImages decoded, ComicBookPdfProfile profile) {
  using namespace comic_pdf;
  auto job = std::make_shared<Job>();
  // Read before the document is moved from below. A bleed of 0 makes the sheet equal to the trim
  // box.
  job->bleed = includeBleed || profile.bleedAlways ? document.bleedPt : 0;
  job->profile = profile;
  job->decoded = std::move(decoded);
  job->document = std::move(document);
  // The check decodes the pictures it was not handed: off the calling thread, as the drawing is.
  QCoro::Task<bool> checking = onWorkerThread(
      [job] { return hasBlockingIssue(ComicBookPreflight::run(job->document, &job->decoded)); });
  // The check must finish before anything reads job->decoded, since it adds the pictures it
  // decodes to that map.
  if (co_await std::move(checking)) throw Error(QStringLiteral("Comic export has blocking preflight issues."));
  // When two assets share an id the later one wins, as in the preflight's own index, so both look
  // at the same asset.
  for (const ComicBookExportAsset& asset : job->document.assets) job->assets.insert(asset.id, &asset);
  std::shared_ptr<const PdfFont> faces[4];
  for (int i = 0; i < 4; ++i) {
    QCoro::Task<std::shared_ptr<const PdfFont>> loading = PdfFontCache::font(fonts, QString::fromLatin1(kFontFiles[i]));
    faces[i] = co_await std::move(loading);
  }
  // Heading and drop cap share the regular face; faceOf never asks for either of them.
  job->fonts.regular = job->fonts.heading = job->fonts.dropCap = faces[0];
  job->fonts.bold = faces[1];
  job->fonts.italic = faces[2];
  job->fonts.boldItalic = faces[3];
  // The lambda holds its own share of the Job, so the document and the pointers into it live until
  // the drawing is done.
  QCoro::Task<QByteArray> drawing = onWorkerThread([job, includeBleed] { return draw(*job, includeBleed); });
  co_return co_await std::move(drawing);
}

}  // namespace qv
