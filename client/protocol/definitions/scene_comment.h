#pragma once

// SceneComment: one comment on a scene, anchored to a range of its text.

#include "client/protocol/record.h"

namespace qv {

struct Scene;

struct SceneComment {
  Uuid id = Uuid::mint();
  Uuid sceneId;
  Nested<Scene> scene{};
  Uuid authorProfileId;
  std::optional<QString> authorPenName{};
  std::optional<Uuid> parentId{};
  QString body;
  std::optional<std::int64_t> anchorIndex{};
  std::optional<std::int64_t> anchorLength{};
  std::optional<QString> anchorQuote{};
  std::optional<Timestamp> resolvedAt{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::SceneComment, "SceneComment", QV_DEF(id), QV_REQ(sceneId), QV_OPT(scene), QV_REQ(authorProfileId),
          QV_OPT(authorPenName), QV_OPT(parentId), QV_REQ(body), QV_OPT(anchorIndex), QV_OPT(anchorLength),
          QV_OPT(anchorQuote), QV_OPT(resolvedAt), QV_REQ(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
