/*
 * Carries one build as plain data, from its version and target platform to its status, output
 * locations and any error text.
 */
#pragma once

// One build in the server's build pipeline. The studio never builds or reads it.

#include "client/protocol/definitions/app_build_platform.h"
#include "client/protocol/definitions/build_status.h"
#include "client/protocol/record.h"

namespace qv {

struct AppBuild {
  // Starts empty, whereas records such as BackupRun mint a Uuid for themselves on construction.
  std::optional<std::int64_t> id{};
  QString version;
  // Like platform and status, this has no initial value, so a plain "AppBuild b;" leaves it
  // indeterminate until assigned.
  std::int64_t buildNumber;
  AppBuildPlatform platform;
  BuildStatus status;
  std::optional<QString> gcsPath{};
  std::optional<QString> downloadUrl{};
  std::optional<QString> logOutput{};
  std::optional<QString> errorMessage{};
  std::optional<std::int64_t> releaseId{};
  Timestamp createdAt;
  std::optional<Timestamp> completedAt{};
};

}  // namespace qv

QV_RECORD(qv::AppBuild, "AppBuild", QV_OPT(id), QV_REQ(version), QV_REQ(buildNumber), QV_REQ(platform),
          QV_REQ(status), QV_OPT(gcsPath), QV_OPT(downloadUrl), QV_OPT(logOutput), QV_OPT(errorMessage),
          QV_OPT(releaseId), QV_REQ(createdAt), QV_OPT(completedAt));
