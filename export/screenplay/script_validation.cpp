/*
 * Checks a script in one pass over its blocks and collects the structural issues it finds. Two
 * flags carry over from block to block, one for whether a speech has a cue and one for whether a
 * scene has opened, so block order decides the result. The profile's layouts decide which types
 * belong to it. An issue does not end the pass.
 */
#include "export/screenplay/script_validation.h"

#include "export/screenplay/script_profile_rules.h"
#include "platform/richtext/document_text.h"

namespace qv {

namespace script_validation {
namespace {

QString checkLabel(ScriptElementType type) {
  return type == ScriptElementType::songLyric ? QStringLiteral("Song/lyric") : scriptElementTypeLabel(type);
}

}  // namespace
}  // namespace script_validation

QString ScriptValidationIssue::toString() const {
  return QStringLiteral("ScriptValidationIssue(%1: %2)").arg(code, message);
}

std::vector<ScriptValidationIssue> validateScriptDocument(const ScriptDocument& document) {
  const ScriptProfileRules& rules = ScriptProfileRules::forProfile(document.profile());
  std::vector<ScriptValidationIssue> issues;
  bool cueCurrent = false;
  bool sceneSeen = false;
  for (const ScriptBlock& block : document.blocks()) {
    const ScriptElementType type = block.type();
    if (opensScene(type)) {
      cueCurrent = false;
    } else if (type == ScriptElementType::character) {
      // The cue holds past dialogue, action and other types until a scene opens, so a speech that
      // resumes after an action line is not reported.
      cueCurrent = true;
    } else if ((type == ScriptElementType::dialogue || type == ScriptElementType::parenthetical) && !cueCurrent) {
      issues.push_back({QStringLiteral("dialogue_without_character"),
                        script_validation::checkLabel(type) + QStringLiteral(" \"") + block.text() +
                            QStringLiteral("\" has no preceding character cue."),
                        block.id()});
    }
    // Judged apart from the cue check: a parenthetical without a cue in a stage play gets both
    // issues.
    if (!rules.layouts().contains(type)) {
      issues.push_back({QStringLiteral("no_fdx_mapping"),
                        script_validation::checkLabel(type) + QStringLiteral(" is not part of the ") +
                            scriptFormatProfileName(document.profile()) +
                            QStringLiteral(" profile and has no direct FDX mapping."),
                        block.id()});
    }
    if (opensScene(type)) sceneSeen = true;
    // sceneSeen never goes back to false, so only action ahead of the first scene heading, act or
    // scene is reported, one issue for each such block; blank action is passed over.
    if (!sceneSeen && type == ScriptElementType::action && !trimForCounts(block.text()).isEmpty()) {
      issues.push_back({QStringLiteral("missing_scene_heading"),
                        QStringLiteral("Action \"...\" appears before the first scene heading."), block.id()});
    }
  }
  return issues;
}

}  // namespace qv
