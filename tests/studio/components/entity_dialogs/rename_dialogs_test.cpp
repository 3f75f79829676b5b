// The renames and Move to Part against the server double's manuscript, online and offline.

#include "studio/components/dialogs/entity/rename_dialogs.h"
#include "studio/providers/project_actions.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// Drives the one-field renames, the part rename and the chapter move through their real widgets,
// and compares each dialog's answer with what the server double received and stored. A test loads
// the project, starts a dialog's show as a task, fetches the open dialog by its type, types or
// clicks, and pumps the event loop until the task is done before it reads the value. The one-field
// renames share one test body fed by a table. Work done offline has to reach the server only after
// goOnline and settled, so the offline runs check the server both before and after that point.
struct Rename {
  const char* name;
  // One signature over four unrelated show functions, with the id already bound inside each
  // lambda. The answer has three states: true for renamed, false for unchanged, no value for
  // cancelled.
  std::function<QCoro::Task<std::optional<bool>>(QWidget*, state::Ref&, QString current)> open;
  std::string id;
  // Has to equal the name in the fixture's project, because the offline run compares the server's
  // name with it before reconnecting.
  const char* current;
  const char* field;  // where the server keeps the name
  const char* method;
  // Kept per row because it can't be derived from the field: the chapter is stored under "title",
  // yet its message asks for a name.
  const char* blankMessage;
};

std::vector<Rename> renames() {
  return {
      {"book", [](QWidget* w, state::Ref& r, QString t) { return RenameBookDialog::show(w, r, kBookId, t); },
       kBookId.toString().toStdString(), "The Book", "title", "renameBook", "Please enter a title"},
      {"draft", [](QWidget* w, state::Ref& r, QString t) { return RenameDraftDialog::show(w, r, kDraftId, t); },
       kDraftId.toString().toStdString(), "First draft", "name", "renameDraft", "Please enter a name"},
      {"chapter", [](QWidget* w, state::Ref& r, QString t) { return RenameChapterDialog::show(w, r, kChapterId, t); },
       kChapterId.toString().toStdString(), "Beginnings", "title", "renameChapter", "Please enter a name"},
      {"scene", [](QWidget* w, state::Ref& r, QString t) { return RenameSceneDialog::show(w, r, kSceneId, t); },
       kSceneId.toString().toStdString(), "Arrival", "title", "renameScene", "Please enter a name"},
  };
}

// Reads the double's own tree rather than the client's state, so a rename still waiting offline
// shows the old name here. A missing node and a missing field both give an empty string, which
// fails the comparison instead of throwing.
std::string nameOnServer(EntityDialogFixture& f, const Rename& r) {
  const Json node = findNode(f.tree.project(), "id", r.id);
  return node.is_null() ? std::string() : node.value(r.field, std::string());
}

TEST(RenameDialogs, OneFieldRenamesRefuseBlanksSkipUnchangedNamesAndStoreTrimmedOnes) {
  // Two connection states times four rows give eight runs, each with its own fixture, so the call
  // count at the end belongs to one row alone.
  for (const bool offline : {false, true}) {
    for (const Rename& r : renames()) {
      SCOPED_TRACE(std::string(r.name) + (offline ? " offline" : " online"));
      EntityDialogFixture f;
      f.loadProject();
      // The connection drops only after the load, so the dialog has a project to work on.
      if (offline) f.goOffline();
      const QString current = QString::fromLatin1(r.current);

      // Unchanged, also with spaces around it: false and nothing sent.
      for (const QString& same : {current, QStringLiteral("  ") + current + QStringLiteral(" ")}) {
        auto unchanged = start(r.open(&f.window, f.ref(), current));
        auto* d = f.dialog<OneFieldRenameDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nameField()->text(), current);
        EntityDialogFixture::type(d->nameField()->edit(), same);
        EntityDialogFixture::enter(d->nameField()->edit());
        ASSERT_TRUE(pumpUntil([&] { return unchanged.done(); }));
        // A filled optional holding false is not the same as an empty one, which would mean
        // cancelled.
        EXPECT_EQ(unchanged.value(), std::optional<bool>(false));
      }

      auto renamed = start(r.open(&f.window, f.ref(), current));
      auto* d = f.dialog<OneFieldRenameDialog>();
      ASSERT_NE(d, nullptr);
      // The message is read straight after the click with no pumping, so the blank check must run
      // synchronously. The dialog stays open, and the same pointer takes the next name.
      EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral(" \t"));
      d->primaryButton()->click();
      EXPECT_EQ(d->nameField()->error(), QString::fromLatin1(r.blankMessage));
      // Only the ends are trimmed: "  Second  Light " is stored as "Second  Light", with both
      // inner spaces kept.
      EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  Second  Light "));
      EntityDialogFixture::enter(d->nameField()->edit());
      ASSERT_TRUE(pumpUntil([&] { return renamed.done(); }));
      EXPECT_EQ(renamed.value(), std::optional<bool>(true));
      if (offline) {
        // Must be read before goOnline. The dialog has already answered true although the server
        // still holds the old name.
        EXPECT_EQ(nameOnServer(f, r), r.current);
        f.goOnline();
        ASSERT_TRUE(f.settled());
      }
      // Four submits came before this: two unchanged, one blank and one real. A count of 1 shows
      // that the first three sent nothing.
      EXPECT_EQ(f.callsOf("projects", r.method), 1);
      EXPECT_EQ(nameOnServer(f, r), "Second  Light");
    }
  }
}

