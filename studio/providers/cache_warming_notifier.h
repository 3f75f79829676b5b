#pragma once

// Copies the text of every scene of the current project into the disk cache in the background, one
// scene at a time and only for scenes not cached yet, so that the project can be opened offline.

#include "platform/core/uuid.h"
#include "platform/state/notifier.h"

#include <memory>
#include <optional>
#include <vector>

namespace qv {

struct Project;

struct WarmingState {
  int total = 0;  // scenes to fetch in the current run
  int done = 0;   // scenes handled so far
  bool active = false;
  bool operator==(const WarmingState&) const = default;
};

class CacheWarmingNotifier : public state::Notifier<WarmingState> {
 public:
  CacheWarmingNotifier();
  ~CacheWarmingNotifier() override;

  WarmingState build(state::Ref& ref) override;

  // The scene ids of a project: each book's drafts' chapters' scenes, in that order.
  static std::vector<Uuid> collectScenes(const Project& project);

  struct Life;

 private:
  void _maybeWarm(const Project* project);

  friend struct CacheWarmingSteps;

  std::shared_ptr<Life> _life;
  std::shared_ptr<state::Ref> _ref;
  // A project is warmed at most once in the life of the notifier, however its run ended.
  std::optional<Uuid> _lastProjectId;
  bool _running = false;
};

extern const state::NotifierProvider<CacheWarmingNotifier> cacheWarmingProvider;

}  // namespace qv
