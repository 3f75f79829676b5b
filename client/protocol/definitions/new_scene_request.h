#pragma once

// NewSceneRequest: asks for a new scene in a chapter.

#include "client/protocol/record.h"

namespace qv {

struct NewSceneRequest {
  Uuid chapterId;
  QString name;
  std::optional<QString> notes{};
};

}  // namespace qv

QV_RECORD(qv::NewSceneRequest, "NewSceneRequest", QV_REQ(chapterId), QV_REQ(name), QV_OPT(notes));
