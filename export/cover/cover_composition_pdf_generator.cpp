/*
 * Draws a cover composition onto a single PDF page, either as the whole wrap or as one surface.
 * Both entry points take the same path: validate the composition, let preflight errors stop the
 * export, load the font faces, then paint backgrounds and artwork before the elements. A Drawing
 * holds the composition, assets and fonts of one call, and the drawing helpers only read it. Fonts
 * have to be loaded before the canvas is opened, because the helpers look faces up directly and
 * cannot wait for one.
 */
#include "export/cover/cover_composition_pdf_generator.h"

#include "export/cover/cover_preflight.h"
#include "export/cover/cover_render_document.h"
#include "export/format/font_library.h"
#include "export/pdf/pdf_canvas.h"
#include "export/pdf/pdf_font_cache.h"
#include "export/pdf/pdf_page_boxes.h"
#include "export/pdf/pdf_text_setter.h"
#include "platform/core/errors.h"

#include <QHash>
#include <QImage>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace cover_pdf {
namespace {

// coverFontFaces lists a face under this key and loadFonts stores it there; drawElement builds the
// key again to find the font. Both sides must use this function, since a key that differs in one
// character finds no font and the text is left out.
QString faceKey(const CoverTextElement& text) {
  const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  return text.fontKey + u':' + flag(text.bold) + u':' + flag(text.italic);
}

// What one call draws from: the validated composition, its assets by id and its loaded faces by key.
struct Drawing {
  CoverComposition composition;
  QHash<QString, PrintCoverAsset> assets;
  QHash<QString, std::shared_ptr<const PdfFont>> fonts;
};

Drawing prepared(const CoverRenderDocument& document, CoverComposition composition) {
  Drawing drawing{std::move(composition), {}, {}};
  for (const PrintCoverAsset& asset : document.assets) drawing.assets.insert(asset.id, asset);  // the last wins
  return drawing;
}

// The Drawing is held by reference while the task is suspended, so it must outlive the task; both
// generators keep it in their own frame and await the task at once. Faces are fetched one after
// another.
QCoro::Task<void> loadFonts(Drawing& drawing, std::shared_ptr<FontBytesLoader> loader) {
  for (const CoverFontFace& face : coverFontFaces(drawing.composition)) {
    drawing.fonts.insert(face.key, co_await PdfFontCache::font(loader, face.fileName));
  }
}

// The part of the artwork the crop keeps, decoded whatever the file's format. Every use decodes again.
QImage croppedArtwork(const QByteArray& bytes, const PrintCoverCrop& crop) {
  const QImage image = QImage::fromData(bytes);
  if (image.isNull()) throw Error(QStringLiteral("Cover artwork is corrupt."));
  // The crop is relative to the picture, so it can be turned into pixels only once the decoded
  // size is known.
  return image.copy(crop.pixelRect(image.size()));
}

// The picture scaled uniformly to cover `box` (the excess cut off) or to fit inside it, centred.
void drawFitted(PdfCanvas& canvas, const QImage& picture, const QRectF& box, CoverImageFit fit) {
  // An empty picture would make the divisions below divide by zero, and a box without area has
  // nothing to show.
  if (picture.isNull() || box.width() <= 0 || box.height() <= 0) return;
  const double across = box.width() / picture.width();
  const double down = box.height() / picture.height();
  // A 600 x 800 picture in a 300 x 300 box has ratios 0.5 and 0.375. Cover takes 0.5, giving 300 x
  // 400 with 50 cut off at the top and bottom; the other fit takes 0.375, giving 225 x 300 with
  // 37.5 free on each side.
  const double scale = fit == CoverImageFit::cover ? std::max(across, down) : std::min(across, down);
  QRectF target(0, 0, picture.width() * scale, picture.height() * scale);
  target.moveCenter(box.center());
  canvas.save();
  // The clip cuts off what cover mode lets stick out. It sits between save and restore so that it
  // does not apply to later drawing.
  canvas.clipRect(box);
  canvas.drawImage(picture, target);
  canvas.restore();
}

// The text wrapped to the box width, each line aligned within the widest one and the block of lines
// centred both ways in `box`. Lines stand lineHeight x size apart, each glyph line centred in its pitch.
void drawText(PdfCanvas& canvas, const CoverTextElement& text, const std::shared_ptr<const PdfFont>& font,
              const QRectF& box) {
  if (!font) return;
  PdfFontSet faces;
  // Every slot gets the same font, because bold and italic were already settled when the face's
  // file was chosen. Whichever slot the setter picks, the text stays in the element's own face.
  faces.regular = faces.bold = faces.italic = faces.boldItalic = faces.heading = font;
  PdfTextSetter setter(faces);
  std::vector<PdfSetLine> lines;
  // Each line feed starts a paragraph of its own, and the setter wraps each paragraph separately.
  // The lines are gathered first because the block can be centred only when their number and
  // widest width are known.
  for (const QString& paragraph : text.text.split(u'\n')) {
    PdfBlock block = PdfBlock::paragraph({PdfSpan{paragraph, PdfFace::regular, text.fontSizePt}}, Qt::AlignLeft);
    block.letterSpacingPt = text.letterSpacingPt;
    for (PdfSetLine& line : setter.set(block, box.width())) lines.push_back(std::move(line));
  }
  const double pitch = text.fontSizePt * text.lineHeight;
  double blockWidth = 0;
  for (const PdfSetLine& line : lines) blockWidth = std::max(blockWidth, line.textWidthPt);
  const double left = box.x() + (box.width() - blockWidth) / 2;
  // At size 20 and line height 1.2 the pitch is 24, so three lines take 72 and start 14 below the
  // top of a box 100 high. Text taller than the box gives a negative offset and sticks out equally
  // above and below.
  const double top = box.y() + (box.height() - pitch * double(lines.size())) / 2;
  const QColor color(text.color);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PdfSetLine& line = lines[i];
    // With a widest line of 120, a line of 90 has a slack of 30: it moves by 0 when left aligned,
    // 15 when centred and 30 when right aligned. The box width plays no part here, as it has
    // already placed the block.
    const double slack = blockWidth - line.textWidthPt;
    const double x = left + (text.alignment == CoverTextAlignment::left     ? 0
                             : text.alignment == CoverTextAlignment::center ? slack / 2
                                                                            : slack);
    const double y = top + pitch * double(i) + (pitch - line.heightPt) / 2;
    // The run is copied on purpose: its positions are moved from the line's own origin to the
    // place in the box, while the set lines stay as they were.
    for (PdfGlyphRun run : line.runs) {
      for (QPointF& at : run.positions) at += QPointF(x, y);
      run.color = color;
      canvas.drawGlyphRun(run);
    }
  }
}

