// Backups on the local server through the studio's own client: the one storage it offers (a folder of each
// author's under its backups folder) and its subfolders, schedules stored and checked, runs that write
// the project export's ZIP archive, the newest runs kept, and the schedules run by the server's own
// timer on a clock the test holds, also after a restart.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/backup_run.h"
#include "client/protocol/definitions/backup_schedule.h"
#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_folder.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/remote_call_exception.h"
#include "export/project/project_export_generator.h"
#include "platform/archive/zip_archive.h"
#include "server/local/backup_folders.h"
#include "server/local/backup_runner.h"
#include "server/local/record_io.h"
#include "tests/support/error_message.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <map>

namespace qvtest {
namespace backups_test {
namespace {

using namespace qv;

// Tuesday 4 March 2031, 10:00 UTC.
constexpr qint64 kTuesdayTen = 1'930'384'800'000;
// Clock values are milliseconds since the Unix epoch, so adding 60 * kMinute moves the clock one
// hour on.
constexpr qint64 kMinute = 60'000;

// Turns an ISO time into the same milliseconds the held clock uses, so expected times can be
// written readably and compared as numbers.
qint64 at(const char* iso) { return Timestamp::parseIso(std::string_view(iso)).millis(); }

// Builds the options for a server whose backups run on the test's clock. The restart test passes
// an empty folder and then finds the archives under "backups/" beside its database file.
server::LocalServerOptions backupOptions(const QString& folder, std::shared_ptr<qint64> now,
                                         const QString& database = {}) {
  server::LocalServerOptions options = memoryServerOptions();
  options.databasePath = database;
  options.backups.folder = folder;
  // The lambda holds its own share of the pointer, so the value outlives the function, and a later
  // write to *now is what the server reads next.
  options.backups.clock = [now] { return *now; };
  // The timer ticks in real time, every 20 ms, while the held clock decides what is due. Tests
  // therefore wait for a few ticks, not for hours.
  options.backups.checkInterval = std::chrono::milliseconds(20);
  return options;
}

// These two are a base class and not members of BackupsTest because members are built after the
// bases, and the LocalServerTest constructor already needs the folder's path and the clock.
struct HeldFolderAndClock {
  QTemporaryDir backups;
  std::shared_ptr<qint64> now = std::make_shared<qint64>(kTuesdayTen);
};

// Every entry of an archive by name.
std::map<QString, QByteArray> entriesOf(const QByteArray& zip) {
  ZipReader reader(zip);
  // Two archives are equal as maps when they hold the same names with the same bytes, whatever the
  // order of their entries.
  std::map<QString, QByteArray> out;
  // The result of find is dereferenced without a check, which holds because the name comes from
  // the same reader's list.
  for (const QString& name : reader.entryNames()) out[name] = reader.read(*reader.find(name), 64 * 1024 * 1024);
  return out;
}

// A file that cannot be opened reads as no bytes, the same as an empty file.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The archives in a folder, by name.
QStringList zipsIn(const QString& folder) {
  // Hidden files are left out unless QDir::Hidden is given, so checks for leftover files list the
  // folder themselves with that flag. Sorting by name puts archives of one project in order of
  // time, since the time in the name runs from year to minute.
  return QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
}

// The order of the bases matters. HeldFolderAndClock is built first, so the constructor below can
// pass its members on, and is destroyed last, so the temporary folder is still there while the
// LocalServerTest base is torn down.
class BackupsTest : public HeldFolderAndClock, public LocalServerTest {
 protected:
  BackupsTest() : LocalServerTest(backupOptions(backups.path(), now)) {}
  void SetUp() override { ada = signUp(QStringLiteral("ada.lindqvist@example.test")); }

  // Returns the author's single storage connection. A helper with a return value cannot use
  // ASSERT, so a wrong count is recorded with EXPECT and an empty list gives a default status,
  // because front() on an empty vector is undefined.
  CloudStorageConnectionStatus storageOf(StudioSession& s) {
    const auto list = await(s.client->cloudStorage.listConnections());
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? CloudStorageConnectionStatus{} : list.front();
  }
  // Mirrors the layout on disk: one folder per author, named after the profile id, not the sign-in
  // id.
  QString folderOf(StudioSession& s) { return backups.path() + u'/' + s.profile.id.toString(); }

  // A schedule as the studio's editor builds one: saved now, daily at 02:00 UTC, ZIP only, keeping 10.
  BackupSchedule scheduleFor(StudioSession& s, const QString& folderId) {
    // The project id stays unset, which makes a run cover all of the author's projects; a test
    // that wants one project sets it afterwards.
    BackupSchedule schedule;
    schedule.authorId = s.profile.id;
    schedule.connectionId = storageOf(s).id;
    schedule.destinationFolderId = folderId;
    schedule.destinationFolderPath = folderId;
    schedule.frequency = BackupFrequency::daily;
    // A value the server replaces: a schedule sent with 4 March 10:00 comes back with 5 March
    // 02:00.
    schedule.nextRunAt = Timestamp::fromMillis(*now);
    return schedule;
  }
  // The folder has to be made first, since a schedule naming a missing folder is refused. The
  // result is the server's answer, with the next run time it worked out, not the schedule as sent.
  BackupSchedule savedSchedule(StudioSession& s, const QString& folderName = QStringLiteral("Novels")) {
    const CloudStorageFolder folder = await(s.client->cloudStorage.createFolder(storageOf(s).id, std::nullopt, folderName));
    return await(s.client->backup.createSchedule(scheduleFor(s, folder.id)));
  }
  // Reads through the client, so it sees what the author sees. An unknown id is recorded as a
  // failure and a default schedule returned, so the calling test goes on to its next check.
  BackupSchedule storedSchedule(StudioSession& s, const Uuid& id) {
    for (const BackupSchedule& schedule : await(s.client->backup.listSchedules()))
      if (schedule.id == id) return schedule;
    ADD_FAILURE() << "no schedule " << id.toStdString();
    return {};
  }
  // Reads the server's store directly, where runs are kept as children of their schedule. This
  // still works once the schedule is deleted, which lets a test show that the history went with
  // it.
  std::vector<BackupRun> storedRuns(const Uuid& scheduleId) {
    return server::decodeAll<BackupRun>(server.store().children(QStringLiteral("BackupRun"), scheduleId.toString()));
  }

