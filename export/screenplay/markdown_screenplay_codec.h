#pragma once

#include "export/screenplay/script_document.h"

#include <QString>

namespace qv {

// A script as Markdown in which a line prefix marks each element kind: "# " heading, "## " cue, "> "
// dialogue, "@ " transition, parentheticals in parentheses, everything else plain text. Pure and
// synchronous; block ids are not written, and a read script numbers its blocks "md-1", "md-2", ….
class MarkdownScreenplayCodec {
 public:
  // One line feed at the end; blocks of white space alone are left out.
  static QString encode(const ScriptDocument& document);
  // Never fails. Always a screenplay; blocks carry no metadata.
  static ScriptDocument decode(const QString& text);
};

}  // namespace qv
