// The five creation dialogs against the server double's manuscript, online and offline, and the submit
// pattern they share: checks on submit only, trimmed names, one write under the busy flag, input kept
// after a failure, and a write that goes on when the dialog is closed under it.

#include "platform/core/not_available.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// One row per dialog lets a single test body drive them all. open starts the dialog and hands back
// its pending answer. field casts with static_cast and checks nothing, so it may be given only the
// dialog that the open of the same row put up. endpoint and method are the pair that callsOf
// counts by.
struct Creation {
  const char* name;
  std::function<QCoro::Task<std::optional<bool>>(QWidget*, state::Ref&)> open;
  std::function<EntityTextField*(OverlayDialog*)> field;
  const char* endpoint;
  const char* method;
  const char* key;  // the field of the new record that holds the name
};

// Returns a fresh vector by value. A caller that keeps a reference to one row must keep the vector
// alive too. A range-for over the call does this by itself, a find_if needs a named copy.
std::vector<Creation> creations() {
  return {
      {"book", [](QWidget* w, state::Ref& r) { return NewBookDialog::show(w, r, sampleProject()); },
       [](OverlayDialog* d) { return static_cast<NewBookDialog*>(d)->titleField(); }, "projects", "createBook",
       "title"},
      {"draft", [](QWidget* w, state::Ref& r) { return NewDraftDialog::show(w, r, kBookId); },
       [](OverlayDialog* d) { return static_cast<NewDraftDialog*>(d)->nameField(); }, "projects", "createDraft", "name"},
      {"part", [](QWidget* w, state::Ref& r) { return NewPartDialog::show(w, r, kDraftId); },
       [](OverlayDialog* d) { return static_cast<NewPartDialog*>(d)->nameField(); }, "bookPart", "createPart", "title"},
      {"chapter", [](QWidget* w, state::Ref& r) { return NewChapterDialog::show(w, r, kDraftId); },
       [](OverlayDialog* d) { return static_cast<NewChapterDialog*>(d)->nameField(); }, "projects", "createChapter",
       "title"},
      {"scene", [](QWidget* w, state::Ref& r) { return NewSceneDialog::show(w, r, kChapterId); },
       [](OverlayDialog* d) { return static_cast<NewSceneDialog*>(d)->titleField(); }, "projects", "createScene",
       "title"},
  };
}

// Pumps events until the dialog on top is an EntityDialog. The predicate stores the cast pointer
// as a side effect, so the last value seen is the one returned. It is null when the wait runs out,
// which is why callers assert on it.
EntityDialog* topEntity(EntityDialogFixture& f) {
  EntityDialog* found = nullptr;
  pumpUntil([&] { return (found = qobject_cast<EntityDialog*>(f.top())) != nullptr; });
  return found;
}

// Five dialogs times two connection states make ten runs. Each run has its own fixture, so the
// call counts and the stored writes start from zero and the expected numbers are the same for all
// rows.
TEST(ManuscriptCreationDialogs, BlankNamesAreRefusedAndPaddedNamesAreStoredTrimmedOnlineAndOffline) {
  for (const bool offline : {false, true}) {
    for (const Creation& c : creations()) {
      SCOPED_TRACE(std::string(c.name) + (offline ? " offline" : " online"));
      EntityDialogFixture f;
      f.loadProject();
      // The project is loaded first, while the server double still answers. Only the submit itself
      // then happens offline.
      if (offline) f.goOffline();
      auto answer = start(c.open(&f.window, f.ref()));
      EntityDialog* d = topEntity(f);
      ASSERT_NE(d, nullptr);
      EntityTextField* field = c.field(d);

      // Three spaces are not an empty string, so the check must look at the trimmed text. The
      // expectations follow the click without pumping events, so the refusal has to happen within
      // the click itself.
      EntityDialogFixture::type(field->edit(), QStringLiteral("   "));
      d->primaryButton()->click();
      EXPECT_EQ(field->error(), QStringLiteral("Please enter a name"));
      EXPECT_FALSE(d->isBusy());
      EXPECT_FALSE(answer.done());

      // The doubled space in the middle tells trimming from collapsing: "  Night  Falls  " must be
      // stored as "Night  Falls", with both inner spaces. The submit must also work although the
      // field still carried an error from the blank try.
      EntityDialogFixture::type(field->edit(), QStringLiteral("  Night  Falls  "));
      d->primaryButton()->click();
      ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
      EXPECT_EQ(answer.value(), std::optional<bool>(true));
      // Offline the dialog already answers true once the write is stored. The call count is still
      // 0 then and one entry waits. Going online sends it, and the store must be empty before the
      // shared checks below run.
      if (offline) {
        EXPECT_EQ(f.callsOf(c.endpoint, c.method), 0) << "queued, not sent";
        ASSERT_EQ(f.stored().size(), 1u);
        f.goOnline();
        ASSERT_TRUE(f.settled());
        EXPECT_TRUE(f.stored().empty());
      }
      // Holds for both modes. A blank submit that slipped through would make this 2, and so would
      // a queued write that was sent twice.
      EXPECT_EQ(f.callsOf(c.endpoint, c.method), 1);
      EXPECT_FALSE(findNode(f.tree.project(), c.key, "Night  Falls").is_null()) << "inner spaces stay";
    }
  }
}

