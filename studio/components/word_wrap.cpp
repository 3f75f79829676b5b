#include "studio/components/word_wrap.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace word_wrap {
namespace {

constexpr qreal kQueued = -1;
// Words shaped together in one run: enough to spread the cost of a layout, few enough that reading
// each word's position off the line stays cheap.
constexpr std::size_t kRunLength = 48;

// Words of left-to-right alphabetic scripts, digits and punctuation, which a run measures as they
// measure alone. Others (right-to-left and complex scripts, controls) are shaped one by one.
bool runnable(QStringView word) {
  return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x0590; });
}

}  // namespace
}  // namespace word_wrap

using namespace word_wrap;

WordWrap::WordWrap(const QFont& font)
    : m_font(font), m_metrics(font), m_space(m_metrics.horizontalAdvance(QLatin1Char(' '))) {}

void WordWrap::clear() {
  m_queued.clear();
  m_words.clear();
}

void WordWrap::prepare(QStringView text) {
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != QLatin1Char(' ') && text[i] != QLatin1Char('\n')) continue;
    const QStringView word = text.mid(start, i - start);
    start = i + 1;
    if (word.isEmpty() || m_words.find(word) != m_words.end()) continue;
    auto [at, added] = m_words.emplace(word.toString(), kQueued);
    m_queued.push_back(&*at);
  }
}

void WordWrap::measureQueued() {
  std::vector<Words::value_type*> run;
  auto shapeRun = [&] {
    if (run.empty()) return;
    QString joined;
    std::vector<int> starts;
    starts.reserve(run.size());
    for (const auto* entry : run) {
      starts.push_back(int(joined.size()));
      joined += entry->first;
      joined += QLatin1Char(' ');
    }
    QTextLayout layout(joined, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Said outright: left to guess, every position read off the line scans the whole run for its direction.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    for (std::size_t i = 0; i < run.size(); ++i) {
      const int from = starts[i];
      const int to = from + int(run[i]->first.size());
      run[i]->second = std::abs(line.cursorToX(to) - line.cursorToX(from));
    }
    run.clear();
  };
  for (auto* entry : m_queued) {
    if (entry->second != kQueued) continue;
    if (!runnable(entry->first)) {
      entry->second = m_metrics.horizontalAdvance(entry->first);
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
  const auto found = m_words.find(word);
  if (found != m_words.end()) {
    if (found->second == kQueued) measureQueued();
    return found->second;
  }
  QString key = word.toString();
  const qreal w = m_metrics.horizontalAdvance(key);
  m_words.emplace(std::move(key), w);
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

template <class Emit>
int WordWrap::layOut(QStringView all, qreal width, int maxLines, Emit&& sink) {
  int count = 0;
  auto full = [&] { return maxLines > 0 && count >= maxLines; };
  auto lastAllowed = [&] { return maxLines > 0 && count == maxLines - 1; };
  qsizetype paragraphStart = 0;
  while (paragraphStart <= all.size() && !full()) {
    qsizetype paragraphEnd = all.indexOf(QLatin1Char('\n'), paragraphStart);
    if (paragraphEnd < 0) paragraphEnd = all.size();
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
      qsizetype next = paragraph.indexOf(QLatin1Char(' '), pos);
      if (next < 0) next = paragraph.size();
      const qreal w = wordWidth(paragraph.mid(pos, next - pos));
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
  layOut(all, width, maxLines, [&](const _Line& line) {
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
  return layOut(text, width, maxLines, [](const _Line&) {});
}

}  // namespace qv
