#pragma once

// A PDF document drawn page by page in PostScript points (origin at the top left of each page, y
// downwards): pages of any fractional size, the document's title and author, shaped glyph runs in the
// fonts they were shaped with, pictures, fills, rules, clips, rotation and translucent groups. The PDF
// is built in memory and handed out once by finish(). One canvas belongs to one thread at a time.

#include "export/pdf/pdf_font.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

class QImage;
class QPainterPath;

namespace qv {

// Glyphs of one font at one size, placed at their baseline origins on the page. `text` is what the
// glyphs stand for, so the PDF's text can be extracted and searched; `clusters` pairs a count of its
// UTF-16 code units with a count of glyphs, in order (a ligature is two or three characters for one
// glyph). Without clusters the whole text is one cluster; without text the font's own character map
// is all a reader has.
struct PdfGlyphRun {
  std::shared_ptr<const PdfFont> font{};
  double sizePt = 12;
  QVector<quint32> glyphs{};
  QVector<QPointF> positions{};
  QString text{};
  std::vector<std::pair<int, int>> clusters{};
  QColor color = Qt::black;
};

struct PdfDocumentInfo {
  QString title;
  QString author;  // written as the empty text when there is none
  // Without an author the file has no author entry at all, rather than an empty one.
  bool authorEntryWhenEmpty = true;
};

// `text` without Unicode noncharacters (U+FFFE, U+FFFF, U+FDD0 to U+FDEF and the last two code points
// of every plane): they stand for no character, and cairo refuses a text holding one, so they are
// dropped before anything is set or written. `dropped`, when given, counts them.
QString withoutNoncharacters(const QString& text, int* dropped = nullptr);

class PdfCanvas {
 public:
  // The first canvas opens cairo (export/pdf/cairo_functions.h). Throws Error, naming the library,
  // when cairo cannot be opened on this computer.
  explicit PdfCanvas(const PdfDocumentInfo& info);
  ~PdfCanvas();
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  // Ends the page being drawn, if any, and starts one of exactly `sizePt` (not rounded).
  void beginPage(QSizeF sizePt);
  int pageCount() const;
  // Ends the last page and returns the file. Throws Error when cairo could not write it (a page is
  // drawn, a font failed to embed). The canvas takes no drawing afterwards.
  QByteArray finish();

  // The graphics state: save and restore nest; translate and rotate (degrees, clockwise on the page)
  // move what follows; clipRect narrows the drawable area until the matching restore.
  void save();
  void restore();
  void translate(QPointF by);
  void rotate(double degrees);
  void clipRect(const QRectF& rect);
  void clipPath(const QPainterPath& path);

  // Everything drawn between beginGroup and endGroup is composed first and then laid on the page with
  // `opacity` (0 to 1) as one, so overlapping parts do not show through one another.
  void beginGroup();
  void endGroup(double opacity);

  void fillRect(const QRectF& rect, const QColor& color);
  void fillPath(const QPainterPath& path, const QColor& color);
  void strokeLine(QPointF from, QPointF to, double widthPt, const QColor& color);
  // The outline of `path` (closed subpaths joined at their ends), dashed when `dashPt` lists the on
  // and off lengths.
  void strokePath(const QPainterPath& path, double widthPt, const QColor& color, const std::vector<double>& dashPt = {});
  // The picture stretched over `target`; transparency is kept. When `jpeg` holds the JPEG file the
  // picture was decoded from, the PDF embeds those bytes as they are instead of compressing the pixels.
  void drawImage(const QImage& image, const QRectF& target, const QByteArray& jpeg = QByteArray());
  void drawGlyphRun(const PdfGlyphRun& run);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace qv
