#pragma once

// One backup run between the call that reads what it backs up and the call that stores its outcome.
// Heavy (the project export's records): include it only in the backup sources.

#include "export/project/project_export_generator.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qv::server {

class BackupRunner;
class Router;

struct BackupJob {
  QString runId;
  QString scheduleId;
  QString authorId;
  // The destination: a folder of the author's (BackupFolders).
  QString folderId;
  // The run's time as the file names carry it ("2031-03-04 0200 UTC").
  QString stamp;
  std::vector<ProjectExportInput> projects;

  // What the run wrote: the files' paths from the author's folder and their bytes; and why it stopped
  // when it failed.
  QStringList files;
  qint64 bytes = 0;
  QString error;
};

// The routes of backup_routes.cpp: "cloudStorage" and "backup" as the studio calls them, and the
// runner's own under kBackupRunnerEndpoint, which no address reaches.
inline const QString kBackupRunnerEndpoint = QStringLiteral("local/backups");
void installBackupRoutes(Router& router, BackupRunner& runner);

}  // namespace qv::server
