#pragma once

#include "export/import/import_ops.h"
#include "export/import/section_kind.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qv {

// One section of an imported Word document: a heading and the paragraphs up to the next one.
struct DocxSection {
  QString id;       // position among the sections: "0", "1", …
  QString title;    // never empty
  QString content;  // JSON list of Delta inserts ending with a bare "\n"
  SectionKind kind = SectionKind::scene;

  // Words of the inserted text (line feeds as blanks); 0 when the content does not decode.
  int wordCount() const;
  // UTF-16 units of the inserted text without line feeds; blanks count.
  int charCount() const;
};

// A read Word document: its sections and what of it could not come in.
struct DocxImport {
  std::vector<DocxSection> sections;
  ImportFindings findings = {};
};

// Reads the paragraphs of a Word document (.docx) into sections: a level-1 heading proposes a chapter,
// a deeper one a scene. The main part is the one the package relationships name. Keeps every
// character of the text as it reads (tabs, hyphens, symbols, list numbers and bullets, text in
// tables, text boxes, content controls, smart tags and field results, tracked insertions and moves
// accepted), line breaks, bold, italic, underline, strike-through, raised and lowered text; footnotes
// and endnotes become the editor's footnote marks. Small capitals keep their letters as typed. A
// table row is one line with its cells separated by a tab. The Word namespace (as Word writes it, or
// strict) is found by its URI, whatever prefix a part gives it.
class DocxParser {
 public:
  // The largest document part read; a larger one is refused rather than inflated.
  static constexpr std::int64_t kMaxDocumentBytes = std::int64_t(256) * 1024 * 1024;
  static constexpr std::int64_t kMaxStylesBytes = std::int64_t(64) * 1024 * 1024;

  // The sections in document order. Bytes that are no Word document (no ZIP archive, no document
  // part, XML that is not well formed, no body) give an empty list. Throws FormatError only when a
  // part inflates past its cap, so a zip bomb is reported as a failure instead of "no content".
  static std::vector<DocxSection> parse(const QByteArray& bytes);
  // The sections as parse gives them, with what could not be imported: pictures, charts, embedded
  // objects, comments, running heads and feet, passages in small capitals, and embedded documents
  // other than HTML or plain text (those are read where they stand). A numbered heading keeps its number in its title.
  static DocxImport read(const QByteArray& bytes);
};

}  // namespace qv