// A dialog whose write belongs to a feature not built yet.
class NotYetBuiltDialog : public EntityDialog {
 public:
  explicit NotYetBuiltDialog(state::Ref& ref) : EntityDialog(ref, QStringLiteral("New Season")) {
    addActions(QStringLiteral("Create"), false);
  }

 protected:
  // The prefix is handed over as in a real dialog, so the test can tell whether it is left out for
  // this kind of error.
  void onSubmit() override { runWrite(QStringLiteral("Error creating season: "), refuse()); }

 private:
  // The co_return is never reached, but it makes this function a coroutine. Without it the throw
  // would leave refuse() directly, before runWrite had a task to wait on. As it stands, the
  // exception is kept in the task and comes out where the task is awaited.
  static QCoro::Task<QVariant> refuse() {
    throw NotAvailableError::of(QStringLiteral("Seasons"));
    co_return QVariant();
  }
};

TEST(ManuscriptCreationDialogs, AWriteOfSomethingNotBuiltYetSaysSoAloneNotAsAFailure) {
  EntityDialogFixture f;
  auto answer = start(showOverlayDialog(&f.window, new NotYetBuiltDialog(f.ref())));
  ASSERT_TRUE(pumpUntil([&] { return f.top() != nullptr; }));
  // The class has no Q_OBJECT macro, so qobject_cast cannot be used on it and dynamic_cast does
  // the work.
  auto* d = dynamic_cast<NotYetBuiltDialog*>(f.top());
  ASSERT_NE(d, nullptr);
  d->primaryButton()->click();
  // The expected text is the error's own sentence, without the "Error creating season: " given to
  // runWrite.
  ASSERT_TRUE(f.snackShows(QStringLiteral("Seasons are not available yet.")));
  EXPECT_FALSE(answer.done()) << "the dialog stays open";
}