void drawElement(PdfCanvas& canvas, const Drawing& drawing, const CoverElement& element, const QRectF& surface) {
  const CoverElementBase& base = coverElementBase(element);
  const QRectF box(surface.x() + base.x * surface.width(), surface.y() + base.y * surface.height(),
                   base.width * surface.width(), base.height * surface.height());
  // A quarter turn lays the content out across the frame's height, so once turned it fills the frame.
  const QSizeF content = isCoverQuarterTurn(base.rotationDegrees) ? box.size().transposed() : box.size();
  // The origin moves to the frame's centre, the canvas turns there, and the last step back by half
  // the content puts the content's top left corner at (0, 0). A frame 20 wide and 300 high with a
  // quarter turn is laid out as 300 x 20 and, once turned, fills the 20 x 300 frame. Changing the
  // order of these calls would turn the element about another point.
  canvas.save();
  canvas.translate(box.center());
  canvas.rotate(base.rotationDegrees);
  canvas.translate(QPointF(-content.width() / 2, -content.height() / 2));
  const bool translucent = base.opacity < 1;
  // The element is painted as a group and faded as a whole, so parts that overlap within it do not
  // show through each other. The group must end before the restore that closes the surrounding
  // save.
  if (translucent) canvas.beginGroup();
  const QRectF area(QPointF(0, 0), content);
  if (const auto* text = std::get_if<CoverTextElement>(&element)) {
    // A key that is not in the hash gives a null font, for which drawText draws nothing.
    drawText(canvas, *text, drawing.fonts.value(faceKey(*text)), area);
  } else {
    const auto& image = std::get<CoverImageElement>(element);
    const auto asset = drawing.assets.constFind(image.assetId);
    if (asset != drawing.assets.constEnd() && asset->bytes) {
      drawFitted(canvas, croppedArtwork(*asset->bytes, image.crop), area, image.fit);
    }
  }
  if (translucent) canvas.endGroup(base.opacity);
  canvas.restore();
}

