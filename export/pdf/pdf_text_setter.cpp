#include "export/pdf/pdf_text_setter.h"

#include "platform/core/errors.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace qv {

namespace pdf_text_setter {
namespace {

// A paint device of 72 dots per inch, so a font of n points is n pixels; one per thread, as layouts
// run on workers.
QPaintDevice* pointDevice() {
  thread_local QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);  // 72.009 dpi, which Qt reports as 72
    image.setDotsPerMeterY(2835);
    return image;
  }();
  return &device;
}

QTextOption optionFor(Qt::Alignment alignment, bool wrap) {
  QTextOption option(alignment);
  option.setUseDesignMetrics(true);
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  return option;
}

bool hasSurrogates(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

// Whether some of `text` runs right to left, so that its glyphs come in another order than its words.
bool hasRightToLeft(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    switch (c.direction()) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
        return true;
      default:
        return false;
    }
  });
}

// The words and spaces of text[from, to), in order: where each starts and how long it is.
std::vector<std::pair<int, int>> wordsOf(const QString& text, int from, int to) {
  std::vector<std::pair<int, int>> words;
  int start = from;
  while (start < to) {
    int end = start;
    const bool space = text.at(start).isSpace();
    while (end < to && text.at(end).isSpace() == space) ++end;
    words.emplace_back(start, end - start);
    start = end;
  }
  return words;
}

// How many of `run`'s glyphs belong to each word of left-to-right text. The spaces between words are
// set one glyph per character, the font's own glyph for each (the spaces that end a line may have
// none); a word's glyphs are those up to the next space's. Empty when the run does not read that way (a
// space set otherwise, a word without glyphs or with more glyphs than characters).
std::vector<int> glyphsPerWord(const QGlyphRun& run, const QString& text, const std::vector<std::pair<int, int>>& words) {
  const QVector<quint32> glyphs = run.glyphIndexes();
  const QRawFont font = run.rawFont();
  const QVector<quint32> oneSpace = font.glyphIndexesForString(QStringLiteral(" "));
  const auto spaceGlyphs = [&](std::size_t w) {
    const QString space = text.mid(words[w].first, words[w].second);
    return space == QLatin1String(" ") ? oneSpace : font.glyphIndexesForString(space);
  };
  std::vector<int> counts(words.size(), 0);
  qsizetype at = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (text.at(words[w].first).isSpace()) {
      if (at == glyphs.size() && w + 1 == words.size()) break;
      const QVector<quint32> spaces = spaceGlyphs(w);
      if (spaces.isEmpty() || glyphs.mid(at, spaces.size()) != spaces) return {};
      counts[w] = int(spaces.size());
      at += spaces.size();
      continue;
    }
    qsizetype end = glyphs.size();
    if (w + 1 < words.size()) {
      const QVector<quint32> next = spaceGlyphs(w + 1);
      if (next.isEmpty()) return {};
      end = glyphs.indexOf(next.front(), at + 1);
      if (end < 0) end = glyphs.size();
    }
    if (end - at < 1 || end - at > words[w].second) return {};
    counts[w] = int(end - at);
    at = end;
  }
  if (at != glyphs.size()) return {};
  return counts;
}

}  // namespace
}  // namespace pdf_text_setter

const std::shared_ptr<const PdfFont>& PdfFontSet::face(PdfFace face) const {
  switch (face) {
    case PdfFace::bold:
      return bold;
    case PdfFace::italic:
      return italic;
    case PdfFace::boldItalic:
      return boldItalic;
    case PdfFace::heading:
      return heading;
    case PdfFace::dropCap:
      return dropCap ? dropCap : heading;
    case PdfFace::regular:
      break;
  }
  return regular;
}

PdfUndrawableCharacter::PdfUndrawableCharacter(char32_t code)
    : Error(QStringLiteral("The character \u201C%1\u201D (U+%2) cannot be drawn with the book's fonts.")
                .arg(QString::fromUcs4(&code, 1), QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))),
      m_code(code) {}

