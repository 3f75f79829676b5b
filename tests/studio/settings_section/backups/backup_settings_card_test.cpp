// The backups card on its own: the accounts and their connect buttons, the schedule tiles with their
// words and actions, and the messages of a sign-in and of a save. Schedules are made, switched, deleted
// and saved on the local server behind the double; the double answers only with what that server never
// sends (the linked accounts of a hosted server, runs it cannot be made to report) and with faults (5xx
// answers, a server down through every retry); the runs it makes itself it makes over its address.

#include "studio/settings_section/backup_settings_card.h"

#include "platform/async/user_action.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/services/cloud_backup_oauth.h"
#include "studio/settings_section/backup_schedule_active_toggle.h"
#include "studio/settings_section/backup_schedule_editor_dialog.h"
#include "studio/settings_section/backup_schedule_texts.h"
#include "studio/settings_section/backup_schedule_tile.h"
#include "tests/support/await_task.h"
#include "tests/support/backup_fixture.h"
#include "tests/support/held_gate.h"


#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Puts the card in a shown window and works it as a user would, clicking its buttons and answering
// the dialogs it opens. A test first stages the accounts, schedules or faults, then calls open(),
// then pumps events until labels, tiles or messages appear, because accounts and schedules load
// separately. Outcomes are read in up to three places: the card's own message or tiles, the calls
// the fake server recorded, and the schedules left in the server's store. The summary texts are
// checked at the end without a card.
struct BackupCardFixture : BackupFixture {
  QWidget window;
  // Null until open(). The window is its Qt parent and deletes it, so a test must not.
  BackupSettingsCard* card = nullptr;

  // Kept apart from construction so that a test can decide what the server answers before the card
  // starts to load.
  void open() {
    window.resize(900, 800);
    card = new BackupSettingsCard(ref(), &window);
    card->resize(860, 760);
    window.show();
  }
  // Matches the full text and skips labels hidden within the card, so a message that exists but is
  // not on show does not count.
  bool hasLabel(const QString& text) const {
    for (QLabel* label : card->findChildren<QLabel*>())
      if (label->isVisibleTo(card) && label->text() == text) return true;
    return false;
  }
  // Waits until the top dialog is of type D. qobject_cast gives null for another type or for no
  // dialog, so the wait goes on; if it runs out the result is nullptr, which callers assert on.
  template <class D>
  D* dialog() {
    D* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<D*>(DialogHost::of(&window)->topDialog())) != nullptr; });
    return found;
  }
  // Waits for exactly one tile, so a list that is still empty or holds two is not accepted. The
  // pointer is set only when the count is one and stays null if that never happens.
  BackupScheduleTile* onlyTile() {
    BackupScheduleTile* tile = nullptr;
    pumpUntil([&] {
      const auto tiles = card->tiles();
      return tiles.size() == 1 && (tile = tiles.front());
    });
    return tile;
  }
};

// Holds the sign-in open until the test opens the gate, which makes the state in between
// observable. The status is taken by value and so lives in the coroutine frame; the gate is only
// pointed to and must outlive the task.
QCoro::Task<CloudStorageConnectionStatus> heldSignIn(HeldGate* gate, CloudStorageConnectionStatus status) {
  co_await gate->passage();
  co_return status;
}
// The co_return is never reached, but it makes this function a coroutine. The exception is
// therefore stored in the task and raised where the task is awaited, as in a real sign-in, instead
// of escaping from the call.
QCoro::Task<CloudStorageConnectionStatus> timedOut() {
  throw CloudSignInError(QStringLiteral("Timed out waiting for authorization."));
  co_return CloudStorageConnectionStatus{};
}

