#pragma once

// The stylesheet of a prose e-book, from its format: body text, headings, paragraphs, chapter titles,
// scene breaks, the drop capital (with a floated fallback for reading systems without initial-letter),
// the opening small capitals, footnotes and the cover page.

#include <QString>

namespace qv {

struct FormatSpec;

QString formatCss(const FormatSpec& format);

}  // namespace qv