// The trimmed text is compared with the current name as it was passed in. "Beginnings " trims to
// "Beginnings", which differs from the padded original, so saving without typing still sends a
// rename.
TEST(RenameDialogs, ACurrentNameWithSpacesAtAnEndIsNeverUnchangedAndCancelGivesNoValue) {
  EntityDialogFixture f;
  f.loadProject();
  auto padded = start(RenameChapterDialog::show(&f.window, f.ref(), kChapterId, QStringLiteral("Beginnings ")));
  auto* d = f.dialog<RenameChapterDialog>();
  ASSERT_NE(d, nullptr);
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return padded.done(); }));
  EXPECT_EQ(padded.value(), std::optional<bool>(true));
  EXPECT_EQ(f.lastCall("projects", "renameChapter").at("newTitle"), "Beginnings");

  auto cancelled = start(RenameSceneDialog::show(&f.window, f.ref(), kSceneId, QStringLiteral("Arrival")));
  auto* scene = f.dialog<RenameSceneDialog>();
  ASSERT_NE(scene, nullptr);
  scene->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  EXPECT_EQ(cancelled.value(), std::nullopt);
}

TEST(RenamePartDialog, StartsFromTheStoredSubtitleAndKeepsItThroughATitleChange) {
  EntityDialogFixture f;
  f.loadProject();
  // Puts a subtitle on the server before the dialog opens. This call is the first of the two
  // renamePart calls counted below.
  await(ProjectActions::renamePart(f.ref(), kPartId, QStringLiteral("Part One"), QStringLiteral("Of Tides")));

  auto answer = start(RenamePartDialog::show(&f.window, f.ref(), kPartId, QStringLiteral("Part One"),
                                             QStringLiteral("Of Tides")));
  auto* d = f.dialog<RenamePartDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->subtitleField()->text(), QStringLiteral("Of Tides"));
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("  "));
  EntityDialogFixture::enter(d->titleField()->edit());
  EXPECT_EQ(d->titleField()->error(), QStringLiteral("Enter a title"));

  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral(" Part the First "));
  EntityDialogFixture::enter(d->subtitleField()->edit());
  // Nothing is pumped between Enter and these checks, so the save has started but its answer can't
  // have been handled yet. Pumping here could let the save finish and make the busy state
  // unobservable.
  ASSERT_TRUE(d->isBusy());
  EXPECT_TRUE(d->titleField()->isEnabled()) << "the fields stay enabled while saving";
  EXPECT_FALSE(d->cancelButton()->isEnabled());
  // Enter again while the save runs starts no second write.
  EntityDialogFixture::enter(d->titleField()->edit());
  // Since the fields stay enabled, the guard against a second write has to sit in the submit path
  // and cover Enter from either field.
  EntityDialogFixture::enter(d->subtitleField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  EXPECT_EQ(f.callsOf("bookPart", "renamePart"), 2) << "one before the dialog, one from it";
  const Json part = findNode(f.tree.project(), "id", kPartId.toString().toStdString());
  EXPECT_EQ(part.value("title", std::string()), "Part the First");
  EXPECT_EQ(part.value("subtitle", std::string()), "Of Tides");
}

// Differs from the one-field renames on both counts: cancel answers false instead of no value, and
// saving an untouched title answers true and sends the call.
TEST(RenamePartDialog, CancelClosesWithFalseAndSaveWritesEvenWhenUnchanged) {
  EntityDialogFixture f;
  f.loadProject();
  auto cancelled = start(RenamePartDialog::show(&f.window, f.ref(), kPartId, QStringLiteral("Part One"), std::nullopt));
  auto* d = f.dialog<RenamePartDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->subtitleField()->text(), QString());
  d->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  EXPECT_EQ(cancelled.value(), std::optional<bool>(false));

  auto saved = start(RenamePartDialog::show(&f.window, f.ref(), kPartId, QStringLiteral("Part One"), std::nullopt));
  d = f.dialog<RenamePartDialog>();
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return saved.done(); }));
  EXPECT_EQ(saved.value(), std::optional<bool>(true));
  // A subtitle passed as nullopt goes out as an empty string. Reading it with at() throws if the
  // key is left out.
  const Json sent = f.lastCall("bookPart", "renamePart");
  EXPECT_EQ(sent.at("subtitle"), "") << "the subtitle is always sent";
}

