#pragma once

// WorldNodeSceneLink: ties one world node to one scene.

#include "client/protocol/record.h"

namespace qv {

struct Scene;
struct WorldNode;

struct WorldNodeSceneLink {
  Uuid id = Uuid::mint();
  Uuid worldNodeId;
  Nested<WorldNode> worldNode{};
  Uuid sceneId;
  Nested<Scene> scene{};
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::WorldNodeSceneLink, "WorldNodeSceneLink", QV_DEF(id), QV_REQ(worldNodeId), QV_OPT(worldNode),
          QV_REQ(sceneId), QV_OPT(scene), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
