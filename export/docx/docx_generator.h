#pragma once

// One draft of a prose book as a Word document (.docx): a manuscript-like package with one font, body
// text at 12 points, one-inch margins and a page number at the right of every footer. From the format
// it takes the font's Word name, the line height, the page size, the chapter heading case, the drop
// cap, the opening small capitals and the scene break. Chapter titles are Word's "heading 1" and scene
// titles "heading 2", so the document's outline, and the studio's Word import, find them; a titled
// scene opens with its title in place of the break.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "export/format/format_spec.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

class DocxGenerator {
 public:
  // Each scene's rich-text content (Delta JSON), by scene id; none when it has none.
  using SceneDeltas = std::unordered_map<Uuid, std::optional<QString>>;

  // The package's bytes. Pure and without state, so a caller may run it off the UI thread.
  // `bookMatterPages` are the pages to print (the caller filters them); `ornamentPng` is the picture of
  // a custom scene break (a picture in another format is converted to PNG; bytes that are no picture
  // give the text break). Content that is not valid rich text never fails the export. Throws Error
  // "Failed to encode DOCX archive." when the ZIP cannot be written.
  static QByteArray generate(const std::optional<QString>& authorName, const Book& book,
                             const std::vector<Chapter>& chapters, const FormatSpec& spec,
                             const std::vector<FrontMatterPage>& bookMatterPages, const std::vector<BookPart>& parts,
                             const std::optional<QByteArray>& ornamentPng, const SceneDeltas& sceneDeltas);
};

}  // namespace qv
