#pragma once

// What a list row, a card or a chat bubble lays out of an author's text. Names, titles and messages
// come from other people and have no bound; laying out megabytes at once freezes the window, so a
// label is given at most a screenful, cut with an ellipsis.

#include <QString>

namespace qv {

// A name or a title on one line: more is never readable in a row.
inline constexpr qsizetype kShownLineChars = 300;
// A message, a description or a tooltip: a few screens of text.
inline constexpr qsizetype kShownTextChars = 4000;

// `text` up to `maxChars` characters, cut with "…" when longer (never inside a character made of two
// UTF-16 units).
QString shownText(const QString& text, qsizetype maxChars = kShownTextChars);
// The same on one line: line breaks and tabs read as spaces.
QString shownLine(const QString& text, qsizetype maxChars = kShownLineChars);

}  // namespace qv