  // The project's archive as the studio's own export builds it, from what the studio reads.
  QByteArray studioExport(StudioSession& s, const Uuid& projectId) {
    // The export starts from the author's current project, and the optional is dereferenced
    // unchecked, so the author must have one. The next line confirms that it is the project the
    // test meant.
    const Project project = *await(s.client->projects.getAuthorCurrentProject(s.profile.id));
    EXPECT_EQ(project.id, projectId);
    ProjectExportInput input;
    // Books, drafts, chapters and scenes are each optional lists, and a missing one counts as
    // empty. The text of a scene is fetched by its own call and keyed by the scene id.
    for (const Book& book : project.books.value_or(std::vector<Book>{}))
      for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{}))
        for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{}))
          for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{}))
            input.sceneContents[scene.id] = await(s.client->projects.getSceneContent(scene.id));
    input.worldNodes = await(s.client->world.getAllNodes(project.id));
    input.planningFolders = await(s.client->planningFolder.getFoldersForProject(project.id));
    input.mindMaps = await(s.client->mindMap.getMindMapsForProject(project.id));
    input.researchBoards = await(s.client->researchBoard.getResearchBoardsForProject(project.id));
    input.timelines = await(s.client->timeline.getTimelinesForProject(project.id));
    input.plots = await(s.client->plot.getPlotsForProject(project.id));
    input.notes = await(s.client->note.getNotesForProject(project.id));
    input.project = project;
    // The finished input goes to the export's own generator, so the result is an independent
    // yardstick for what the backup run wrote.
    return ProjectExportGenerator::generate(input);
  }

  // A project with a scene that has words, a note and a character.
  Project writtenProject(StudioSession& s, const QString& name) {
    const Project project = projectWithBook(s, name);
    // Each front() relies on projectWithBook making a book with at least one draft, chapter and
    // scene; on an empty list the call would be undefined.
    const Scene scene = project.books->front().drafts->front().chapters->front().scenes->front();
    // In the raw string \n stays a backslash and an n, which JSON reads as a line break. The
    // numbers fit the text: five words, and 24 characters with the line break counted.
    await(s.client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"The ferry left at dawn.\n"}])"), 5,
                                              5, 24));
    Note note;
    note.projectId = project.id;
    note.name = QStringLiteral("Tide tables");
    note.content = QStringLiteral("High water at six.");
    note.createdAt = Timestamp::fromMillis(kTuesdayTen);
    await(s.client->note.createNote(note));
    WorldNode ferrywoman;
    ferrywoman.projectId = project.id;
    ferrywoman.name = QStringLiteral("Orla Venn");
    ferrywoman.type = WorldNodeType::character;
    ferrywoman.notes = QStringLiteral("Keeps the ledger.");
    await(s.client->world.createNode(ferrywoman));
    return project;
  }

  // As a member of the derived class the session is destroyed before the LocalServerTest base.
  std::unique_ptr<StudioSession> ada;
};

// Walks the storage from the single connection through making and listing folders to the calls
// that are refused. Created folders are also looked for on disk.
TEST_F(BackupsTest, TheServerOffersTheAuthorsOwnFolderAndItsSubfoldersOnly) {
  const CloudStorageConnectionStatus storage = storageOf(*ada);
  EXPECT_EQ(storage.provider, CloudStorageProvider::serverFolder);
  EXPECT_TRUE(storage.isValid);
  EXPECT_EQ(storage.accountLabel, QDir::toNativeSeparators(folderOf(*ada)));
  EXPECT_EQ(storage.id, storageOf(*ada).id) << "the same account on every call";
  // The mask keeps three permission bits, reading by the group and reading or writing by others,
  // so 0 means none of the three is granted.
  EXPECT_EQ(QFileInfo(folderOf(*ada)).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

  const CloudStorageFolder novels = await(ada->client->cloudStorage.createFolder(storage.id, std::nullopt, "Novels"));
  EXPECT_EQ(novels.id, "Novels");
  // The parent is given by its id. A folder's id is its path below the author's folder, joined
  // with "/", while its path field is the form for display, joined with " / ".
  const CloudStorageFolder drafts = await(ada->client->cloudStorage.createFolder(storage.id, novels.id, " Drafts "));
  EXPECT_EQ(drafts.id, "Novels/Drafts") << "the name is trimmed";
  EXPECT_EQ(drafts.path, "Novels / Drafts");
  await(ada->client->cloudStorage.createFolder(storage.id, std::nullopt, "Archive"));
  EXPECT_EQ(await(ada->client->cloudStorage.createFolder(storage.id, std::nullopt, "Archive")).id, "Archive")
      << "making a folder that is there answers it";
  const auto top = await(ada->client->cloudStorage.listFolders(storage.id, std::nullopt));
  // Two entries after three top-level calls show that the repeated "Archive" made no second
  // folder. Archive comes first although Novels was made earlier, so the list is in name order.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, "Archive");
  EXPECT_FALSE(top[0].hasChildren);
  EXPECT_EQ(top[1].name, "Novels");
  EXPECT_TRUE(top[1].hasChildren);
  const auto inside = await(ada->client->cloudStorage.listFolders(storage.id, QStringLiteral("Novels")));
  // Only the level below the given parent is listed, with ids that still count from the author's
  // folder.
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].id, "Novels/Drafts");
  EXPECT_TRUE(QFileInfo(folderOf(*ada) + QStringLiteral("/Novels/Drafts")).isDir());

  // The folder cannot be unlinked, and no cloud service can be linked.
  EXPECT_TRUE(messageOf<RemoteCallException>([&] { await(ada->client->cloudStorage.disconnect(storage.id)); })
                  .contains(QStringLiteral("stays linked")));
  EXPECT_TRUE(messageOf<RemoteCallException>([&] {
                await(ada->client->cloudStorage.startOAuth(CloudStorageProvider::dropbox, "http://127.0.0.1:53682", "s",
                                                           "c"));
              }).contains(QStringLiteral("keeps backups in a folder on its own computer")));
}

