#pragma once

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
};

struct FdxExportWarning {
  QString message;
};

struct FdxExportResult {
  std::vector<FdxExportWarning> warnings;  // in block order
};

// Final Draft (FDX) files: read for the import review, and the export's preflight warnings. The server
// performs the import and writes the exported file; this side only shows what they will do.
class FdxCodec {
 public:
  // Every Paragraph element at any depth becomes a block. Unknown styles become action blocks with
  // "fdxStyle" in their metadata and are listed as unresolved. An Action paragraph aligned to the centre
  // is centred text; in a DualDialogue, each speaker after the first is marked "dualDialogue". Throws FormatError when the text is not
  // well-formed XML or longer than kMaxTextLength.
  static FdxImportReview decodeWithReview(const QString& xml);
  // One warning per block that Final Draft cannot carry exactly under the document's profile.
  static FdxExportResult encodeWithWarnings(const ScriptDocument& document, const QString& title);

  // Characters; a feature-length script is well under a megabyte.
  static constexpr qsizetype kMaxTextLength = 32LL * 1024 * 1024;
};

}  // namespace qv
