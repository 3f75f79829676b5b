// The schedule editor and its folder picker: start values, what Save answers and sends, the edit
// that keeps what the form does not show, and the picker's moves, creates and stale answers.

#include "studio/settings_section/backup_schedule_editor_dialog.h"

#include "studio/settings_section/backup_folder_picker_dialog.h"
#include "tests/support/await_task.h"
#include "tests/support/backup_fixture.h"


#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

// Works the two dialogs through their own widgets: a test clicks buttons and picks list entries,
// then reads the shown texts and the optional that result() points to, which stays empty while
// Save refuses. The editor tests swap the folder picker for a ready answer held in the fixture, so
// no second dialog opens, while the picker tests list and create folders on a server. Projects,
// folders and picks arrive asynchronously, so a test pumps events until a condition holds before
// it checks what depends on them.
CloudStorageFolder folderNamed(const QString& id, const QString& name, std::optional<QString> path = std::nullopt) {
  return CloudStorageFolder{.id = id, .name = name, .path = std::move(path), .hasChildren = false};
}

struct BackupEditorFixture : BackupFixture {
  using BackupFixture::BackupFixture;
  // The order matters: the account at index 0 is not valid and the one at index 1 is, so a form
  // that simply took the first entry would fail the start-value test.
  std::vector<CloudStorageConnectionStatus> accounts{
      storageAccount(CloudStorageProvider::dropbox, false),
      storageAccount(CloudStorageProvider::googleDrive, true, QStringLiteral("wren@example.test"))};
  // The answer the replaced picker gives. It is read when the picker is called, not when the
  // editor is built, so a test can change it between two clicks on the same dialog.
  std::optional<CloudStorageFolder> picked;

