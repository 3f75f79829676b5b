#include "studio/components/word_wrap.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace word_wrap {
namespace {

constexpr qreal kQueued = -1;
constexpr std::size_t kNotFound = std::size_t(-1);
// Words shaped together in one run: enough to spread the cost of a layout, few enough that reading
// each word's position off the line stays cheap.
constexpr std::size_t kRunLength = 48;

// Words of left-to-right alphabetic scripts, digits and punctuation, which a run measures as they
// measure alone. Others (right-to-left and complex scripts, controls) are shaped one by one.
bool runnable(QStringView word) {
  return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x0590; });
}

// Calls `visit` with each word of `text` in order, split at spaces and line breaks as the layout
// splits them, empty ones (between two separators) included.
template <class Visit>
void forEachWord(QStringView text, Visit&& visit) {
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != QLatin1Char(' ') && text[i] != QLatin1Char('\n')) continue;
    visit(text.mid(start, i - start));
    start = i + 1;
  }
}

}  // namespace
}  // namespace word_wrap

using namespace word_wrap;

WordWrap::WordWrap(const QFont& font)
    : m_font(font), m_metrics(font), m_space(m_metrics.horizontalAdvance(QLatin1Char(' '))) {}

void WordWrap::clear() {
  m_queued.clear();
  m_entries.clear();
  m_slots.clear();
}

std::size_t WordWrap::hashOf(QStringView word) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the UTF-16 code units
  for (const QChar c : word) {
    h ^= c.unicode();
    h *= 1099511628211ull;
  }
  return std::size_t(h ^ (h >> 32));
}

std::size_t WordWrap::find(QStringView word, std::size_t hash) const {
  if (m_slots.empty()) return kNotFound;
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = m_slots[i];
    if (slot == 0) return kNotFound;
    const QString& known = m_entries[slot - 1].word;
    if (known.size() == word.size() &&
        std::memcmp(known.constData(), word.data(), std::size_t(word.size()) * sizeof(QChar)) == 0)
      return slot - 1;
  }
}

std::size_t WordWrap::add(QStringView word, std::size_t hash, qreal width) {
  auto place = [this](std::size_t slotHash, std::uint32_t slot) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = slotHash & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    m_slots[i] = slot;
  };
  // At most half the slots taken, so probes stay short.
  if ((m_entries.size() + 1) * 2 > m_slots.size()) {
    m_slots.assign(std::max<std::size_t>(64, m_slots.size() * 2), 0);
    for (std::size_t e = 0; e < m_entries.size(); ++e) place(hashOf(m_entries[e].word), std::uint32_t(e + 1));
  }
  m_entries.push_back({word.toString(), width});
  place(hash, std::uint32_t(m_entries.size()));
  return m_entries.size() - 1;
}

std::size_t WordWrap::entryFor(QStringView word) {
  const std::size_t hash = hashOf(word);
  std::size_t entry = find(word, hash);
  if (entry == kNotFound) {
    entry = add(word, hash, kQueued);
    m_queued.push_back(entry);
  }
  return entry;
}

void WordWrap::prepare(QStringView text) {
  forEachWord(text, [this](QStringView word) {
    if (!word.isEmpty()) entryFor(word);
  });
}

