#pragma once

// Everything the interior PDF of a prose book is made from: the book, the chosen draft with its
// chapters and their scenes, each scene's rich-text content, the matter pages to print, the draft's
// parts, the format, the custom scene-break picture and the author's pen name. The cover workflow builds
// it to count the interior's pages; the print export and the PDF export dialog render it.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "export/format/format_spec.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

struct ProseInteriorInput {
  Book book{};  // value-initialised: the records leave some fields without a default
  Draft draft{};
  std::vector<Chapter> chapters;  // with their scenes, in loaded order
  // Each scene's content text by scene id; none where the server holds none.
  std::unordered_map<Uuid, std::optional<QString>> sceneContent;
  std::vector<FrontMatterPage> frontMatter;  // the enabled pages, by their sort order
  std::vector<BookPart> parts;               // the draft's, in its order
  FormatSpec format;
  std::optional<QByteArray> ornament;  // the custom scene-break picture
  std::optional<QString> authorName;   // the author's pen name
};

}  // namespace qv
