#pragma once

// One released version, as the server's pipeline keeps it. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct AppRelease {
  std::optional<std::int64_t> id{};
  QString version;
  std::int64_t buildNumber;
  QString releaseNotes;
  bool isRequired;
  Timestamp releasedAt;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::AppRelease, "AppRelease", QV_OPT(id), QV_REQ(version), QV_REQ(buildNumber),
          QV_REQ(releaseNotes), QV_REQ(isRequired), QV_REQ(releasedAt), QV_REQ(createdAt));
