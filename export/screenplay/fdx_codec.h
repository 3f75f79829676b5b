#pragma once

#include "export/screenplay/screenplay_title_page_data.h"
#include "export/screenplay/script_document.h"

#include <QString>

#include <vector>

namespace qv {

// A paragraph whose Final Draft style has no element kind; the author maps it before the import.
struct FdxUnresolvedParagraph {
  QString style;
  QString text;
  QString blockId;
};

struct FdxImportReview {
  ScriptDocument document;
  std::vector<FdxUnresolvedParagraph> unresolved;  // in document order
  // The file's title page, read into the screenplay's own title page rather than into script blocks.
  ScreenplayTitlePageData titlePage;
};

struct FdxExportWarning {
  QString message;
};

struct FdxExportResult {
  std::vector<FdxExportWarning> warnings;  // in block order
};

// Final Draft (FDX) files: read for the import review and for the import itself, the export's preflight
// warnings, and the exported file. The studio shows the review and the warnings; the server performs the
// import and writes the file, with this same codec.
class FdxCodec {
 public:
  // Every Paragraph element at any depth outside the TitlePage becomes a block, its id counted "1", "2", …
  // in file order. The TitlePage's paragraphs make up `titlePage`: a paragraph whose Type names a field
  // ("Title", "Credit", "Author" or "Authors", "Contact", "Draft Date", "Revision") fills that field, one
  // of another Type ("Source", "Notes", …) becomes an other entry under that Type, and plain text
  // paragraphs ("Text", "General", "Action" or none) are placed by their layout: runs between blank
  // paragraphs, left-aligned ones the contact, right-aligned ones the draft date, a "Written by" line the
  // credit with the names after it the authors, a "Based on" run the source, the first other run the
  // title and any further run a "Notes" entry. Unknown
  // styles become action blocks with "fdxStyle" in their metadata and are listed as unresolved. A
  // paragraph's Number is its scene number ("sceneNumber"). An Action paragraph aligned to the centre
  // is centred text; in a DualDialogue, each speaker after the first is marked "dualDialogue". Throws
  // FormatError when the text is not well-formed XML or longer than kMaxTextLength.
  static FdxImportReview decodeWithReview(const QString& xml);
  // One warning per block that Final Draft cannot carry exactly under the document's profile.
  static FdxExportResult encodeWithWarnings(const ScriptDocument& document, const QString& title);
  // The FDX file of the script: a title page holding every field and other entry of `page` as one
  // paragraph each, typed as decodeWithReview reads them (its title is the page's own title when it has
  // one, else `title`; an other entry whose key would read as a field or as plain text goes out as a
  // "Notes" entry "key: value"), then one paragraph per block in the type the warnings describe, with its scene number as Number and
  // the attributes an import kept; speeches marked "dualDialogue" are written side by side with the
  // speech before them. Reads back through decodeWithReview as the same elements.
  static QString encode(const ScriptDocument& document, const QString& title,
                        const ScreenplayTitlePageData& page = ScreenplayTitlePageData::empty);

  // Characters; a feature-length script is well under a megabyte.
  static constexpr qsizetype kMaxTextLength = 32LL * 1024 * 1024;
};

}  // namespace qv
