#pragma once

// One scheduled backup of an author's projects into a linked storage account.

#include "client/protocol/definitions/backup_frequency.h"
#include "client/protocol/definitions/backup_run_status.h"
#include "client/protocol/record.h"

namespace qv {

struct BackupSchedule {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Uuid connectionId;
  // None backs up every project of the author.
  std::optional<Uuid> projectId{};
  // Empty for the root of the storage.
  QString destinationFolderId;
  std::optional<QString> destinationFolderPath{};
  BackupFrequency frequency;
  std::int64_t hourUtc = 2;
  std::int64_t minuteUtc = 0;
  // Weekly schedules: 1 = Monday to 7 = Sunday.
  std::optional<std::int64_t> dayOfWeek{};
  // Monthly schedules.
  std::optional<std::int64_t> dayOfMonth{};
  bool includeZip = true;
  bool includeDocx = false;
  bool includePdf = false;
  bool includeEpub = false;
  std::int64_t retentionCount = 10;
  bool isActive = true;
  Timestamp nextRunAt;
  std::optional<Timestamp> lastRunAt{};
  std::optional<BackupRunStatus> lastRunStatus{};
  std::optional<QString> lastRunError{};
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::BackupSchedule, "BackupSchedule", QV_DEF(id), QV_REQ(authorId), QV_REQ(connectionId),
          QV_OPT(projectId), QV_REQ(destinationFolderId), QV_OPT(destinationFolderPath), QV_REQ(frequency),
          QV_DEF(hourUtc), QV_DEF(minuteUtc), QV_OPT(dayOfWeek), QV_OPT(dayOfMonth), QV_DEF(includeZip),
          QV_DEF(includeDocx), QV_DEF(includePdf), QV_DEF(includeEpub), QV_DEF(retentionCount),
          QV_DEF(isActive), QV_REQ(nextRunAt), QV_OPT(lastRunAt), QV_OPT(lastRunStatus), QV_OPT(lastRunError),
          QV_OPT(createdAt), QV_OPT(updatedAt));
