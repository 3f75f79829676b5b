// The calls of the backup settings: the one storage this server offers (a folder of the author's on its
// computer) with its subfolders, the author's schedules, and the runner's own steps of a run.

#include "server/local/backup_folders.h"
#include "server/local/backup_job.h"
#include "server/local/backup_runner.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "server/local/routes.h"

#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/cloud_storage_provider.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

namespace qv::server {

namespace backup_routes {
namespace {

const QString kSchedule = QStringLiteral("BackupSchedule");
const QString kRun = QStringLiteral("BackupRun");
// The server's own key of a stored run: the files it wrote, from the author's folder, while they are kept.
constexpr const char* kFilesKey = "files";
constexpr qint64 kMostKept = 1000;

// The id of the author's one storage: the same for the author on every call and every start.
QString connectionIdOf(const QString& profileId) {
  static const QUuid kNamespace(QStringLiteral("7b0c5a52-3f4e-4d6b-9a51-2f8e0c1d7a44"));
  return QUuid::createUuidV5(kNamespace, profileId.toUtf8()).toString(QUuid::WithoutBraces);
}

void requireConnection(const CallContext& ctx) {
  if (ctx.uuid("connectionId") != connectionIdOf(ctx.me().profileId)) throw CallError::notFound();
}

template <class R>
std::vector<R> decodeList(const Json& list) {
  std::vector<R> out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  for (const Json& item : list) out.push_back(fromJson<R>(item));
  return out;
}

// One of the server's routes called for the author inside this call, as the studio would call it: the
// run sees what its author may read, shaped as the studio's own export receives it.
Json callFor(CallContext& ctx, const Router& router, const Caller& author, const char* endpoint, const char* method,
             Json args) {
  const Router::Route* route = router.find(QString::fromLatin1(endpoint), QString::fromLatin1(method));
  if (!route) throw Error(QStringLiteral("The server cannot read what it backs up."));
  args["method"] = method;
  CallContext inner{ctx.store, ctx.accounts, ctx.hub, ctx.uploads, ctx.uploadsUrl, args, author, ctx.peer, {}, {}};
  Json result = route->handler(inner);
  return inner.encoded ? parseJson(*inner.encoded) : result;
}

// The author of a schedule as a caller of the routes; none when their account is gone.
std::optional<Caller> authorCaller(const Store& store, const QString& profileId) {
  QSqlQuery q = store.run(QStringLiteral("SELECT id, auth_user_id FROM accounts WHERE profile_id = ?"), {profileId});
  if (!q.next()) return std::nullopt;
  return Caller{q.value(0).toString(), profileId, q.value(1).toString(), QStringLiteral("backup"), 0, {}};
}

// Everything the project export of the studio reads, read the same way.
ProjectExportInput exportInputOf(CallContext& ctx, const Router& router, const Caller& author, Project project) {
  ProjectExportInput input;
  const Json projectArg{{"projectId", project.id.toStdString()}};
  for (const Book& book : project.books.value_or(std::vector<Book>{}))
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{}))
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{}))
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) {
          const Json text = callFor(ctx, router, author, "projects", "getSceneContent",
                                    Json{{"sceneId", scene.id.toStdString()}});
          input.sceneContents[scene.id] =
              text.is_string() ? std::optional(jsonToQString(text.get<std::string>())) : std::nullopt;
        }
  input.worldNodes = decodeList<WorldNode>(callFor(ctx, router, author, "world", "getAllNodes", projectArg));
  input.planningFolders =
      decodeList<PlanningFolder>(callFor(ctx, router, author, "planningFolder", "getFoldersForProject", projectArg));
  input.mindMaps = decodeList<MindMap>(callFor(ctx, router, author, "mindMap", "getMindMapsForProject", projectArg));
  input.researchBoards =
      decodeList<ResearchBoard>(callFor(ctx, router, author, "researchBoard", "getResearchBoardsForProject", projectArg));
  input.timelines = decodeList<Timeline>(callFor(ctx, router, author, "timeline", "getTimelinesForProject", projectArg));
  Json plotArgs = projectArg;
  plotArgs["includeArchived"] = false;
  input.plots = decodeList<Plot>(callFor(ctx, router, author, "plot", "getPlotsForProject", plotArgs));
  input.notes = decodeList<Note>(callFor(ctx, router, author, "note", "getNotesForProject", projectArg));
  input.project = std::move(project);
  return input;
}