// The surface's background over `box`, then its artwork covering the box when the asset has bytes.
void drawSurface(PdfCanvas& canvas, const Drawing& drawing, const CoverSurfaceSpec& spec, const QRectF& box) {
  // The background goes down first, so it shows wherever the artwork is transparent and is all
  // there is when the surface has no artwork.
  canvas.fillRect(box, QColor(spec.background));
  if (!spec.assetId) return;
  const auto asset = drawing.assets.constFind(*spec.assetId);
  if (asset == drawing.assets.constEnd() || !asset->bytes) return;
  drawFitted(canvas, croppedArtwork(*asset->bytes, spec.crop), box, CoverImageFit::cover);
}

// The surface's elements from the bottom layer up, placed against `rect` and not clipped to it.
void drawElements(PdfCanvas& canvas, const Drawing& drawing, CoverSurface surface, const QRectF& rect) {
  // Pointers into the composition are sorted instead of the elements, so the composition keeps its
  // list order and nothing is copied.
  std::vector<const CoverElement*> stack;
  for (const CoverElement& element : drawing.composition.elements) {
    if (coverElementBase(element).surface == surface) stack.push_back(&element);
  }
  // The sort is stable, so elements with equal sortOrder keep their list order and the later one
  // lies on top. Orders 2, 0, 2 draw the second element, then the first, then the third.
  std::stable_sort(stack.begin(), stack.end(), [](const CoverElement* a, const CoverElement* b) {
    return coverElementBase(*a).sortOrder < coverElementBase(*b).sortOrder;
  });
  for (const CoverElement* element : stack) drawElement(canvas, drawing, *element, rect);
}

QRectF rectOf(const PrintCoverRect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

PdfDocumentInfo infoOf(const CoverRenderDocument& document, const QString& title) {
  return PdfDocumentInfo{title, document.creator.value_or(QString())};
}

}  // namespace
}  // namespace cover_pdf

std::vector<CoverFontFace> coverFontFaces(const CoverComposition& composition) {
  std::vector<CoverFontFace> faces;
  for (const CoverElement& element : composition.elements) {
    const auto* text = std::get_if<CoverTextElement>(&element);
    if (!text) continue;
    const QString key = cover_pdf::faceKey(*text);
    // The key is tested before the font is looked up, so a face used by ten text elements is
    // resolved and later loaded once.
    if (std::any_of(faces.begin(), faces.end(), [&](const CoverFontFace& face) { return face.key == key; })) continue;
    const auto& all = FontLibrary::all();
    const auto font = std::find_if(all.begin(), all.end(), [&](const BookFont& f) { return f.key == text->fontKey; });
    if (font == all.end()) {
      throw ArgumentError::forField(QStringLiteral("fontKey"), text->fontKey, QStringLiteral("Unsupported font."));
    }
    // Both flags are tested together first; otherwise bold italic text would stop at the bold
    // file.
    const QString& file = text->bold && text->italic ? font->boldItalicFile
                          : text->bold               ? font->boldFile
                          : text->italic             ? font->italicFile
                                                     : font->regularFile;
    faces.push_back({key, file});
  }
  return faces;
}