TEST(ManuscriptCreationDialogs, AFailedWriteKeepsTheInputAndASecondSubmitSendsAgain) {
  EntityDialogFixture f;
  f.loadProject();
  // The failure covers one call: the second submit below succeeds with nothing reset in between.
  f.tree.failMethod(QStringLiteral("createChapter"));
  auto answer = start(NewChapterDialog::show(&f.window, f.ref(), kDraftId));
  auto* d = f.dialog<NewChapterDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("The Storm"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Error creating chapter: ")); }));
  EXPECT_GT(f.snack().size(), QStringLiteral("Error creating chapter: ").size()) << "the error's own text follows";
  EXPECT_FALSE(answer.done());
  // The busy flag has to be cleared on the failure path as well. If it stayed set, the fields and
  // buttons checked next would remain locked and the second submit could not start.
  EXPECT_FALSE(d->isBusy());
  EXPECT_EQ(d->nameField()->text(), QStringLiteral("The Storm"));
  EXPECT_TRUE(d->nameField()->isEnabled());
  EXPECT_TRUE(d->primaryButton()->isEnabled());
  EXPECT_TRUE(d->cancelButton()->isEnabled());

  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  // The refused call counts as well, so one failure and one success make 2.
  EXPECT_EQ(f.callsOf("projects", "createChapter"), 2);
  EXPECT_FALSE(findNode(f.tree.project(), "title", "The Storm").is_null());
}

TEST(ManuscriptCreationDialogs, ClosingDuringTheWriteStillCreatesAndGivesNoValue) {
  struct Case {
    const char* name;
    // Serves twice: as the expected state of Cancel during the write, and to choose which button
    // closes the dialog.
    bool cancelWhileBusy;
  };
  // New Chapter and New Part hold Cancel while busy; the frame's close button always works.
  for (const Case& c : {Case{"scene", true}, Case{"chapter", false}, Case{"part", false}}) {
    SCOPED_TRACE(c.name);
    EntityDialogFixture f;
    f.loadProject();
    // Kept in a named vector because creation below is a reference into it and is used until the
    // end of the run.
    const auto all = creations();
    const Creation& creation = *std::find_if(all.begin(), all.end(), [&](const Creation& x) { return std::string(x.name) == c.name; });
    auto answer = start(creation.open(&f.window, f.ref()));
    EntityDialog* d = topEntity(f);
    ASSERT_NE(d, nullptr);
    EntityDialogFixture::type(creation.field(d)->edit(), QStringLiteral("Late Arrival"));
    d->primaryButton()->click();
    // Read straight after the click, before any events are pumped, so the write cannot have
    // finished yet. The state checks that follow rely on this as well.
    ASSERT_TRUE(d->isBusy());
    EXPECT_FALSE(creation.field(d)->isEnabled());
    // Passes when the button is hidden and also when it is visible but disabled. Either way it
    // cannot be pressed a second time.
    EXPECT_FALSE(d->primaryButton()->isVisible() && d->primaryButton()->isEnabled());
    EXPECT_EQ(d->cancelButton()->isEnabled(), c.cancelWhileBusy);
    if (c.cancelWhileBusy) d->cancelButton()->click();
    else d->closeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    // The answer reports how the dialog was closed, not how the write ended: it is empty here
    // although the record is created.
    EXPECT_EQ(answer.value(), std::nullopt);
    // The record is looked up in the server double and not through the dialog, which is closed by
    // now. The write may end after the answer, so this pumps events until the record turns up.
    EXPECT_TRUE(pumpUntil([&] { return !findNode(f.tree.project(), creation.key, "Late Arrival").is_null(); }));
    EXPECT_TRUE(f.snack().isEmpty());
  }
}

TEST(ManuscriptCreationDialogs, EnterSubmitsExceptInNewBookAndNeverTwice) {
  EntityDialogFixture f;
  f.loadProject();
  auto book = start(NewBookDialog::show(&f.window, f.ref(), sampleProject()));
  auto* bookDialog = f.dialog<NewBookDialog>();
  ASSERT_NE(bookDialog, nullptr);
  EntityDialogFixture::type(bookDialog->titleField()->edit(), QStringLiteral("Harbour Lights"));
  EntityDialogFixture::enter(bookDialog->titleField()->edit());
  EXPECT_TRUE(bookDialog->subtitleField()->edit()->hasFocus()) << "Enter moves on to the subtitle";
  EntityDialogFixture::enter(bookDialog->subtitleField()->edit());
  EXPECT_TRUE(bookDialog->genreChoice()->hasFocus());
  // Outstanding calls are answered first. Otherwise the count of 0 below could merely mean that a
  // wrongly sent createBook had not arrived yet.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_FALSE(bookDialog->isBusy());
  EXPECT_EQ(f.callsOf("projects", "createBook"), 0);
  bookDialog->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return book.done(); }));

  auto chapter = start(NewChapterDialog::show(&f.window, f.ref(), kDraftId));
  auto* d = f.dialog<NewChapterDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Low Tide"));
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_TRUE(d->isBusy());
  // The second Enter comes while the first write is still running. The count of 1 at the end shows
  // that it was ignored.
  EntityDialogFixture::enter(d->nameField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return chapter.done(); }));
  EXPECT_EQ(chapter.value(), std::optional<bool>(true));
  EXPECT_EQ(f.callsOf("projects", "createChapter"), 1);
}

TEST(ManuscriptCreationDialogs, NewBookSendsAnEmptySubtitleAndTheChosenGenreOnly) {
  struct Case {
    const char* name;
    int genre;  // index in bookGenres, -1 for none
  };
  for (const Case& c : {Case{"no genre", -1}, Case{"fantasy", 6}}) {
    SCOPED_TRACE(c.name);
    EntityDialogFixture f;
    f.loadProject();
    auto answer = start(NewBookDialog::show(&f.window, f.ref(), sampleProject()));
    auto* d = f.dialog<NewBookDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->genreChoice()->count(), 21);
    EXPECT_EQ(d->genreChoice()->currentIndex(), -1) << "nothing chosen at first";
    EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Salt Roads"));
    // setCurrentIndex does not emit activated, so the genre has to reach the request without that
    // signal. With -1 the box is left untouched.
    if (c.genre >= 0) d->genreChoice()->setCurrentIndex(c.genre);
    d->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    const Json req = f.lastCall("projects", "createBook").at("req");
    // The subtitle must be present as an empty string. The genre is treated more loosely: when
    // none is chosen, a missing key and a null both pass.
    ASSERT_TRUE(req.contains("subtitle"));
    EXPECT_EQ(req["subtitle"], "");
    if (c.genre < 0) {
      EXPECT_TRUE(!req.contains("genre") || req["genre"].is_null());
    } else {
      EXPECT_EQ(req["genre"], "Fantasy");
    }
  }
}

