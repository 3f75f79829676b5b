/*
 * Holds the element rules of the screen and stage profiles and answers questions about them: a
 * type's layout, its neighbours in Tab order, and the type of the element that follows it.
 * forProfile hands out two shared rule sets, which _screenRules and _stageRules fill through the
 * private constructor. The cycle and the layouts differ by profile, while the map of following
 * types is the same for both.
 */
#include "export/screenplay/script_profile_rules.h"

#include <algorithm>

namespace qv {

// The cycle must not be empty: nextElement and previousElement take its first or last entry and
// divide by its size.
ScriptProfileRules::ScriptProfileRules(ScriptFormatProfile profile, std::vector<ScriptElementType> cycle,
                                       std::map<ScriptElementType, ScriptElementLayout> layouts)
    : m_profile(profile),
      m_cycle(std::move(cycle)),
      m_layouts(std::move(layouts)),
      // A parenthetical sits inside a speech, so the speech goes on after it.
      m_enterNext{{ScriptElementType::character, ScriptElementType::dialogue},
                  {ScriptElementType::parenthetical, ScriptElementType::dialogue},
                  {ScriptElementType::dialogue, ScriptElementType::action}} {}

ScriptProfileRules* ScriptProfileRules::_screenRules() {
  using T = ScriptElementType;
  using A = ScriptTextAlign;
  // The cycle and the layouts name the same eight types. A type added to the cycle alone could be
  // reached by Tab but would be reported by validation, which goes by the layouts.
  return new ScriptProfileRules(ScriptFormatProfile::screen,
                                {T::sceneHeading, T::action, T::character, T::parenthetical, T::dialogue,
                                 T::transition, T::shot, T::centeredText},
                                {{T::sceneHeading, {0.0, A::left, true}},
                                 {T::action, {0.0, A::left, false}},
                                 {T::character, {2.0, A::left, true}},
                                 {T::parenthetical, {1.5, A::left, false}},
                                 {T::dialogue, {1.0, A::left, false}},
                                 {T::transition, {4.5, A::right, true}},
                                 {T::shot, {0.0, A::left, false}},
                                 {T::centeredText, {0.0, A::center, false}}});
}

ScriptProfileRules* ScriptProfileRules::_stageRules() {
  using T = ScriptElementType;
  using A = ScriptTextAlign;
  return new ScriptProfileRules(ScriptFormatProfile::stage,
                                {T::act, T::scene, T::character, T::dialogue, T::stageDirection, T::songLyric,
                                 T::transition},
                                {{T::act, {0.0, A::center, true}},
                                 {T::scene, {0.0, A::left, true}},
                                 {T::character, {2.0, A::left, true}},
                                 {T::dialogue, {1.0, A::left, false}},
                                 {T::stageDirection, {2.0, A::left, false}},
                                 {T::songLyric, {1.5, A::left, false}},
                                 {T::transition, {0.0, A::right, true}}});
}

const ScriptProfileRules& ScriptProfileRules::forProfile(ScriptFormatProfile profile) {
  // Built on first use and kept for the life of the process; never changed after that.
  static const ScriptProfileRules* const screen = _screenRules();
  // Both sets are built on the first call, whichever profile it asks for. No destructor runs for
  // them at exit, so references stay valid during shutdown, and C++ has concurrent first calls
  // build each set only once.
  static const ScriptProfileRules* const stage = _stageRules();
  return profile == ScriptFormatProfile::stage ? *stage : *screen;
}

std::optional<ScriptElementLayout> ScriptProfileRules::layoutFor(ScriptElementType type) const {
  const auto found = m_layouts.find(type);
  if (found == m_layouts.end()) return std::nullopt;
  return found->second;
}

ScriptElementType ScriptProfileRules::nextElement(ScriptElementType type) const {
  const auto at = std::find(m_cycle.begin(), m_cycle.end(), type);
  if (at == m_cycle.end()) return m_cycle.front();
  const std::size_t position = std::size_t(at - m_cycle.begin());
  // The remainder wraps the end to the start: in the stage cycle of 7, transition at position 6
  // gives (6 + 1) % 7 = 0, which is act.
  return m_cycle[(position + 1) % m_cycle.size()];
}

ScriptElementType ScriptProfileRules::previousElement(ScriptElementType type) const {
  const auto at = std::find(m_cycle.begin(), m_cycle.end(), type);
  if (at == m_cycle.end()) return m_cycle.back();
  const std::size_t position = std::size_t(at - m_cycle.begin());
  // Adding the size before taking 1 away keeps the unsigned value from wrapping below zero: in the
  // screen cycle of 8, sceneHeading at position 0 gives (0 + 8 - 1) % 8 = 7, which is
  // centeredText.
  return m_cycle[(position + m_cycle.size() - 1) % m_cycle.size()];
}

ScriptElementType ScriptProfileRules::nextAfter(ScriptElementType type) const {
  const auto found = m_enterNext.find(type);
  // A type without an entry falls back to action: a parenthetical leads to dialogue, a transition
  // to action.
  return found == m_enterNext.end() ? ScriptElementType::action : found->second;
}

}  // namespace qv