// The document and the loader are taken by value because a coroutine keeps its parameters in its
// own frame. They stay valid while the task is suspended, even if the caller's copies are gone.
QCoro::Task<QByteArray> CoverCompositionPdfGenerator::generateWrap(CoverRenderDocument document,
                                                                   std::shared_ptr<FontBytesLoader> fonts) {
  using namespace cover_pdf;
  // Validating before preflight lets the composition's own error reach the caller; preflight would
  // turn it into a general finding. Everything after this line works with the validated values.
  document = document.copyWith({.composition = document.composition.validated()});
  for (const CoverCompositionIssue& issue : CoverCompositionPreflight::run(document)) {
    if (issue.severity == PrintCoverIssueSeverity::error) {
      throw Error(QStringLiteral("Cover export has blocking preflight issues."));
    }
  }
  const PrintCoverGeometry geometry = document.geometry();
  Drawing drawing = prepared(document, document.composition);
  co_await loadFonts(drawing, fonts);

  PdfCanvas canvas(infoOf(document, document.title));
  canvas.beginPage(QSizeF(geometry.fullWidthPt, geometry.fullHeightPt));
  // Front and back reach into the bleed on their outer side; every box runs the page's full height.
  const auto outerBox = [&](const PrintCoverRect& trim) {
    // The surface whose trim starts right after the bleed is the left one, whichever cover that
    // is. With a bleed of 9 and a trim width of 432, a trim at 9 becomes a box from 0 to 441, and
    // one at 461 becomes a box from 461 to 902.
    const bool leftHand = trim.x == geometry.bleedPt;
    return QRectF(leftHand ? 0 : trim.x, 0, trim.width + geometry.bleedPt, geometry.fullHeightPt);
  };
  const CoverComposition& c = drawing.composition;
  drawSurface(canvas, drawing, c.back, outerBox(geometry.back));
  drawSurface(canvas, drawing, c.front, outerBox(geometry.front));
  drawSurface(canvas, drawing, c.spine, QRectF(geometry.spine.x, 0, geometry.spine.width, geometry.fullHeightPt));
  // Elements wait until all three surfaces are painted. They are not clipped, so one that reaches
  // over its edge would otherwise be covered by the neighbour's background. They are placed
  // against the trim rectangles, which leaves the bleed out of their fractions.
  drawElements(canvas, drawing, CoverSurface::front, rectOf(geometry.front));
  drawElements(canvas, drawing, CoverSurface::back, rectOf(geometry.back));
  drawElements(canvas, drawing, CoverSurface::spine, rectOf(geometry.spine));
  // The printer cuts along the trim box; the bleed around it is the page's media box.
  co_return withPdfPrintBoxes(canvas.finish(),
                              QRectF(geometry.bleedPt, geometry.bleedPt, geometry.fullWidthPt - 2 * geometry.bleedPt,
                                     geometry.fullHeightPt - 2 * geometry.bleedPt));
}

QCoro::Task<QByteArray> CoverCompositionPdfGenerator::generateSurface(CoverRenderDocument document,
                                                                      CoverSurface surface,
                                                                      std::shared_ptr<FontBytesLoader> fonts) {
  using namespace cover_pdf;
  document = document.copyWith({.composition = document.composition.validated()});
  for (const CoverCompositionIssue& issue : CoverCompositionPreflight::run(document)) {
    // A finding without a surface concerns the whole cover, such as a book without pages, and
    // therefore blocks each surface. An error on another surface does not.
    if (issue.severity == PrintCoverIssueSeverity::error && (!issue.surface || *issue.surface == surface)) {
      throw Error(QStringLiteral("Cover surface has blocking preflight issues."));
    }
  }
  const double width = document.surfaceWidthPt(surface);
  // Preflight accepts a spine width of zero, which cannot make a page, so the width is checked
  // again here.
  if (!std::isfinite(width) || width <= 0) throw Error(QStringLiteral("Cover surface has invalid dimensions."));
  Drawing drawing = prepared(document, document.composition);
  // This loads the faces of the whole composition, so a font used only on another surface must be
  // available too.
  co_await loadFonts(drawing, fonts);

  const QString name = surface == CoverSurface::front  ? QStringLiteral("front")
                       : surface == CoverSurface::back ? QStringLiteral("back")
                                                       : QStringLiteral("spine");
  PdfCanvas canvas(infoOf(document, document.title + u' ' + name + QStringLiteral(" cover")));
  const QRectF page(0, 0, width, document.trimHeightPt);
  canvas.beginPage(page.size());
  // The page is the surface's trim area, so the same rectangle serves the background and the
  // elements, and fractions give the same layout as in the wrap.
  drawSurface(canvas, drawing, drawing.composition.surfaceSpec(surface), page);
  drawElements(canvas, drawing, surface, page);
  co_return canvas.finish();
}

}  // namespace qv
