/*
 * Carries the timing, state and totals of one backup run, with the schedule and author held as ids
 * rather than nested records.
 */
#pragma once

// One run of a backup schedule.

#include "client/protocol/definitions/backup_run_status.h"
#include "client/protocol/record.h"

namespace qv {

struct BackupRun {
  // Minted anew for each run built without an id; copying a run keeps the same id.
  Uuid id = Uuid::mint();
  Uuid scheduleId;
  Uuid authorId;
  Timestamp startedAt;
  // None while the run is under way.
  std::optional<Timestamp> finishedAt{};
  BackupRunStatus status;
  bool triggeredManually = false;
  // Empty is distinct from 0, which is a real count.
  std::optional<std::int64_t> fileCount{};
  std::optional<std::int64_t> totalBytes{};
  std::optional<QString> errorMessage{};
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::BackupRun, "BackupRun", QV_DEF(id), QV_REQ(scheduleId), QV_REQ(authorId), QV_REQ(startedAt),
          QV_OPT(finishedAt), QV_REQ(status), QV_DEF(triggeredManually), QV_OPT(fileCount),
          QV_OPT(totalBytes), QV_OPT(errorMessage), QV_OPT(createdAt));
