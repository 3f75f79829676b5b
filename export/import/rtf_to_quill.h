#pragma once

#include "export/import/import_ops.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace qv {

// Notes kept apart from the text and linked to it by id from a field ("scrivcmt://<id>"): the
// footnotes among them, as plain text. A linked id that is no footnote is a comment.
struct RtfLinkedNotes {
  QHash<QString, QString> footnotes;
};

// Converted text and what of it could not come in (pictures, objects, comments, running heads).
struct RtfImport {
  QString content;
  ImportFindings findings = {};
};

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
  // The same text, with linked footnotes marked where their fields end, and the findings.
  static RtfImport read(const QByteArray& bytes, const RtfLinkedNotes& linked = {});
};

}  // namespace qv