// Names and paths that would leave the author's folder, or that a system cannot hold, are refused before
// anything touches the disk; a link that someone put in the folder leads nowhere.
TEST_F(BackupsTest, AFolderNameOrPathThatTriesToEscapeIsRefused) {
  const Uuid storage = storageOf(*ada).id;
  auto wren = signUp(QStringLiteral("wren.ashby@example.test"));
  // This gives Wren a folder on disk, so the parents below that lead to her id name a real place.
  // Their refusal cannot be put down to a missing folder.
  await(wren->client->cloudStorage.createFolder(storageOf(*wren).id, std::nullopt, "Private"));
  await(ada->client->cloudStorage.createFolder(storage, std::nullopt, "Novels"));
  const QString outside = QDir(backups.path()).absoluteFilePath(QStringLiteral("../escaped"));
  // Each name is bad in its own way: the two dot names, both kinds of separator, a colon, the
  // control character \a, a dot at the end, 121 characters, and blanks that leave nothing once
  // trimmed.
  for (const QString& name : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                              QStringLiteral("C:"), QStringLiteral("bell\aname"), QStringLiteral("trailing."),
                              QString(121, u'x'), QStringLiteral("   ")}) {
    EXPECT_THROW(await(ada->client->cloudStorage.createFolder(storage, std::nullopt, name)), RemoteCallException)
        << name.toStdString();
  }
  // Some of these climb out at once and one does so after a valid first folder. "Novels/" and
  // "Novels//x" contain an empty part, "/etc" is absolute, and "Missing" is well formed but names
  // nothing.
  for (const QString& parent : {QStringLiteral(".."), QStringLiteral("../") + wren->profile.id.toString(),
                                QStringLiteral("Novels/../../") + wren->profile.id.toString(), QStringLiteral("/etc"),
                                QStringLiteral("Novels/"), QStringLiteral("Novels//x"), QStringLiteral("Missing")}) {
    EXPECT_THROW(await(ada->client->cloudStorage.listFolders(storage, parent)), RemoteCallException)
        << parent.toStdString();
    // Listing and creating are both tried with each parent, because a check made in one call would
    // say nothing about the other.
    EXPECT_THROW(await(ada->client->cloudStorage.createFolder(storage, parent, "x")), RemoteCallException)
        << parent.toStdString();
  }
  // A link inside the author's folder to a folder outside it is neither listed nor followed.
  ASSERT_TRUE(QDir().mkpath(outside));
  // The target was created just above, so what gets refused is the link itself and not a missing
  // folder.
  ASSERT_TRUE(QFile::link(outside, folderOf(*ada) + QStringLiteral("/Shortcut")));
  for (const CloudStorageFolder& folder : await(ada->client->cloudStorage.listFolders(storage, std::nullopt)))
    EXPECT_NE(folder.name, "Shortcut");
  EXPECT_THROW(await(ada->client->cloudStorage.createFolder(storage, QStringLiteral("Shortcut"), "x")), RemoteCallException);
  // A schedule names its destination by the same kind of id, so it could be another way through
  // the link and is tried as well.
  EXPECT_THROW(await(ada->client->backup.createSchedule(scheduleFor(*ada, QStringLiteral("Shortcut")))), RemoteCallException);
  EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/x")));
  // Nor is one whose folder is not there (yet).
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/later"), folderOf(*ada) + QStringLiteral("/Dangling")));
  // A link whose target is missing does not exist as far as QFileInfo::exists can tell. A check
  // for existence alone would take the name as free, and making the folder could then reach the
  // target outside.
  EXPECT_THROW(await(ada->client->cloudStorage.createFolder(storage, QStringLiteral("Dangling"), "x")), RemoteCallException);
  EXPECT_THROW(await(ada->client->cloudStorage.createFolder(storage, std::nullopt, "Dangling")), RemoteCallException);
  EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/later")));
  // Wren's folder still holds just her own "Private", so none of the attempts to make "x" by way
  // of her id got there.
  EXPECT_EQ(QDir(folderOf(*wren)).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Private"});
}