  // Without a schedule the dialog starts a new one; with one it edits it. The pickFolder lambda
  // captures the fixture, so the fixture must outlive the dialog.
  std::unique_ptr<BackupScheduleEditorDialog> editor(std::optional<BackupSchedule> schedule = std::nullopt) {
    auto dialog = std::make_unique<BackupScheduleEditorDialog>(ref(), accounts, std::move(schedule));
    dialog->pickFolder = [this](QWidget*, state::SharedRef, Uuid) { return readyTask(picked); };
    return dialog;
  }
  // Selects an entry as a user would. QComboBox sends activated only for user interaction, not for
  // setCurrentIndex, so the signal is emitted by hand; without it a handler on activated would not
  // run. A failed ASSERT here leaves this helper, not the calling test.
  static void choose(QComboBox* list, const QVariant& data) {
    const int index = list->findData(data);
    ASSERT_GE(index, 0);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // The pick counts as done once the shown folder text differs from the text before the click. A
  // folder whose text equals the current one would therefore make this wait run out, and since the
  // wait's answer is not checked, the test would simply go on.
  void pick(BackupScheduleEditorDialog& dialog, CloudStorageFolder folder) {
    picked = std::move(folder);
    const QString before = dialog.folderText();
    dialog.chooseFolderButton()->click();
    pumpUntil([&] { return dialog.folderText() != before; });
  }
};

// Gives the first row whose accessible name matches exactly, or nullptr, so callers assert on the
// row before clicking it.
QPushButton* rowNamed(const std::vector<QPushButton*>& rows, const QString& name) {
  for (QPushButton* row : rows)
    if (row->accessibleName() == name) return row;
  return nullptr;
}

TEST(BackupScheduleEditor, ANewScheduleStartsDailyAtTwoWithZipAndAsksForAFolder) {
  BackupEditorFixture f;
  auto dialog = f.editor();
  EXPECT_EQ(dialog->form().connectionId, f.accounts[1].id) << "the first valid account";
  EXPECT_EQ(dialog->frequencyList()->currentText(), QStringLiteral("Daily"));
  EXPECT_EQ(dialog->hourList()->currentText(), QStringLiteral("02h"));
  EXPECT_EQ(dialog->minuteList()->currentText(), QStringLiteral("00m"));
  // Twelve entries fit an hour in five-minute steps, 60 / 5 = 12. A stored minute off that grid
  // adds one more, as the edit test below shows.
  EXPECT_EQ(dialog->minuteList()->count(), 12);
  EXPECT_EQ(dialog->projectList()->currentText(), QStringLiteral("All projects"));
  EXPECT_EQ(dialog->keepList()->currentText(), QStringLiteral("10 backups"));
  EXPECT_TRUE(dialog->formatChip(QStringLiteral("Project ZIP"))->isChecked());
  for (const char* other : {"DOCX", "PDF", "EPUB"}) EXPECT_FALSE(dialog->formatChip(QString::fromLatin1(other))->isChecked());
  EXPECT_EQ(dialog->folderText(), QStringLiteral("No folder chosen"));
  // The dialog is never shown here, so isVisible() would be false for every child. isVisibleTo
  // asks whether the list would appear if the dialog did.
  EXPECT_FALSE(dialog->weekdayList()->isVisibleTo(dialog.get()));
  dialog->saveButton()->click();
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Choose a destination folder."));
  EXPECT_FALSE(dialog->result()->has_value());

  // With a folder chosen, the missing format is the only reason left for Save to refuse; before
  // this, ZIP was checked and only the folder was missing.
  f.pick(*dialog, folderNamed(QStringLiteral("f-1"), QStringLiteral("Novels")));
  dialog->formatChip(QStringLiteral("Project ZIP"))->click();
  dialog->saveButton()->click();
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Select at least one format to back up."));
}

TEST(BackupScheduleEditor, AnotherAccountClearsTheFolderAndTheRootIsADestination) {
  BackupEditorFixture f;
  auto dialog = f.editor();
  f.pick(*dialog, folderNamed(QStringLiteral("f-1"), QStringLiteral("Novels"), QStringLiteral("Work / Novels")));
  EXPECT_EQ(dialog->folderText(), QStringLiteral("Work / Novels"));
  // The account list keeps ids as strings, so the lookup needs toString(). The account chosen here
  // is the one that is not valid, and it can still be selected and saved.
  BackupEditorFixture::choose(dialog->accountList(), f.accounts[0].id.toString());
  EXPECT_EQ(dialog->folderText(), QStringLiteral("No folder chosen"));
  dialog->saveButton()->click();
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Choose a destination folder."));

  // The root is a real choice although its id is a default-built QString, so a missing choice
  // can't be recognised by an empty id alone.
  f.pick(*dialog, folderNamed(QString(), QStringLiteral("Root"), QStringLiteral("Root")));
  dialog->saveButton()->click();
  ASSERT_TRUE(dialog->result()->has_value());
  // The first star reaches the optional, the second the schedule in it. The reference points into
  // the dialog, which has to stay alive while the checks run.
  const BackupSchedule& saved = **dialog->result();
  EXPECT_EQ(saved.destinationFolderId, QString());
  EXPECT_EQ(saved.destinationFolderPath, QStringLiteral("Root"));
  EXPECT_EQ(saved.connectionId, f.accounts[0].id);
  EXPECT_EQ(saved.authorId, f.author.id);
  EXPECT_TRUE(saved.isActive);
  // The fixture's clock is not advanced in this test, so the time of the save can be compared
  // exactly.
  EXPECT_EQ(saved.nextRunAt, f.clock.now());
  // These are optionals, so the condition asks whether a value is present; a stored 0 would count
  // as set and fail the check.
  EXPECT_FALSE(saved.dayOfWeek || saved.dayOfMonth);
}

TEST(BackupScheduleEditor, SwitchingWeeklyToDailySendsNoWeekdayButKeepsItInTheForm) {
  BackupEditorFixture f;
  BackupSchedule weekly = backupSchedule(f.author.id, f.accounts[1].id);
  weekly.frequency = BackupFrequency::weekly;
  // Weekdays count from Monday as 1, so 3 is Wednesday.
  weekly.dayOfWeek = 3;
  auto dialog = f.editor(weekly);
  EXPECT_EQ(dialog->weekdayList()->currentText(), QStringLiteral("Wednesday"));
  BackupEditorFixture::choose(dialog->frequencyList(), int(BackupFrequency::daily));
  EXPECT_FALSE(dialog->weekdayList()->isVisibleTo(dialog.get()));
  // Going back to weekly proves that hiding the list did not reset it. The form keeps the weekday,
  // and it is left out only when a daily schedule is saved.
  BackupEditorFixture::choose(dialog->frequencyList(), int(BackupFrequency::weekly));
  EXPECT_EQ(dialog->weekdayList()->currentText(), QStringLiteral("Wednesday"));
  BackupEditorFixture::choose(dialog->frequencyList(), int(BackupFrequency::daily));
  dialog->saveButton()->click();
  ASSERT_TRUE(dialog->result()->has_value());
  EXPECT_FALSE((*dialog->result())->dayOfWeek.has_value());
  EXPECT_EQ((*dialog->result())->nextRunAt, f.clock.now()) << "a new cadence runs from now";
}

TEST(BackupScheduleEditor, AnEditKeepsTheOffGridMinuteTheLastRunAndTheNextRunUnlessTheTimingChanges) {
  BackupEditorFixture f;
  BackupSchedule stored = backupSchedule(f.author.id, f.accounts[1].id);
  // Minute 7 is not among the twelve usual entries, so the editor has to add it. Otherwise the
  // form could not show the stored time, and a save might move it.
  stored.minuteUtc = 7;
  stored.retentionCount = 10;
  // The pause, the last run and the creation time are set to distinct values so that an edit which
  // rebuilt the schedule from defaults would show up in the comparison below.
  stored.isActive = false;
  stored.lastRunAt = Timestamp::fromMillis(1'699'000'000'000);
  stored.lastRunStatus = BackupRunStatus::success;
  stored.createdAt = Timestamp::fromMillis(1'690'000'000'000);
  auto dialog = f.editor(stored);
  EXPECT_EQ(dialog->minuteList()->currentText(), QStringLiteral("07m"));
  EXPECT_EQ(dialog->minuteList()->count(), 13);
  EXPECT_EQ(dialog->folderText(), QStringLiteral("Backups / Novels"));
  BackupEditorFixture::choose(dialog->keepList(), 20);
  dialog->saveButton()->click();
  ASSERT_TRUE(dialog->result()->has_value());
  // Comparing the whole JSON catches an accidental change in any field written to it. Only the
  // retention differs, 10 to 20, so nextRunAt must also be the stored one.
  BackupSchedule expected = stored;
  expected.retentionCount = 20;
  EXPECT_EQ(dumpJson(toJson(**dialog->result())), dumpJson(toJson(expected)));

  // A second editor starts from the same stored schedule, so the hour is the only difference. That
  // changes the timing and moves the next run to now, while minute 7 and the last run stay.
  auto retimed = f.editor(stored);
  BackupEditorFixture::choose(retimed->hourList(), 5);
  retimed->saveButton()->click();
  ASSERT_TRUE(retimed->result()->has_value());
  EXPECT_EQ((*retimed->result())->minuteUtc, 7);
  EXPECT_EQ((*retimed->result())->nextRunAt, f.clock.now());
  EXPECT_EQ((*retimed->result())->lastRunAt, stored.lastRunAt);
}

TEST(BackupScheduleEditor, ListsTheAuthorsProjectsAndSavesNothingWithoutAnAuthor) {
  BackupEditorFixture f;
  BackupsOnServer stored(f);
  stored.makeProject(QStringLiteral("The Lantern Road"));
  const Project second = stored.makeProject(QStringLiteral("Salt and Ember"));
  auto dialog = f.editor();
  EXPECT_FALSE(dialog->projectList()->isEnabled()) << "the list is open before the projects came";
  ASSERT_TRUE(pumpUntil([&] { return dialog->projectList()->isEnabled(); }));
  // Three entries are "All projects" at index 0 and the two made above. The checks that follow ask
  // for index 1 or higher, which leaves the order of the two projects open.
  ASSERT_EQ(dialog->projectList()->count(), 3);
  EXPECT_GE(dialog->projectList()->findText(QStringLiteral("The Lantern Road")), 1);
  EXPECT_GE(dialog->projectList()->findText(QStringLiteral("Salt and Ember")), 1);
  BackupEditorFixture::choose(dialog->projectList(), second.id.toString());
  f.pick(*dialog, folderNamed(QStringLiteral("f-1"), QStringLiteral("Novels")));
  dialog->saveButton()->click();
  ASSERT_TRUE(dialog->result()->has_value());
  EXPECT_EQ((*dialog->result())->projectId, second.id);

  // Nobody is signed in here, so there is no author to save under. With a folder picked and ZIP on
  // by default, Save passes the form's own checks, yet gives no result, shows no error and leaves
  // the dialog open.
  BackupEditorFixture nobody(/*signedIn=*/false);
  auto lone = nobody.editor();
  nobody.pick(*lone, folderNamed(QStringLiteral("f-1"), QStringLiteral("Novels")));
  lone->saveButton()->click();
  EXPECT_FALSE(lone->result()->has_value());
  EXPECT_EQ(lone->errorText(), QString());
  EXPECT_FALSE(lone->isFinished());
}

TEST(BackupFolderPicker, WalksTheFoldersAndOffersTheOneItStandsIn) {
  BackupFixture f;
  BackupsOnServer stored(f);
  const Uuid connection = stored.connection().id;
  const CloudStorageFolder work = stored.makeFolder(QStringLiteral("Work"));
  stored.makeFolder(QStringLiteral("Personal"));
  const CloudStorageFolder novels = stored.makeFolder(QStringLiteral("Novels"), work.id);
  BackupFolderPickerDialog picker(f.ref(), connection);
  ASSERT_TRUE(pumpUntil([&] { return picker.folderRows().size() == 2; }));
  EXPECT_EQ(picker.pathText(), QStringLiteral("Root"));
  EXPECT_EQ(picker.useButton()->text(), QStringLiteral("Use root folder"));
  EXPECT_FALSE(picker.upButton()->isVisibleTo(&picker));
  ASSERT_TRUE(rowNamed(picker.folderRows(), QStringLiteral("Work")));
  rowNamed(picker.folderRows(), QStringLiteral("Work"))->click();
  // The root showed two rows and Work holds one, so a count of one can only be the listing of
  // Work.
  ASSERT_TRUE(pumpUntil([&] { return picker.folderRows().size() == 1; }));
  picker.folderRows().front()->click();
  // Novels has no subfolders, so no row count can mark its arrival; the wait is on the loading
  // state instead.
  ASSERT_TRUE(pumpUntil([&] { return !picker.isLoading(); }));
  EXPECT_EQ(picker.pathText(), QStringLiteral("Work / Novels"));
  EXPECT_EQ(picker.bodyText(), QStringLiteral("No subfolders here.\nUse this folder or create one."));
  EXPECT_EQ(picker.useButton()->text(), QStringLiteral("Use \"Novels\""));
  picker.useButton()->click();
  ASSERT_TRUE(picker.result()->has_value());
  EXPECT_EQ((*picker.result())->id, novels.id);

  // A fresh picker used without entering a folder answers with the root itself, whose path is the
  // word Root.
  BackupFolderPickerDialog atRoot(f.ref(), connection);
  ASSERT_TRUE(pumpUntil([&] { return !atRoot.isLoading(); }));
  atRoot.useButton()->click();
  ASSERT_TRUE(atRoot.result()->has_value());
  EXPECT_EQ((*atRoot.result())->id, QString());
  EXPECT_EQ((*atRoot.result())->path, QStringLiteral("Root"));
}

TEST(BackupFolderPicker, DropsTheAnswerForAFolderItHasLeft) {
  BackupFixture f;
  BackupsOnServer stored(f);
  const CloudStorageFolder work = stored.makeFolder(QStringLiteral("Work"));
  stored.makeFolder(QStringLiteral("Drafts"), work.id);
  // The fault: the server's first answer (the root's folders) comes late, after the second.
  int lists = 0;
  // The counter is read and then raised: the first listing sees 0 and gets 150, later ones get 0.
  // The constructor asks for the root and enter() for Work, so the root's answer is the one held
  // back.
  stored.backing.route(QStringLiteral("cloudStorage"), QStringLiteral("listFolders"), {}, {}, {},
                       [&lists] { return lists++ == 0 ? 150 : 0; });
  BackupFolderPickerDialog picker(f.ref(), stored.connection().id);
  picker.enter(work);
  // Both answers must be in before the rows are checked. Stopping after the first would pass even
  // if the late one then replaced the rows.
  ASSERT_TRUE(pumpUntil([&] { return picker.answersReceived() == 2; }));
  // The root and Work each hold one folder, so the count alone can't tell them apart; the name on
  // the next line does.
  ASSERT_EQ(picker.folderRows().size(), 1u);
  EXPECT_EQ(picker.folderRows().front()->accessibleName(), QStringLiteral("Drafts"));
}

TEST(BackupFolderPicker, CreatesANamedFolderWhereItStandsAndShowsAFailure) {
  BackupFixture f;
  BackupsOnServer stored(f);
  BackupFolderPickerDialog picker(f.ref(), stored.connection().id);
  ASSERT_TRUE(pumpUntil([&] { return !picker.isLoading(); }));
  std::optional<QString> answer = QStringLiteral("   ");
  // The lambda captures the answer by reference, so assigning a new value changes what the next
  // click gets.
  picker.askName = [&](QWidget*) { return readyTask(answer); };
  picker.newFolderButton()->click();
  // Waiting for the client's calls to be answered gives a wrongly sent creation time to be counted
  // before the check for zero.
  ASSERT_TRUE(callsAnswered(*f.client));
  EXPECT_EQ(f.callCount("cloudStorage", "createFolder"), 0) << "a blank name created a folder";

  // The picker has already listed the root, so the test compares with the count so far. A higher
  // count shows that the creation was followed by a new listing.
  const int listsBefore = f.callCount("cloudStorage", "listFolders");
  answer = QStringLiteral("  Drafts ");
  picker.newFolderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("cloudStorage", "listFolders") > listsBefore; }));
  // The request body itself is read, which shows that the name is trimmed before it is sent: "
  // Drafts " leaves as "Drafts".
  EXPECT_EQ(jsonToQString(parseJson(f.server.callsOf("cloudStorage", "createFolder").front().raw).at("name").get<std::string>()),
            QStringLiteral("Drafts"));
  EXPECT_EQ(stored.folderNames(), std::vector{QStringLiteral("Drafts")});

  // The new listing must finish first, so that the text checked below comes from the failed
  // creation and not from a load still under way.
  ASSERT_TRUE(pumpUntil([&] { return !picker.isLoading(); }));
  // The fault: the server fails the creation.
  f.server.expect("cloudStorage", "createFolder", FakeServer::Reply::statusOnly(500));
  picker.newFolderButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return picker.bodyText().startsWith(QStringLiteral("Could not list folders:\n")); }));
}

}  // namespace
}  // namespace qvtest
