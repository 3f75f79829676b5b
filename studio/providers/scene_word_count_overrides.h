#pragma once

#include "platform/core/uuid.h"
#include "platform/state/notifier.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace qv {

// The latest local word count of each scene saved since start, shown in place of the record's count,
// and the character count where the editor or the save gave one. Scenes keep the order in which
// they were first saved.
struct SceneWordCounts {
  std::vector<std::pair<QString, std::int64_t>> counts;
  std::vector<std::pair<QString, std::int64_t>> characters;
  std::optional<std::int64_t> of(const Uuid& sceneId) const;
  std::optional<std::int64_t> charactersOf(const Uuid& sceneId) const;
  bool operator==(const SceneWordCounts&) const = default;
};

class SceneWordCountOverrides : public state::Notifier<SceneWordCounts> {
 public:
  SceneWordCounts build(state::Ref&) override { return {}; }
  // Publishes a new map unless it already holds exactly these counts.
  void set(const Uuid& sceneId, std::int64_t wordCount, std::optional<std::int64_t> characterCount = std::nullopt);
};

extern const state::NotifierProvider<SceneWordCountOverrides> sceneWordCountOverridesProvider;

}  // namespace qv
