#pragma once

// The checks a fixed-layout book passes before it is printed or published: page geometry, reading
// order, lettering against the print-safe margin, artwork sources, alternative text and print
// resolution; the e-book check adds the title, the language, the pages and the digital cover. Findings
// come in a fixed order with fixed messages; errors block the writers, warnings only inform.

#include "export/fixed_layout/comic_book_export_document.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

enum class ComicBookIssueSeverity { error, warning };

struct ComicBookIssue {
  ComicBookIssueSeverity severity = ComicBookIssueSeverity::error;
  QString message;
  std::optional<QString> pageId{};  // absent for findings about the whole document

  bool operator==(const ComicBookIssue&) const = default;
};

bool hasBlockingIssue(const std::vector<ComicBookIssue>& issues);

// The pictures one run decoded, by asset id: each distinct asset's bytes once; a null image for bytes
// no decoder reads. The print writer draws from them instead of decoding again.
using ComicBookDecodedImages = QHash<QString, QImage>;

// Decodes picture bytes by their content, refusing pictures that would need more than a fixed amount
// of memory. A null image for anything that does not decode.
QImage decodeComicBookImage(const QByteArray& bytes);

class ComicBookPreflight {
 public:
  ComicBookPreflight() = delete;

  // Never throws for bad data. When `decoded` is given it receives the pictures decoded on the way.
  static std::vector<ComicBookIssue> run(const ComicBookExportDocument& document,
                                         ComicBookDecodedImages* decoded = nullptr);
  // Whether a frame lies inside its owner box (touching an edge is inside); false for non-finite values.
  static bool _inside(double x, double y, double width, double height);
};

class ComicBookEpubPreflight {
 public:
  ComicBookEpubPreflight() = delete;

  // Every finding of ComicBookPreflight::run, then the document's own: title, language, pages, cover.
  static std::vector<ComicBookIssue> run(const ComicBookExportDocument& document);
};

}  // namespace qv
