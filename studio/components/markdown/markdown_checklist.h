#pragma once

// Text operations of the Markdown notes: flipping a task mark, the formatting commands of the note
// editor's bar, and where a rendered note's checkboxes sit in its source.

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace qv {

// One task line: white space, "-" or "*", white space and "[" (group 1), the mark — a blank, "x"
// or "X" — (group 2), "]" and the rest of the line (group 3). White space is what a browser's
// regular expressions count as such.
const QRegularExpression& markdownTaskLine();

// Flips the mark of the task on line `index` (0-based, lines split at "\n"): "x" or "X" becomes a
// blank, a blank becomes "x". A line that is not a task or an index out of range leaves the text
// as it is.
QString toggleChecklistLine(const QString& text, int index);

struct MarkdownEdit {
  QString text;
  int cursor = 0;
  bool operator==(const MarkdownEdit&) const = default;
};

// `before` and `after` around the selection, the cursor after `after`; with no selection (a
// negative end) or a bare cursor, both markers at the cursor (the end of the text without one)
// and the cursor between them.
MarkdownEdit wrapMarkdownSelection(const QString& text, int start, int end, const QString& before,
                                   const QString& after);
// `prefix` at the start of the line holding the selection's start (the end of the text when there
// is no selection); the cursor moves along by the prefix's length.
MarkdownEdit prefixMarkdownLine(const QString& text, int start, int end, const QString& prefix);

// Where the mark of each task-list checkbox lies in `text` (as a QString index), in the order the
// renderer draws the checkboxes. Follows the GitHub dialect, so tasks under "+", "1." or in quotes
// count, and task-like lines inside code do not.
std::vector<qsizetype> markdownTaskMarks(const QString& text);
// Flips the task mark at `offset` ("x"/"X" to a blank, a blank to "x"); anything else there leaves
// the text unchanged.
QString toggleTaskMarkAt(const QString& text, qsizetype offset);

}  // namespace qv