TEST(ManuscriptCreationDialogs, NewDraftOffersTheBooksDraftsOnlyWhenThereAreSome) {
  EntityDialogFixture f;
  f.loadProject();
  // A book made without the first draft the server would give it.
  NewBookRequest blank{sampleProject(), QStringLiteral("Blank Pages")};
  blank.skipInitialDraft = true;
  const Book empty = await(ProjectActions::createBook(f.ref(), blank, kProjectId));
  auto none = start(NewDraftDialog::show(&f.window, f.ref(), empty.id));
  auto* bare = f.dialog<NewDraftDialog>();
  ASSERT_NE(bare, nullptr);
  // The box is hidden while nothing is known as well, so a check made too early would prove
  // nothing. The test waits for the call, then for the provider's data, then lets the dialog react
  // to it.
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("projects", "getDraftsForBook") == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return f.ref().read(bookDraftsProvider(OptionalId(empty.id))).hasData(); }));
  flushEvents();
  // isHidden is used because isVisible is also false when merely a parent is not on screen.
  EXPECT_TRUE(bare->sourceBox()->isHidden());
  EntityDialogFixture::type(bare->nameField()->edit(), QStringLiteral("Second pass"));
  bare->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return none.done(); }));
  EXPECT_FALSE(f.lastCall("projects", "createDraft").at("req").contains("sourceDraftId"));

  auto chosen = start(NewDraftDialog::show(&f.window, f.ref(), kBookId));
  auto* d = f.dialog<NewDraftDialog>();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return d->sourceBox()->isVisible(); }));
  QStringList labels;
  for (int i = 0; i < d->sourceChoice()->count(); ++i) labels << d->sourceChoice()->itemText(i);
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Start empty"), QStringLiteral("First draft")}));
  EXPECT_EQ(d->sourceChoice()->currentIndex(), 0);
  // A draft picked and then "Start empty" again sends no source.
  d->sourceChoice()->activated(1);
  // Emitting activated by hand does not itself move the box from index 0. The chosen source
  // therefore follows the index carried by the signal: 1 gives the first draft, 0 gives no source.
  EXPECT_EQ(d->chosenSource(), std::optional<Uuid>(kDraftId));
  d->sourceChoice()->activated(0);
  EXPECT_EQ(d->chosenSource(), std::nullopt);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Third pass"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return chosen.done(); }));
  const Json req = f.lastCall("projects", "createDraft").at("req");
  EXPECT_TRUE(!req.contains("sourceDraftId") || req["sourceDraftId"].is_null());
}

TEST(ManuscriptCreationDialogs, ADraftCreatedOfflineFromASourceKeepsItsSource) {
  EntityDialogFixture f;
  f.loadProject();
  auto answer = start(NewDraftDialog::show(&f.window, f.ref(), kBookId));
  auto* d = f.dialog<NewDraftDialog>();
  ASSERT_NE(d, nullptr);
  // The list of drafts comes from the server, so it has to be there before the connection is cut.
  ASSERT_TRUE(pumpUntil([&] { return d->sourceBox()->isVisible(); }));
  f.goOffline();
  // A pick by the user changes the index and emits activated. In code these are two steps, since
  // setCurrentIndex does not emit activated.
  d->sourceChoice()->setCurrentIndex(1);
  d->sourceChoice()->activated(1);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Copy on the train"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::optional<bool>(true));
  EXPECT_EQ(f.callsOf("projects", "createDraft"), 0);

  f.goOnline();
  ASSERT_TRUE(f.settled());
  const Json created = findNode(f.tree.project(), "name", "Copy on the train");
  ASSERT_FALSE(created.is_null());
  // The request names the source sourceDraftId, the stored record baseDraftId. The null default
  // makes a lost source fail the comparison.
  EXPECT_EQ(created.value("baseDraftId", Json()), Json(kDraftId.toString().toStdString()));
}

}  // namespace
