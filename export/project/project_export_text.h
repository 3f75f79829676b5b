#pragma once

// Text rules of the project archive: file and folder names, the one-line texts of the diagrams, and
// how a stored text (rich-text JSON or plain text) becomes Markdown.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace qv {
class Timestamp;
}

namespace qv::project_export {

// Longest file or folder name the archive writes, in UTF-8 bytes before a " (n)" suffix and an
// extension: most file systems stop at 255 bytes a name.
inline constexpr int kMaxNameBytes = 200;

// A title as a file or folder name: the characters / \ : * ? < > | " and control characters become
// blanks, white-space runs one blank, the ends trimmed and a trailing run of full stops and blanks
// dropped; `fallback` when nothing is left.
QString cleanName(QStringView text, const QString& fallback);

// `name` cut to at most kMaxNameBytes of UTF-8 on a character boundary (never inside a surrogate
// pair), then without the full stops and blanks the cut may leave at its end.
QString fitName(const QString& name);

// White-space runs as one blank, then trimmed: one line of a diagram.
QString lineText(QStringView text);
// A node label of a flowchart: double quotes become apostrophes, then lineText; a single blank when
// nothing is left (an empty label breaks the diagram).
QString nodeLabel(QStringView text);

bool isBlank(QStringView text);
QString trimmed(QStringView text);
QString trimmedEnd(QStringView text);

// A stored scene, note or world-node text as Markdown: empty for none or blank, rich-text JSON (a
// list) through DeltaConvert::toMarkdown, anything else (plain text, or a text that only starts like
// a list) trimmed as it is.
// With `notes`, the footnotes of rich text are appended to it for the caller to write (see
// DeltaConvert::toMarkdown).
QString convertContent(const std::optional<QString>& text, std::vector<QString>* notes = nullptr);

// The UTC date of a moment: yyyy-MM-dd with the year widened to at least four digits.
QString utcDate(Timestamp moment);

}  // namespace qv::project_export
