#pragma once

// SceneContent: the stored text of one scene.

#include "client/protocol/record.h"

namespace qv {

struct SceneContent {
  Uuid id = Uuid::mint();
  std::optional<QString> content{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::SceneContent, "SceneContent", QV_DEF(id), QV_OPT(content), QV_REQ(createdAt), QV_OPT(updatedAt));
