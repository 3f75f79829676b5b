// Word wrapping for canvases that lay out thousands of short texts at once (plot grid notes, mind-map
// nodes). Shaping each text whole is what makes that slow; this measures each distinct word once per font
// and wraps greedily at spaces, so a rebuild costs hash lookups for the words it has seen before. Words
// announced with `prepare` are shaped together, a few dozen to a run, which costs far less than shaping
// each on its own.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

namespace qv {

class WordWrap {
 public:
  explicit WordWrap(const QFont& font);

  const QFont& font() const { return m_font; }
  qreal lineSpacing() const { return m_metrics.lineSpacing(); }
  // The width of a text measured as its words and spaces (one shaping per distinct word).
  qreal width(QStringView text);

  // Queues the words of `text` not measured yet; the next measurement shapes all queued words together.
  void prepare(QStringView text);

  // The lines `text` takes in `width`, at most `maxLines` (0: no limit). Line breaks in the text start new
  // lines; a word wider than the line gets a line of its own, elided. When text is left over, the last
  // line holds the rest elided with " …". Lines are trimmed of the spaces they broke at.
  QStringList lines(const QString& text, qreal width, int maxLines = 0);
  // How many lines `lines` gives, without building them.
  int lineCount(QStringView text, qreal width, int maxLines = 0);

  // The distinct words measured or queued so far, and forgetting them all.
  std::size_t wordCount() const { return m_words.size(); }
  void clear();

 private:
  // One line found by `layOut`, as offsets into the text.
  struct _Line {
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype restFrom = -1;  // the last line allowed: where the text it holds (elided) starts
    bool elidedWord = false;  // a word wider than the line, standing alone
  };
  template <class Emit>
  int layOut(QStringView text, qreal width, int maxLines, Emit&& emit);
  qreal wordWidth(QStringView word);
  void measureQueued();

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
  using Words = std::unordered_map<QString, qreal, ViewHash, ViewEqual>;
  Words m_words;  // a negative width: queued, not measured yet
  std::vector<Words::value_type*> m_queued;  // elements keep their place when the map grows
};

}  // namespace qv