// Follows one schedule from creation through a run and an update to deletion, checking at each
// step which fields come from the client and which the server sets itself.
TEST_F(BackupsTest, ASchedulesTimesFolderAndHistoryAreTheServers) {
  projectWithBook(*ada, QStringLiteral("Lantern Street"));
  const CloudStorageFolder folder = await(ada->client->cloudStorage.createFolder(storageOf(*ada).id, std::nullopt, "Novels"));
  BackupSchedule sent = scheduleFor(*ada, folder.id);
  // This path and the status below are wrong on purpose: the answer must carry the real path and
  // no status, so neither may be copied from the request.
  sent.destinationFolderPath = QStringLiteral("somewhere else");
  sent.lastRunStatus = BackupRunStatus::success;
  const BackupSchedule created = await(ada->client->backup.createSchedule(sent));
  // The id is the client's choice and is kept, so the object the client already holds goes on
  // naming the stored schedule.
  EXPECT_EQ(created.id, sent.id);
  EXPECT_EQ(created.authorId, ada->profile.id);
  EXPECT_EQ(created.nextRunAt.millis(), at("2031-03-05T02:00:00Z")) << "tomorrow at 02:00 UTC, not the moment of saving";
  EXPECT_EQ(created.destinationFolderPath, "Novels");
  EXPECT_FALSE(created.lastRunStatus.has_value()) << "a new schedule has not run";
  EXPECT_EQ(created.createdAt->millis(), kTuesdayTen);
  EXPECT_EQ(await(ada->client->backup.listSchedules()).size(), 1u);

  const BackupRun run = await(ada->client->backup.runNow(created.id));
  EXPECT_EQ(run.status, BackupRunStatus::success) << run.errorMessage.value_or(QString()).toStdString();

  // Paused an hour later (before its time tonight): the run and the creation stay, the next time follows
  // the new cadence.
  *now += 60 * kMinute;
  // The copy was taken from the answer to creation, before the run, so it knows nothing of that
  // run. Clearing the status further down states this outright.
  BackupSchedule weekly = created;
  weekly.isActive = false;
  weekly.frequency = BackupFrequency::weekly;
  weekly.dayOfWeek = 1;
  weekly.hourUtc = 7;
  weekly.minuteUtc = 5;
  weekly.lastRunStatus = std::nullopt;
  const BackupSchedule updated = await(ada->client->backup.updateSchedule(weekly));
  EXPECT_FALSE(updated.isActive);
  // The time is worked out even for a paused schedule. From Tuesday 4 March 11:00 the next weekday
  // 1 is 10 March, at the new 07:05.
  EXPECT_EQ(updated.nextRunAt.millis(), at("2031-03-10T07:05:00Z")) << "next Monday";
  // The update carried no status, yet the one from the run survives, so the server merges the
  // update with its stored record instead of replacing it whole.
  EXPECT_EQ(updated.lastRunStatus, BackupRunStatus::success);
  EXPECT_EQ(updated.createdAt, created.createdAt);
  EXPECT_EQ(updated.updatedAt->millis(), kTuesdayTen + 60 * kMinute);

  // Deleted with its history; the file stays.
  await(ada->client->backup.deleteSchedule(created.id));
  EXPECT_TRUE(await(ada->client->backup.listSchedules()).empty());
  EXPECT_TRUE(storedRuns(created.id).empty());
  EXPECT_EQ(zipsIn(folderOf(*ada) + QStringLiteral("/Novels")).size(), 1);
}

// Calls nextBackupRun directly, without a server or a clock, since the time to count from is an
// argument.
TEST(BackupTimes, TheNextRunFollowsTheCadenceInUtc) {
  struct Case {
    const char* what;
    BackupFrequency frequency;
    // One column serves two meanings: the weekday from 1 for Monday to 7 for Sunday, or the day of
    // the month. The loop below copies it to the field that fits the frequency.
    std::optional<std::int64_t> day;
    std::int64_t hour, minute;
    const char* after;
    const char* next;
  };
  // The next time is strictly later than the given one: daily at 10:00 asked at exactly 10:00
  // gives tomorrow. A day the month lacks moves back to its last day, so the 31st becomes 30 April
  // and the 30th becomes 29 February in the leap year 2032.
  const std::vector<Case> cases = {
      {"daily, later today", BackupFrequency::daily, {}, 23, 55, "2031-03-04T10:00:00Z", "2031-03-04T23:55:00Z"},
      {"daily, at the very minute", BackupFrequency::daily, {}, 10, 0, "2031-03-04T10:00:00Z", "2031-03-05T10:00:00Z"},
      {"daily across the year", BackupFrequency::daily, {}, 0, 0, "2031-12-31T23:59:00Z", "2032-01-01T00:00:00Z"},
      {"weekly on Sunday", BackupFrequency::weekly, 7, 2, 0, "2031-03-04T10:00:00Z", "2031-03-09T02:00:00Z"},
      {"weekly on today, passed", BackupFrequency::weekly, 2, 9, 0, "2031-03-04T10:00:00Z", "2031-03-11T09:00:00Z"},
      {"weekly without a day: Monday", BackupFrequency::weekly, {}, 2, 0, "2031-03-04T10:00:00Z", "2031-03-10T02:00:00Z"},
      {"monthly, this month", BackupFrequency::monthly, 28, 2, 0, "2031-03-04T10:00:00Z", "2031-03-28T02:00:00Z"},
      {"monthly, passed", BackupFrequency::monthly, 1, 2, 0, "2031-03-04T10:00:00Z", "2031-04-01T02:00:00Z"},
      {"monthly on the 31st in a short month", BackupFrequency::monthly, 31, 2, 0, "2031-04-01T10:00:00Z",
       "2031-04-30T02:00:00Z"},
      {"monthly on the 30th in February", BackupFrequency::monthly, 30, 2, 0, "2032-02-01T00:00:00Z",
       "2032-02-29T02:00:00Z"},
  };
  for (const Case& c : cases) {
    BackupSchedule schedule;
    schedule.frequency = c.frequency;
    schedule.hourUtc = c.hour;
    schedule.minuteUtc = c.minute;
    if (c.frequency == BackupFrequency::weekly) schedule.dayOfWeek = c.day;
    if (c.frequency == BackupFrequency::monthly) schedule.dayOfMonth = c.day;
    // Both sides are compared as ISO text, so a failure prints dates and not milliseconds.
    EXPECT_EQ(server::nextBackupRun(schedule, Timestamp::parseIso(std::string_view(c.after))).toIso(),
              Timestamp::parseIso(std::string_view(c.next)).toIso())
        << c.what;
  }
}

