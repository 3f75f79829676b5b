#pragma once

// One folder of a linked storage account. The root of the storage is the folder with the empty id.

#include "client/protocol/record.h"

namespace qv {

struct CloudStorageFolder {
  // The storage service's own id, not a UUID.
  QString id;
  QString name;
  std::optional<QString> path{};
  bool hasChildren = false;
};

}  // namespace qv

QV_RECORD(qv::CloudStorageFolder, "CloudStorageFolder", QV_REQ(id), QV_REQ(name), QV_OPT(path),
          QV_DEF(hasChildren));