TEST(BackupSettingsCard, WithoutAnAccountOffersTheThreeServicesAndNoSchedule) {
  BackupCardFixture f;
  BackupsOnServer onServer(f);  // no schedules yet
  f.serveConnections({});
  f.open();
  // The accounts and the schedules load apart: wait for both.
  ASSERT_TRUE(pumpUntil([&] {
    return f.hasLabel(QStringLiteral("Connect an account above to add a backup schedule.")) &&
           f.hasLabel(QStringLiteral("No storage connected yet. Connect an account below to schedule automatic backups."));
  }));
  // The button text is built from the same display name the card uses, so the test pins the
  // wording around the name and not the name itself.
  for (auto service : {CloudStorageProvider::googleDrive, CloudStorageProvider::dropbox, CloudStorageProvider::oneDrive}) {
    EXPECT_TRUE(f.card->connectButton(service)->isEnabled());
    EXPECT_EQ(f.card->connectButton(service)->text(), QStringLiteral("Connect ") + cloudStorageDisplayName(service));
  }
  EXPECT_FALSE(f.card->addScheduleButton()->isEnabled());
}

TEST(BackupSettingsCard, ShowsALoadFailureOnlyAfterTheLastRetry) {
  BackupCardFixture f;
  // This handler answers every listing with 503, so each retry fails as well.
  f.server.handle("cloudStorage", "listConnections",
                  [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(503, "down"); });
  f.open();
  auto loadErrorShown = [&] {
    for (QLabel* label : f.card->findChildren<QLabel*>())
      if (label->isVisibleTo(f.card) && label->text().startsWith(QStringLiteral("Could not load backups: "))) return true;
    return false;
  };
  // The loop covers tries 1 to 10. Each pass expects exactly one more call than the last, then
  // moves the clock on to release the next retry; the eleventh try follows the last advance, after
  // the loop.
  for (int attempt = 1; attempt < 11; ++attempt) {
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("cloudStorage", "listConnections") == attempt; })) << attempt;
    // The failure has to reach the client before the clock moves. Otherwise the check for no error
    // would come too early, and the advance could pass before the next retry is waiting on it.
    ASSERT_TRUE(callsAnswered(*f.client));
    EXPECT_FALSE(loadErrorShown()) << "an error showed before the last try";
    f.clock.advance(std::chrono::milliseconds(6400));
  }
  ASSERT_TRUE(pumpUntil(loadErrorShown));
  // Eleven calls are the first try and ten retries. The count is read after the error is shown,
  // which ties the message to the last of them.
  EXPECT_EQ(f.callCount("cloudStorage", "listConnections"), 11);
  EXPECT_FALSE(f.card->connectButton(CloudStorageProvider::dropbox)->isVisibleTo(f.card));
}

TEST(BackupSettingsCard, AccountsThatNeedReconnectingStillLetTheirSchedulesBeRunEditedPausedAndDeleted) {
  BackupCardFixture f;
  const auto stale = storageAccount(CloudStorageProvider::googleDrive, false, QStringLiteral("wren@example.test"),
                                    QStringLiteral("token revoked"));
  BackupSchedule schedule = backupSchedule(f.author.id, stale.id);
  // The freshly minted connection id matches no served account, so this schedule has nothing to
  // take a provider or an address from.
  BackupSchedule orphan = backupSchedule(f.author.id, Uuid::mint());
  // With the path gone too, both halves of the destination text must fall back, giving "Storage
  // account → chosen folder".
  orphan.destinationFolderPath.reset();
  orphan.lastRunStatus = BackupRunStatus::failed;
  orphan.lastRunError = QStringLiteral("quota full");
  f.serveConnections({stale});
  f.serveSchedules({schedule, orphan});
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.card->tiles().size() == 2; }));
  EXPECT_TRUE(pumpUntil([&] { return f.hasLabel(QStringLiteral("Needs reconnect — token revoked")); }));
  // A new schedule needs a valid account, and the only one here is not. Existing schedules are not
  // bound by that, as the enabled tile buttons below show.
  EXPECT_FALSE(f.card->addScheduleButton()->isEnabled());
  // The tiles keep the order in which the schedules were served: the front one belongs to the
  // stale account and the back one is the orphan.
  BackupScheduleTile* tile = f.card->tiles().front();
  for (QPushButton* b : {tile->runButton(), tile->editButton(), tile->deleteButton()}) EXPECT_TRUE(b->isEnabled());
  EXPECT_TRUE(tile->activeToggle()->isEnabled());
  EXPECT_EQ(tile->destinationText(), QStringLiteral("Google Drive · wren@example.test → Backups / Novels"));
  EXPECT_EQ(tile->lastRunText(), QStringLiteral("Not run yet"));
  EXPECT_EQ(f.card->tiles().back()->destinationText(), QStringLiteral("Storage account → chosen folder"));
  EXPECT_EQ(f.card->tiles().back()->lastRunText(), QStringLiteral("Last backup failed — quota full"));
}

