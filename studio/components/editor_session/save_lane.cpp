#include "studio/components/editor_session/save_lane.h"

#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QHash>

namespace qv {

namespace {
// The lanes with a session holding them, per container.
using SaveLanes = QHash<QString, std::weak_ptr<SaveLane>>;
const state::Provider<std::shared_ptr<SaveLanes>> saveLanesProvider(
    [](state::Ref&) { return std::make_shared<SaveLanes>(); }, {.name = QStringLiteral("saveLanesProvider")});
}  // namespace

std::shared_ptr<SaveLane> SaveLane::of(state::Ref& ref, const QString& key) {
  SaveLanes& lanes = *ref.read(saveLanesProvider);
  if (auto existing = lanes.value(key).lock()) return existing;
  // Lanes nobody holds any more go as new ones come.
  for (auto it = lanes.begin(); it != lanes.end();) it = it->expired() ? lanes.erase(it) : std::next(it);
  auto fresh = std::make_shared<SaveLane>();
  lanes.insert(key, fresh);
  return fresh;
}

}  // namespace qv
