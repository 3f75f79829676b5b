// Copying a plot into a draft, end to end against the server double's manuscript: the picker, the
// question about existing chapters, the chapters and scenes created, and what is refused.

#include "client/protocol/client.h"
#include "studio/planning/plotting/copy_plot_to_book.h"
#include "tests/studio/planning/plotting/plot_editor_fixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::plotting;
using namespace qv::test;

namespace {

// Mints a new id on each call, so the tests look these scenes up by title and not by id.
PlotScene plotScene(const Uuid& chapterId, const char* title, std::int64_t sortOrder, std::optional<QString> notes = {}) {
  PlotScene s = samplePlotScene(Uuid::mint(), chapterId, title);
  s.sortOrder = sortOrder;
  s.notes = std::move(notes);
  return s;
}

// Two plot-level chapters stored out of order (the second without scenes, the first with scenes stored
// out of order), and the sample's book chapter, which is not copied.
Plot copyPlot() {
  Plot plot = samplePlot();
  // A copy and not a reference, because the chapter list it comes from is replaced at the end.
  PlotChapter first = plot.chapters->front();
  first.sortOrder = 0;
  first.scenes = std::vector<PlotScene>{plotScene(first.id, "Dockside", 2, QStringLiteral("Rain on the crates")),
                                        plotScene(first.id, "Arrival by Night", 0),
                                        plotScene(first.id, "The Lantern", 1)};
  // Starts as a copy of the first chapter, so it needs its own id, title and order, and its scenes
  // have to be cleared. Otherwise both chapters would carry the same id and the same scenes.
  PlotChapter second = first;
  second.id = Uuid::mint();
  second.title = QStringLiteral("Open Sea");
  second.sortOrder = 1;
  second.scenes.reset();
  plot.chapters = std::vector<PlotChapter>{second, first};
  return plot;
}

// Reads the draft out of the same sample project that the server double serves, so the id given as
// the picker's answer exists there.
Draft firstDraft() { return fromJson<Draft>(qvtest::findNode(toJson(sampleProject()), "id", kDraftId.toString().toStdString())); }

// One string per chapter: its title, then its scenes in brackets. Comparing the list checks
// titles, nesting and order in one go.
QStringList draftOutline(PlotEditorFixture& f) {
  return qvtest::ProjectTreeServer::outline(f.tree.project(), {}, false);
}

struct CopyFixture : PlotEditorFixture {
  PlottingEditor* e;
  // The editor gets its plot from a second call, whose minted ids differ from those given to the
  // base. The tests that use this fixture compare titles and order, which are equal in both.
  CopyFixture() : PlotEditorFixture(copyPlot()) { e = open(copyPlot()); }
};

TEST(CopyPlotToBook, AppendKeepsTheDraftsChaptersAndAddsThePlotsInOrder) {
  CopyFixture f;
  // The script holds the answers to the dialogs before the copy starts: `drafts` for the picker
  // and `existing` for the question about chapters already there.
  f.script.drafts.push_back(firstDraft());
  // False keeps the existing chapters, true replaces them and an empty optional cancels.
  f.script.existing.push_back(false);
  await(f.e->copyToBook());
  EXPECT_EQ(f.script.log, (QStringList{"pick draft", "existing: 1 in First draft"}));
  // "Beginnings" was in the draft and stays first. Harbour follows with its scenes sorted 0, 1, 2
  // although they were stored as 2, 0, 1, and Open Sea comes last although it was stored first.
  EXPECT_EQ(draftOutline(f), (QStringList{"Beginnings[Arrival: ]", "Harbour[Arrival by Night: , The Lantern: , Dockside: ]",
                                          "Open Sea[]"}));
  const Json dockside = qvtest::findNode(f.tree.project(), "title", "Dockside");
  // The null default turns a missing key into a plain mismatch, where at() would throw.
  EXPECT_EQ(dockside.value("notes", Json()), Json("Rain on the crates"));
  EXPECT_TRUE(f.snackShows("Copied 2 chapter(s) to \"First draft\"."));
  // The copying state has to be cleared at the end, or the button would stay blocked for the next
  // copy.
  EXPECT_FALSE(f.e->copying());
  EXPECT_TRUE(f.e->headerButton(QStringLiteral("Copy to Book"))->isEnabled());
  // Each chapter is created with a request for no starting scene, since one would stand beside the
  // copied scenes and fill the empty Open Sea.
  for (const auto& call : f.server.callsOf("projects", "createChapter"))
    EXPECT_EQ(parseJson(call.raw).at("req").value("skipInitialScene", Json()), Json(true));
  EXPECT_EQ(f.plotWrites(), QStringList()) << "the plot itself is not changed";
}

TEST(CopyPlotToBook, ReplaceDeletesTheOldChaptersAfterEveryCreate) {
  CopyFixture f;
  f.script.drafts.push_back(firstDraft());
  f.script.existing.push_back(true);
  await(f.e->copyToBook());
  EXPECT_EQ(draftOutline(f), (QStringList{"Harbour[Arrival by Night: , The Lantern: , Dockside: ]", "Open Sea[]"}));
  QStringList order;
  // Keeps just the creates and deletes, in the order the server received them. Reads and the calls
  // of other endpoints would blur the sequence.
  for (const auto& call : f.server.calls())
    if (call.endpoint == u"projects" && (call.method.startsWith(u"create") || call.method.startsWith(u"delete")))
      order << call.method;
  // Harbour and its three scenes, then Open Sea, and the old chapter's deletion last. Up to that
  // point a failure leaves the old text in place, which the next test relies on.
  EXPECT_EQ(order, (QStringList{"createChapter", "createScene", "createScene", "createScene", "createChapter",
                                "deleteChapter"}));
  EXPECT_TRUE(f.snackShows("Copied 2 chapter(s) to \"First draft\"."));
}

TEST(CopyPlotToBook, AFailureMidwayStopsAndLeavesTheDraftsChapters) {
  CopyFixture f;
  f.script.drafts.push_back(firstDraft());
  f.script.existing.push_back(true);
  // Harbour is created before its first scene is refused, so the draft ends with an empty Harbour
  // and Open Sea is not started. Replace was chosen, yet the old chapter survives because deleting
  // comes last.
  f.tree.failMethod(QStringLiteral("createScene"));
  await(f.e->copyToBook());
  ASSERT_TRUE(pumpUntil([&] { return qv::SnackBarHost::of(&f.window)->isShowingMessage(); }));
  EXPECT_TRUE(f.snack().startsWith("Error copying plot: ")) << f.snack().toStdString();
  EXPECT_EQ(draftOutline(f), (QStringList{"Beginnings[Arrival: ]", "Harbour[]"}))
      << "nothing after the failure, and the old chapter stays";
  EXPECT_FALSE(f.e->copying());
}

TEST(CopyPlotToBook, AnEmptyDraftIsFilledWithoutAsking) {
  CopyFixture f;
  // Removes the sample draft's one chapter on the server. No answer is scripted for the question
  // about existing chapters, and the log shows that it was not asked.
  await(f.client.projects.deleteChapter(kChapterId));
  f.script.drafts.push_back(firstDraft());
  await(f.e->copyToBook());
  EXPECT_EQ(f.script.log, QStringList{"pick draft"});
  EXPECT_EQ(draftOutline(f).size(), 2);
}

TEST(CopyPlotToBook, StopsWithoutWritingWhenRefusedCancelledOrTheDraftCannotBeRead) {
  struct Case {
    const char* name;
    std::function<void(CopyFixture&)> arrange;
    // The dialogs expected to appear, in order. They show how far the copy got: offline stops
    // before the picker, and an unreadable draft stops after it.
    QStringList asked;
    QString snackStart;  // empty: none
  };
  const std::vector<Case> cases = {
      {"offline", [](CopyFixture& f) { f.goOffline(); }, {}, "Copying a plot into a draft needs a connection"},
      {"picker cancelled", [](CopyFixture& f) { f.script.drafts.push_back(std::nullopt); }, {"pick draft"}, {}},
      {"existing chapters question cancelled",
       [](CopyFixture& f) {
         f.script.drafts.push_back(firstDraft());
         // An empty optional is the cancelled question, as distinct from false, which would go on
         // and append.
         f.script.existing.push_back(std::nullopt);
       },
       {"pick draft", "existing: 1 in First draft"},
       {}},
      {"the draft's chapters cannot be read",
       [](CopyFixture& f) {
         f.script.drafts.push_back(firstDraft());
         f.tree.failMethod(QStringLiteral("getChaptersAndScenesForDraft"));
       },
       {"pick draft"},
       "Error copying plot: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyFixture f;
    c.arrange(f);
    // Counted after the case is arranged, so that anything created while setting up is left out.
    const int made = f.tree.created();
    await(f.e->copyToBook());
    EXPECT_EQ(f.script.log, c.asked);
    EXPECT_EQ(f.tree.created(), made);
    EXPECT_EQ(f.server.callsOf("projects", "deleteChapter").size(), 0);
    EXPECT_FALSE(f.e->copying());
    if (c.snackStart.isEmpty()) {
      // Backing out is the user's own choice, so it ends in silence; a refusal or an error has to
      // be told.
      EXPECT_FALSE(qv::SnackBarHost::of(&f.window)->isShowingMessage());
    } else {
      ASSERT_TRUE(pumpUntil([&] { return qv::SnackBarHost::of(&f.window)->isShowingMessage(); }));
      EXPECT_TRUE(f.snack().startsWith(c.snackStart)) << f.snack().toStdString();
    }
  }
}

TEST(CopyPlotToBook, APlotWithChaptersOnlyInsideBooksHasNothingToCopy) {
  Plot plot = samplePlot();
  // Empties the plot-level list and leaves the chapters inside the plot's books, which do not
  // count as something to copy.
  plot.chapters = std::vector<PlotChapter>{};
  PlotEditorFixture f(plot);
  PlottingEditor* e = f.open(plot);
  // The button stays enabled with nothing to copy; the reason is given when it is pressed.
  EXPECT_TRUE(e->headerButton(QStringLiteral("Copy to Book"))->isEnabled());
  await(e->copyToBook());
  EXPECT_EQ(f.script.log, QStringList()) << "no picker";
  EXPECT_TRUE(f.snackShows("Nothing to copy: only chapters outside the plot's books are copied."));
}

// ---- the picker

CopyPlotToBookDialog* openPicker(PlotEditorFixture& f, qvtest::Pending<std::optional<Draft>>& answer) {
  // The pending answer belongs to the test, so it lasts while the test works the dialog. The
  // dialog is returned as a pointer, null if it did not open.
  answer = qvtest::start(CopyPlotToBookDialog::show(&f.window, f.ref(), kProjectId));
  return f.dialog<CopyPlotToBookDialog>();
}

TEST(CopyPlotToBookDialog, PicksABookThenCreatesANamedEmptyDraft) {
  PlotEditorFixture f;
  qvtest::Pending<std::optional<Draft>> answer;
  CopyPlotToBookDialog* d = openPicker(f, answer);
  ASSERT_NE(d, nullptr);
  // The rows appear once the books have loaded, so their count is waited for.
  ASSERT_TRUE(pumpUntil([&] { return d->rows().size() == 1; }));
  EXPECT_EQ(d->rows()[0]->title(), "The Book");
  EXPECT_FALSE(d->rows()[0]->subtitle().has_value()) << "no subtitle line";
  // Next stays off until a book is chosen, and Copy further down stays off until there is a draft
  // to copy into.
  EXPECT_FALSE(d->nextButton()->isEnabled());
  QTest::mouseClick(d->rows()[0], Qt::LeftButton);
  EXPECT_TRUE(d->rows()[0]->isChosen());
  QTest::mouseClick(d->nextButton(), Qt::LeftButton);
  EXPECT_EQ(d->step(), 1);
  // The first row offers a new draft and the existing drafts follow, so the sample's one draft
  // gives two rows.
  ASSERT_TRUE(pumpUntil([&] { return d->rows().size() == 2; }));
  EXPECT_EQ(d->rows()[0]->title(), "New Draft…");
  EXPECT_EQ(d->rows()[1]->title(), "First draft");
  EXPECT_EQ(d->rows()[1]->subtitle(), QStringLiteral("v1 · Active"));
  EXPECT_FALSE(d->copyButton()->isEnabled());

  QTest::mouseClick(d->rows()[0], Qt::LeftButton);
  ASSERT_NE(d->nameField(), nullptr);
  // The focus comes through the event loop after the field is shown, so it is waited for and not
  // checked at once.
  ASSERT_TRUE(pumpUntil([&] { return d->nameField()->hasFocus(); }));
  struct Typing {
    const char* text;
    bool copyEnabled;
  };
  // The button follows the trimmed name at each change: off for spaces, on for "  S", off again
  // when emptied. The last entry stays in the field and is what Enter submits.
  for (const Typing& t : {Typing{"   ", false}, Typing{"  S", true}, Typing{"", false}, Typing{" Second Pass ", true}}) {
    qvtest::EntityDialogFixture::type(d->nameField(), QString::fromUtf8(t.text));
    EXPECT_EQ(d->copyButton()->isEnabled(), t.copyEnabled) << t.text;
  }
  qvtest::EntityDialogFixture::enter(d->nameField());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value().has_value());
  EXPECT_EQ(answer.value()->name, "Second Pass");
  const Json request = parseJson(f.server.callsOf("projects", "createDraft").last().raw).at("req");
  EXPECT_EQ(request.at("name"), Json("Second Pass"));
  // The new draft is asked for without starting content, so the plot's chapters will be the first
  // thing in it.
  EXPECT_EQ(request.at("skipInitialContent"), Json(true));
}

TEST(CopyPlotToBookDialog, AFailedDraftCreationKeepsThePickerOpen) {
  PlotEditorFixture f;
  f.tree.failMethod(QStringLiteral("createDraft"));
  qvtest::Pending<std::optional<Draft>> answer;
  CopyPlotToBookDialog* d = openPicker(f, answer);
  ASSERT_TRUE(pumpUntil([&] { return d->rows().size() == 1; }));
  QTest::mouseClick(d->rows()[0], Qt::LeftButton);
  QTest::mouseClick(d->nextButton(), Qt::LeftButton);
  // Picks the new draft directly, without waiting for the rows of the second step to load.
  d->chooseNewDraft();
  qvtest::EntityDialogFixture::type(d->nameField(), QStringLiteral("Second Pass"));
  QTest::mouseClick(d->copyButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return qv::SnackBarHost::of(&f.window)->isShowingMessage(); }));
  EXPECT_TRUE(f.snack().startsWith("Error creating draft: "));
  EXPECT_FALSE(answer.done());
  // Free again, with the typed name still there, so a second press can try once more.
  EXPECT_FALSE(d->isBusy());
  EXPECT_TRUE(d->copyButton()->isEnabled());
  EXPECT_EQ(d->nameField()->text(), "Second Pass");
}

