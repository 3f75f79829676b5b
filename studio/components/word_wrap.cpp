#include "studio/components/word_wrap.h"

namespace qv {

WordWrap::WordWrap(const QFont& font)
    : m_font(font), m_metrics(font), m_space(m_metrics.horizontalAdvance(QLatin1Char(' '))) {}

qreal WordWrap::wordWidth(QStringView word) {
  if (word.isEmpty()) return 0;
  const auto found = m_words.find(word);
  if (found != m_words.end()) return found->second;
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

QStringList WordWrap::lines(const QString& text, qreal width, int maxLines) {
  QStringList out;
  const QStringView all(text);
  auto full = [&] { return maxLines > 0 && out.size() >= maxLines; };
  qsizetype paragraphStart = 0;
  while (paragraphStart <= all.size() && !full()) {
    qsizetype paragraphEnd = all.indexOf(QLatin1Char('\n'), paragraphStart);
    if (paragraphEnd < 0) paragraphEnd = all.size();
    const QStringView paragraph = all.mid(paragraphStart, paragraphEnd - paragraphStart);

    qsizetype lineStart = -1;  // offset in `paragraph` of the line being filled
    qsizetype lineEnd = 0;
    qreal lineWidth = 0;
    qsizetype pos = 0;
    auto finishLine = [&](qsizetype restFrom) {
      // The last line allowed takes everything left, elided when it does not fit.
      if (maxLines > 0 && out.size() == maxLines - 1) {
        const QString rest = text.mid(paragraphStart + restFrom).simplified();
        const QString piece = paragraph.mid(lineStart, lineEnd - lineStart).toString();
        if (rest.size() > piece.trimmed().size()) {
          out << m_metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width);
        } else {
          out << piece.trimmed();
        }
        return;
      }
      out << paragraph.mid(lineStart, lineEnd - lineStart).trimmed().toString();
    };
    while (pos <= paragraph.size() && !full()) {
      qsizetype next = paragraph.indexOf(QLatin1Char(' '), pos);
      if (next < 0) next = paragraph.size();
      const QStringView word = paragraph.mid(pos, next - pos);
      const qreal w = wordWidth(word);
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
        if (maxLines > 0 && out.size() == maxLines - 1) {
          finishLine(lineStart);
        } else {
          out << m_metrics.elidedText(word.toString(), Qt::ElideRight, width);
        }
        lineStart = -1;
        lineWidth = 0;
      }
      pos = next + 1;
    }
    if (lineStart >= 0 && !full()) finishLine(lineStart);
    paragraphStart = paragraphEnd + 1;
  }
  return out;
}

}  // namespace qv
