#pragma once

#include "platform/core/uuid.h"
#include "platform/state/notifier.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace qv {

// The latest local word count of each scene saved since start, shown in place of the record's count.
// Scenes keep the order in which they were first saved.
struct SceneWordCounts {
  std::vector<std::pair<QString, std::int64_t>> counts;
  std::optional<std::int64_t> of(const Uuid& sceneId) const;
  bool operator==(const SceneWordCounts&) const = default;
};

class SceneWordCountOverrides : public state::Notifier<SceneWordCounts> {
 public:
  SceneWordCounts build(state::Ref&) override { return {}; }
  // Publishes a new map unless it already holds exactly this count.
  void set(const Uuid& sceneId, std::int64_t wordCount);
};

extern const state::NotifierProvider<SceneWordCountOverrides> sceneWordCountOverridesProvider;

}  // namespace qv
