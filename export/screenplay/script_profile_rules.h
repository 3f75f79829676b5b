#pragma once

#include "export/screenplay/script_element_layout.h"

#include <map>
#include <optional>
#include <vector>

namespace qv {

// The element rules of one format profile: its types in Tab order, the layout of each, and the type of
// the element the new-element command inserts after each type. One instance per profile lives for the
// whole process.
class ScriptProfileRules {
 public:
  static const ScriptProfileRules& forProfile(ScriptFormatProfile profile);

  ScriptFormatProfile profile() const { return m_profile; }
  const std::vector<ScriptElementType>& cycle() const { return m_cycle; }
  const std::map<ScriptElementType, ScriptElementLayout>& layouts() const { return m_layouts; }
  const std::map<ScriptElementType, ScriptElementType>& enterNext() const { return m_enterNext; }

  // Nothing when the profile has no layout for the type (a stage play has none for action).
  std::optional<ScriptElementLayout> layoutFor(ScriptElementType type) const;
  // The next type in Tab order, wrapping; a type outside the cycle gives the first.
  ScriptElementType nextElement(ScriptElementType type) const;
  // The previous type in Tab order, wrapping; a type outside the cycle gives the last.
  ScriptElementType previousElement(ScriptElementType type) const;
  // Dialogue after a character cue, action after anything else (also in a stage play).
  ScriptElementType nextAfter(ScriptElementType type) const;

  ScriptProfileRules(const ScriptProfileRules&) = delete;
  ScriptProfileRules& operator=(const ScriptProfileRules&) = delete;

 private:
  ScriptProfileRules(ScriptFormatProfile profile, std::vector<ScriptElementType> cycle,
                     std::map<ScriptElementType, ScriptElementLayout> layouts);
  static ScriptProfileRules* _screenRules();
  static ScriptProfileRules* _stageRules();

  ScriptFormatProfile m_profile;
  std::vector<ScriptElementType> m_cycle;
  std::map<ScriptElementType, ScriptElementLayout> m_layouts;
  std::map<ScriptElementType, ScriptElementType> m_enterNext;
};

}  // namespace qv