// Reads what the schedule backs up into the job; throws Error with the reason, in words, when it cannot.
void prepare(CallContext& ctx, BackupRunner& runner, const BackupSchedule& schedule, BackupJob& job) {
  if (!schedule.includeZip) {
    throw Error(QStringLiteral("This server makes Project ZIP backups only, and this schedule has ZIP turned off."));
  }
  const std::optional<Caller> author = authorCaller(ctx.store, job.authorId);
  if (!author) throw Error(QStringLiteral("The author of this schedule has no account on this server any more."));
  // The folder is checked again: it may have been removed from the disk since the schedule was saved.
  runner.folders().resolve(job.authorId, job.folderId);
  const Json trees = callFor(ctx, runner.router(), *author, "projects", "getFullProjectsForAuthor",
                             Json{{"profileId", job.authorId.toStdString()}});
  for (Project& project : decodeList<Project>(trees)) {
    if (schedule.projectId && project.id != *schedule.projectId) continue;
    job.projects.push_back(exportInputOf(ctx, runner.router(), *author, std::move(project)));
  }
  if (schedule.projectId && job.projects.empty()) {
    throw Error(QStringLiteral("The project of this schedule is no longer there, or no longer yours to read."));
  }
}

// A schedule as the author sends it, checked, with what the server keeps itself: its owner, its next run
// by its own cadence, the shown path of its folder, and (for an update) its last run and creation.
BackupSchedule checkedSchedule(const CallContext& ctx, const BackupRunner& runner, BackupSchedule s,
                               const std::optional<BackupSchedule>& stored) {
  const QString me = ctx.me().profileId;
  s.authorId = Uuid::parse(me);
  if (s.connectionId.toString() != connectionIdOf(me)) {
    throw CallError::badRequest(
        QStringLiteral("This server keeps backups in its own folder only: choose \"This server's folder\" as the storage "
                       "account."));
  }
  if (s.projectId && !Access::mayUseProject(ctx.store, me, s.projectId->toString(), Need::read)) {
    throw CallError::badRequest(QStringLiteral("The project to back up was not found."));
  }
  const auto within = [](qint64 value, qint64 least, qint64 most, const QString& what) {
    if (value < least || value > most) {
      throw CallError::badRequest(QStringLiteral("%1 runs from %2 to %3.").arg(what).arg(least).arg(most));
    }
  };
  within(s.hourUtc, 0, 23, QStringLiteral("The hour of a backup"));
  within(s.minuteUtc, 0, 59, QStringLiteral("The minute of a backup"));
  if (s.dayOfWeek) within(*s.dayOfWeek, 1, 7, QStringLiteral("The weekday of a backup"));
  if (s.dayOfMonth) within(*s.dayOfMonth, 1, 31, QStringLiteral("The day of the month of a backup"));
  within(s.retentionCount, 1, kMostKept, QStringLiteral("The number of backups kept"));
  if (s.includeDocx || s.includePdf || s.includeEpub) {
    throw CallError::badRequest(
        QStringLiteral("This server makes Project ZIP backups only: turn DOCX, PDF and EPUB off."));
  }
  if (!s.includeZip) throw CallError::badRequest(QStringLiteral("Select at least one format to back up."));
  const QString folder = runner.folders().resolve(me, s.destinationFolderId);
  if (!QFileInfo(folder).isDir()) {
    throw CallError::badRequest(QStringLiteral("The destination folder is no longer there; choose another."));
  }
  s.destinationFolderPath =
      s.destinationFolderId.isEmpty() ? QStringLiteral("Root") : BackupFolders::shownPath(s.destinationFolderId);
  const Timestamp now = Timestamp::fromMillis(runner.now());
  s.nextRunAt = nextBackupRun(s, now);
  s.lastRunAt = stored ? stored->lastRunAt : std::nullopt;
  s.lastRunStatus = stored ? stored->lastRunStatus : std::nullopt;
  s.lastRunError = stored ? stored->lastRunError : std::nullopt;
  s.createdAt = stored ? stored->createdAt : std::optional(now);
  s.updatedAt = now;
  return s;
}

StoredRecord myScheduleRow(const CallContext& ctx, const QString& id) {
  auto row = ctx.store.record(kSchedule, id);
  if (!row || row->owner != ctx.me().profileId) throw CallError::notFound();
  return std::move(*row);
}

QStringList textsOf(const Json& list) {
  QStringList out;
  if (!list.is_array()) return out;
  for (const Json& item : list)
    if (item.is_string()) out << jsonToQString(item.get<std::string>());
  return out;
}

}  // namespace
}  // namespace backup_routes

using namespace backup_routes;

