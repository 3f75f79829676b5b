/*
 * Draws the title page, when there is one, and then the pages the paginator laid out, onto one
 * canvas that yields the PDF bytes. The writer walks down a page in steps of one line, wraps each
 * block again at the paginator's width and hands the lines to the setter, which turns them into
 * positioned glyphs. Blank lines and wrapping must follow the paginator's rules, since nothing
 * here checks whether a page is full.
 */
#include "export/screenplay/screenplay_pdf_writer.h"

#include "export/pdf/pdf_canvas.h"
#include "export/pdf/pdf_font.h"
#include "export/screenplay/screenplay_paginator.h"

#include <QRawFont>

namespace qv {

namespace screenplay_pdf_writer {
namespace {

using T = ScriptElementType;

// Lengths are in PDF points, 72 to the inch.
constexpr double kInch = 72;
constexpr double kFontSize = 12;
constexpr double kLine = 12;  // six lines to the inch
constexpr QSizeF kLetter{8.5 * kInch, 11 * kInch};
// The paginator's 55 lines of 12 points take 660, so a full page runs from 72 to 732 of the
// sheet's 792 points.
constexpr double kTop = 1 * kInch;
constexpr double kLeft = 1.5 * kInch;
// Six inches from the left margin: the 60 characters the paginator gives an action line, at ten to
// the inch.
constexpr double kRight = 7.5 * kInch;

// Where an element's lines begin, from the page's left edge.
double indentOf(ScriptElementType type) {
  switch (type) {
    case T::character: return 3.7 * kInch;
    case T::dialogue:
    case T::songLyric: return 2.5 * kInch;
    case T::parenthetical: return 3.1 * kInch;
    case T::stageDirection: return 3.5 * kInch;
    default: return kLeft;
  }
}

enum class Align { left, centre, right };

Align alignmentOf(ScriptElementType type) {
  switch (type) {
    case T::transition: return Align::right;
    case T::centeredText:
    case T::act:
    case T::scene: return Align::centre;
    default: return Align::left;
  }
}

// Leaves out the cue, which opens a speech and so gets a blank line above it even after dialogue.
bool inSpeech(ScriptElementType type) { return type == T::dialogue || type == T::parenthetical; }

// Draws lines of text in one monospaced face, by its own glyph ids and advances.
class Setter {
 public:
  // Reads the metrics from the same bytes the PDF font holds, so glyph ids mean the same in both.
  // m_font must stay declared before m_raw, whose initializer uses it. The font must not be null,
  // and the canvas has to outlive the setter.
  Setter(PdfCanvas& canvas, std::shared_ptr<const PdfFont> font)
      : m_canvas(canvas), m_font(std::move(font)), m_raw(m_font->bytes(), kFontSize, QFont::PreferNoHinting) {}

  double widthOf(const QString& text) const {
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(m_raw.glyphIndexesForString(text));
    double width = 0;
    for (const QPointF& a : advances) width += a.x();
    return width;
  }

  // One line with its baseline `lineTop` plus the ascent, starting at `x`.
  void line(const QString& text, double x, double lineTop) {
    // Blank lines draw nothing; the caller still moves down for them.
    if (text.isEmpty()) return;
    PdfGlyphRun run;
    run.font = m_font;
    run.sizePt = kFontSize;
    run.text = text;
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(text);
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    run.glyphs = QVector<quint32>(glyphs.begin(), glyphs.end());
    // Centres the face's height in the 12-point line: an ascent of 9 and a descent of 4 put the
    // baseline 9 - 0.5 = 8.5 points below the line's top.
    const double baseline = lineTop + m_raw.ascent() + (kLine - m_raw.ascent() - m_raw.descent()) / 2;
    double at = x;
    for (const QPointF& a : advances) {
      run.positions.push_back(QPointF(at, baseline));
      at += a.x();
    }
    // One glyph per UTF-16 unit outside the Basic Multilingual Plane's pairs: the text maps back as
    // the characters drawn.
    if (glyphs.size() != text.size()) run.clusters = {{int(text.size()), int(glyphs.size())}};
    m_canvas.drawGlyphRun(run);
  }

  // Left alignment ignores `right`, and right alignment ignores `left`. "CUT TO:" in a face
  // advancing 7.2 points is 50.4 wide, so against a right edge of 540 it starts at 489.6.
  void aligned(const QString& text, Align align, double left, double right, double lineTop) {
    switch (align) {
      case Align::left: line(text, left, lineTop); break;
      case Align::right: line(text, right - widthOf(text), lineTop); break;
      case Align::centre: line(text, (left + right - widthOf(text)) / 2, lineTop); break;
    }
  }

