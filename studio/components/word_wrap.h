// Word wrapping for canvases that lay out thousands of short texts at once (plot grid notes, mind-map
// nodes). Shaping each text whole is what makes that slow; this measures each distinct word once per font
// and wraps greedily at spaces, so a rebuild costs hash lookups for the words it has seen before.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <unordered_map>

namespace qv {

class WordWrap {
 public:
  explicit WordWrap(const QFont& font);

  const QFont& font() const { return m_font; }
  qreal lineSpacing() const { return m_metrics.lineSpacing(); }
  // The width of a text measured as its words and spaces (one shaping per distinct word).
  qreal width(QStringView text);

  // The lines `text` takes in `width`, at most `maxLines` (0: no limit). Line breaks in the text start new
  // lines; a word wider than the line gets a line of its own, elided. When text is left over, the last
  // line holds the rest elided with " …". Lines are trimmed of the spaces they broke at.
  QStringList lines(const QString& text, qreal width, int maxLines = 0);

 private:
  qreal wordWidth(QStringView word);

  QFont m_font;
  QFontMetricsF m_metrics;
  qreal m_space;
  // Looked up by view, so a known word costs no allocation.
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView v) const noexcept { return qHash(v); }
  };
  struct ViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
  };
  std::unordered_map<QString, qreal, ViewHash, ViewEqual> m_words;
};

}  // namespace qv
