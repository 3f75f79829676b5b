#pragma once

// The cloud storage services a backup can go to.

#include "client/protocol/record.h"

namespace qv {

enum class CloudStorageProvider { googleDrive, dropbox, oneDrive };

}  // namespace qv

QV_ENUM(qv::CloudStorageProvider, "CloudStorageProvider", "googleDrive", "dropbox", "oneDrive");