// Starts each case from a schedule the server would accept and changes one field, so the message
// must be about that field.
TEST_F(BackupsTest, ASavedScheduleIsCheckedAndNamesWhatIsWrong) {
  await(ada->client->cloudStorage.createFolder(storageOf(*ada).id, std::nullopt, "Novels"));
  auto wren = signUp(QStringLiteral("wren.ashby@example.test"));
  // A real project of another author gets the same "not found" as an unknown one would, so the
  // answer does not reveal that the id exists.
  const Project wrens = projectWithBook(*wren, QStringLiteral("Lantern Street"));
  struct Case {
    const char* what;
    std::function<void(BackupSchedule&)> change;
    const char* says;
  };
  // The numbers sit just outside their ranges, such as 24 for hours and 8 for weekdays. The
  // schedule is daily, so the weekday and the day of the month are checked even when the frequency
  // does not use them.
  const std::vector<Case> cases = {
      {"another storage", [](BackupSchedule& s) { s.connectionId = Uuid::mint(); }, "This server's folder"},
      {"another author's storage", [&](BackupSchedule& s) { s.connectionId = storageOf(*wren).id; },
       "This server's folder"},
      {"another author's project", [&](BackupSchedule& s) { s.projectId = wrens.id; }, "project to back up was not found"},
      {"hour 24", [](BackupSchedule& s) { s.hourUtc = 24; }, "hour of a backup runs from 0 to 23"},
      {"minute -1", [](BackupSchedule& s) { s.minuteUtc = -1; }, "minute of a backup runs from 0 to 59"},
      {"weekday 8", [](BackupSchedule& s) { s.dayOfWeek = 8; }, "weekday of a backup runs from 1 to 7"},
      {"day 0", [](BackupSchedule& s) { s.dayOfMonth = 0; }, "day of the month"},
      {"keeping none", [](BackupSchedule& s) { s.retentionCount = 0; }, "number of backups kept"},
      {"a DOCX", [](BackupSchedule& s) { s.includeDocx = true; }, "Project ZIP backups only"},
      {"no format", [](BackupSchedule& s) { s.includeZip = false; }, "Select at least one format"},
      {"a missing folder", [](BackupSchedule& s) { s.destinationFolderId = QStringLiteral("Gone"); }, "no longer there"},
      {"a path out of the folder", [](BackupSchedule& s) { s.destinationFolderId = QStringLiteral("../x"); },
       "Not a folder"},
  };
  for (const Case& c : cases) {
    // Built anew on each pass, so a change made by one case does not carry over to the next.
    BackupSchedule schedule = scheduleFor(*ada, QStringLiteral("Novels"));
    c.change(schedule);
    const QString message =
        messageOf<RemoteCallException>([&] { await(ada->client->backup.createSchedule(schedule)); });
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.says))) << c.what << ": " << message.toStdString();
  }
  // A refused schedule must leave nothing behind, so after all the cases the list is still empty.
  EXPECT_TRUE(await(ada->client->backup.listSchedules()).empty());
}

TEST_F(BackupsTest, AnAuthorReachesOnlyTheirOwnSchedulesAndFolders) {
  const BackupSchedule adas = savedSchedule(*ada);
  auto wren = signUp(QStringLiteral("wren.ashby@example.test"));
  EXPECT_TRUE(await(wren->client->backup.listSchedules()).empty());
  EXPECT_NE(storageOf(*wren).id, storageOf(*ada).id);
  EXPECT_TRUE(await(wren->client->cloudStorage.listFolders(storageOf(*wren).id, std::nullopt)).empty());

  const Uuid adasStorage = storageOf(*ada).id;
  // Ada's schedule id is combined with Wren's own storage and author id. Those two would pass a
  // check by themselves, so the refusal has to come from who owns the stored schedule.
  BackupSchedule taken = adas;
  taken.connectionId = storageOf(*wren).id;
  taken.authorId = wren->profile.id;
  // The calls are kept as functions so that the loop can run each inside EXPECT_THROW and name the
  // one that went through.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"listFolders", [&] { await(wren->client->cloudStorage.listFolders(adasStorage, std::nullopt)); }},
      {"createFolder", [&] { await(wren->client->cloudStorage.createFolder(adasStorage, std::nullopt, "Mine")); }},
      {"updateSchedule", [&] { await(wren->client->backup.updateSchedule(taken)); }},
      {"deleteSchedule", [&] { await(wren->client->backup.deleteSchedule(adas.id)); }},
      {"runNow", [&] { await(wren->client->backup.runNow(adas.id)); }},
      {"createSchedule with the same id", [&] { await(wren->client->backup.createSchedule(taken)); }},
  };
  for (const auto& [what, call] : calls) EXPECT_THROW(call(), RemoteCallException) << what;
  // The connection is one of the fields the taken copy changed, so finding Ada's storage here
  // shows that neither the update nor the second creation overwrote her schedule.
  EXPECT_EQ(storedSchedule(*ada, adas.id).connectionId, adasStorage);
  EXPECT_TRUE(storedRuns(adas.id).empty());
  EXPECT_FALSE(QFileInfo::exists(folderOf(*ada) + QStringLiteral("/Mine")));
}

