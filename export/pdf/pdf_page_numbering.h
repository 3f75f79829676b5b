#pragma once

// The page numbers of a prose PDF, handed out page by page in document order. With roman front
// matter there are two series (front matter in lower-case roman numerals, then chapters and back
// matter in digits from 1), else one series in digits from the first numbered page. Pages that show
// no number (part pages) still count once their series has begun; cover and title pages come before
// any series.

#include <QString>

namespace qv {

// `blank`: the empty left-hand page put before a section that must start on a right-hand page.
enum class PdfPageRole { cover, title, part, frontMatter, chapter, backMatter, blank };

class PdfPageNumbering {
 public:
  PdfPageNumbering(bool numbersShown, bool romanFrontMatter)
      : m_shown(numbersShown), m_roman(romanFrontMatter) {}

  // The number the next page shows, or the empty text when it shows none.
  QString next(PdfPageRole role);

  // Lower-case roman numerals: 1994 is "mcmxciv"; a number below 1 is written in digits.
  static QString romanize(int n);

 private:
  enum class Series { none, front, body };
  bool m_shown;
  bool m_roman;
  Series m_series = Series::none;
  int m_count = 0;
};

}  // namespace qv
