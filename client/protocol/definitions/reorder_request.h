#pragma once

// ReorderRequest: a list of ids in their new order.

#include "client/protocol/record.h"

namespace qv {

struct ReorderRequest {
  std::vector<Uuid> ids;
};

}  // namespace qv

QV_RECORD(qv::ReorderRequest, "ReorderRequest", QV_REQ(ids));
