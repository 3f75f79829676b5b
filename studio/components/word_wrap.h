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

#include <cstdint>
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
  // `lineCount` of many texts at once: each word is looked up once, the new ones measured together.
  std::vector<int> lineCounts(const std::vector<QStringView>& texts, qreal width, int maxLines = 0);

  // The distinct words measured or queued so far, and forgetting them all.
  std::size_t wordCount() const { return m_entries.size(); }
  void clear();

 private:
  // One line found by `layOut`, as offsets into the text.
  struct _Line {
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype restFrom = -1;  // the last line allowed: where the text it holds (elided) starts
    bool elidedWord = false;  // a word wider than the line, standing alone
  };
  template <class WidthOf, class Emit>
  int layOut(QStringView text, qreal width, int maxLines, WidthOf&& widthOf, Emit&& emit);
  qreal wordWidth(QStringView word);
  void measureQueued();

  QFont m_font;
  QFontMetricsF m_metrics;
  qreal m_space;
  // The words measured or queued, in an open-addressed table of indexes into `m_entries`: a known word
  // costs a short hash and one comparison, and no allocation.
  struct _Entry {
    QString word;
    qreal width;  // negative: queued, not measured yet
  };
  std::size_t find(QStringView word, std::size_t hash) const;  // an index into m_entries, or std::size_t(-1)
  std::size_t add(QStringView word, std::size_t hash, qreal width);
  // The entry of a word, added and queued for measuring when new.
  std::size_t entryFor(QStringView word);
  static std::size_t hashOf(QStringView word);
  void measureRun(const QString& joined, const std::vector<int>& starts, const std::vector<std::size_t>& run);
  std::vector<_Entry> m_entries;
  std::vector<std::uint32_t> m_slots;  // 0: free; otherwise an index into m_entries plus one
  std::vector<std::size_t> m_queued;
};

}  // namespace qv
