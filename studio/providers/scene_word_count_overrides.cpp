/*
 * Keeps the counts as short lists of id and number, searched from the front. A write compares
 * first, then changes a copy of the whole state and publishes that copy, so listeners see one
 * finished change.
 */
#include "studio/providers/scene_word_count_overrides.h"

#include <algorithm>

namespace qv {

namespace {

using Counts = std::vector<std::pair<QString, std::int64_t>>;

std::optional<std::int64_t> countOf(const Counts& counts, const QString& key) {
  for (const auto& [id, count] : counts) {
    if (id == key) return count;
  }
  return std::nullopt;
}

void setCount(Counts& counts, const QString& key, std::int64_t value) {
  auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == key; });
  if (at != counts.end()) {
    at->second = value;
  } else {
    counts.emplace_back(key, value);
  }
}

}  // namespace

std::optional<std::int64_t> SceneWordCounts::of(const Uuid& sceneId) const { return countOf(counts, sceneId.toString()); }

std::optional<std::int64_t> SceneWordCounts::charactersOf(const Uuid& sceneId) const {
  return countOf(characters, sceneId.toString());
}

void SceneWordCountOverrides::set(const Uuid& sceneId, std::int64_t wordCount, std::optional<std::int64_t> characterCount) {
  // An absent character count neither forces a publish nor clears a stored one. With 120 words and
  // 600 characters held, set(id, 120) stops here and set(id, 120, 610) goes on. An unlisted scene
  // gives nullopt, which equals no number, so a first count of 0 is stored.
  if (state().of(sceneId) == wordCount && (!characterCount || state().charactersOf(sceneId) == characterCount)) return;
  SceneWordCounts next = state();
  const QString key = sceneId.toString();
  setCount(next.counts, key, wordCount);
  if (characterCount) setCount(next.characters, key, *characterCount);
  setState(std::move(next));
}

const state::NotifierProvider<SceneWordCountOverrides> sceneWordCountOverridesProvider(
    [] { return std::make_unique<SceneWordCountOverrides>(); },
    {.name = QStringLiteral("sceneWordCountOverridesProvider"), .accountData = true});

}  // namespace qv
