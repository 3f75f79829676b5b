#pragma once

#include "export/screenplay/script_document.h"

#include <vector>

namespace qv {

// One structural fault of a script, about one element.
struct ScriptValidationIssue {
  QString code;
  QString message;
  QString blockId;

  bool operator==(const ScriptValidationIssue&) const = default;
  // "ScriptValidationIssue(<code>: <message>)"
  QString toString() const;
};

// Speeches without a cue ("dialogue_without_character"), element types the profile has no layout for
// ("no_fdx_mapping") and action before the first scene ("missing_scene_heading"): in block order, and
// for one block in that order. Empty when the script passes.
std::vector<ScriptValidationIssue> validateScriptDocument(const ScriptDocument& document);

}  // namespace qv
