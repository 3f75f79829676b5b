#pragma once

// Where a backup can go: the three cloud storage services, or a folder on the server's own computer
// (a server that cannot reach those services offers that folder as its one storage).

#include "client/protocol/record.h"

namespace qv {

enum class CloudStorageProvider { googleDrive, dropbox, oneDrive, serverFolder };

}  // namespace qv

QV_ENUM(qv::CloudStorageProvider, "CloudStorageProvider", "googleDrive", "dropbox", "oneDrive", "serverFolder");
