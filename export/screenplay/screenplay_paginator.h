#pragma once

#include "export/screenplay/script_document.h"

#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace qv {

// One estimated page. `continuedCue` is the cue of the speech a page ends inside, or the cue repeated
// at the head of a page that continues a speech; none on other pages.
struct PageFragment {
  std::optional<QString> continuedCue{};
  bool operator==(const PageFragment&) const = default;
};

// Estimates how many pages a script fills in the usual screenplay page (55 lines, a blank line between
// elements but none inside a speech, a column width per type, a new line at each line feed) by counting
// wrapped lines. Pure, synchronous and linear in the length of the text; lengths count UTF-16 units.
class ScreenplayPaginator {
 public:
  static constexpr int kLinesPerPage = 55;

  // At least one page, also for an empty script.
  static std::vector<PageFragment> paginate(const ScriptDocument& document);

  // What one page holds: the blocks placed on it (a repeated cue and the pieces of broken elements
  // included) and the lines they fill with their blank lines.
  struct PageLayout {
    std::vector<ScriptBlock> blocks;
    int linesUsed = 0;
    bool endsInSpeech = false;
    std::optional<QString> continuedCue;
  };
  // The pages behind paginate(); empty for an empty script.
  static std::vector<PageLayout> layOutPages(const ScriptDocument& document);

  // Characters on one line of an element of this type: 30 for a cue, 35 for dialogue, 25 for a
  // parenthetical, 20 for a transition, 60 for the rest.
  static int charsPerLine(ScriptElementType type);
  // The text broken into lines of at most `width` characters at white space; longer words are cut, and
  // each line feed starts a new line (an empty one between two line feeds). Never empty: a text without
  // words gives one empty line.
  static QStringList wrapText(const QString& text, int width);
  // The number of lines of wrapText, counted without building them.
  static int wrappedLineCount(QStringView text, int width);
  static int estimatedLines(const ScriptBlock& block);
};

}  // namespace qv