TEST(BackupSettingsCard, ConnectDisablesEveryButtonAndReportsTheOutcome) {
  BackupCardFixture f;
  BackupsOnServer onServer(f);  // no schedules yet
  f.serveConnections({});
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.card->connectButton(CloudStorageProvider::dropbox)->isVisibleTo(f.card); }));

  HeldGate gate;
  // The sign-in itself succeeds but returns an account that is not valid, which the card reports
  // as an error although no exception was thrown.
  const auto attention = storageAccount(CloudStorageProvider::dropbox, false);
  f.signIn = [&](CloudStorageProvider) { return heldSignIn(&gate, attention); };
  f.card->connectButton(CloudStorageProvider::dropbox)->click();
  // A waiter at the gate proves that the sign-in is running, so the disabled buttons are checked
  // during it and not before or after.
  ASSERT_TRUE(pumpUntil([&] { return !gate.waiting.empty(); }));
  EXPECT_EQ(f.card->connecting(), CloudStorageProvider::dropbox);
  // One sign-in blocks all three services, not just the one that was clicked.
  for (auto service : {CloudStorageProvider::googleDrive, CloudStorageProvider::dropbox, CloudStorageProvider::oneDrive})
    EXPECT_FALSE(f.card->connectButton(service)->isEnabled());
  gate.open();
  ASSERT_TRUE(pumpUntil([&] { return !f.card->connecting(); }));
  EXPECT_EQ(f.card->messageText(), QStringLiteral("Connected, but the account needs attention."));
  EXPECT_TRUE(f.card->messageIsError());
  EXPECT_TRUE(f.card->connectButton(CloudStorageProvider::googleDrive)->isEnabled());

  const auto linked = storageAccount(CloudStorageProvider::oneDrive, true, QStringLiteral("wren@example.test"));
  // The same gate serves again: opening it let the first sign-in through, and this one waits until
  // the next open().
  f.signIn = [&](CloudStorageProvider) { return heldSignIn(&gate, linked); };
  f.card->connectButton(CloudStorageProvider::oneDrive)->click();
  ASSERT_TRUE(pumpUntil([&] { return !gate.waiting.empty(); }));
  // Checked while the second sign-in is still held, so the empty text comes from its start and not
  // from its outcome.
  EXPECT_EQ(f.card->messageText(), QString()) << "a new sign-in clears the last message";
  gate.open();
  ASSERT_TRUE(pumpUntil([&] { return !f.card->connecting(); }));
  EXPECT_EQ(f.card->messageText(), QStringLiteral("Connected OneDrive (wren@example.test)."));
  EXPECT_FALSE(f.card->messageIsError());

  f.signIn = [](CloudStorageProvider) { return timedOut(); };
  f.card->connectButton(CloudStorageProvider::googleDrive)->click();
  // The success before this left the error flag false, so its turning true marks the new outcome.
  ASSERT_TRUE(pumpUntil([&] { return f.card->messageIsError(); }));
  // The thrown text starts at "Timed out"; the words before it, "Exception:" included, are added
  // on the way to the message.
  EXPECT_EQ(f.card->messageText(), QStringLiteral("Could not connect Google Drive: Exception: Timed out waiting for authorization."));
}

TEST(BackupSettingsCard, ADisconnectThatFailsSaysSo) {
  BackupCardFixture f;
  BackupsOnServer onServer(f);  // no schedules yet
  const auto account = storageAccount(CloudStorageProvider::dropbox, true);
  f.serveConnections({account});
  f.open();
  QPushButton* unlink = nullptr;
  // The button is looked up by object name inside the wait because it does not exist until the
  // account has loaded.
  ASSERT_TRUE(pumpUntil([&] { return (unlink = f.card->findChild<QPushButton*>(QStringLiteral("backupDisconnect"))); }));
  unlink->click();
  auto* question = f.dialog<ConfirmDeleteDialog>();
  ASSERT_NE(question, nullptr);
  // Staged only once the question is open and before it is confirmed, since the confirmation is
  // what sends the call.
  f.server.expect("cloudStorage", "disconnect", FakeServer::Reply::statusOnly(500));
  question->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.card->messageIsError(); }));
  EXPECT_TRUE(f.card->messageText().startsWith(QStringLiteral("Could not disconnect: "))) << f.card->messageText().toStdString();
}

