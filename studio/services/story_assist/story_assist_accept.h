#pragma once

// Accepted proposal pages as new document records: one single-page spread per page, with panels,
// placeholders, balloons, captions and text blocks in the JSON forms the studios read, each placed
// text keeping the source line it came from under "sourceRef". Pure: inserting and saving is the
// studio's work.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#endif
#include "platform/core/timestamp.h"
#include "studio/services/story_assist/layout_proposal.h"

#include <vector>

namespace qv {

class StoryAssistAccept {
 public:
  StoryAssistAccept() = delete;

  // Reads only the document's id and default background; every record gets a new id and `createdAt`.
  static std::vector<ComicBookSpread> comicSpreads(const ComicBookDocument& document,
                                                   const std::vector<ProposalPage>& pages, Timestamp createdAt);
  static std::vector<PictureBookSpread> pictureBookSpreads(const PictureBookDocument& document,
                                                           const std::vector<ProposalPage>& pages, Timestamp createdAt);
};

}  // namespace qv
