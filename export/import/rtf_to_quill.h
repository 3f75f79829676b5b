#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Turns the bytes of an RTF document into a JSON list of Delta inserts ending with a bare "\n": text,
// paragraph and line breaks, tabs, bold, italic, underline and strike-through. Eight-bit text is
// decoded in the code page of its font ("\cpg", "\fcharset") or of the document ("\ansicpg").
// Table cells are separated by a tab and a row ends its line; footnotes become the editor's footnote
// marks. Running heads and feet, colours, pictures, fields' instructions and the other destinations
// are dropped. Malformed structure (unbalanced braces, unknown words, cut-off escapes) is tolerated.
class RtfToQuill {
 public:
  // Groups nest at most this deep; a deeper document is refused.
  static constexpr int kMaxGroupDepth = 1000;

  // Throws FormatError for a number that does not fit 64 bits, a "\u" value that is no code point
  // and groups nested deeper than kMaxGroupDepth.
  static QString convert(const QByteArray& bytes);
};

}  // namespace qv