 private:
  PdfCanvas& m_canvas;
  std::shared_ptr<const PdfFont> m_font;
  QRawFont m_raw;
};

void drawTitlePage(PdfCanvas& canvas, Setter& set, const QString& title, const ScreenplayTitlePageData& page) {
  canvas.beginPage(kLetter);
  const auto linesOf = [](const std::optional<QString>& value) {
    QStringList out;
    if (!value) return out;
    for (const QString& part : value->split(u'\n')) {
      if (!part.trimmed().isEmpty()) out << part.trimmed();
    }
    return out;
  };
  // The title a third of the way down, the credit and the authors under it, centred.
  double y = 3.5 * kInch;
  // A blank title on the page counts as none and gives way to the script's title.
  const QStringList titleLines = linesOf(page.title && !page.title->trimmed().isEmpty() ? page.title : title);
  for (const QString& line : titleLines) {
    set.aligned(line, Align::centre, kLeft, kRight, y);
    y += kLine;
  }
  y += 3 * kLine;
  for (const QString& line : linesOf(page.credit)) {
    set.aligned(line, Align::centre, kLeft, kRight, y);
    y += kLine;
  }
  if (page.credit && page.authors) y += kLine;
  for (const QString& line : linesOf(page.authors)) {
    set.aligned(line, Align::centre, kLeft, kRight, y);
    y += kLine;
  }
  // Contact, draft date and revision at the foot, on the left.
  QStringList foot = linesOf(page.contact);
  if (!foot.isEmpty() && (page.draftDate || page.revisionLabel)) foot << QString();
  foot << linesOf(page.draftDate) << linesOf(page.revisionLabel);
  // Counts up from the foot so that the block ends ten inches down whatever its length: four lines
  // start at 720 - 48 = 672.
  double footY = 10 * kInch - double(foot.size()) * kLine;
  for (const QString& line : foot) {
    set.line(line, kLeft, footY);
    footY += kLine;
  }
}

}  // namespace
}  // namespace screenplay_pdf_writer

QString ScreenplayPdfWriter::fontFileName() { return QStringLiteral("CourierPrime_400Regular.ttf"); }

QByteArray ScreenplayPdfWriter::write(const ScriptDocument& document, const QString& title,
                                      const ScreenplayTitlePageData& page, const std::shared_ptr<const PdfFont>& font) {
  using namespace screenplay_pdf_writer;
  QStringList authors;
  if (page.authors) {
    // One name per line becomes a comma-separated list for the document information: "Ann" and
    // "Bob" give "Ann, Bob".
    for (const QString& name : page.authors->split(u'\n'))
      if (!name.trimmed().isEmpty()) authors << name.trimmed();
  }
  const QString shownTitle = page.title && !page.title->trimmed().isEmpty() ? page.title->trimmed() : title.trimmed();
  PdfCanvas canvas(PdfDocumentInfo{shownTitle, authors.join(QStringLiteral(", ")), false});
  Setter set(canvas, font);
  // Needs text in one of the six named fields; the `title` argument or other entries alone start
  // no title page.
  if (!page.toJson().empty()) drawTitlePage(canvas, set, title, page);

  const std::vector<ScreenplayPaginator::PageLayout> pages = ScreenplayPaginator::layOutPages(document);
  int number = 0;
  bool speechGoesOnHere = false;  // the page before ended inside a speech, whose cue this page repeats
  for (const ScreenplayPaginator::PageLayout& layout : pages) {
    ++number;
    canvas.beginPage(kLetter);
    if (number > 1) set.aligned(QString::number(number) + u'.', Align::right, kLeft, kRight, 0.5 * kInch);
    double y = kTop;
    std::optional<ScriptElementType> before;
    bool first = true;
    for (const ScriptBlock& block : layout.blocks) {
      const ScriptElementType type = block.type();
      // Must agree with gapBetween in the paginator. A blank line drawn here but not counted there
      // would push the page past its 55 lines.
      const bool speechGoesOn = before && (*before == T::character || inSpeech(*before)) && inSpeech(type);
      if (before && !speechGoesOn) y += kLine;
      before = type;
      const int width = ScreenplayPaginator::charsPerLine(type);
      // Pieces of a broken block arrive with their lines joined by line feeds, and the same width
      // gives those lines again. The mark for a continued speech is added after wrapping, so it
      // cannot cost an extra line.
      QStringList lines = ScreenplayPaginator::wrapText(block.text(), width);
      // The cue a page repeats from the page before says that its speech goes on.
      if (first && speechGoesOnHere && type == T::character && !lines.isEmpty())
        lines.back() += QStringLiteral(" (CONT'D)");
      // Cleared after one block, so a later cue on the same page is not marked as continued.
      first = false;
      for (const QString& line : lines) {
        set.aligned(line, alignmentOf(type), indentOf(type), kRight, y);
        y += kLine;
      }
    }
    // Stands on the line below the counted ones: after 55 full lines it fills 732 to 744, in the
    // bottom margin.
    if (layout.endsInSpeech) set.line(QStringLiteral("(MORE)"), indentOf(T::character), y);
    // Set once the page is drawn, because the blocks above still need the value from the page
    // before.
    speechGoesOnHere = layout.endsInSpeech;
  }
  // An empty script still gets one blank page, matching the single page paginate() reports.
  if (pages.empty()) canvas.beginPage(kLetter);
  return canvas.finish();
}

}  // namespace qv