void WordWrap::measureRun(const QString& joined, const std::vector<int>& starts, const std::vector<std::size_t>& run) {
  QTextLayout layout(joined, m_font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  // Said outright: left to guess, every position read off the line scans the whole run for its direction.
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  // Kept past the layout: the positions below are read off the very glyphs it shaped, which the layout
  // would otherwise drop at its end and shape again.
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  auto end = [&](std::size_t i) { return starts[i] + int(m_entries[run[i]].word.size()); };

  // Each word's width is where the space after it starts less where its first glyph starts. Read off
  // the laid out glyphs in one pass while the line is left to right: its glyph runs (one per script
  // and font) follow the text, and a space glyph of a run's font is one of the spaces after the words
  // when there are exactly as many as spaces (else another character drew as a space). Marks may sit
  // off their pen position, so runs holding any are read the slow way, position by position.
  const bool noMarks = std::none_of(joined.begin(), joined.end(), [](QChar c) {
    return c.unicode() >= 0x300 && QChar::isMark(c.unicode());
  });
  const QList<QGlyphRun> glyphRuns = noMarks ? line.glyphRuns() : QList<QGlyphRun>();
  bool fits = !glyphRuns.isEmpty();
  std::vector<qreal> widths;
  widths.reserve(run.size());
  qreal firstX = 0;     // where the current word's first glyph starts
  bool inWord = false;  // a glyph of the current word seen
  qreal lastX = 0;
  for (const QGlyphRun& glyphRun : glyphRuns) {
    if (!fits) break;
    const QList<quint32> space = glyphRun.rawFont().glyphIndexesForString(QStringLiteral(" "));
    const QList<quint32> glyphs = glyphRun.glyphIndexes();
    const QList<QPointF> positions = glyphRun.positions();
    fits = !glyphRun.isRightToLeft() && space.size() == 1 && positions.size() == glyphs.size();
    for (qsizetype g = 0; fits && g < glyphs.size(); ++g) {
      const qreal x = positions[g].x();
      fits = x >= lastX;
      lastX = x;
      if (glyphs[g] != space.front()) {
        if (!inWord) firstX = x;
        inWord = true;
        continue;
      }
      fits = fits && widths.size() < run.size();
      widths.push_back(inWord ? std::abs(x - firstX) : 0);
      inWord = false;
    }
  }
  if (fits) {
    // Every word ended by its space glyph, the trailing one last of all.
    bool complete = widths.size() == run.size() && !inWord;
    if (widths.size() + 1 == run.size()) {
      // The trailing space left out of the line's glyphs: the last word ends where the line's text does.
      const qreal lastEnd = line.cursorToX(end(run.size() - 1));
      widths.push_back(inWord ? std::abs(lastEnd - firstX) : 0);
      complete = true;
    }
    if (complete) {
      for (std::size_t i = 0; i < run.size(); ++i) m_entries[run[i]].width = widths[i];
      return;
    }
  }
  for (std::size_t i = 0; i < run.size(); ++i)
    m_entries[run[i]].width = std::abs(line.cursorToX(end(i)) - line.cursorToX(starts[i]));
}

void WordWrap::measureQueued() {
  std::vector<std::size_t> run;
  QString joined;
  std::vector<int> starts;
  auto shapeRun = [&] {
    if (run.empty()) return;
    joined.clear();
    starts.clear();
    for (const std::size_t entry : run) {
      starts.push_back(int(joined.size()));
      joined += m_entries[entry].word;
      joined += QLatin1Char(' ');
    }
    measureRun(joined, starts, run);
    run.clear();
  };
  for (const std::size_t entry : m_queued) {
    _Entry& e = m_entries[entry];
    if (e.width != kQueued) continue;
    if (!runnable(e.word)) {
      e.width = m_metrics.horizontalAdvance(e.word);
      continue;
    }
    run.push_back(entry);
    if (run.size() == kRunLength) shapeRun();
  }
  shapeRun();
  m_queued.clear();
}

qreal WordWrap::wordWidth(QStringView word) {
  if (word.isEmpty()) return 0;
  const std::size_t hash = hashOf(word);
  const std::size_t found = find(word, hash);
  if (found != kNotFound) {
    if (m_entries[found].width == kQueued) measureQueued();
    return m_entries[found].width;
  }
  const qreal w = m_metrics.horizontalAdvance(word.toString());
  add(word, hash, w);
  return w;
}

qreal WordWrap::width(QStringView text) {
  qreal total = 0;
  bool first = true;
  for (QStringView word : text.tokenize(QLatin1Char(' '))) {
    if (!first) total += m_space;
    first = false;
    total += wordWidth(word);
  }
  return total;
}

template <class WidthOf, class Emit>
int WordWrap::layOut(QStringView all, qreal width, int maxLines, WidthOf&& widthOf, Emit&& sink) {
  int count = 0;
  auto full = [&] { return maxLines > 0 && count >= maxLines; };
  auto lastAllowed = [&] { return maxLines > 0 && count == maxLines - 1; };
  qsizetype paragraphStart = 0;
  while (paragraphStart <= all.size() && !full()) {
    qsizetype paragraphEnd = paragraphStart;
    while (paragraphEnd < all.size() && all[paragraphEnd] != QLatin1Char('\n')) ++paragraphEnd;
    const QStringView paragraph = all.mid(paragraphStart, paragraphEnd - paragraphStart);

    qsizetype lineStart = -1;  // offset in `paragraph` of the line being filled
    qsizetype lineEnd = 0;
    qreal lineWidth = 0;
    qsizetype pos = 0;
    // The last line allowed takes everything left, elided when it does not fit.
    auto finishLine = [&](qsizetype restFrom) {
      sink(_Line{paragraphStart + lineStart, paragraphStart + lineEnd, lastAllowed() ? paragraphStart + restFrom : -1});
      ++count;
    };
    while (pos <= paragraph.size() && !full()) {
      qsizetype next = pos;
      while (next < paragraph.size() && paragraph[next] != QLatin1Char(' ')) ++next;
      const qreal w = widthOf(paragraph.mid(pos, next - pos));
      if (lineStart < 0) {
        lineStart = pos;
        lineEnd = next;
        lineWidth = w;
      } else if (lineWidth + m_space + w <= width) {
        lineEnd = next;
        lineWidth += m_space + w;
      } else {
        finishLine(lineStart);
        if (full()) break;
        lineStart = pos;
        lineEnd = next;
        lineWidth = w;
      }
      if (lineWidth > width && lineEnd == next && lineStart == pos) {
        // A single word wider than the line: it stands alone, elided.
        if (lastAllowed()) {
          finishLine(lineStart);
        } else {
          sink(_Line{paragraphStart + pos, paragraphStart + next, -1, true});
          ++count;
        }
        lineStart = -1;
        lineWidth = 0;
      }
      pos = next + 1;
    }
    if (lineStart >= 0 && !full()) finishLine(lineStart);
    paragraphStart = paragraphEnd + 1;
  }
  return count;
}

QStringList WordWrap::lines(const QString& text, qreal width, int maxLines) {
  QStringList out;
  const QStringView all(text);
  layOut(all, width, maxLines, [this](QStringView word) { return wordWidth(word); }, [&](const _Line& line) {
    const QStringView piece = all.mid(line.from, line.to - line.from);
    if (line.elidedWord) {
      out << m_metrics.elidedText(piece.toString(), Qt::ElideRight, width);
      return;
    }
    const QStringView trimmed = piece.trimmed();
    if (line.restFrom >= 0) {
      const QString rest = text.mid(line.restFrom).simplified();
      out << (rest.size() > trimmed.size() ? m_metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width)
                                           : trimmed.toString());
    } else {
      out << trimmed.toString();
    }
  });
  return out;
}