TEST(BackupSettingsCard, TheSwitchSendsTheScheduleWithOnlyItsActiveFlagChanged) {
  BackupCardFixture f;
  BackupsOnServer server(f);
  const BackupSchedule schedule = server.makeSchedule(f.author.id);
  f.open();
  BackupScheduleTile* tile = f.onlyTile();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->lastRunText(), QStringLiteral("Not run yet"));

  QStringList reported;
  // Collects the errors reported to the user for as long as the scope lives. The list is declared
  // before it, so it is still there when the scope ends.
  const UserErrorReporterScope reporter([&](QObject*, const QString& message) { reported << message; });
  // The staged 500 answers one call only. The second click below gets past it to the server that
  // keeps the schedule.
  f.server.expect("backup", "updateSchedule", FakeServer::Reply::statusOnly(500));
  tile->activeToggle()->click();
  ASSERT_TRUE(pumpUntil([&] { return !reported.isEmpty(); }));
  EXPECT_TRUE(reported.front().startsWith(QStringLiteral("Error changing the backup schedule: "))) << reported.front().toStdString();
  // The switch shows the stored state and not the click, so after a failure it still reads active
  // and can be clicked again.
  EXPECT_TRUE(tile->activeToggle()->value()) << "the switch moved ahead of the stored schedule";
  EXPECT_TRUE(tile->activeToggle()->isEnabled());

  BackupSchedule paused = schedule;
  paused.isActive = false;
  const auto sent = f.server.callsOf("backup", "updateSchedule");
  // One call means that the failed update was not repeated by itself; the next one needs another
  // click.
  ASSERT_EQ(sent.size(), 1);
  // Comparing the whole schedule shows that nothing besides isActive changed on the way out.
  EXPECT_EQ(dumpJson(parseJson(sent.front().raw).at("schedule")), dumpJson(toJson(paused)));

  tile->activeToggle()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("backup", "updateSchedule").size() == 2 && callsAnswered(*f.client); }));
  // The tile pointer from before the update is still used here, so the card must refresh the tile
  // in place; replacing it would leave this pointer dangling.
  ASSERT_TRUE(pumpUntil([&] { return !tile->activeToggle()->value(); }));
  ASSERT_EQ(server.stored().size(), 1u);
  EXPECT_FALSE(server.stored().front().isActive);
  EXPECT_EQ(server.stored().front().createdAt, schedule.createdAt);
}

TEST(BackupSettingsCard, DeleteAsksFirstReportsAFailureAndRemovesTheTileOnceGone) {
  BackupCardFixture f;
  BackupsOnServer server(f);
  server.makeSchedule(f.author.id);
  f.open();
  BackupScheduleTile* tile = f.onlyTile();
  ASSERT_NE(tile, nullptr);
  // Each call opens a new question through the tile and answers it. The ASSERT leaves only this
  // lambda, so a missing dialog is recorded as a failure but does not end the test.
  auto answer = [&](bool yes) {
    tile->deleteButton()->click();
    auto* question = f.dialog<ConfirmDeleteDialog>();
    ASSERT_NE(question, nullptr);
    (yes ? question->confirmButton() : question->cancelButton())->click();
  };

  answer(false);
  // Lets outstanding calls finish, so that the zero below would catch a deletion sent in spite of
  // the refusal.
  ASSERT_TRUE(callsAnswered(*f.client));
  EXPECT_EQ(f.callCount("backup", "deleteSchedule"), 0);

  QStringList reported;
  const UserErrorReporterScope reporter([&](QObject*, const QString& message) { reported << message; });
  f.server.expect("backup", "deleteSchedule", FakeServer::Reply::statusOnly(500));
  answer(true);
  ASSERT_TRUE(pumpUntil([&] { return !reported.isEmpty(); }));
  EXPECT_TRUE(reported.front().startsWith(QStringLiteral("Error deleting the backup schedule: ")));
  // A failed deletion must release the tile, because the next attempt goes through the same one.
  EXPECT_FALSE(tile->isBusy());
  EXPECT_EQ(server.stored().size(), 1u);

  answer(true);
  ASSERT_TRUE(pumpUntil([&] { return f.card->tiles().empty(); }));
  // Of the three answers, the refusal sent nothing, the first yes met the 500 and the second went
  // through, which makes two calls.
  EXPECT_EQ(f.callCount("backup", "deleteSchedule"), 2);
  EXPECT_TRUE(server.stored().empty());
}

