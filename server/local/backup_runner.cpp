/*
 * Runs backup schedules, both when they fall due and when an author asks, without holding up the
 * caller while archives are made. The database work goes through m_call to the runner's own routes
 * (recover, due, start, finish), while building and writing ZIP files happens on a one-thread
 * pool. The start route leaves a job in m_pending; the reply handler moves it to m_running and the
 * pool, and the finish step stores the outcome and clears it. A schedule in either map is busy and
 * is not started again. Replies may arrive after the runner has gone, so their handlers hold a
 * QPointer.
 */
#include "server/local/backup_runner.h"

#include "server/local/backup_folders.h"
#include "server/local/backup_job.h"
#include "server/local/call_context.h"

#include "client/protocol/definitions/backup_schedule.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace qv::server {

// Walks the calendar day by day for the first fitting time strictly later than `after`: a daily
// 02:00 schedule asked at exactly 02:00 gives tomorrow.
Timestamp nextBackupRun(const BackupSchedule& schedule, Timestamp after) {
  const QDateTime from = after.toDateTime();
  const QTime at(int(std::clamp<std::int64_t>(schedule.hourUtc, 0, 23)),
                 int(std::clamp<std::int64_t>(schedule.minuteUtc, 0, 59)));
  const int weekday = int(std::clamp<std::int64_t>(schedule.dayOfWeek.value_or(1), 1, 7));
  const int monthDay = int(std::clamp<std::int64_t>(schedule.dayOfMonth.value_or(1), 1, 31));
  // A monthly run comes within two months, a weekly one within a week.
  for (QDate day = from.date(); day <= from.date().addDays(62); day = day.addDays(1)) {
    bool runs = true;
    if (schedule.frequency == BackupFrequency::weekly) runs = day.dayOfWeek() == weekday;
    // A day the month lacks falls back to its last one: 31 runs on 30 April, and on 28 or 29
    // February.
    if (schedule.frequency == BackupFrequency::monthly) runs = day.day() == std::min(monthDay, day.daysInMonth());
    const QDateTime candidate(day, at, Qt::UTC);
    if (runs && candidate > from) return Timestamp::fromDateTime(candidate);
  }
  return Timestamp::fromDateTime(from.addDays(1));
}

