#pragma once

// One draft of a prose book as a paginated PDF: an optional cover page, the title page, the front
// matter, part pages, chapters with their scenes, drop caps, scene breaks and chapter notes, and the
// back matter, set under a FormatSpec. The page count it reports sizes the print cover's spine.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "export/format/format_spec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace QCoro {
template <class T>
class Task;
}

namespace qv {

class FontBytesLoader;

struct ProsePdfResult {
  QByteArray bytes;            // the PDF file
  int automaticPageCount = 0;  // every page of the document, the cover page included
  // What the author should know about the file, in the author's words, one sentence each: characters
  // that cannot be printed (Unicode noncharacters) and were left out, with where the first one was.
  QStringList notes{};
};

class PdfGenerator {
 public:
  // Each scene's rich-text content (Delta JSON), by scene id; none when it has none.
  using SceneDeltas = std::unordered_map<Uuid, std::optional<QString>>;

  // Loads the fonts through `fonts` (each file once per process, shared with every later export),
  // then lays the book out and writes it on a worker thread. `bookMatterPages` are the front and back
  // matter pages to print (the caller filters them); `ornamentPng` is the picture of a custom scene
  // break; `coverImageBytes` the front cover, printed as the first page when `includeCover` is true.
  // Content that is not valid rich text prints nothing and never fails the export. Throws the loader's
  // Error when a font cannot be read, Error when a font file does not open as a font, and Error with a
  // message for the author when the format leaves no room for text or a line cannot fit on a page.
  static QCoro::Task<ProsePdfResult> generateResult(std::shared_ptr<FontBytesLoader> fonts,
                                                    std::optional<QString> authorName, Book book,
                                                    std::vector<Chapter> chapters, FormatSpec spec,
                                                    std::vector<FrontMatterPage> bookMatterPages, bool includeCover,
                                                    std::vector<BookPart> parts, std::optional<QByteArray> ornamentPng,
                                                    SceneDeltas sceneDeltas,
                                                    std::optional<QByteArray> coverImageBytes = std::nullopt);
};

}  // namespace qv
