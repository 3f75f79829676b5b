#pragma once

// Every write of a mind map: to the server when online (then the event and a reload of the project's
// list), otherwise into the cached list and the offline write queue. Online failures are logged and
// passed on unchanged; the caller shows its own message.

#include "client/protocol/definitions/mind_map.h"
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"

#include <qcoro/qcorotask.h>

#include <variant>

namespace qv {

class MindMapActions {
 public:
  static QCoro::Task<MindMap> createMindMap(state::SharedRef ref, MindMap mindMap);
  // Marks the save as the studio's own first, so its echo from the update stream reloads no tab.
  static QCoro::Task<MindMap> updateMindMap(state::SharedRef ref, MindMap mindMap);
  static QCoro::Task<void> deleteMindMap(state::SharedRef ref, MindMap mindMap);

  struct Add {
    MindMap mindMap;
  };
  struct Update {
    MindMap mindMap;
  };
  struct Remove {
    Uuid id;
  };
  // Rewrites the project's cached list (a missing entry counts as empty).
  static QCoro::Task<void> _patchMindMapList(state::SharedRef ref, Uuid projectId, std::variant<Add, Update, Remove> change);
};

// Registers the rule of the mind-map kind for server notices; the start-up calls it once (studio/app's
// registerStudioFeatures).
void registerMindMapUpdates();

}  // namespace qv