TEST(CopyPlotToBookDialog, AnExistingDraftIsAnsweredAndAnotherBookForgetsIt) {
  PlotEditorFixture f;
  qvtest::Pending<std::optional<Draft>> answer;
  CopyPlotToBookDialog* d = openPicker(f, answer);
  ASSERT_TRUE(pumpUntil([&] { return d->rows().size() == 1; }));
  QTest::mouseClick(d->rows()[0], Qt::LeftButton);
  ASSERT_TRUE(d->selectedBook().has_value());
  // A copy, because the selection changes below and the test comes back to this book twice.
  const Book book = *d->selectedBook();
  QTest::mouseClick(d->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return d->rows().size() == 2; }));
  // Row 1 is the existing draft, since row 0 is the offer of a new one.
  QTest::mouseClick(d->rows()[1], Qt::LeftButton);
  EXPECT_TRUE(d->copyButton()->isEnabled());

  QTest::mouseClick(d->backButton(), Qt::LeftButton);
  EXPECT_EQ(d->step(), 0);
  // Choosing the same book again has to leave the draft chosen before, or going back just to look
  // would lose it.
  d->chooseBook(book);
  EXPECT_TRUE(d->canConfirm()) << "the same book keeps its draft";
  Book other = book;
  // The server does not know this new id, which is why loading the drafts fails below.
  other.id = Uuid::mint();
  other.title = QStringLiteral("Sequel");
  d->chooseBook(other);
  EXPECT_FALSE(d->canConfirm()) << "a draft of the first book is not one of this book's";
  QTest::mouseClick(d->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return d->bodyMessage().startsWith("Could not load drafts: "); }));
  // After a failed load, Back has to stay usable as the way to another book.
  EXPECT_TRUE(d->backButton()->isEnabled());

  // Returns to the first book to show that the failed load leaves nothing behind: its drafts load
  // again and one can be picked.
  d->goBack();
  d->chooseBook(book);
  d->goNext();
  ASSERT_TRUE(pumpUntil([&] { return d->rows().size() == 2; }));
  QTest::mouseClick(d->rows()[1], Qt::LeftButton);
  QTest::mouseClick(d->copyButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value().has_value());
  EXPECT_EQ(answer.value()->id, kDraftId);
  // The existing draft is answered by its own id, so nothing may be created on the way.
  EXPECT_EQ(f.server.callsOf("projects", "createDraft").size(), 0);
}

TEST(CopyPlotToBookDialog, ClosingItAnswersNothing) {
  PlotEditorFixture f;
  qvtest::Pending<std::optional<Draft>> answer;
  CopyPlotToBookDialog* d = openPicker(f, answer);
  ASSERT_NE(d, nullptr);
  // Cancelling has to finish the task with an empty answer; the copy takes that as a reason to
  // stop without a message.
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_FALSE(answer.value().has_value());
}

}  // namespace