// The archive a run writes holds exactly what the studio's own project export puts in its archive.
TEST_F(BackupsTest, ARunWritesEachProjectAsTheProjectExportsZip) {
  // The colon and the question mark cannot stand in file names on every system; the archive's name
  // below has lost both.
  const Project harbour = writtenProject(*ada, QStringLiteral("Salt Roads: of Vennick?"));
  // Exported while this is Ada's one project, because studioExport reads the current project. The
  // second project is added afterwards.
  const QByteArray exported = studioExport(*ada, harbour.id);
  projectWithBook(*ada, QStringLiteral("Lantern Street"));
  const BackupSchedule all = savedSchedule(*ada);

  const BackupRun run = await(ada->client->backup.runNow(all.id));
  EXPECT_EQ(run.status, BackupRunStatus::success) << run.errorMessage.value_or(QString()).toStdString();
  EXPECT_TRUE(run.triggeredManually);
  // The schedule names no project, so the run writes one file for each of the two.
  EXPECT_EQ(run.fileCount, 2);
  const QString folder = folderOf(*ada) + QStringLiteral("/Novels");
  // A name is made of the cleaned project name and the run's time in UTC to the minute, so 10:00
  // appears as 1000.
  EXPECT_EQ(zipsIn(folder), (QStringList{"Lantern Street 2031-03-04 1000 UTC.zip",
                                         "Salt Roads of Vennick 2031-03-04 1000 UTC.zip"}));
  const QByteArray written = fileBytes(folder + QStringLiteral("/Salt Roads of Vennick 2031-03-04 1000 UTC.zip"));
  // Entries are compared instead of raw bytes, since the names and contents inside are what has to
  // match.
  EXPECT_EQ(entriesOf(written), entriesOf(exported));
  EXPECT_EQ(run.totalBytes, written.size() + QFileInfo(folder + QStringLiteral("/Lantern Street 2031-03-04 1000 UTC.zip")).size());
  EXPECT_EQ(QFileInfo(folder + QStringLiteral("/Salt Roads of Vennick 2031-03-04 1000 UTC.zip")).permissions() &
                (QFile::ReadGroup | QFile::ReadOther),
            0);
  // Hidden files are listed as well, since a temporary file with a leading dot would otherwise go
  // unnoticed.
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 2) << "no temporary file is left";

  const BackupSchedule after = storedSchedule(*ada, all.id);
  EXPECT_EQ(after.lastRunStatus, BackupRunStatus::success);
  EXPECT_EQ(after.lastRunAt->millis(), kTuesdayTen);
  const auto runs = storedRuns(all.id);
  ASSERT_EQ(runs.size(), 1u);
  // The held clock does not move during the run, so it finishes at the same moment as it started.
  EXPECT_EQ(runs[0].finishedAt->millis(), kTuesdayTen);

  // One project only.
  BackupSchedule one = scheduleFor(*ada, QStringLiteral("Novels"));
  one.projectId = harbour.id;
  const BackupSchedule single = await(ada->client->backup.createSchedule(one));
  EXPECT_EQ(await(ada->client->backup.runNow(single.id)).fileCount, 1);
  // This run falls in the same minute as the first, so its name is already taken. It gets " (2)"
  // and the earlier archive is not overwritten.
  EXPECT_TRUE(zipsIn(folder).contains(QStringLiteral("Salt Roads of Vennick 2031-03-04 1000 UTC (2).zip")));
}

// Covers two ways for a run to fail: its project is gone, or its folder cannot be written to. In
// both, runNow returns a run marked failed instead of throwing.
TEST_F(BackupsTest, ARunThatCannotBackUpFailsWithItsReasonAndKeepsNoHalfFile) {
  const Project lost = projectWithBook(*ada, QStringLiteral("Lantern Street"));
  const CloudStorageFolder folder = await(ada->client->cloudStorage.createFolder(storageOf(*ada).id, std::nullopt, "Novels"));
  BackupSchedule one = scheduleFor(*ada, folder.id);
  one.projectId = lost.id;
  const BackupSchedule schedule = await(ada->client->backup.createSchedule(one));
  // The project is deleted after the schedule was saved, because a schedule for an unknown project
  // would have been refused at creation.
  await(ada->client->projects.deleteProject(lost.id));
  const BackupRun run = await(ada->client->backup.runNow(schedule.id));
  EXPECT_EQ(run.status, BackupRunStatus::failed);
  EXPECT_TRUE(run.errorMessage.value_or(QString()).contains(QStringLiteral("no longer there")));
  const BackupSchedule after = storedSchedule(*ada, schedule.id);
  EXPECT_EQ(after.lastRunStatus, BackupRunStatus::failed);
  EXPECT_EQ(after.lastRunError, run.errorMessage);

  // The folder became a file the server cannot write into: the archive is not written, and nothing else is left.
  projectWithBook(*ada, QStringLiteral("Fennel Harbour"));
  // This schedule covers all projects, and after the deletion that means just Fennel Harbour, the
  // name looked for in the error.
  const BackupSchedule all = await(ada->client->backup.createSchedule(scheduleFor(*ada, folder.id)));
  const QString path = folderOf(*ada) + QStringLiteral("/Novels");
  // The folder is swapped for an empty file of the same name, so the path exists but nothing can
  // be created beneath it.
  ASSERT_TRUE(QDir(path).removeRecursively());
  QFile blocker(path);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const BackupRun blocked = await(ada->client->backup.runNow(all.id));
  EXPECT_EQ(blocked.status, BackupRunStatus::failed);
  EXPECT_TRUE(blocked.errorMessage.value_or(QString()).contains(QStringLiteral("Fennel Harbour")))
      << blocked.errorMessage.value_or(QString()).toStdString();
  EXPECT_EQ(blocked.fileCount, 0);
  // The one entry left is the blocking file itself, so no partial or temporary archive was put
  // beside it.
  EXPECT_EQ(QDir(folderOf(*ada)).entryList(QDir::Files | QDir::Hidden), QStringList{"Novels"});
}