TEST(BackupSettingsCard, BackUpNowReportsTheRunInASnackBar) {
  BackupCardFixture f;
  BackupsOnServer server(f);
  // Gives the author something to back up, so that the run below can report a file count above
  // zero.
  server.makeProject(QStringLiteral("Harbour Lights"));
  const BackupSchedule schedule = server.makeSchedule(f.author.id);
  // The server makes a run it is asked for over its address.
  server.backing.routeOverFront(QStringLiteral("backup"), QStringLiteral("runNow"), {});
  f.open();
  BackupScheduleTile* tile = f.onlyTile();
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return tile->runButton()->isEnabled(); }));

  tile->runButton()->click();
  // Checked right after the click and before events are pumped: the tile must be busy at once, or
  // a second click could start another run.
  EXPECT_TRUE(tile->isBusy());
  EXPECT_FALSE(tile->runButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !tile->isBusy(); }));
  ASSERT_EQ(server.stored().size(), 1u);
  EXPECT_EQ(server.stored().front().lastRunStatus, BackupRunStatus::success);
  const auto runs = server.backing.store().ofKind(QStringLiteral("BackupRun"));
  ASSERT_EQ(runs.size(), 1u);
  const BackupRun made = fromJson<BackupRun>(runs.front().json());
  ASSERT_GT(made.fileCount.value_or(0), 0);
  // The expected text takes its number from the run the server stored, so the test does not depend
  // on how many files a backup makes.
  const QString told = QStringLiteral("Backup complete — %1 file(s) uploaded.").arg(*made.fileCount);
  EXPECT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText() == told; }))
      << SnackBarHost::of(&f.window)->currentText().toStdString();
  // Removes the shown text so that the waits below can't be met by an older snack bar.
  SnackBarHost::hideCurrent(&f.window);

  // Runs as a hosted server may report them, without a count or a reason.
  BackupRun run{};
  run.scheduleId = schedule.id;
  run.authorId = f.author.id;
  struct Case {
    BackupRunStatus status;
    const char* snack;
  };
  // The run is value-initialised and has neither a count nor a reason. A success then reads as 0
  // files and a failure as "unknown error".
  for (const Case& c : {Case{BackupRunStatus::success, "Backup complete — 0 file(s) uploaded."},
                        Case{BackupRunStatus::failed, "Backup failed: unknown error"}}) {
    SCOPED_TRACE(c.snack);
    run.status = c.status;
    f.server.expect("backup", "runNow", FakeServer::Reply::json(recordJson(run)));
    // Fetched again on each pass, so the loop does not rely on a tile from before the previous
    // run.
    tile = f.onlyTile();
    ASSERT_NE(tile, nullptr);
    tile->runButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText() == QString::fromUtf8(c.snack); }));
    // The snack bar can appear while the tile is still busy, and a busy tile has its run button
    // disabled, so the next pass has to wait for it.
    ASSERT_TRUE(pumpUntil([&] { return !tile->isBusy(); }));
    SnackBarHost::hideCurrent(&f.window);
  }
}

