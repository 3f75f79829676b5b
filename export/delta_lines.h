#pragma once

// Stored rich text (a JSON list of Quill Delta operations) read line by line: the one reading shared by
// every writer that lays rich text out as paragraphs (Markdown and HTML, PDF, DOCX, EPUB). Each writer
// decides for itself what a failure costs: the lines handed out before it have been read.

#include "platform/richtext/attributes.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// A stretch of text within one line, carrying the attributes of the operation it came from.
struct DeltaRun {
  QString text;
  Attributes attributes;
};

// One line: its runs in order (none for an empty line) and the attributes of the operation whose
// newline ended it, which hold its block attributes. A last line without a newline has none.
struct DeltaLine {
  std::vector<DeltaRun> runs;
  Attributes attributes;
};

// Whether a run's attribute is exactly true ("bold": "yes" is not).
bool deltaFlag(const Attributes& attributes, std::string_view key);
// A run's attribute when it is non-empty text ("footnote", "align"), else none.
std::optional<QString> deltaText(const Attributes& attributes, std::string_view key);

// Whether a run is raised (the editor's "script": "super") or lowered ("sub") off the line.
enum class DeltaScript { none, super, sub };
DeltaScript deltaScript(const Attributes& attributes);

// The note of a run that carries the editor's footnote mark (its "footnote" text), else none.
std::optional<QString> deltaFootnote(const DeltaRun& run);
// What a writer that numbers its notes sets for a footnoted run before the number: the text the author
// selected as the anchor, or nothing for the lone "*" the editor puts at a caret, which only holds the
// note's place (printed, it read "rain.*1").
QString footnoteAnchor(const DeltaRun& run);

class DeltaLineWalker {
 public:
  // Content that is absent, blank, not JSON, or JSON other than a list has no lines.
  explicit DeltaLineWalker(const std::optional<QString>& deltaJson);
  DeltaLineWalker(DeltaLineWalker&&) noexcept;
  DeltaLineWalker& operator=(DeltaLineWalker&&) noexcept;
  ~DeltaLineWalker();

  // The next line, or none after the last. Operations that are not objects and inserts that are not
  // text (embeds) are skipped. Reaching an operation whose "attributes" is neither an object nor null
  // throws TypeError; the runs gathered since the last newline are lost and the walk is over.
  std::optional<DeltaLine> next();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace qv
