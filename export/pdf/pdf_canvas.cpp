#include "export/pdf/pdf_canvas.h"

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

void addPath(cairo_t* cr, const QPainterPath& path) {
  cairo_new_path(cr);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        cairo_move_to(cr, e.x, e.y);
        break;
      case QPainterPath::LineToElement:
        cairo_line_to(cr, e.x, e.y);
        break;
      case QPainterPath::CurveToElement: {
        const QPainterPath::Element c2 = path.elementAt(i + 1);
        const QPainterPath::Element end = path.elementAt(i + 2);
        cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
        i += 2;
        break;
      }
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  cairo_set_fill_rule(cr, path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// Keeps what a cairo surface borrows alive until cairo lets go of the surface.
template <class T>
void keepWith(cairo_surface_t* surface, const cairo_user_data_key_t* key, T* held) {
  cairo_surface_set_user_data(surface, key, held, [](void* p) { delete static_cast<T*>(p); });
}

const cairo_user_data_key_t kPixelsKey{};

// How many bytes `text` takes as UTF-8 (a lone surrogate as the three of the replacement character).
int utf8Length(QStringView text) {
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

void setColor(cairo_t* cr, const QColor& color) {
  cairo_set_source_rgba(cr, color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

}  // namespace
}  // namespace pdf_canvas

struct PdfCanvas::Impl {
  QByteArray bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_options_t* options = nullptr;
  // The pictures drawn so far. cairo's record of a page and the file's shared pictures refer to them
  // until the surface is gone; a picture let go of sooner is first copied whole by cairo.
  std::vector<cairo_surface_t*> pictures;
  int pages = 0;
  bool finished = false;

  ~Impl() {
    if (options) cairo_font_options_destroy(options);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    releasePictures();
  }

  void releasePictures() {
    for (cairo_surface_t* picture : pictures) cairo_surface_destroy(picture);
    pictures.clear();
  }

  void check() const {
    const cairo_status_t status = cairo_status(cr);
    if (status != CAIRO_STATUS_SUCCESS)
      throw Error(QStringLiteral("The PDF could not be drawn: %1.").arg(QString::fromUtf8(cairo_status_to_string(status))));
  }
};

PdfCanvas::PdfCanvas(const PdfDocumentInfo& info) : m_impl(std::make_unique<Impl>()) {
  // The first page's size is set by beginPage; cairo needs one to start with.
  m_impl->surface = cairo_pdf_surface_create_for_stream(pdf_canvas::appendTo, &m_impl->bytes, 612, 792);
  cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_TITLE, info.title.toUtf8().constData());
  if (!info.author.isEmpty() || info.authorEntryWhenEmpty) {
    cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_AUTHOR, info.author.toUtf8().constData());
  }
  cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_CREATOR, "Quorvanta Studio");
  m_impl->cr = cairo_create(m_impl->surface);
  // Glyphs are placed where Qt laid them out: nothing may be rounded to a device grid.
  m_impl->options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(m_impl->options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(m_impl->options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(m_impl->cr, m_impl->options);
  m_impl->check();
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::beginPage(QSizeF sizePt) {
  Q_ASSERT(!m_impl->finished);
  if (m_impl->pages > 0) cairo_show_page(m_impl->cr);
  cairo_pdf_surface_set_size(m_impl->surface, sizePt.width(), sizePt.height());
  cairo_identity_matrix(m_impl->cr);
  cairo_reset_clip(m_impl->cr);
  ++m_impl->pages;
}

int PdfCanvas::pageCount() const { return m_impl->pages; }

QByteArray PdfCanvas::finish() {
  Q_ASSERT(!m_impl->finished);
  m_impl->finished = true;
  if (m_impl->pages > 0) cairo_show_page(m_impl->cr);
  m_impl->check();
  cairo_destroy(m_impl->cr);
  m_impl->cr = nullptr;
  cairo_surface_finish(m_impl->surface);
  const cairo_status_t status = cairo_surface_status(m_impl->surface);
  cairo_surface_destroy(m_impl->surface);
  m_impl->surface = nullptr;
  m_impl->releasePictures();
  if (status != CAIRO_STATUS_SUCCESS)
    throw Error(QStringLiteral("The PDF could not be written: %1.").arg(QString::fromUtf8(cairo_status_to_string(status))));
  return std::exchange(m_impl->bytes, QByteArray());
}

void PdfCanvas::save() { cairo_save(m_impl->cr); }
void PdfCanvas::restore() { cairo_restore(m_impl->cr); }
void PdfCanvas::translate(QPointF by) { cairo_translate(m_impl->cr, by.x(), by.y()); }
void PdfCanvas::rotate(double degrees) { cairo_rotate(m_impl->cr, degrees * M_PI / 180.0); }

void PdfCanvas::clipRect(const QRectF& rect) {
  cairo_rectangle(m_impl->cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(m_impl->cr);
}

void PdfCanvas::beginGroup() { cairo_push_group(m_impl->cr); }

void PdfCanvas::endGroup(double opacity) {
  cairo_pop_group_to_source(m_impl->cr);
  cairo_paint_with_alpha(m_impl->cr, std::clamp(opacity, 0.0, 1.0));
  cairo_set_source_rgb(m_impl->cr, 0, 0, 0);
}

void PdfCanvas::fillRect(const QRectF& rect, const QColor& color) {
  cairo_t* cr = m_impl->cr;
  pdf_canvas::setColor(cr, color);
  cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_fill(cr);
}

void PdfCanvas::fillPath(const QPainterPath& path, const QColor& color) {
  cairo_t* cr = m_impl->cr;
  pdf_canvas::addPath(cr, path);
  pdf_canvas::setColor(cr, color);
  cairo_fill(cr);
}

void PdfCanvas::clipPath(const QPainterPath& path) {
  pdf_canvas::addPath(m_impl->cr, path);
  cairo_clip(m_impl->cr);
}

void PdfCanvas::strokePath(const QPainterPath& path, double widthPt, const QColor& color,
                           const std::vector<double>& dashPt) {
  if (widthPt <= 0) return;
  cairo_t* cr = m_impl->cr;
  cairo_save(cr);
  pdf_canvas::addPath(cr, path);
  pdf_canvas::setColor(cr, color);
  cairo_set_line_width(cr, widthPt);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  if (!dashPt.empty()) cairo_set_dash(cr, dashPt.data(), int(dashPt.size()), 0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void PdfCanvas::strokeLine(QPointF from, QPointF to, double widthPt, const QColor& color) {
  cairo_t* cr = m_impl->cr;
  pdf_canvas::setColor(cr, color);
  cairo_set_line_width(cr, widthPt);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, from.x(), from.y());
  cairo_line_to(cr, to.x(), to.y());
  cairo_stroke(cr);
}

void PdfCanvas::drawImage(const QImage& image, const QRectF& target, const QByteArray& jpeg) {
  if (image.isNull() || target.isEmpty()) return;
  // cairo draws straight from the picture's own pixels (cairo's ARGB32 and RGB24 are Qt's premultiplied
  // ARGB32 and RGB32), which stay alive with the surface: the page holding them is written later.
  const bool opaque = !image.hasAlphaChannel();
  auto* pixels = new QImage(
      image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied));
  cairo_surface_t* picture =
      cairo_image_surface_create_for_data(const_cast<uchar*>(pixels->constBits()), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                          pixels->width(), pixels->height(), int(pixels->bytesPerLine()));
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    delete pixels;
    throw Error(QStringLiteral("A picture is too large to be placed in the PDF."));
  }
  pdf_canvas::keepWith(picture, &pdf_canvas::kPixelsKey, pixels);
  if (!jpeg.isEmpty()) {
    auto* held = new QByteArray(jpeg);
    cairo_surface_set_mime_data(picture, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(held->constData()),
                                (unsigned long)held->size(), [](void* p) { delete static_cast<QByteArray*>(p); }, held);
  }
  // One picture drawn twice is written once: cairo shares the image object of equal ids. A JPEG is
  // known by its bytes, pixels by the picture they were handed as (copies of a QImage share its key).
  auto* unique = new QByteArray(jpeg.isEmpty()
                                    ? QByteArrayLiteral("pixels-") + QByteArray::number(image.cacheKey())
                                    : QByteArrayLiteral("jpeg-") + QCryptographicHash::hash(jpeg, QCryptographicHash::Sha1).toHex());
  cairo_surface_set_mime_data(picture, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(unique->constData()),
                              (unsigned long)unique->size(), [](void* p) { delete static_cast<QByteArray*>(p); }, unique);
  const int width = pixels->width();
  const int height = pixels->height();
  cairo_t* cr = m_impl->cr;
  cairo_save(cr);
  cairo_translate(cr, target.x(), target.y());
  cairo_scale(cr, target.width() / width, target.height() / height);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
  m_impl->pictures.push_back(picture);
}

void PdfCanvas::drawGlyphRun(const PdfGlyphRun& run) {
  if (run.glyphs.isEmpty() || !run.font) return;
  cairo_t* cr = m_impl->cr;
  cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(run.font->cairoFace()));
  cairo_set_font_size(cr, run.sizePt);
  pdf_canvas::setColor(cr, run.color);
  std::vector<cairo_glyph_t> glyphs(std::size_t(run.glyphs.size()));
  for (qsizetype i = 0; i < run.glyphs.size(); ++i)
    glyphs[std::size_t(i)] = {run.glyphs[i], run.positions[i].x(), run.positions[i].y()};
  if (run.text.isEmpty()) {
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    return;
  }
  const QByteArray utf8 = run.text.toUtf8();
  std::vector<cairo_text_cluster_t> clusters;
  if (run.clusters.empty()) {
    clusters.push_back({int(utf8.size()), int(glyphs.size())});
  } else {
    clusters.reserve(run.clusters.size());
    qsizetype at = 0;
    for (const auto& [characters, glyphCount] : run.clusters) {
      clusters.push_back({pdf_canvas::utf8Length(QStringView(run.text).mid(at, characters)), glyphCount});
      at += characters;
    }
  }
  cairo_show_text_glyphs(cr, utf8.constData(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                         int(clusters.size()), cairo_text_cluster_flags_t(0));
}

}  // namespace qv
