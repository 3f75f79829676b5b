/*
 * Draws a PDF through cairo: the constructor opens a PDF surface that streams into a byte array,
 * with one context for the drawing calls to act on, and finish() closes the last page, ends the
 * file and hands the bytes over. A page has to be begun before anything is drawn. The drawing
 * calls do not look at the context's status, because a context keeps its first error and ignores
 * what follows; the constructor and finish() check it and throw. Impl owns surface, context and
 * pictures, which fixes the order they are released in.
 */
#include "export/pdf/pdf_canvas.h"

#include "export/pdf/cairo_functions.h"
#include "platform/core/errors.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainterPath>

#include <cmath>

#include <cairo-pdf.h>
#include <cairo.h>

namespace qv {

namespace pdf_canvas {
namespace {

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
  return CAIRO_STATUS_SUCCESS;
}

void addPath(const CairoFunctions& lib, cairo_t* cr, const QPainterPath& path) {
  lib.cairo_new_path(cr);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        lib.cairo_move_to(cr, e.x, e.y);
        break;
      case QPainterPath::LineToElement:
        lib.cairo_line_to(cr, e.x, e.y);
        break;
      // Qt stores a cubic curve as three elements, the last two marked as data. With a move at 0
      // and a curve at 1, elements 1 and 2 are the control points and 3 is the end; the loop then
      // goes on at 4.
      case QPainterPath::CurveToElement: {
        const QPainterPath::Element c2 = path.elementAt(i + 1);
        const QPainterPath::Element end = path.elementAt(i + 2);
        lib.cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
        i += 2;
        break;
      }
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  lib.cairo_set_fill_rule(cr, path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// Keeps what a cairo surface borrows alive until cairo lets go of the surface.
template <class T>
void keepWith(const CairoFunctions& lib, cairo_surface_t* surface, const cairo_user_data_key_t* key, T* held) {
  lib.cairo_surface_set_user_data(surface, key, held, [](void* p) { delete static_cast<T*>(p); });
}

// cairo tells keys apart by address, so this has to be one lasting object; its contents do not
// matter.
const cairo_user_data_key_t kPixelsKey{};

// How many bytes `text` takes as UTF-8 (a lone surrogate as the three of the replacement character).
int utf8Length(QStringView text) {
  // Has to agree with QString::toUtf8, since cairo cuts that text by these counts. "aé€" gives 1 +
  // 2 + 3 = 6, and a surrogate pair gives 4 for its two code units.
  int bytes = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

void setColor(const CairoFunctions& lib, cairo_t* cr, const QColor& color) {
  lib.cairo_set_source_rgba(cr, color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

}  // namespace
}  // namespace pdf_canvas

struct PdfCanvas::Impl {
  // Opened with the first canvas: a missing cairo fails the export before anything is drawn.
  const CairoFunctions& lib = cairoFunctions();
  QByteArray bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_options_t* options = nullptr;
  // The pictures drawn so far. cairo's record of a page and the file's shared pictures refer to them
  // until the surface is gone; a picture let go of sooner is first copied whole by cairo.
  std::vector<cairo_surface_t*> pictures;
  int pages = 0;
  bool finished = false;

  // Once finish() has got past its check, only the font options are left to release here.
  // Otherwise destroying the surface still makes cairo write the rest of the file through
  // appendTo, which works because `bytes` is destroyed after this body has run.
  ~Impl() {
    if (options) lib.cairo_font_options_destroy(options);
    if (cr) lib.cairo_destroy(cr);
    if (surface) lib.cairo_surface_destroy(surface);
    releasePictures();
  }

  void releasePictures() {
    for (cairo_surface_t* picture : pictures) lib.cairo_surface_destroy(picture);
    pictures.clear();
  }

  void check() const {
    const cairo_status_t status = lib.cairo_status(cr);
    if (status != CAIRO_STATUS_SUCCESS)
      throw Error(QStringLiteral("The PDF could not be drawn: %1.").arg(QString::fromUtf8(lib.cairo_status_to_string(status))));
  }
};

// `dropped` is added to and not reset, so one counter can run over several texts. It counts code
// points: U+1FFFE is two code units in the string but adds one.
QString withoutNoncharacters(const QString& text, int* dropped) {
  const auto noncharacter = [](char32_t c) { return QChar::isNonCharacter(c); };
  const QList<uint> codes = text.toUcs4();
  if (std::none_of(codes.begin(), codes.end(), noncharacter)) return text;
  QString kept;
  kept.reserve(text.size());
  for (const uint code : codes) {
    if (noncharacter(code)) {
      if (dropped) ++*dropped;
      continue;
    }
    kept += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
  }
  return kept;
}

PdfCanvas::PdfCanvas(const PdfDocumentInfo& info) : m_impl(std::make_unique<Impl>()) {
  const CairoFunctions& lib = m_impl->lib;
  // The first page's size is set by beginPage; cairo needs one to start with.
  m_impl->surface = lib.cairo_pdf_surface_create_for_stream(pdf_canvas::appendTo, &m_impl->bytes, 612, 792);
  lib.cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_TITLE,
                                     withoutNoncharacters(info.title).toUtf8().constData());
  if (!info.author.isEmpty() || info.authorEntryWhenEmpty) {
    lib.cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_AUTHOR,
                                       withoutNoncharacters(info.author).toUtf8().constData());
  }
  lib.cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_CREATOR, "Quorvanta Studio");
  m_impl->cr = lib.cairo_create(m_impl->surface);
  // Glyphs are placed where Qt laid them out: nothing may be rounded to a device grid.
  m_impl->options = lib.cairo_font_options_create();
  lib.cairo_font_options_set_hint_metrics(m_impl->options, CAIRO_HINT_METRICS_OFF);
  lib.cairo_font_options_set_hint_style(m_impl->options, CAIRO_HINT_STYLE_NONE);
  lib.cairo_set_font_options(m_impl->cr, m_impl->options);
  // A surface that could not be created gives a context already in error, so this one check covers
  // the surface as well.
  m_impl->check();
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::beginPage(QSizeF sizePt) {
  const CairoFunctions& lib = m_impl->lib;
  Q_ASSERT(!m_impl->finished);
  // The first page has none before it to end, and showing one here would put a blank page at the
  // front. The new size has to come after this call, or it would apply to the page just drawn.
  // Ending a page keeps the transformation and the clip, so both are reset below.
  if (m_impl->pages > 0) lib.cairo_show_page(m_impl->cr);
  lib.cairo_pdf_surface_set_size(m_impl->surface, sizePt.width(), sizePt.height());
  lib.cairo_identity_matrix(m_impl->cr);
  lib.cairo_reset_clip(m_impl->cr);
  ++m_impl->pages;
}

int PdfCanvas::pageCount() const { return m_impl->pages; }

QByteArray PdfCanvas::finish() {
  const CairoFunctions& lib = m_impl->lib;
  Q_ASSERT(!m_impl->finished);
  m_impl->finished = true;
  if (m_impl->pages > 0) lib.cairo_show_page(m_impl->cr);
  // The error is lost with the context, so it is read first. When this throws, context and surface
  // stay behind for Impl's destructor.
  m_impl->check();
  lib.cairo_destroy(m_impl->cr);
  m_impl->cr = nullptr;
  // Fonts and the closing parts of the file are written here, so a failure may show only in the
  // surface's status, which in turn has to be read before the surface is destroyed.
  lib.cairo_surface_finish(m_impl->surface);
  const cairo_status_t status = lib.cairo_surface_status(m_impl->surface);
  lib.cairo_surface_destroy(m_impl->surface);
  m_impl->surface = nullptr;
  m_impl->releasePictures();
  if (status != CAIRO_STATUS_SUCCESS)
    throw Error(QStringLiteral("The PDF could not be written: %1.").arg(QString::fromUtf8(lib.cairo_status_to_string(status))));
  return std::exchange(m_impl->bytes, QByteArray());
}

void PdfCanvas::save() { m_impl->lib.cairo_save(m_impl->cr); }
void PdfCanvas::restore() { m_impl->lib.cairo_restore(m_impl->cr); }
void PdfCanvas::translate(QPointF by) { m_impl->lib.cairo_translate(m_impl->cr, by.x(), by.y()); }
// cairo turns by radians from the x axis towards the y axis; with y downwards, 90 degrees points
// the x axis down the page.
void PdfCanvas::rotate(double degrees) { m_impl->lib.cairo_rotate(m_impl->cr, degrees * M_PI / 180.0); }

void PdfCanvas::clipRect(const QRectF& rect) {
  const CairoFunctions& lib = m_impl->lib;
  // No new path is started here: fill, stroke and clip each use up the current path, so none is
  // left over from an earlier call.
  lib.cairo_rectangle(m_impl->cr, rect.x(), rect.y(), rect.width(), rect.height());
  lib.cairo_clip(m_impl->cr);
}

// Pushing a group also saves the graphics state and popping restores it, so moves and clips made
// inside end with the group, and a save() made inside needs its restore() before endGroup.
void PdfCanvas::beginGroup() { m_impl->lib.cairo_push_group(m_impl->cr); }

void PdfCanvas::endGroup(double opacity) {
  const CairoFunctions& lib = m_impl->lib;
  lib.cairo_pop_group_to_source(m_impl->cr);
  lib.cairo_paint_with_alpha(m_impl->cr, std::clamp(opacity, 0.0, 1.0));
  lib.cairo_set_source_rgb(m_impl->cr, 0, 0, 0);
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& color) {
  const CairoFunctions& lib = m_impl->lib;
  cairo_t* cr = m_impl->cr;
  pdf_canvas::setColor(lib, cr, color);
  lib.cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  lib.cairo_fill(cr);
}

void PdfCanvas::fillPath(const QPainterPath& path, const QColor& color) {
  const CairoFunctions& lib = m_impl->lib;
  cairo_t* cr = m_impl->cr;
  pdf_canvas::addPath(lib, cr, path);
  pdf_canvas::setColor(lib, cr, color);
  lib.cairo_fill(cr);
}

void PdfCanvas::clipPath(const QPainterPath& path) {
  const CairoFunctions& lib = m_impl->lib;
  pdf_canvas::addPath(lib, m_impl->cr, path);
  lib.cairo_clip(m_impl->cr);
}

void PdfCanvas::strokePath(const QPainterPath& path, double widthPt, const QColor& color,
                           const std::vector<double>& dashPt) {
  const CairoFunctions& lib = m_impl->lib;
  if (widthPt <= 0) return;
  cairo_t* cr = m_impl->cr;
  // Keeps the join and the dashes out of later lines: strokeLine sets neither and counts on a
  // solid line.
  lib.cairo_save(cr);
  pdf_canvas::addPath(lib, cr, path);
  pdf_canvas::setColor(lib, cr, color);
  lib.cairo_set_line_width(cr, widthPt);
  lib.cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // Lengths alternate on and off from the start of the path: {3, 2} draws 3 points and skips 2,
  // and a single {4} draws 4 and skips 4. A negative length, or all of them zero, puts the context
  // in error.
  if (!dashPt.empty()) lib.cairo_set_dash(cr, dashPt.data(), int(dashPt.size()), 0);
  lib.cairo_stroke(cr);
  lib.cairo_restore(cr);
}

void PdfCanvas::strokeLine(QPointF from, QPointF to, double widthPt, const QColor& color) {
  const CairoFunctions& lib = m_impl->lib;
  cairo_t* cr = m_impl->cr;
  pdf_canvas::setColor(lib, cr, color);
  lib.cairo_set_line_width(cr, widthPt);
  lib.cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  lib.cairo_move_to(cr, from.x(), from.y());
  lib.cairo_line_to(cr, to.x(), to.y());
  lib.cairo_stroke(cr);
}

void PdfCanvas::drawImage(const QImage& image, const QRectF& target, const QByteArray& jpeg) {
  const CairoFunctions& lib = m_impl->lib;
  // An empty target has a width or height of zero or less; past this line both scale factors are
  // positive.
  if (image.isNull() || target.isEmpty()) return;
  // cairo draws straight from the picture's own pixels (cairo's ARGB32 and RGB24 are Qt's premultiplied
  // ARGB32 and RGB32), which stay alive with the surface: the page holding them is written later.
  const bool opaque = !image.hasAlphaChannel();
  auto* pixels = new QImage(
      image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied));
  cairo_surface_t* picture =
      lib.cairo_image_surface_create_for_data(const_cast<uchar*>(pixels->constBits()), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                          pixels->width(), pixels->height(), int(pixels->bytesPerLine()));
  // On failure cairo returns a surface in error, not null. The pixels are not tied to it yet, so
  // they are deleted by hand.
  if (lib.cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    lib.cairo_surface_destroy(picture);
    delete pixels;
    throw Error(QStringLiteral("A picture is too large to be placed in the PDF."));
  }
  pdf_canvas::keepWith(lib, picture, &pdf_canvas::kPixelsKey, pixels);
  if (!jpeg.isEmpty()) {
    // A reference of its own to the JPEG bytes, so the caller's array may go sooner; the callback
    // frees it when cairo drops the data.
    auto* held = new QByteArray(jpeg);
    lib.cairo_surface_set_mime_data(picture, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(held->constData()),
                                (unsigned long)held->size(), [](void* p) { delete static_cast<QByteArray*>(p); }, held);
  }
  // One picture drawn twice is written once: cairo shares the image object of equal ids. A JPEG is
  // known by its bytes, pixels by the picture they were handed as (copies of a QImage share its key).
  auto* unique = new QByteArray(jpeg.isEmpty()
                                    ? QByteArrayLiteral("pixels-") + QByteArray::number(image.cacheKey())
                                    : QByteArrayLiteral("jpeg-") + QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1).toHex());
  lib.cairo_surface_set_mime_data(picture, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(unique->constData()),
                              (unsigned long)unique->size(), [](void* p) { delete static_cast<QByteArray*>(p); }, unique);
  const int width = pixels->width();
  const int height = pixels->height();
  cairo_t* cr = m_impl->cr;
  lib.cairo_save(cr);
  lib.cairo_translate(cr, target.x(), target.y());
  // Maps pixels to points once the corner is in place: 600 by 300 pixels in a 200 by 100 target
  // scale by 1/3 each way, so the 600 by 300 rectangle filled below covers the target exactly.
  lib.cairo_scale(cr, target.width() / width, target.height() / height);
  lib.cairo_set_source_surface(cr, picture, 0, 0);
  lib.cairo_pattern_set_filter(lib.cairo_get_source(cr), CAIRO_FILTER_GOOD);
  lib.cairo_rectangle(cr, 0, 0, width, height);
  lib.cairo_fill(cr);
  lib.cairo_restore(cr);
  m_impl->pictures.push_back(picture);
}

// `positions` must hold at least as many entries as `glyphs`, since one index runs over both.
void PdfCanvas::drawGlyphRun(const PdfGlyphRun& run) {
  const CairoFunctions& lib = m_impl->lib;
  if (run.glyphs.isEmpty() || !run.font) return;
  cairo_t* cr = m_impl->cr;
  lib.cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(run.font->cairoFace()));
  lib.cairo_set_font_size(cr, run.sizePt);
  pdf_canvas::setColor(lib, cr, run.color);
  std::vector<cairo_glyph_t> glyphs(std::size_t(run.glyphs.size()));
  for (qsizetype i = 0; i < run.glyphs.size(); ++i)
    glyphs[std::size_t(i)] = {run.glyphs[i], run.positions[i].x(), run.positions[i].y()};
  // A text cairo would refuse (one holding a noncharacter) is left out: the glyphs are still drawn.
  if (run.text.isEmpty() || withoutNoncharacters(run.text).size() != run.text.size()) {
    lib.cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    return;
  }
  const QByteArray utf8 = run.text.toUtf8();
  std::vector<cairo_text_cluster_t> clusters;
  if (run.clusters.empty()) {
    clusters.push_back({int(utf8.size()), int(glyphs.size())});
  } else {
    clusters.reserve(run.clusters.size());
    qsizetype at = 0;
    // cairo counts bytes where the run counts code units: "né" as {1, 1}, {1, 1} becomes 1 and 2
    // bytes while `at` goes 0, 1, 2. The sums must come to the whole text and all the glyphs,
    // otherwise cairo refuses the run and the error comes out in finish().
    for (const auto& [characters, glyphCount] : run.clusters) {
      clusters.push_back({pdf_canvas::utf8Length(QStringView(run.text).mid(at, characters)), glyphCount});
      at += characters;
    }
  }
  lib.cairo_show_text_glyphs(cr, utf8.constData(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                         int(clusters.size()), cairo_text_cluster_flags_t(0));
}

}  // namespace qv
