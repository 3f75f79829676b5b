#pragma once

// Stored rich text (a JSON list of Quill Delta operations) as Markdown or as an HTML fragment. Headings,
// lists, block quotes, paragraphs and a few inline styles (code, bold, italic, underline in HTML,
// strike-through, links) are kept; everything else is dropped.

#include <QString>

#include <optional>

namespace qv {

class DeltaConvert {
 public:
  // Both give an empty text for absent, blank or undecodable content and for JSON that is not a list.
  // A block attribute of the wrong type ("header" not a number, "list" not text) or "attributes" that
  // is not an object throws TypeError.
  static QString toMarkdown(const std::optional<QString>& deltaJson);
  static QString toHtml(const std::optional<QString>& deltaJson);
};

}  // namespace qv
