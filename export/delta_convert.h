#pragma once

// Stored rich text (a JSON list of Quill Delta operations) as Markdown or as an HTML fragment. Headings,
// lists, block quotes, paragraphs, a few inline styles (code, bold, italic, underline in HTML,
// strike-through, links) and, in Markdown, footnotes ("[^1]" in the text, the notes at the end) are kept;
// everything else is dropped.

#include <QString>

#include <optional>
#include <vector>

namespace qv {

class DeltaConvert {
 public:
  // Both give an empty text for absent, blank or undecodable content and for JSON that is not a list.
  // A block attribute of the wrong type ("header" not a number, "list" not text) or "attributes" that
  // is not an object throws TypeError.
  // Footnotes are written as "[^n]" after their anchor (the editor's lone "*" anchor gives way to it).
  // Without `notes` the notes of this text follow it as definitions, numbered from 1; with it they
  // are appended to `notes`, numbered by its new length, for the caller to write once for several
  // texts (markdownNotes). A text that throws adds none.
  static QString toMarkdown(const std::optional<QString>& deltaJson, std::vector<QString>* notes = nullptr);
  // The footnote definitions "[^1]: ..." of `notes`, one a line.
  static QString markdownNotes(const std::vector<QString>& notes);
  static QString toHtml(const std::optional<QString>& deltaJson);
};

}  // namespace qv
