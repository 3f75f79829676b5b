/*
 * Builds the wording that the schedule tiles and the settings card put on screen. Small pieces
 * feed larger ones: the summary joins cadence and formats, the cadence takes its weekday and time
 * from their own helpers, and the destination starts with the account's text. Optional fields are
 * tested first or given a fallback, so a record with gaps still reads as a whole phrase.
 */
#include "studio/settings_section/backup_schedule_texts.h"

#include "platform/async/user_action.h"
#include "studio/providers/backup_provider.h"
#include "studio/services/cloud_backup_oauth.h"

#include <QStringList>

namespace qv {

QString backupWeekdayName(std::int64_t day) {
  static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  // The clamp keeps the index inside the seven-entry table whatever day is stored: 0 becomes 1 and
  // reads names[0], Monday, while 9 becomes 7 and reads names[6], Sunday.
  return QString::fromLatin1(names[std::clamp<std::int64_t>(day, 1, 7) - 1]);
}

QString backupTimeText(std::int64_t hour, std::int64_t minute) {
  // Both numbers are zero-padded to two digits in base 10, so hour 7 and minute 5 give "07:05
  // UTC". The stored UTC time is shown as it is, with no shift to local time.
  return QStringLiteral("%1:%2 UTC").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString backupCadenceText(const BackupSchedule& schedule) {
  const QString time = backupTimeText(schedule.hourUtc, schedule.minuteUtc);
  switch (schedule.frequency) {
    case BackupFrequency::daily: return QStringLiteral("Daily at ") + time;
    case BackupFrequency::weekly:
      return QStringLiteral("Weekly on ") + backupWeekdayName(schedule.dayOfWeek.value_or(1)) + QStringLiteral(" at ") + time;
    case BackupFrequency::monthly:
      return QStringLiteral("Monthly on day ") + QString::number(schedule.dayOfMonth.value_or(1)) + QStringLiteral(" at ") +
             time;
  }
  // Reached only when the frequency holds a value outside the three cases; the time alone is then
  // still shown.
  return time;
}

QString backupFormatsText(const BackupSchedule& schedule) {
  QStringList formats;
  if (schedule.includeZip) formats << QStringLiteral("ZIP");
  if (schedule.includeDocx) formats << QStringLiteral("DOCX");
  if (schedule.includePdf) formats << QStringLiteral("PDF");
  if (schedule.includeEpub) formats << QStringLiteral("EPUB");
  return formats.isEmpty() ? QStringLiteral("No formats selected") : formats.join(QStringLiteral(" · "));
}

QString backupSummaryText(const BackupSchedule& schedule) {
  return backupCadenceText(schedule) + QStringLiteral("  ·  ") + backupFormatsText(schedule) +
         QStringLiteral("  ·  keep ") + QString::number(schedule.retentionCount);
}

QString backupAccountChoiceText(const CloudStorageConnectionStatus& account) {
  QString text = cloudStorageDisplayName(account.provider);
  if (account.accountLabel) text += QStringLiteral(" · ") + *account.accountLabel;
  return text;
}

QString backupAccountText(const BackupSchedule& schedule, const std::vector<CloudStorageConnectionStatus>& accounts) {
  for (const CloudStorageConnectionStatus& account : accounts)
    if (account.id == schedule.connectionId) return backupAccountChoiceText(account);
  return QStringLiteral("Storage account");
}

QString backupDestinationText(const BackupSchedule& schedule,
                              const std::vector<CloudStorageConnectionStatus>& accounts) {
  return backupAccountText(schedule, accounts) + QStringLiteral(" → ") +
         schedule.destinationFolderPath.value_or(QStringLiteral("chosen folder"));
}

BackupCardMessage backupConnectedMessage(const CloudStorageConnectionStatus& status) {
  if (status.isValid) {
    QString text = QStringLiteral("Connected ") + cloudStorageDisplayName(status.provider);
    if (status.accountLabel) text += QStringLiteral(" (") + *status.accountLabel + QStringLiteral(")");
    return {text + QStringLiteral("."), false};
  }
  // A sign-in can finish and still leave an account that is not valid, so this counts as a problem
  // and the card colours it as an error.
  return {status.lastError.value_or(QStringLiteral("Connected, but the account needs attention.")), true};
}

QString backupRunText(const BackupRun& run) {
  if (run.status == BackupRunStatus::success)
    return QStringLiteral("Backup complete — ") + QString::number(run.fileCount.value_or(0)) +
           QStringLiteral(" file(s) uploaded.");
  return QStringLiteral("Backup failed: ") + run.errorMessage.value_or(QStringLiteral("unknown error"));
}

QString backupErrorText(const std::exception_ptr& error) {
  try {
    // Rethrowing lets the catch clauses pick the wording by the exception's type. The pointer must
    // hold an exception, as rethrowing a null one is undefined behaviour.
    std::rethrow_exception(error);
  } catch (const CloudSignInError& e) {
    return QStringLiteral("Exception: ") + e.message();
  } catch (...) {
    return describeException(error);
  }
}

}  // namespace qv
