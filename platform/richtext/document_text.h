#pragma once

#include <QString>
#include <QStringView>

namespace qv {

class Delta;

// The plain text of a document: its text with each embed as U+FFFC, so offsets into it are the
// document's own offsets (UTF-16 units).
QString plainText(const Delta& document);

// White space trimmed at both ends before counting: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
bool isTrimmedSpace(char16_t c);
// Characters that separate words: the trimmed set without U+0085.
bool isWordSeparator(char16_t c);
QStringView trimForCounts(QStringView text);

// Words: pieces between runs of separators of the trimmed text (0 when nothing is left). A line that
// holds only scene-break marks ("* * *", "#", "\u2042") counts none: it parts two scenes.
int countWords(QStringView text);
// Characters: UTF-16 units of the trimmed text without plain spaces (U+0020).
int countCharacters(QStringView text);

}  // namespace qv
