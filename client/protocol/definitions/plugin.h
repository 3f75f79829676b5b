#pragma once

// One server-side plugin. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct Plugin {
  std::optional<std::int64_t> id{};
  QString name;
  QString description;
  Timestamp createdAt;
  Timestamp updatedAt;
};

}  // namespace qv

QV_RECORD(qv::Plugin, "Plugin", QV_OPT(id), QV_REQ(name), QV_REQ(description), QV_REQ(createdAt),
          QV_REQ(updatedAt));