TEST_F(BackupsTest, OnlyTheNewestRunsFilesAreKept) {
  projectWithBook(*ada, QStringLiteral("Lantern Street"));
  BackupSchedule schedule = savedSchedule(*ada);
  schedule.retentionCount = 2;
  schedule = await(ada->client->backup.updateSchedule(schedule));
  const QString folder = folderOf(*ada) + QStringLiteral("/Novels");
  // Each run is a minute after the one before, from 10:00 to 10:03, so the names differ. With two
  // kept, 1002 and 1003 remain.
  for (int i = 0; i < 4; ++i) {
    *now = kTuesdayTen + i * kMinute;
    EXPECT_EQ(await(ada->client->backup.runNow(schedule.id)).status, BackupRunStatus::success);
  }
  EXPECT_EQ(zipsIn(folder), (QStringList{"Lantern Street 2031-03-04 1002 UTC.zip", "Lantern Street 2031-03-04 1003 UTC.zip"}));
  EXPECT_EQ(storedRuns(schedule.id).size(), 4u) << "the history stays whole";
  // A file the author put there is not the server's to remove.
  QFile mine(folder + QStringLiteral("/my notes.zip"));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.close();
  *now += kMinute;
  await(ada->client->backup.runNow(schedule.id));
  // Three files: the runs of 10:03 and 10:04 and the author's own. Had the author's file counted
  // towards the limit of two, fewer would be left.
  EXPECT_EQ(zipsIn(folder).size(), 3);
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/my notes.zip")));
}

// The server's timer runs a due schedule once, with nobody signed in, and not again before its next time.
TEST_F(BackupsTest, TheServerRunsADueScheduleOnceAtItsTime) {
  projectWithBook(*ada, QStringLiteral("Lantern Street"));
  BackupSchedule daily = scheduleFor(*ada, await(ada->client->cloudStorage.createFolder(storageOf(*ada).id, std::nullopt,
                                                                                        "Nightly")).id);
  // Due at 10:30, half an hour after the held time, so the server leaves it alone until the test
  // moves the clock.
  daily.hourUtc = 10;
  daily.minuteUtc = 30;
  daily = await(ada->client->backup.createSchedule(daily));
  BackupSchedule paused = scheduleFor(*ada, QStringLiteral("Nightly"));
  // 10:15 is also past once the clock reads 10:31, so being paused is the one thing that keeps
  // this schedule from running.
  paused.hourUtc = 10;
  paused.minuteUtc = 15;
  paused.isActive = false;
  paused = await(ada->client->backup.createSchedule(paused));

  QSignalSpy finished(&server.backups(), &server::BackupRunner::runFinished);
  QSignalSpy checked(&server.backups(), &server::BackupRunner::checked);
  // Waits for n further passes of the server's timer, counted from the moment of the call. This is
  // how the test shows that nothing happened: the server looked n times and started no run.
  const auto checksFromNow = [&](int n) {
    const qsizetype from = checked.size();
    return pumpUntil([&] { return checked.size() >= from + n; });
  };
  ASSERT_TRUE(checksFromNow(3));
  EXPECT_TRUE(finished.isEmpty()) << "not due yet";

  *now = at("2031-03-04T10:31:00Z");
  ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1; }));
  // The signal carries the id of the schedule first and then whether the run succeeded.
  EXPECT_EQ(finished[0][0].toString(), daily.id.toString());
  EXPECT_TRUE(finished[0][1].toBool());
  // The clock still reads 10:31, past the due time, so a schedule whose next time had not been
  // moved on would run again in these five passes.
  ASSERT_TRUE(checksFromNow(5));
  EXPECT_EQ(finished.size(), 1) << "once";
  const auto runs = storedRuns(daily.id);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].triggeredManually);
  // The name shows when the run took place, 10:31, not the 10:30 it was due.
  EXPECT_EQ(zipsIn(folderOf(*ada) + QStringLiteral("/Nightly")), QStringList{"Lantern Street 2031-03-04 1031 UTC.zip"});
  const BackupSchedule after = storedSchedule(*ada, daily.id);
  // Worked out from the cadence, not as a day after the run, so the late minute does not push the
  // schedule back: it stays at 10:30.
  EXPECT_EQ(after.nextRunAt.millis(), at("2031-03-05T10:30:00Z"));
  EXPECT_EQ(after.lastRunStatus, BackupRunStatus::success);
  EXPECT_TRUE(storedRuns(paused.id).empty()) << "a paused schedule does not run";
}