// A draft whose parts are stored in the orders 2, 0, 1; the chapter sits in the last one.
Project projectWithParts() {
  Project project = sampleProject();
  Draft& draft = (*(*project.books)[0].drafts)[0];
  std::vector<BookPart> parts;
  // The array order is the storage order, and the test relies on it: index 0 is Gamma, where the
  // chapter starts, and index 2 is Beta, where it ends up.
  const std::pair<const char*, int> stored[] = {{"Gamma", 2}, {"Alpha", 0}, {"Beta", 1}};
  for (const auto& [title, order] : stored) {
    BookPart part{};
    part.draftId = kDraftId;
    part.title = QString::fromLatin1(title);
    part.sortOrder = order;
    part.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    parts.push_back(part);
  }
  (*draft.chapters)[0].partId = parts[0].id;
  draft.parts = parts;
  return project;
}

TEST(MoveToPartDialog, ListsThePartsBySortOrderAndMovesTheChapterOnlineAndOffline) {
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    EntityDialogFixture f;
    const Project project = projectWithParts();
    // Set up before loadProject so that the load delivers the project with parts. Later checks
    // read this tree, not the fixture's. Being declared after the fixture, it is destroyed before
    // the server it refers to.
    ProjectTreeServer tree(f.server, toJson(project));
    f.loadProject();
    if (offline) f.goOffline();
    const auto& parts = *(*project.books)[0].drafts->at(0).parts;

    // Starts on "None (ungrouped)", so Move alone takes the chapter out of its part.
    auto ungroup = start(MoveToPartDialog::show(&f.window, f.ref(), kChapterId, kDraftId));
    auto* d = f.dialog<MoveToPartDialog>();
    ASSERT_NE(d, nullptr);
    // The ungrouped entry comes first, then the parts by sort order 0, 1, 2, although they are
    // stored as Gamma, Alpha, Beta.
    EXPECT_EQ(d->choices(), (QStringList{QStringLiteral("None (ungrouped)"), QStringLiteral("Alpha"),
                                         QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(d->chosenPart(), std::nullopt);
    EXPECT_TRUE(d->primaryButton()->isEnabled());
    d->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return ungroup.done(); }));
    EXPECT_EQ(ungroup.value(), std::optional<bool>(true));

    // Offline, this second move is made while the first is still waiting, so the run also covers
    // the order in which waiting writes are sent.
    auto move = start(MoveToPartDialog::show(&f.window, f.ref(), kChapterId, kDraftId));
    d = f.dialog<MoveToPartDialog>();
    d->choose(QStringLiteral("Beta"));
    EXPECT_EQ(d->chosenPart(), std::optional<Uuid>(parts[2].id));
    d->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return move.done(); }));
    EXPECT_EQ(move.value(), std::optional<bool>(true));

    if (offline) {
      EXPECT_EQ(f.callsOf("bookPart", "assignChapterToPart"), 0);
      f.goOnline();
      ASSERT_TRUE(f.settled());
    }
    const auto calls = f.server.callsOf(QStringLiteral("bookPart"), QStringLiteral("assignChapterToPart"));
    // Both moves must arrive, not just the last one, and in the order they were made; reversed,
    // the chapter would end up without a part.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(parseJson(calls[0].raw).at("partId").is_null()) << "ungrouped first";
    const Json chapter = findNode(tree.project(), "id", kChapterId.toString().toStdString());
    EXPECT_EQ(chapter.value("partId", std::string()), parts[2].id.toString().toStdString());
  }
}

// A draft whose parts are unset and a draft id the project doesn't contain must look the same to
// the user.
TEST(MoveToPartDialog, ADraftWithoutPartsOnlyExplainsAndCancelGivesFalse) {
  struct Case {
    const char* name;
    Uuid draftId;
  };
  for (const Case& c : {Case{"draft without parts", kDraftId}, Case{"draft not in the project", Uuid::mint()}}) {
    SCOPED_TRACE(c.name);
    EntityDialogFixture f;
    Project project = sampleProject();
    (*(*project.books)[0].drafts)[0].parts.reset();
    ProjectTreeServer tree(f.server, toJson(project));
    f.loadProject();
    auto answer = start(MoveToPartDialog::show(&f.window, f.ref(), kChapterId, c.draftId));
    auto* d = f.dialog<MoveToPartDialog>();
    ASSERT_NE(d, nullptr);
    // Even "None (ungrouped)" is left out here, so there is nothing to choose and Move stays
    // disabled.
    EXPECT_TRUE(d->choices().isEmpty());
    EXPECT_TRUE(d->emptyNote()->isVisible());
    EXPECT_EQ(d->emptyNote()->text(),
              QStringLiteral("This draft has no Parts yet. Create one from the draft's menu (\"New Part\") first."));
    EXPECT_FALSE(d->primaryButton()->isEnabled());
    d->cancelButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), std::optional<bool>(false));
    EXPECT_EQ(f.callsOf("bookPart", "assignChapterToPart"), 0);
  }
}

}  // namespace
