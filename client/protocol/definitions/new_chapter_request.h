#pragma once

// NewChapterRequest: asks for a new chapter in a draft.

#include "client/protocol/record.h"

namespace qv {

struct NewChapterRequest {
  Uuid draftId;
  QString title;
  std::optional<bool> skipInitialScene{};
  std::optional<Uuid> partId{};
};

}  // namespace qv

QV_RECORD(qv::NewChapterRequest, "NewChapterRequest", QV_REQ(draftId), QV_REQ(title), QV_OPT(skipInitialScene),
          QV_OPT(partId));
