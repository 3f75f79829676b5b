#pragma once

// SceneTagLink: the join record between one scene and one tag.

#include "client/protocol/record.h"

namespace qv {

struct Scene;
struct SceneTag;

struct SceneTagLink {
  Uuid id = Uuid::mint();
  Uuid sceneId;
  Nested<Scene> scene{};
  Uuid tagId;
  Nested<SceneTag> tag{};
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::SceneTagLink, "SceneTagLink", QV_DEF(id), QV_REQ(sceneId), QV_OPT(scene), QV_REQ(tagId), QV_OPT(tag),
          QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
