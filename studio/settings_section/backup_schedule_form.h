#pragma once

// What the schedule editor holds while the author fills it in, and the schedule its Save makes. The
// dialog only shows this and forwards choices to it.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#endif

#include <QString>

#include <optional>
#include <vector>

namespace qv {

class BackupScheduleForm {
 public:
  // A new schedule (daily at 02:00 UTC, all projects, ZIP, keeping 10, no folder) on the first valid
  // account, else the first; or the edited one's values.
  BackupScheduleForm(const std::vector<CloudStorageConnectionStatus>& accounts, std::optional<BackupSchedule> edited);

  // Another account: the folder chosen in the old one means nothing there.
  void chooseConnection(Uuid connectionId);
  // The picker's answer: its id (the root's is empty) and its path, or its name without one.
  void chooseFolder(const CloudStorageFolder& folder);

  // The values a time list offers: 0 to `max` in `step`s, plus `current` when it is off that grid.
  static std::vector<int> timeChoices(int max, int step, int current);
  static const std::vector<int>& keepChoices();

  struct SaveOutcome {
    QString error;                          // set: stay open and show it
    std::optional<BackupSchedule> schedule;  // set: close with it
  };
  // Neither is set without an author: the dialog stays open and says nothing.
  SaveOutcome save(const std::optional<AuthorProfile>& author, Timestamp now) const;

  bool isNew() const { return !m_edited.has_value(); }

  std::optional<Uuid> connectionId;
  std::optional<Uuid> projectId;
  // Whether a folder was chosen at all: the storage's root is chosen with the empty id.
  bool folderChosen = false;
  QString folderId;
  std::optional<QString> folderPath;
  BackupFrequency frequency = BackupFrequency::daily;
  int hour = 2;
  int minute = 0;
  int weekday = 1;
  int dayOfMonth = 1;
  bool includeZip = true;
  bool includeDocx = false;
  bool includePdf = false;
  bool includeEpub = false;
  int keep = 10;

 private:
  std::optional<BackupSchedule> m_edited;
};

}  // namespace qv