TEST(BackupSettingsCard, SavingTheEditorCreatesTheScheduleAndSaysSo) {
  BackupCardFixture f;
  BackupsOnServer server(f);
  const CloudStorageFolder novels = server.makeFolder(QStringLiteral("Novels"));
  f.open();
  // An enabled button shows that the accounts are in, and the label after it that the schedules
  // are; the two loads can finish in either order.
  ASSERT_TRUE(pumpUntil([&] { return f.card->addScheduleButton()->isEnabled(); }));
  ASSERT_TRUE(pumpUntil([&] { return f.hasLabel(QStringLiteral("No schedules yet. Add one to start automatic backups.")); }));
  f.card->addScheduleButton()->click();
  auto* editor = f.dialog<BackupScheduleEditorDialog>();
  ASSERT_NE(editor, nullptr);
  // Replaces the picker on the open editor before its button is clicked. The folder is captured by
  // value, so the answer does not depend on the local variable.
  editor->pickFolder = [novels](QWidget*, state::SharedRef, Uuid) { return readyTask(std::optional(novels)); };
  editor->chooseFolderButton()->click();
  // The editor shows the path when there is one and the name otherwise. Save must wait for this,
  // since without a folder it refuses.
  ASSERT_TRUE(pumpUntil([&] { return editor->folderText() == novels.path.value_or(novels.name); }));
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.card->messageText() == QStringLiteral("Backup schedule created."); }));
  const auto sent = f.server.callsOf("backup", "createSchedule");
  ASSERT_EQ(sent.size(), 1);
  const Json body = parseJson(sent.front().raw).at("schedule");
  EXPECT_EQ(body.at("destinationFolderId"), novels.id.toStdString());
  // The test never chooses an account, so this id shows that the editor preselected the linked
  // one.
  EXPECT_EQ(body.at("connectionId"), server.connection().id.toString().toStdString());
  const auto stored = server.stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().destinationFolderId, novels.id);
  EXPECT_EQ(stored.front().authorId, f.author.id);
  EXPECT_TRUE(stored.front().includeZip);
  // The new tile appears without the card being opened again, so a save also refreshes the list.
  ASSERT_TRUE(pumpUntil([&] { return f.card->tiles().size() == 1; }));
}

TEST(BackupScheduleTexts, SummariseCadenceFormatsAndRetention) {
  BackupSchedule s = backupSchedule(Uuid::mint(), Uuid::mint());
  struct Case {
    BackupFrequency frequency;
    int hour, minute;
    std::optional<std::int64_t> weekday, day;
    bool zip;
    const char* summary;
  };
  // The rows probe the edges. Hour 7 and minute 5 are padded to 07:05. A missing weekday and 0
  // both read as Monday and 9 reads as Sunday, so values outside 1 to 7 go to the nearer end. A
  // missing day of the month reads as day 1.
  const Case cases[] = {
      {BackupFrequency::daily, 7, 5, {}, {}, true, "Daily at 07:05 UTC  ·  ZIP  ·  keep 10"},
      {BackupFrequency::weekly, 2, 0, {}, {}, true, "Weekly on Monday at 02:00 UTC  ·  ZIP  ·  keep 10"},
      {BackupFrequency::weekly, 23, 55, 0, {}, true, "Weekly on Monday at 23:55 UTC  ·  ZIP  ·  keep 10"},
      {BackupFrequency::weekly, 12, 30, 9, {}, true, "Weekly on Sunday at 12:30 UTC  ·  ZIP  ·  keep 10"},
      {BackupFrequency::monthly, 2, 0, {}, {}, false, "Monthly on day 1 at 02:00 UTC  ·  No formats selected  ·  keep 10"},
      {BackupFrequency::monthly, 2, 0, {}, 28, true, "Monthly on day 28 at 02:00 UTC  ·  ZIP  ·  keep 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    // One schedule serves all rows, so each pass sets all six varying fields, including the empty
    // ones; a skipped field would carry over from the row before. The retention of 10 and the
    // other formats stay as the helper made them.
    s.frequency = c.frequency;
    s.hourUtc = c.hour;
    s.minuteUtc = c.minute;
    s.dayOfWeek = c.weekday;
    s.dayOfMonth = c.day;
    s.includeZip = c.zip;
    EXPECT_EQ(backupSummaryText(s), QString::fromUtf8(c.summary));
  }
  // With all four formats on, the text must keep this fixed order, joined by dots.
  s.includeZip = s.includeDocx = s.includePdf = s.includeEpub = true;
  EXPECT_EQ(backupFormatsText(s), QStringLiteral("ZIP · DOCX · PDF · EPUB"));
}

}  // namespace
}  // namespace qvtest
