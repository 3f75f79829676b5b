#pragma once

#include "export/screenplay/script_document.h"

namespace qv {

// Counts of a script for the statistics bar. The page figure is words / 250 rounded up, a quicker
// and rougher figure than the line-based page estimate.
struct ScreenplayStatistics {
  int scenes = 0;          // scene headings, acts and scenes, whatever their text
  int characters = 0;      // distinct cues, upper-cased whole ("MAE (V.O.)" is not "MAE")
  int dialogueBlocks = 0;  // dialogue and parentheticals
  int words = 0;
  int estimatedPages = 0;

  bool operator==(const ScreenplayStatistics&) const = default;
};

// One pass over the elements. Words are the runs between white space of each element's trimmed text.
ScreenplayStatistics calculateScreenplayStatistics(const ScriptDocument& document);

}  // namespace qv
