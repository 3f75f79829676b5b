#include "studio/providers/scene_word_count_overrides.h"

namespace qv {

std::optional<std::int64_t> SceneWordCounts::of(const Uuid& sceneId) const {
  const QString key = sceneId.toString();
  for (const auto& [id, count] : counts) {
    if (id == key) return count;
  }
  return std::nullopt;
}

void SceneWordCountOverrides::set(const Uuid& sceneId, std::int64_t wordCount) {
  if (state().of(sceneId) == wordCount) return;
  SceneWordCounts next = state();
  const QString key = sceneId.toString();
  auto at = std::find_if(next.counts.begin(), next.counts.end(), [&](const auto& e) { return e.first == key; });
  if (at != next.counts.end()) {
    at->second = wordCount;
  } else {
    next.counts.emplace_back(key, wordCount);
  }
  setState(std::move(next));
}

const state::NotifierProvider<SceneWordCountOverrides> sceneWordCountOverridesProvider(
    [] { return std::make_unique<SceneWordCountOverrides>(); },
    {.name = QStringLiteral("sceneWordCountOverridesProvider"), .accountData = true});

}  // namespace qv
