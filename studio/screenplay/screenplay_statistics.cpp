/*
 * Derives the figures of the statistics bar from a script in one loop, switching on each element's
 * type.
 */
#include "studio/screenplay/screenplay_statistics.h"

#include "platform/richtext/document_text.h"

#include <QSet>

namespace qv {

ScreenplayStatistics calculateScreenplayStatistics(const ScriptDocument& document) {
  ScreenplayStatistics stats;
  QSet<QString> cues;
  for (const ScriptBlock& block : document.blocks()) {
    stats.words += countWords(block.text());
    switch (block.type()) {
      case ScriptElementType::sceneHeading:
      case ScriptElementType::act:
      case ScriptElementType::scene:
        ++stats.scenes;
        break;
      case ScriptElementType::dialogue:
      case ScriptElementType::parenthetical:
        ++stats.dialogueBlocks;
        break;
      case ScriptElementType::character:
        // Blank cues are skipped, and "Mae" and "MAE" count once.
        if (const QStringView cue = trimForCounts(block.text()); !cue.isEmpty()) cues.insert(cue.toString().toUpper());
        break;
      default:
        break;
    }
  }
  stats.characters = int(cues.size());
  // Integer rounding up: 250 words give 499 / 250 = 1, 251 give 2, and none give 0.
  stats.estimatedPages = (stats.words + 249) / 250;
  return stats;
}

}  // namespace qv
