// The note and folder name dialogs: blank names, trimming, unchanged renames and failures.

#include "studio/components/dialogs/planning_name_dialogs.h"
#include "studio/providers/note_provider.h"
#include "tests/studio/planning/tasks/planning_fixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// Puts the note on the server double and returns the same record, so the dialog and the server
// agree on the id and the old name. Each call sets the list again, which also resets a name
// changed earlier. The name is read as Latin-1.
Note storedNote(PlanningFixture& f, const char* name) {
  Note note{};
  note.projectId = kProjectId;
  note.name = QString::fromLatin1(name);
  note.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  f.planning.setNotes({PlanningServer::json(note)});
  return note;
}

// The folder counterpart of storedNote(), with the note category, so that it belongs to the notes
// side of planning.
PlanningFolder storedFolder(PlanningFixture& f, const char* name) {
  PlanningFolder folder{};
  folder.projectId = kProjectId;
  folder.category = PlanningCategory::note;
  folder.name = QString::fromLatin1(name);
  folder.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  f.planning.setFolders({PlanningServer::json(folder)});
  return folder;
}

TEST(NewNoteDialog, RefusesABlankNameCreatesATrimmedOneAndKeepsTheNameAfterAFailure) {
  PlanningFixture f;
  // start() lets the dialog's task run without waiting for it. The test works the open dialog, and
  // `shown` holds the answer once the dialog has closed.
  auto shown = start(NewNoteDialog::show(&f.window, f.ref(), kProjectId));
  auto* d = f.dialog<NewNoteDialog>();
  ASSERT_NE(d, nullptr);
  // A tab among the spaces checks that blank means any whitespace and not just the space
  // character.
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  \t "));
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("Please enter a name"));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf("note", "createNote").isEmpty());

  // One failure is set, so the first attempt below is refused and the retry goes through.
  f.planning.failures["createNote"] = 1;
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  Harbour clues "));
  d->primaryButton()->click();
  // Checked straight after the click with no event loop in between: the dialog has to lock itself
  // before the answer can arrive, or a second click could create the note twice.
  EXPECT_TRUE(d->isBusy());
  EXPECT_FALSE(d->primaryButton()->isEnabled());
  EXPECT_FALSE(d->nameField()->isEnabled());
  ASSERT_TRUE(f.snackStarts("Error creating note: "));
  // The field keeps the spaces as typed; trimming applies to the name that is sent, not to the
  // text on screen.
  EXPECT_EQ(d->nameField()->text(), "  Harbour clues ");
  // The message can be seen while the dialog is still locked, so Enter has to wait until it is
  // free again.
  ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));

  EntityDialogFixture::enter(d->nameField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  ASSERT_TRUE(shown.value().has_value());
  EXPECT_EQ(shown.value()->name, "Harbour clues");
  EXPECT_FALSE(shown.value()->content.has_value());
  // The refused attempt and the retry make two; the blank name added none.
  EXPECT_EQ(f.server.callsOf("note", "createNote").size(), 2);
}

TEST(RenameDialogs, AnUnchangedNameClosesWithFalseAndANewOneIsStoredTrimmed) {
  struct Case {
    const char* name;
    // Stores a fresh "Harbour clues" record and opens the dialog on it, so the three rounds below
    // start from the same name.
    std::function<QCoro::Task<std::optional<bool>>(PlanningFixture&)> open;
    const char* endpoint;
    const char* method;
    const char* stored;  // where the server keeps it
  };
  const Case cases[] = {
      {"note",
       [](PlanningFixture& f) { return RenameNoteDialog::show(&f.window, f.ref(), storedNote(f, "Harbour clues")); },
       "note", "updateNote", "notes"},
      {"folder",
       [](PlanningFixture& f) {
         return RenamePlanningFolderDialog::show(&f.window, f.ref(), storedFolder(f, "Harbour clues"));
       },
       "planningFolder", "updateFolder", "folders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanningFixture f;
    auto unchanged = start(c.open(f));
    // Both dialogs are reached through their common base, and the name field by its widget type,
    // so one body serves both cases.
    auto* d = f.dialog<EntityDialog>();
    ASSERT_NE(d, nullptr);
    auto* edit = d->findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), "Harbour clues");
    // After trimming this equals the old name. It has to count as unchanged, so no request may go
    // out.
    EntityDialogFixture::type(edit, QStringLiteral("  Harbour clues  "));
    EntityDialogFixture::enter(edit);
    ASSERT_TRUE(pumpUntil([&] { return unchanged.done(); }));
    EXPECT_EQ(unchanged.value(), std::optional<bool>(false));
    ASSERT_TRUE(callsAnswered(f.client));
    EXPECT_TRUE(f.server.callsOf(c.endpoint, c.method).isEmpty());

    auto cancelled = start(c.open(f));
    d = f.dialog<EntityDialog>();
    d->cancelButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
    // Cancelling gives the same false as an unchanged name, so a caller learns from true alone
    // that something was written.
    EXPECT_EQ(cancelled.value(), std::optional<bool>(false));

    auto renamed = start(c.open(f));
    d = f.dialog<EntityDialog>();
    edit = d->findChild<QLineEdit*>();
    EntityDialogFixture::type(edit, QStringLiteral(" Harbour clues, sorted "));
    d->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return renamed.done(); }));
    EXPECT_EQ(renamed.value(), std::optional<bool>(true));
    // The conversion to std::string makes this compare text; two const char pointers would be
    // compared by address.
    const auto list = std::string(c.stored) == "notes" ? f.planning.notes() : f.planning.folders();
    EXPECT_EQ(list[0].at("name").get<std::string>(), "Harbour clues, sorted");
  }
}

TEST(NewPlanningFolderDialog, AnswersWithTheTrimmedNameAndWritesNothing) {
  PlanningFixture f;
  auto shown = start(NewPlanningFolderDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewPlanningFolderDialog>();
  ASSERT_NE(d, nullptr);
  // Pressed with the field untouched, so the empty name is refused as well as one made of spaces.
  d->primaryButton()->click();
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("Please enter a name"));
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  Act One "));
  EntityDialogFixture::enter(d->nameField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_EQ(shown.value(), std::optional<QString>("Act One"));
  // The dialog hands back a name and leaves creating the folder to its caller.
  EXPECT_TRUE(f.server.callsOf("planningFolder", "createFolder").isEmpty());
}

TEST(RenamePlanningFolderDialog, AFailedRenameKeepsTheDialogWithTheTypedName) {
  PlanningFixture f;
  // One refused updateFolder, which is the single attempt this test makes.
  f.planning.failures["updateFolder"] = 1;
  auto shown = start(RenamePlanningFolderDialog::show(&f.window, f.ref(), storedFolder(f, "Act One")));
  auto* d = f.dialog<RenamePlanningFolderDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Act Two"));
  d->primaryButton()->click();
  ASSERT_TRUE(f.snackStarts("Error renaming folder: "));
  EXPECT_FALSE(shown.done());
  EXPECT_EQ(d->nameField()->text(), "Act Two");
  // The dialog is still open with its task pending; cancelling ends both before the fixture goes
  // away.
  d->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

}  // namespace
