#pragma once

// Backups on the server's own computer. The server offers one storage: a folder of the author's under the
// backups folder (BackupFolders), shown to the studio as one linked account of the kind "serverFolder";
// the cloud storage services cannot be linked from one computer. Schedules and their runs are stored in
// the database; a run writes each project it backs up as the ZIP archive of the project export, named
// after the project and the time of the run, and keeps the files of the schedule's newest runs only, as
// many as the schedule says.
//
// A run reads the projects in a call of its own (so it sees them as one snapshot, and as their author may
// read them), builds and writes the archives on a thread of its own while the server answers other calls,
// then stores its outcome in a second call. A timer starts the schedules that are due; a schedule whose
// time passed while the server was stopped runs once when it starts again, and a run the stop cut short
// is recorded as failed.

#include "server/local/http_front.h"

#include "platform/core/timestamp.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;
class QTimer;

namespace qv {
struct BackupSchedule;
}

namespace qv::server {

class BackupFolders;
class Router;
struct BackupJob;

struct BackupOptions {
  // The backups folder; empty: a temporary folder that goes with the server.
  QString folder;
  // Milliseconds since the epoch; the system clock when not set.
  std::function<qint64()> clock;
  // How often the schedules are looked at.
  std::chrono::milliseconds checkInterval{30'000};
};

// The first moment after `after` at which the schedule runs: at its hour and minute (UTC) every day, on its
// weekday (Monday when it names none), or on its day of the month (the 1st when it names none; the month's
// last day when the month is shorter).
Timestamp nextBackupRun(const BackupSchedule& schedule, Timestamp after);

class BackupRunner : public QObject {
  Q_OBJECT
 public:
  // How the runner makes its calls to the server's routes: the endpoint, the body and the "authorization"
  // value, answered once what the call wrote is stored.
  using Call = std::function<void(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                                  std::function<void(HttpReply)> answer)>;

  BackupRunner(BackupOptions options, Call call, QObject* parent = nullptr);
  ~BackupRunner() override;

  // The "cloudStorage" and "backup" routes, and the runner's own.
  void install(Router& router);
  // Starts looking at the schedules: once at once, then at every interval.
  void start();

  // Whether the call is the one the runner answers itself: "backup.runNow", answered once the run is over.
  static bool takes(const QString& endpoint, const QString& method);
  void runNow(const QByteArray& body, const QByteArray& authorization, std::function<void(HttpReply)> answer);
  // Starts the schedules that are due now.
  void checkDue();

  const BackupFolders& folders() const { return *m_folders; }
  qint64 now() const;

  // The runner's side of its routes (they run on the server's thread): a job waiting for its run to be
  // stored, and whether a schedule's run is being prepared or under way.
  void stash(const QString& scheduleId, std::shared_ptr<BackupJob> job);
  bool busy(const QString& scheduleId) const;
  const Router& router() const { return *m_router; }

 signals:
  // A look at the schedules is done: the due ones have been started.
  void checked();
  // A run has stored its outcome.
  void runFinished(const QString& scheduleId, bool succeeded);

 private:
  // Runs the schedule: `authorization` is the author's for a run they asked for, empty for a due one.
  void run(const QString& scheduleId, bool manual, const QByteArray& authorization,
           std::function<void(HttpReply)> answer);
  void finish(std::shared_ptr<BackupJob> job, std::function<void(HttpReply)> answer);

  BackupOptions m_options;
  Call m_call;
  std::unique_ptr<BackupFolders> m_folders;
  const Router* m_router = nullptr;
  QHash<QString, std::shared_ptr<BackupJob>> m_pending;
  QSet<QString> m_running;
  bool m_recovered = false;
  std::unique_ptr<QThreadPool> m_pool;
  QTimer* m_timer;
};

}  // namespace qv::server
