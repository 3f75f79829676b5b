#pragma once

// The newest release for one platform, as the update check reads it.

#include "client/protocol/record.h"

namespace qv {

struct LatestReleaseInfo {
  QString version;
  std::int64_t buildNumber;
  QString releaseNotes;
  // Offered even for a version the user dismissed before.
  bool isRequired;
  QString downloadUrl;
  std::optional<QString> packageFormat{};
};

}  // namespace qv

QV_RECORD(qv::LatestReleaseInfo, "LatestReleaseInfo", QV_REQ(version), QV_REQ(buildNumber),
          QV_REQ(releaseNotes), QV_REQ(isRequired), QV_REQ(downloadUrl), QV_OPT(packageFormat));