int WordWrap::lineCount(QStringView text, qreal width, int maxLines) {
  return layOut(text, width, maxLines, [this](QStringView word) { return wordWidth(word); }, [](const _Line&) {});
}

std::vector<int> WordWrap::lineCounts(const std::vector<QStringView>& texts, qreal width, int maxLines) {
  // Each text's words in order (split at spaces and line breaks, as the layout splits them), looked up
  // once: the index of each word's entry, kNotFound for the empty ones.
  std::vector<std::size_t> words;
  std::vector<std::size_t> firstWord;
  firstWord.reserve(texts.size());
  for (const QStringView text : texts) {
    firstWord.push_back(words.size());
    forEachWord(text, [&](QStringView word) { words.push_back(word.isEmpty() ? kNotFound : entryFor(word)); });
  }
  if (!m_queued.empty()) measureQueued();
  std::vector<int> counts;
  counts.reserve(texts.size());
  for (std::size_t t = 0; t < texts.size(); ++t) {
    std::size_t next = firstWord[t];
    auto widthOf = [&](QStringView) {
      const std::size_t entry = words[next++];
      return entry == kNotFound ? qreal(0) : m_entries[entry].width;
    };
    counts.push_back(layOut(texts[t], width, maxLines, widthOf, [](const _Line&) {}));
  }
  return counts;
}

}  // namespace qv