namespace pdf_text_setter {
namespace {

// Whether a character shows ink that a missing glyph would lose: letters, digits, punctuation and
// symbols; not spaces, controls, format characters or combining marks, which Qt sets without a glyph
// of their own where the font has none.
// Longer than any word of any language: a run without a space this long is no word to keep whole.
constexpr int kLongestWord = 1000;

int longestUnbrokenRun(QStringView text) {
  int longest = 0, run = 0;
  for (const QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// In the fallback map: no font of the export has the character.
constexpr int kNoFont = -2;

bool needsGlyph(char32_t code) {
  switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
      return false;
    default:
      return true;
  }
}

}  // namespace
}  // namespace pdf_text_setter

// A span as laid out: its place in the paragraph's text and the font it is set in.
struct PdfTextSetter::Span {
  int start = 0;
  int length = 0;
  std::shared_ptr<const PdfFont> font;
  double sizePt = 12;
  bool underline = false;
  bool strike = false;
  QFont qtFont;
  double risePt = 0;
};

PdfTextSetter::PdfTextSetter(PdfFontSet fonts) : m_fonts(std::move(fonts)) {}
PdfTextSetter::~PdfTextSetter() = default;

std::vector<PdfTextSetter::Span> PdfTextSetter::resolved(const std::vector<PdfSpan>& spans) {
  std::vector<Span> out;
  int at = 0;
  const auto add = [&](int length, const std::shared_ptr<const PdfFont>& font, const PdfSpan& span) {
    if (length <= 0) return;
    out.push_back({at, length, font, span.sizePt, span.underline, span.strike, font->qtFont(span.sizePt), span.risePt});
    at += length;
  };
  for (const PdfSpan& span : spans) {
    const std::shared_ptr<const PdfFont>& face = m_fonts.face(span.face);
    if (!(span.symbolFallback || m_fonts.fallBackEverywhere) || m_fonts.symbols.empty()) {
      add(int(span.text.size()), face, span);
      continue;
    }
    // Each character from the first font of the chain that has it: the face, then the symbol fonts.
    int runStart = 0;
    int runFont = -2;
    const QList<uint> codes = span.text.toUcs4();
    int unit = 0;
    for (const uint code : codes) {
      const int width = code > 0xffff ? 2 : 1;
      int pick = -1;
      if (!QChar::isSpace(code)) {
        const auto key = qMakePair(face.get(), char32_t(code));
        auto known = m_fallbackFor.find(key);
        if (known == m_fallbackFor.end()) {
          int found = -1;
          if (!face->supportsCharacter(code)) {
            found = pdf_text_setter::kNoFont;
            for (std::size_t i = 0; i < m_fonts.symbols.size() && found < 0; ++i)
              if (m_fonts.symbols[i]->supportsCharacter(code)) found = int(i);
          }
          known = m_fallbackFor.insert(key, found);
        }
        pick = *known;
        if (pick == pdf_text_setter::kNoFont) {
          if (m_fonts.fallBackEverywhere && pdf_text_setter::needsGlyph(code)) throw PdfUndrawableCharacter(code);
          pick = -1;  // left to the face, as Qt sets it
        }
      }
      if (pick != runFont && unit > runStart) {
        add(unit - runStart, runFont < 0 ? face : m_fonts.symbols[std::size_t(runFont)], span);
        runStart = unit;
      }
      runFont = pick;
      unit += width;
    }
    add(unit - runStart, runFont < 0 ? face : m_fonts.symbols[std::size_t(runFont)], span);
  }
  return out;
}

const std::shared_ptr<const PdfFont>& PdfTextSetter::fontOf(const QRawFont& raw) {
  const QString family = raw.familyName();
  const auto known = m_byFamily.constFind(family);
  if (known != m_byFamily.constEnd()) return *known;
  for (const auto* font : {&m_fonts.regular, &m_fonts.bold, &m_fonts.italic, &m_fonts.boldItalic, &m_fonts.heading,
                           &m_fonts.dropCap}) {
    if (*font && (*font)->isFaceOf(raw)) return *m_byFamily.insert(family, *font);
  }
  for (const auto& font : m_fonts.symbols) {
    if (font->isFaceOf(raw)) return *m_byFamily.insert(family, font);
  }
  throw Error(QStringLiteral("The text was set in the font \"%1\", which is not one of the book's font files.")
                  .arg(family));
}

std::vector<PdfSetLine> PdfTextSetter::set(const PdfBlock& block, double widthPt) {
  QPaintDevice* device = pdf_text_setter::pointDevice();
  // Noncharacters stand for nothing and cairo refuses them: the paragraph is set without them.
  const auto hasNoncharacters = [](const QString& text) { return withoutNoncharacters(text).size() != text.size(); };
  const bool clean = std::none_of(block.spans.begin(), block.spans.end(),
                                  [&](const PdfSpan& span) { return hasNoncharacters(span.text); }) &&
                     !(block.dropCap && hasNoncharacters(block.dropCap->capital));
  PdfBlock cleaned;
  if (!clean) {
    cleaned = block;
    for (PdfSpan& span : cleaned.spans) span.text = withoutNoncharacters(span.text);
    std::erase_if(cleaned.spans, [](const PdfSpan& span) { return span.text.isEmpty(); });
    if (cleaned.dropCap) cleaned.dropCap->capital = withoutNoncharacters(cleaned.dropCap->capital);
  }
  const PdfBlock& paragraph = clean ? block : cleaned;
  std::vector<PdfSetLine> lines;

  // The drop capital: one unbroken line whose top sits raisePt above the paragraph's first line.
  PdfSetLine capitalLine;
  double indent = 0;
  double capitalBottom = 0;
  if (paragraph.dropCap && !paragraph.dropCap->capital.isEmpty()) {
    const PdfDropCap& cap = *paragraph.dropCap;
    const auto& font = m_fonts.face(PdfFace::dropCap);
    QTextLayout capital(cap.capital, font->qtFont(cap.sizePt), device);
    capital.setTextOption(pdf_text_setter::optionFor(Qt::AlignLeft, false));
    capital.beginLayout();
    QTextLine line = capital.createLine();
    line.setLineWidth(std::numeric_limits<float>::max() / 4);
    line.setPosition(QPointF(0, -cap.raisePt));
    capital.endLayout();
    indent = line.naturalTextWidth() + cap.gapPt;
    capitalBottom = line.y() + line.ascent();
    for (const QGlyphRun& run : capital.glyphRuns()) {
      const QRawFont raw = run.rawFont();
      PdfGlyphRun out{fontOf(raw), raw.pixelSize(), run.glyphIndexes(), run.positions(), cap.capital, {}};
      capitalLine.runs.push_back(std::move(out));
      // Lines beside the letter's ink are narrowed; a letter with a descender reaches further down.
      for (const quint32 glyph : run.glyphIndexes())
        capitalBottom = std::max(capitalBottom, line.y() + line.ascent() + raw.boundingRect(glyph).bottom());
    }
    if (capitalLine.runs.size() > 1) {
      for (std::size_t i = 1; i < capitalLine.runs.size(); ++i) capitalLine.runs[i].text.clear();
    }
  }

  QString text;
  for (const PdfSpan& span : paragraph.spans) text += span.text;
  const std::vector<Span> spans = resolved(paragraph.spans);
  const QFont baseFont = !spans.empty()                ? spans.front().qtFont
                         : paragraph.spans.empty()       ? m_fonts.regular->qtFont(12)
                                                         : m_fonts.face(paragraph.spans.front().face)
                                                               ->qtFont(paragraph.spans.front().sizePt);
  QTextLayout layout(text, baseFont, device);
  QTextOption option = pdf_text_setter::optionFor(paragraph.alignment, true);
  // Qt looks for the end of the word before it breaks one that is wider than the line, so an unbroken
  // run far longer than any word costs a scan of its rest on every line: such a paragraph breaks
  // anywhere, which takes time in proportion to its length.
  if (pdf_text_setter::longestUnbrokenRun(text) > pdf_text_setter::kLongestWord)
    option.setWrapMode(QTextOption::WrapAnywhere);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const Span& span : spans) {
    QTextCharFormat format;
    format.setFont(span.qtFont, QTextCharFormat::FontPropertiesAll);
    if (paragraph.letterSpacingPt != 0) format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    if (paragraph.letterSpacingPt != 0) format.setFontLetterSpacing(paragraph.letterSpacingPt);
    formats.append({span.start, span.length, format});
  }
  layout.setFormats(formats);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    const bool beside = indent > 0 && y < capitalBottom;
    line.setLineWidth(std::max(1.0, beside ? widthPt - indent : widthPt));
    line.setPosition(QPointF(beside ? indent : 0, y));
    y += line.height() + paragraph.lineSpacingPt;
  }
  layout.endLayout();

  for (int l = 0; l < layout.lineCount(); ++l) {
    const QTextLine line = layout.lineAt(l);
    PdfSetLine out;
    out.heightPt = line.height();
    out.advancePt = l + 1 < layout.lineCount() ? layout.lineAt(l + 1).y() - line.y() : line.height();
    out.textWidthPt = line.naturalTextWidth();
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    const QPointF shift(0, -line.y());
    for (const Span& span : spans) {
      const int from = std::max(lineStart, span.start);
      const int to = std::min(lineEnd, span.start + span.length);
      if (from >= to) continue;
      const QPointF spanShift = shift + QPointF(0, -span.risePt);
      const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
      qsizetype glyphCount = 0;
      for (const QGlyphRun& run : runs) glyphCount += run.glyphIndexes().size();
      const QStringView piece = QStringView(text).mid(from, to - from);
      if (glyphCount == piece.size() && !pdf_text_setter::hasSurrogates(piece)) {
        // One glyph per character: each character is its own cluster.
        qsizetype at = 0;
        for (const QGlyphRun& run : runs) {
          const qsizetype n = run.glyphIndexes().size();
          QVector<QPointF> positions = run.positions();
          for (QPointF& p : positions) p += spanShift;
          PdfGlyphRun glyphs{fontOf(run.rawFont()), run.rawFont().pixelSize(), run.glyphIndexes(), positions,
                             piece.mid(at, n).toString(), std::vector<std::pair<int, int>>(std::size_t(n), {1, 1})};
          out.runs.push_back(std::move(glyphs));
          at += n;
        }
      } else {
        // Ligatures or characters of several code units: each word is one cluster, so a reader gets
        // its letters back whatever glyphs stand for them. The piece stays one run, its glyphs split
        // into words at the spaces' glyphs; where they cannot be told apart that way, each word's
        // glyphs are asked for on their own.
        const std::vector<std::pair<int, int>> words = pdf_text_setter::wordsOf(text, from, to);
        const std::vector<int> counts = runs.size() == 1 && !pdf_text_setter::hasRightToLeft(piece)
                                            ? pdf_text_setter::glyphsPerWord(runs.front(), text, words)
                                            : std::vector<int>();
        if (!counts.empty()) {
          const QGlyphRun& run = runs.front();
          PdfGlyphRun glyphs{fontOf(run.rawFont()), run.rawFont().pixelSize(), run.glyphIndexes(), run.positions()};
          for (QPointF& p : glyphs.positions) p += spanShift;
          for (std::size_t w = 0; w < words.size(); ++w) {
            if (counts[w] == 0) continue;
            glyphs.text += QStringView(text).mid(words[w].first, words[w].second);
            glyphs.clusters.emplace_back(words[w].second, counts[w]);
          }
          out.runs.push_back(std::move(glyphs));
        }
        for (std::size_t w = 0; counts.empty() && w < words.size(); ++w) {
          const int wordStart = words[w].first;
          const int wordEnd = wordStart + words[w].second;
          const QList<QGlyphRun> wordRuns = line.glyphRuns(wordStart, wordEnd - wordStart);
          bool first = true;
          for (const QGlyphRun& run : wordRuns) {
            if (run.glyphIndexes().isEmpty()) continue;
            QVector<QPointF> positions = run.positions();
            for (QPointF& p : positions) p += spanShift;
            PdfGlyphRun glyphs{fontOf(run.rawFont()), run.rawFont().pixelSize(), run.glyphIndexes(), positions};
            if (first) glyphs.text = text.mid(wordStart, wordEnd - wordStart);
            first = false;
            out.runs.push_back(std::move(glyphs));
          }
        }
      }
      if (span.underline || span.strike) {
        const QFontMetricsF metrics(span.qtFont, device);
        const double x1 = line.cursorToX(from);
        const double x2 = line.cursorToX(to);
        const double baseline = line.ascent();
        if (span.underline) {
          const double at = baseline + metrics.underlinePos();
          out.strokes.push_back({QLineF(x1, at, x2, at), metrics.lineWidth()});
        }
        if (span.strike) {
          const double at = baseline - metrics.strikeOutPos();
          out.strokes.push_back({QLineF(x1, at, x2, at), metrics.lineWidth()});
        }
      }
    }
    lines.push_back(std::move(out));
  }
  if (!lines.empty() && !capitalLine.runs.empty()) {
    PdfSetLine& first = lines.front();
    first.runs.insert(first.runs.begin(), std::make_move_iterator(capitalLine.runs.begin()),
                      std::make_move_iterator(capitalLine.runs.end()));
    // The row reaches at least to the capital's foot, so what follows does not run into it.
    double reach = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) reach += i + 1 < lines.size() ? lines[i].advancePt : 0;
    const double rowHeight = reach + lines.back().heightPt;
    if (rowHeight < capitalBottom) lines.back().advancePt += capitalBottom - rowHeight;
  }
  return lines;
}

}  // namespace qv
