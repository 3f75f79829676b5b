#pragma once

// One draft of a prose book as a reflowable EPUB 3 file: the package document, a navigation document,
// the cover picture and cover page, a stylesheet from the format, and one XHTML document per front-
// matter page, book part, chapter and back-matter page, all in reading order.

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

class Clock;

class EpubGenerator {
 public:
  // Each scene's rich-text content (Delta JSON), by scene id; none when it has none.
  using SceneDeltas = std::unordered_map<Uuid, std::optional<QString>>;

  // The book's bytes. Pure and without state, so a caller may run it off the UI thread; the clock gives
  // the modification time written into the package, so equal inputs and time give equal bytes.
  // The cover's kind is read from its bytes: PNG and JPEG are stored as they are, another picture
  // (WebP, GIF, BMP) is converted to PNG; bytes that are no picture throw Error. `ornamentPng` is the
  // picture of a custom scene break (converted to PNG when it is another picture; bytes that are no
  // picture give the text break). Throws Error "Failed to encode EPUB archive." when the ZIP cannot
  // be written.
  static QByteArray generate(const std::optional<QString>& author, const Book& book,
                             const std::vector<Chapter>& chapters, const QByteArray& coverBytes,
                             const FormatSpec& format, const std::vector<FrontMatterPage>& matterPages,
                             const std::vector<BookPart>& parts, const std::optional<QByteArray>& ornamentPng,
                             const SceneDeltas& sceneDeltas, const Clock& clock);
};

}  // namespace qv
