#pragma once

// PlotThreadCell: the note of one thread at one manuscript scene.

#include "client/protocol/record.h"

namespace qv {

struct PlotThreadCell {
  Uuid id = Uuid::mint();
  Uuid threadId;
  Uuid sceneId;
  QString note;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PlotThreadCell, "PlotThreadCell", QV_DEF(id), QV_REQ(threadId), QV_REQ(sceneId), QV_REQ(note),
          QV_REQ(createdAt), QV_OPT(updatedAt));
