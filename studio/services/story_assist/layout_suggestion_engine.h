#pragma once

// Story beats into a layout proposal by fixed rules, without state: the same beats, page size and
// reading direction always give the same proposal, ids included. Comics are cut into pages and panels
// by their markers, with a panel template by the panel count and an art placeholder, balloons and
// captions in each panel; picture books are packed onto pages by the length of their text and
// stacked in the page's safe area.

#include "studio/services/story_assist/layout_proposal.h"
#include "studio/services/story_assist/story_beat_parser.h"

#include <vector>

namespace qv {

class LayoutSuggestionEngine {
 public:
  static constexpr int kMaxPanelsPerPage = 6;
  static constexpr int kWeightUnit = 42;  // UTF-16 code units of text per unit of weight
  static constexpr int kWeightPerPage = 5;

  LayoutSuggestionEngine() = delete;

  // "rightToLeft" reads right to left; any other direction left to right. Revision 1, no digest.
  static LayoutProposal suggestForComic(const std::vector<StoryBeatInput>& beats, const PageSizeMetrics& pageSize,
                                        const QString& readingDirection);
  static LayoutProposal suggestForPictureBook(const std::vector<StoryBeatInput>& beats, const PageSizeMetrics& pageSize);

  // The rich text of a picture-book text block: a JSON list of Delta operations ending in a line feed.
  static QString _deltaFor(const StoryBeatInput& beat);
};

}  // namespace qv
