#pragma once

// NewDraftRequest: asks for a new draft of a book.

#include "client/protocol/record.h"

namespace qv {

struct NewDraftRequest {
  QString name;
  Uuid bookId;
  std::optional<Uuid> sourceDraftId{};
  std::optional<bool> skipInitialContent{};
};

}  // namespace qv

QV_RECORD(qv::NewDraftRequest, "NewDraftRequest", QV_REQ(name), QV_REQ(bookId), QV_OPT(sourceDraftId),
          QV_OPT(skipInitialContent));