namespace backup_runner {
namespace {

// Builds and writes the job's archives; runs on the runner's thread, touching the job and the folders only.
void perform(BackupJob& job, const BackupFolders& folders) {
  // The first project that fails ends the run. Archives written before it stay in job.files, so
  // they are still recorded and count towards retention.
  for (const ProjectExportInput& input : job.projects) {
    try {
      const QByteArray zip = ProjectExportGenerator::generate(input);
      // Two projects of the same name share the stamp as well; write then adds " (2)" to the
      // second.
      job.files << folders.write(job.authorId, job.folderId,
                                 BackupFolders::fileNameOf(input.project.name) + u' ' + job.stamp,
                                 QStringLiteral(".zip"), zip);
      job.bytes += zip.size();
    } catch (const std::exception& e) {
      const Error* error = dynamic_cast<const Error*>(&e);
      job.error = QStringLiteral("Could not back up \"%1\": %2")
                      .arg(input.project.name, error ? error->message() : QString::fromUtf8(e.what()));
      return;
    }
  }
}

Json parsedOr(const QByteArray& body, Json fallback) {
  try {
    return parseJson(body);
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace
}  // namespace backup_runner

using namespace backup_runner;

// Members are initialised in the order they are declared, so m_options must stay declared ahead of
// m_folders, which reads it.
BackupRunner::BackupRunner(BackupOptions options, Call call, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_call(std::move(call)),
      m_folders(std::make_unique<BackupFolders>(m_options.folder)),
      m_pool(std::make_unique<QThreadPool>()),
      m_timer(new QTimer(this)) {
  // One run at a time: backups are no hurry, and the server's other work keeps its cores.
  m_pool->setMaxThreadCount(1);
  m_timer->setInterval(m_options.checkInterval);
  connect(m_timer, &QTimer::timeout, this, &BackupRunner::checkDue);
}

BackupRunner::~BackupRunner() {
  // A run under way finishes writing its file; its outcome is not stored (the next start records it as cut short).
  m_pool->waitForDone();
}

// The router is kept by address and must outlive its use here: the start step reads the projects
// through it.
void BackupRunner::install(Router& router) {
  m_router = &router;
  installBackupRoutes(router, *this);
}

void BackupRunner::start() {
  m_timer->start();
  // The first check comes as soon as the event loop turns, not a whole interval later.
  QTimer::singleShot(0, this, &BackupRunner::checkDue);
}

qint64 BackupRunner::now() const {
  return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch();
}

// This call is answered only when its run is over, so it cannot be served by a route that returns
// its result at once.
bool BackupRunner::takes(const QString& endpoint, const QString& method) {
  return endpoint == u"backup" && method == u"runNow";
}

void BackupRunner::stash(const QString& scheduleId, std::shared_ptr<BackupJob> job) {
  m_pending.insert(scheduleId, std::move(job));
}

bool BackupRunner::busy(const QString& scheduleId) const {
  return m_pending.contains(scheduleId) || m_running.contains(scheduleId);
}

// The authorization travels on to the start route, which refuses a manual run of a schedule the
// caller does not own.
void BackupRunner::runNow(const QByteArray& body, const QByteArray& authorization,
                          std::function<void(HttpReply)> answer) {
  const Json args = parsedOr(body, Json());
  const Json id = args.is_object() ? args.value("scheduleId", Json()) : Json();
  if (!id.is_string()) return answer({400, "scheduleId must be an id"});
  run(jsonToQString(id.get<std::string>()), true, authorization, std::move(answer));
}

void BackupRunner::checkDue() {
  const QPointer<BackupRunner> self(this);
  const auto due = [self] {
    if (!self) return;
    self->m_call(kBackupRunnerEndpoint, R"({"method":"due"})", {}, [self](const HttpReply& reply) {
      if (!self) return;
      if (reply.status != 200) qWarning("The backup schedules could not be read: %s", reply.body.constData());
      const Json ids = reply.status == 200 ? parsedOr(reply.body, Json::array()) : Json::array();
      // The due route has already moved these schedules to their next time, so a start refused
      // here waits for that time.
      for (const Json& id : ids)
        if (id.is_string()) self->run(jsonToQString(id.get<std::string>()), false, {}, nullptr);
      emit self->checked();
    });
  };
  if (m_recovered) return due();
  // Set before the call, so a timer tick arriving ahead of the reply does not ask for recovery
  // twice.
  m_recovered = true;
  m_call(kBackupRunnerEndpoint, R"({"method":"recover"})", {}, [due](const HttpReply& reply) {
    if (reply.status != 200) qWarning("The backups cut short could not be recorded: %s", reply.body.constData());
    due();
  });
}

void BackupRunner::run(const QString& scheduleId, bool manual, const QByteArray& authorization,
                       std::function<void(HttpReply)> answer) {
  Json args{{"method", "start"}, {"scheduleId", scheduleId.toStdString()}, {"manual", manual}};
  const QPointer<BackupRunner> self(this);
  m_call(kBackupRunnerEndpoint, dumpJson(args), authorization, [self, scheduleId, answer](HttpReply reply) {
    if (!self) return;
    std::shared_ptr<BackupJob> job = self->m_pending.take(scheduleId);
    if (reply.status != 200 || !job) {
      // Refused, or over already: a run whose projects could not be read is stored as failed at once.
      const bool stored = reply.status == 200 && !parsedOr(reply.body, Json()).is_null();
      if (answer) answer(std::move(reply));
      if (stored) emit self->runFinished(scheduleId, false);
      return;
    }
    self->m_running.insert(scheduleId);
    BackupRunner* runner = self.data();
    // The pool is waited for before the runner goes, and a call queued to a runner that has gone is dropped.
    runner->m_pool->start([runner, job, answer] {
      perform(*job, *runner->m_folders);
      // Queued, so that finish runs on the runner's own thread rather than the pool's.
      QMetaObject::invokeMethod(runner, [runner, job, answer] { runner->finish(job, answer); }, Qt::QueuedConnection);
    });
  });
}

void BackupRunner::finish(std::shared_ptr<BackupJob> job, std::function<void(HttpReply)> answer) {
  Json args{{"method", "finish"}, {"runId", job->runId.toStdString()}, {"bytes", job->bytes}};
  Json files = Json::array();
  for (const QString& file : job->files) files.push_back(file.toStdString());
  args["files"] = std::move(files);
  // The finish route takes a missing error as success.
  if (!job->error.isEmpty()) args["error"] = job->error.toStdString();
  const QPointer<BackupRunner> self(this);
  m_call(kBackupRunnerEndpoint, dumpJson(args), {}, [self, job, answer](HttpReply reply) {
    if (!self) return;
    // Cleared whatever the reply says; otherwise the schedule would stay busy and never run again.
    self->m_running.remove(job->scheduleId);
    bool succeeded = false;
    if (reply.status == 200) {
      const Json out = parsedOr(reply.body, Json::object());
      // Old archives go only once the new outcome is stored. Retention counts runs, not files:
      // with 3 kept, a fourth run that wrote files gives up all the files of the oldest.
      for (const Json& file : out.value("stale", Json::array()))
        if (file.is_string()) self->m_folders->remove(job->authorId, jsonToQString(file.get<std::string>()));
      succeeded = job->error.isEmpty() && out.contains("run");
      // No run: its schedule was deleted while it ran (the files stay).
      if (out.contains("run")) reply.body = dumpJson(out["run"]);
      else reply = HttpReply{404, {}};
    } else {
      qWarning("The outcome of a backup could not be stored: %s", reply.body.constData());
    }
    if (answer) answer(std::move(reply));
    emit self->runFinished(job->scheduleId, succeeded);
  });
}

}  // namespace qv::server