void installBackupRoutes(Router& router, BackupRunner& runner) {
  BackupRunner* r = &runner;
  const QString CS = QStringLiteral("cloudStorage");
  router.reads(CS, QStringLiteral("listConnections"), [r](CallContext& ctx) {
    const QString me = ctx.me().profileId;
    CloudStorageConnectionStatus folder;
    folder.id = Uuid::parse(connectionIdOf(me));
    folder.provider = CloudStorageProvider::serverFolder;
    folder.lastError = r->folders().problemWriting(me);
    folder.isValid = !folder.lastError;
    // Where the author finds the files on the server's computer.
    if (folder.isValid) folder.accountLabel = QDir::toNativeSeparators(r->folders().authorFolder(me));
    Json out = Json::array();
    out.push_back(toJson(folder));
    return out;
  });
  router.reads(CS, QStringLiteral("listFolders"), [r](CallContext& ctx) {
    requireConnection(ctx);
    return listJson(r->folders().list(ctx.me().profileId, ctx.optText("parentFolderId")));
  });
  router.on(CS, QStringLiteral("createFolder"), [r](CallContext& ctx) {
    requireConnection(ctx);
    return toJson(r->folders().create(ctx.me().profileId, ctx.optText("parentFolderId"), ctx.text("name").trimmed()));
  });
  router.reads(CS, QStringLiteral("disconnect"), [](CallContext& ctx) -> Json {
    requireConnection(ctx);
    throw CallError::badRequest(
        QStringLiteral("This server's folder stays linked: it is where this server keeps backups. Delete its schedules "
                       "to stop them."));
  });

  const QString BK = QStringLiteral("backup");
  router.reads(BK, QStringLiteral("listSchedules"),
               [](CallContext& ctx) { return rowsJson(ctx.store.ofOwner(kSchedule, ctx.me().profileId)); });
  router.on(BK, QStringLiteral("createSchedule"), [r](CallContext& ctx) {
    const BackupSchedule s = checkedSchedule(ctx, *r, argument<BackupSchedule>(ctx, "schedule"), std::nullopt);
    if (ctx.store.idInUse(s.id.toString())) {
      throw CallError::badRequest(QStringLiteral("A record with this id exists already"));
    }
    const QString me = ctx.me().profileId;
    ctx.store.put(storedOf(s, me, QString(), me, s.createdAt->millis()));
    return toJson(s);
  });
  router.on(BK, QStringLiteral("updateSchedule"), [r](CallContext& ctx) {
    BackupSchedule sent = argument<BackupSchedule>(ctx, "schedule");
    const StoredRecord row = myScheduleRow(ctx, sent.id.toString());
    const BackupSchedule s = checkedSchedule(ctx, *r, std::move(sent), decode<BackupSchedule>(row));
    rewrite(ctx.store, row, s);
    return toJson(s);
  });
  router.on(BK, QStringLiteral("deleteSchedule"), [](CallContext& ctx) {
    const StoredRecord row = myScheduleRow(ctx, ctx.uuid("scheduleId"));
    // Its runs go with it; the files they wrote stay.
    for (const StoredRecord& run : ctx.store.children(kRun, row.id)) ctx.store.remove(kRun, run.id);
    ctx.store.remove(kSchedule, row.id);
    return Json();
  });
  // Answered by the runner once the run is over (LocalServer hands the call to it); a call that reaches
  // the route itself came another way.
  router.reads(BK, QStringLiteral("runNow"), [](CallContext&) -> Json {
    throw CallError::badRequest(QStringLiteral("A backup runs only when asked for through the server's address"));
  });

  // ---- the runner's steps; open, because a due schedule runs without its author signed in ----

  // The schedule's run begins: stored as running with what it will write read, or (when that cannot be
  // read) stored as failed at once. A run the author asks for is theirs only.
  router.on(kBackupRunnerEndpoint, QStringLiteral("start"), [r](CallContext& ctx) -> Json {
    const QString scheduleId = ctx.uuid("scheduleId");
    const bool manual = ctx.boolean("manual");
    std::optional<StoredRecord> row = ctx.store.record(kSchedule, scheduleId);
    if (manual && (!row || row->owner != ctx.me().profileId)) throw CallError::notFound();
    if (!row) return Json();
    if (r->busy(scheduleId)) {
      throw CallError::badRequest(QStringLiteral("A backup of this schedule is running already."));
    }
    BackupSchedule schedule = decode<BackupSchedule>(*row);
    const Timestamp now = Timestamp::fromMillis(r->now());
    BackupRun run;
    run.scheduleId = schedule.id;
    run.authorId = Uuid::parse(row->owner);
    run.startedAt = now;
    run.status = BackupRunStatus::running;
    run.triggeredManually = manual;
    run.createdAt = now;
    auto job = std::make_shared<BackupJob>();
    job->runId = run.id.toString();
    job->scheduleId = scheduleId;
    job->authorId = row->owner;
    job->folderId = schedule.destinationFolderId;
    job->stamp = now.toDateTime().toString(QStringLiteral("yyyy-MM-dd HHmm")) + QStringLiteral(" UTC");
    std::optional<QString> failure;
    try {
      prepare(ctx, *r, schedule, *job);
    } catch (const StoreError&) {
      throw;
    } catch (const Error& e) {
      failure = e.message();
    } catch (const std::exception& e) {
      failure = QStringLiteral("The server could not read what this schedule backs up: ") + QString::fromUtf8(e.what());
    }
    if (failure) {
      run.status = BackupRunStatus::failed;
      run.finishedAt = now;
      run.fileCount = 0;
      run.totalBytes = 0;
      run.errorMessage = failure;
    }
    ctx.store.put(storedOf(run, scheduleId, QString(), row->owner, now.millis()));
    schedule.lastRunAt = now;
    schedule.lastRunStatus = run.status;
    schedule.lastRunError = failure;
    rewrite(ctx.store, *row, schedule);
    if (!failure) r->stash(scheduleId, std::move(job));
    return toJson(run);
  }, true);

  // The run's outcome: the run and its schedule say how it went, and the files of the schedule's runs
  // past the newest it keeps are answered for removal.
  router.on(kBackupRunnerEndpoint, QStringLiteral("finish"), [r](CallContext& ctx) -> Json {
    Json out = Json::object();
    out["stale"] = Json::array();
    const std::optional<StoredRecord> row = ctx.store.record(kRun, ctx.uuid("runId"));
    // The schedule was deleted meanwhile, and its history with it; the files stay.
    if (!row) return out;
    BackupRun run = decode<BackupRun>(*row);
    const QStringList files = textsOf(ctx.value(kFilesKey));
    const std::optional<QString> error = ctx.optText("error");
    run.finishedAt = Timestamp::fromMillis(r->now());
    run.status = error ? BackupRunStatus::failed : BackupRunStatus::success;
    run.fileCount = files.size();
    run.totalBytes = ctx.integer("bytes");
    run.errorMessage = error;
    Json stored = toJson(run);
    if (!files.isEmpty()) {
      Json list = Json::array();
      for (const QString& file : files) list.push_back(file.toStdString());
      stored[kFilesKey] = std::move(list);
    }
    StoredRecord updated = *row;
    updated.body = QString::fromUtf8(dumpJson(stored));
    ctx.store.put(updated);
    out["run"] = toJson(run);

    const std::optional<StoredRecord> scheduleRow = ctx.store.record(kSchedule, run.scheduleId.toString());
    if (!scheduleRow) return out;
    BackupSchedule schedule = decode<BackupSchedule>(*scheduleRow);
    schedule.lastRunStatus = run.status;
    schedule.lastRunError = error;
    rewrite(ctx.store, *scheduleRow, schedule);
    // Newest first: the runs that wrote files, past the number kept, give theirs up.
    std::vector<StoredRecord> runs = ctx.store.children(kRun, scheduleRow->id);
    qint64 kept = 0;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      Json json = it->json();
      if (!json.contains(kFilesKey)) continue;
      if (++kept <= schedule.retentionCount) continue;
      for (const QString& file : textsOf(json[kFilesKey])) out["stale"].push_back(file);
      json.erase(kFilesKey);
      StoredRecord trimmed = *it;
      trimmed.body = QString::fromUtf8(dumpJson(json));
      ctx.store.put(trimmed);
    }
    return out;
  }, true);

  // The schedules due now, each moved on to its next time: one that came due more than once while the
  // server was stopped runs once. A schedule whose last run is still under way skips this turn.
  router.on(kBackupRunnerEndpoint, QStringLiteral("due"), [r](CallContext& ctx) {
    const Timestamp now = Timestamp::fromMillis(r->now());
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.ofKind(kSchedule)) {
      BackupSchedule schedule = decode<BackupSchedule>(row);
      if (!schedule.isActive || schedule.nextRunAt > now) continue;
      schedule.nextRunAt = nextBackupRun(schedule, now);
      rewrite(ctx.store, row, schedule);
      if (!r->busy(row.id)) out.push_back(row.id);
    }
    return out;
  }, true);

  // After a start: the runs a stop of the server cut short are failed, and so are their schedules' last runs.
  router.on(kBackupRunnerEndpoint, QStringLiteral("recover"), [r](CallContext& ctx) {
    const QString why = QStringLiteral("The server stopped before this backup was finished.");
    const Timestamp now = Timestamp::fromMillis(r->now());
    for (const StoredRecord& row : ctx.store.ofKind(kRun)) {
      BackupRun run = decode<BackupRun>(row);
      if (run.status != BackupRunStatus::running || r->busy(row.parent)) continue;
      run.status = BackupRunStatus::failed;
      run.finishedAt = now;
      run.errorMessage = why;
      rewrite(ctx.store, row, run);
    }
    for (const StoredRecord& row : ctx.store.ofKind(kSchedule)) {
      BackupSchedule schedule = decode<BackupSchedule>(row);
      if (schedule.lastRunStatus != BackupRunStatus::running || r->busy(row.id)) continue;
      schedule.lastRunStatus = BackupRunStatus::failed;
      schedule.lastRunError = why;
      rewrite(ctx.store, row, schedule);
    }
    return Json();
  }, true);
}

}  // namespace qv::server
