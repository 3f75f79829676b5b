#pragma once

// The words of the backups card: how an account, a destination, a cadence and the outcome of a
// sign-in or a run read. Pure, so a table test covers them.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#endif

#include <QString>

#include <exception>
#include <vector>

namespace qv {

// 1 "Monday" … 7 "Sunday"; below 1 counts as Monday, above 7 as Sunday.
QString backupWeekdayName(std::int64_t day);
// "02:00 UTC".
QString backupTimeText(std::int64_t hour, std::int64_t minute);
// "Daily at 02:00 UTC", "Weekly on Monday at …", "Monthly on day 1 at …" (an absent day counts as 1).
QString backupCadenceText(const BackupSchedule& schedule);
// "ZIP · DOCX · PDF · EPUB" for the chosen ones, or "No formats selected".
QString backupFormatsText(const BackupSchedule& schedule);
// Cadence, formats and retention: "Daily at 02:00 UTC  ·  ZIP  ·  keep 10".
QString backupSummaryText(const BackupSchedule& schedule);
// "Dropbox · wren@example.test" for the schedule's account, "Storage account" when none matches.
QString backupAccountText(const BackupSchedule& schedule, const std::vector<CloudStorageConnectionStatus>& accounts);
// The account, " → " and the folder's path, or "chosen folder" without one.
QString backupDestinationText(const BackupSchedule& schedule,
                              const std::vector<CloudStorageConnectionStatus>& accounts);
// The display name and, when there is one, " · " and the account's label (the editor's account list).
QString backupAccountChoiceText(const CloudStorageConnectionStatus& account);

// The card's message after a sign-in: the text and whether it reports a problem.
struct BackupCardMessage {
  QString text;
  bool error = false;
};
BackupCardMessage backupConnectedMessage(const CloudStorageConnectionStatus& status);
// "Backup complete — N file(s) uploaded." or "Backup failed: " with the run's error.
QString backupRunText(const BackupRun& run);
// An error's text as these views show it: the sign-in's own failures read "Exception: " and the message.
QString backupErrorText(const std::exception_ptr& error);

}  // namespace qv