// A schedule whose time came while the server was stopped runs once when it is back, however many times
// it came; a run the stop cut short is failed.
TEST(BackupsAfterRestart, AMissedRunIsCaughtUpOnceAndACutRunIsFailed) {
  // The database is a file here, since the second server has to find what the first one stored.
  QTemporaryDir data;
  const QString database = data.filePath(QStringLiteral("server.sqlite"));
  auto now = std::make_shared<qint64>(kTuesdayTen);
  // Declared outside the block below because the ids are needed after the first server and its
  // session are gone.
  Uuid scheduleId, cutId, profileId;
  {
    server::LocalServer server(backupOptions({}, now, database));
    ASSERT_TRUE(server.listen());
    // With no session yet, the account is created directly on the server, and the write is put
    // between begin and commit.
    server.store().begin();
    server.accounts().create(QStringLiteral("ada.lindqvist@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    server.store().commit();
    auto ada = signInTo(server, QStringLiteral("ada.lindqvist@example.test"), QStringLiteral("Quiet#Harbour7"));
    profileId = ada->profile.id;
    NewProjectRequest project;
    project.authorProfile = ada->profile;
    project.name = QStringLiteral("Lantern Street");
    await(ada->client->projects.createProject(project));
    const Uuid storage = await(ada->client->cloudStorage.listConnections()).front().id;
    await(ada->client->cloudStorage.createFolder(storage, std::nullopt, "Nightly"));
    BackupSchedule schedule;
    schedule.authorId = ada->profile.id;
    schedule.connectionId = storage;
    schedule.destinationFolderId = QStringLiteral("Nightly");
    schedule.frequency = BackupFrequency::daily;
    schedule.nextRunAt = Timestamp::fromMillis(*now);
    scheduleId = await(ada->client->backup.createSchedule(schedule)).id;
    // The same struct is sent again under a new id to make a second schedule. It is paused so that
    // the timer will not run it after the restart, and any change to it must come from the
    // handling of the cut run.
    schedule.id = Uuid::mint();
    schedule.isActive = false;
    cutId = await(ada->client->backup.createSchedule(schedule)).id;
    // A run under way when the server stops.
    BackupRun cut;
    // The unfinished run is written straight into the store, which gives the exact state a stop
    // would leave without having to interrupt a real one.
    cut.scheduleId = cutId;
    cut.authorId = ada->profile.id;
    cut.startedAt = Timestamp::fromMillis(*now);
    cut.status = BackupRunStatus::running;
    server.store().begin();
    // Stored with the schedule's id as its parent, the key by which the run is looked up after the
    // restart.
    server.store().put(server::storedOf(cut, cutId.toString(), QString(), ada->profile.id.toString(), *now));
    const auto row = server.store().record(QStringLiteral("BackupSchedule"), cutId.toString());
    BackupSchedule running = server::decode<BackupSchedule>(*row);
    // The schedule repeats the status of its last run, so it has to say running too. Both records
    // change in one transaction and agree when the server stops.
    running.lastRunStatus = BackupRunStatus::running;
    server::rewrite(server.store(), *row, running);
    server.store().commit();
  }
  // Three days later: the 02:00 runs of Wednesday, Thursday and Friday were missed.
  *now = at("2031-03-07T09:00:00Z");
  server::LocalServer server(backupOptions({}, now, database));
  ASSERT_TRUE(server.listen());
  QSignalSpy finished(&server.backups(), &server::BackupRunner::runFinished);
  QSignalSpy checked(&server.backups(), &server::BackupRunner::checked);
  // Waiting for four checks as well as the finished run gives a second catch-up run time to
  // appear; with two finished runs the condition could no longer be met.
  ASSERT_TRUE(pumpUntil([&] { return finished.size() == 1 && checked.size() >= 4; }));
  EXPECT_EQ(finished.size(), 1);
  const QString folder = data.filePath(QStringLiteral("backups/") + profileId.toString() + QStringLiteral("/Nightly"));
  EXPECT_EQ(zipsIn(folder), QStringList{"Lantern Street 2031-03-07 0900 UTC.zip"});
  const auto schedule = server::decode<BackupSchedule>(*server.store().record(QStringLiteral("BackupSchedule"), scheduleId.toString()));
  // Three missed times led to one run, and the next time is the first 02:00 after Friday 09:00,
  // not the next of the missed ones.
  EXPECT_EQ(schedule.nextRunAt.millis(), at("2031-03-08T02:00:00Z"));
  const auto cut = server::decodeAll<BackupRun>(server.store().children(QStringLiteral("BackupRun"), cutId.toString()));
  ASSERT_EQ(cut.size(), 1u);
  // No client asked for this: the restarted server itself turned the leftover running record into
  // a failed one, and the schedule's copy of the status follows below.
  EXPECT_EQ(cut[0].status, BackupRunStatus::failed);
  EXPECT_EQ(cut[0].errorMessage, "The server stopped before this backup was finished.");
  const auto cutSchedule = server::decode<BackupSchedule>(*server.store().record(QStringLiteral("BackupSchedule"), cutId.toString()));
  EXPECT_EQ(cutSchedule.lastRunStatus, BackupRunStatus::failed);
}

TEST(BackupFolderNames, AProjectsNameMakesAFileNameOnAnySystem) {
  // Separators, colons, question marks and control characters are dropped, then dots and blanks at
  // both ends, so "../../etc/passwd" becomes "etcpasswd". If nothing remains, as with "..", the
  // name is "Project". Long titles are cut to 80 characters.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("Salt Roads: of Vennick?"), QStringLiteral("Salt Roads of Vennick")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("etcpasswd")},
      {QStringLiteral(".."), QStringLiteral("Project")},
      {QStringLiteral("  . hidden. "), QStringLiteral("hidden")},
      {QStringLiteral("Tab\there"), QStringLiteral("Tabhere")},
      {QString(200, u'a'), QString(80, u'a')},
      {QString(), QStringLiteral("Project")},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(server::BackupFolders::fileNameOf(title), name) << title.toStdString();
}

}  // namespace
}  // namespace backups_test
}  // namespace qvtest
