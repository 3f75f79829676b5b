#pragma once

// WorldNodeMention: one place in a scene's text where a world node is named.

#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/record.h"

namespace qv {

struct Scene;
struct WorldNode;

struct WorldNodeMention {
  Uuid id = Uuid::mint();
  Uuid worldNodeId;
  Nested<WorldNode> worldNode{};
  Uuid sceneId;
  Nested<Scene> scene{};
  Uuid projectId;
  std::int64_t charOffset;
  std::int64_t charLength;
  QString matchedText;
  Timestamp updatedAt;
};

}  // namespace qv

QV_RECORD(qv::WorldNodeMention, "WorldNodeMention", QV_DEF(id), QV_REQ(worldNodeId), QV_OPT(worldNode), QV_REQ(sceneId),
          QV_OPT(scene), QV_REQ(projectId), QV_REQ(charOffset), QV_REQ(charLength), QV_REQ(matchedText),
          QV_REQ(updatedAt));
