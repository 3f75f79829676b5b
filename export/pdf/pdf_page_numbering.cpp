/*
 * Labels pages from a single counter that restarts at 1 when a numbered page belongs to another
 * series than the last one, so next() has to be called once for each page, in page order.
 */
#include "export/pdf/pdf_page_numbering.h"

namespace qv {

QString PdfPageNumbering::next(PdfPageRole role) {
  const bool numbered = m_shown && (role == PdfPageRole::frontMatter || role == PdfPageRole::chapter ||
                                    role == PdfPageRole::backMatter);
  if (!numbered) {
    if (m_series != Series::none) ++m_count;
    return {};
  }
  const Series series = m_roman && role == PdfPageRole::frontMatter ? Series::front : Series::body;
  if (series != m_series) {
    m_series = series;
    m_count = 1;
  } else {
    ++m_count;
  }
  return series == Series::front ? romanize(m_count) : QString::number(m_count);
}

QString PdfPageNumbering::romanize(int n) {
  if (n < 1) return QString::number(n);
  // Subtractive pairs stand before the smaller letters, so the greedy loop turns 14 into "x" then
  // "iv", not "xiiii".
  static const struct {
    int value;
    const char* letters;
  } steps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
               {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  QString out;
  for (const auto& step : steps) {
    while (n >= step.value) {
      out += QLatin1String(step.letters);
      n -= step.value;
    }
  }
  return out;
}

}  // namespace qv
