// The plot editor against the server double's plots, with its questions scripted: what each handler
// asks, when it writes, what it reports, the selection, the start-up and the screen's numbers.

#include "studio/components/snack_bar_host.h"
#include "studio/planning/plotting/plot_corkboard_view.h"
#include "studio/planning/plotting/plot_outline_view.h"
#include "studio/planning/plotting/plotting_editor.h"
#include "tests/studio/planning/plotting/plot_editor_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::plotting;
using namespace qv::test;

namespace {

// Drives a real editor through scripted answers and a server double. A test opens the editor from
// a PlotEditorFixture, queues the answers, awaits the editor's coroutine and then compares the
// question log, the recorded writes, the stored plot and the widgets. Answers have to be queued
// before the call that asks for them. Effects that come through a reload or the event loop are
// awaited with pumpUntil. The sample helpers return fresh copies that stand for the editor's
// records through their fixed ids, and table tests give each case its own fixture.
PlotChapter ownChapter() { return samplePlot().chapters->front(); }
PlotBook sampleBook() { return samplePlot().books->front(); }
PlotPart samplePart() { return samplePlot().parts->front(); }
// Goes through the plot-level chapter, so this is not the scene inside the sample book. The copy
// is made before the temporary chapter is destroyed.
PlotScene ownScene() { return ownChapter().scenes->front(); }

TEST(PlottingEditor, BlankCancelledAndUnchangedAnswersWriteNothing) {
  struct Case {
    const char* name;
    // std::nullopt stands for a cancelled prompt, an empty or blank string for one confirmed
    // without a usable title.
    std::optional<QString> answer;
    std::function<QCoro::Task<void>(PlottingEditor&)> run;
  };
  // createPart returns the new part, but the table needs Task<void>. The task is taken by value so
  // that this coroutine's frame owns it while awaiting.
  auto dropPart = [](QCoro::Task<std::optional<PlotPart>> t) -> QCoro::Task<void> { co_await std::move(t); };
  // The rename rows repeat the sample's own titles. " Rising " shows that the comparison with the
  // old title happens after trimming.
  const std::vector<Case> cases = {
      {"new book, blank", QStringLiteral("   "), [](PlottingEditor& e) { return e.createBook(); }},
      {"new book, cancelled", std::nullopt, [](PlottingEditor& e) { return e.createBook(); }},
      {"new part, empty", QString(), [&](PlottingEditor& e) { return dropPart(e.createPart(std::nullopt)); }},
      {"rename book, same title", QStringLiteral("Book of Tides"), [](PlottingEditor& e) { return e.renameBook(sampleBook()); }},
      {"rename book, blank", QStringLiteral(""), [](PlottingEditor& e) { return e.renameBook(sampleBook()); }},
      {"rename part, same after trimming", QStringLiteral(" Rising "), [](PlottingEditor& e) { return e.renamePart(samplePart()); }},
      {"rename chapter, same", QStringLiteral("Harbour"), [](PlottingEditor& e) { return e.renameChapter(ownChapter()); }},
      {"new scene, blank", QStringLiteral(" "), [](PlottingEditor& e) { return e.createScene(std::nullopt); }},
      {"act label prompt cancelled", std::nullopt,
       [](PlottingEditor& e) {
         // The editor is a parameter rather than a capture: parameters are copied into the
         // coroutine frame, whereas captures would die with this temporary lambda. The QPointer
         // turns null should the editor be destroyed during the first await.
         return [](QPointer<PlottingEditor> editor) -> QCoro::Task<void> {
           // Under the custom template the act label is asked for by text prompt, so the scripted
           // cancel in `texts` reaches it.
           co_await editor->updateTemplate(StructureTemplate::custom);
           if (editor) co_await editor->setChapterActLabel(ownChapter());
         }(&e);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotEditorFixture f;
    PlottingEditor* e = f.open();
    f.script.texts.push_back(c.answer);
    // Taken after opening, so that only writes made by the case itself are compared.
    const QStringList before = f.plotWrites();
    await(c.run(*e));
    QStringList writes = f.plotWrites().mid(before.size());
    writes.removeAll(QStringLiteral("updatePlot"));  // the template choice of the act-label case
    EXPECT_EQ(writes, QStringList());
    // Holds for the act-label case too: saving a template asks for no thumbnail.
    EXPECT_EQ(f.script.thumbnails, 0);
  }
}

// No answers are queued, since only the wording of the questions matters. A suggested number is
// the count in that scope plus one: the sample has one book, so the next is "Book 2".
TEST(PlottingEditor, PromptsNumberNewBooksAndPartsByTheirScope) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  await(e->createBook());
  await(e->createPart(std::nullopt));
  await(e->createPart(kPlotBookId));
  // An id that matches no book has no parts, so the numbering starts at 1.
  await(e->createPart(Uuid::mint()));
  await(e->createScene(std::nullopt));
  await(e->renameChapter(ownChapter()));
  // Each entry reads kind, title, hint, initial text and button. Creating starts with an empty
  // field, renaming with the present title.
  EXPECT_EQ(f.script.log, (QStringList{
                              "text: New Book | Book 2 |  | Create",
                              "text: New Part | Part 2 |  | Create",  // the sample's part is at plot level
                              "text: New Part | Part 1 |  | Create",
                              "text: New Part | Part 1 |  | Create",
                              "text: New Scene | Scene title |  | Create",
                              "text: Rename Chapter | Chapter title | Harbour | Rename",
                          }));
}

TEST(PlottingEditor, WritesTheAnswerThenSavesTheThumbnail) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  // The answers are used in order, one for each prompt below, so the three calls must keep this
  // sequence.
  f.script.texts = {QStringLiteral(" Book of Storms "), QStringLiteral("Falling"), QStringLiteral("The Pier")};
  await(e->createBook());
  await(e->createPart(std::nullopt));
  await(e->createScene(std::nullopt));
  const Plot stored = f.serverPlot();
  ASSERT_EQ(stored.books->size(), 2u);
  // The spaces around the scripted title are gone: the editor trims before it writes.
  EXPECT_EQ(stored.books->back().title, "Book of Storms");
  ASSERT_EQ(stored.parts->size(), 2u);
  EXPECT_EQ(stored.parts->back().title, "Falling");
  // Without a book id the part is stored at plot level.
  EXPECT_FALSE(stored.parts->back().plotBookId.has_value());
  // A scene created without a chapter lands in the first plot-level chapter, next to the one
  // already there.
  ASSERT_EQ(stored.chapters->front().scenes->size(), 2u);
  EXPECT_EQ(stored.chapters->front().scenes->back().title, "The Pier");
  // A new book asks for no thumbnail; a part and a scene do.
  EXPECT_EQ(f.script.thumbnails, 2);
  // The server already holds the second book at this point; the editor's own copy follows only
  // with the reload, hence the wait.
  ASSERT_TRUE(pumpUntil([&] { return e->plot().books->size() == 2; })) << "the editor shows the reloaded plot";
}

// Every row makes one server method fail and expects the message that belongs to the user's
// action, which need not be named after the method that failed.
TEST(PlottingEditor, AFailedWriteShowsItsPrefixAndNoThumbnail) {
  struct Case {
    const char* name;
    const char* method;
    // Queues whatever the action asks, so that it gets past its questions and reaches the failing
    // write.
    std::function<void(ScriptedAsks&)> answers;
    std::function<QCoro::Task<void>(PlottingEditor&)> run;
    const char* prefix;
  };
  // Captures the bare pointer, which is fine for the string literals passed here because they live
  // as long as the program.
  auto text = [](const char* t) { return [t](ScriptedAsks& s) { s.texts.push_back(QString::fromUtf8(t)); }; };
  auto yes = [](ScriptedAsks& s) { s.confirmations.push_back(true); };
  // Several rows share a method, so the prefix tells them apart: updatePlotChapter fails for a
  // rename, for an act label and for the second write of a new chapter, which still reports "Could
  // not create chapter". Deleting a scene and changing its status queue nothing, as neither needs
  // an answer. The edited scene comes back unchanged and is written all the same.
  const std::vector<Case> cases = {
      {"create book", "createPlotBookFromRequest", text("B"), [](PlottingEditor& e) { return e.createBook(); },
       "Could not create book: "},
      {"rename book", "updatePlotBook", text("B"), [](PlottingEditor& e) { return e.renameBook(sampleBook()); },
       "Could not rename book: "},
      {"delete book", "deletePlotBook", yes, [](PlottingEditor& e) { return e.deleteBook(sampleBook()); },
       "Could not delete book: "},
      {"create part", "createPlotPartFromRequest", text("P"),
       [](PlottingEditor& e) -> QCoro::Task<void> { co_await e.createPart(std::nullopt); }, "Could not create part: "},
      {"rename part", "updatePlotPart", text("P"), [](PlottingEditor& e) { return e.renamePart(samplePart()); },
       "Could not rename part: "},
      {"delete part", "deletePlotPart", yes, [](PlottingEditor& e) { return e.deletePart(samplePart()); },
       "Could not delete part: "},
      {"create chapter", "createPlotChapterFromRequest",
       [](ScriptedAsks& s) { s.chapters.push_back(NewChapterData{"C", std::nullopt}); },
       [](PlottingEditor& e) { return e.createChapter(std::nullopt); }, "Could not create chapter: "},
      {"chapter's act label after the create", "updatePlotChapter",
       [](ScriptedAsks& s) { s.chapters.push_back(NewChapterData{"C", QStringLiteral("Act I")}); },
       [](PlottingEditor& e) { return e.addChapterToPart(samplePart()); }, "Could not create chapter: "},
      {"rename chapter", "updatePlotChapter", text("C"), [](PlottingEditor& e) { return e.renameChapter(ownChapter()); },
       "Could not rename chapter: "},
      {"delete chapter", "deletePlotChapter", yes, [](PlottingEditor& e) { return e.deleteChapter(ownChapter()); },
       "Could not delete chapter: "},
      {"act label", "updatePlotChapter", [](ScriptedAsks& s) { s.actLabels.push_back(QStringLiteral("Act II")); },
       [](PlottingEditor& e) { return e.setChapterActLabel(ownChapter()); }, "Could not set act label: "},
      {"move chapter", "assignChapterToPart",
       [](ScriptedAsks& s) { s.moves.push_back(MovePartChoice{std::nullopt, false}); },
       [](PlottingEditor& e) { return e.moveChapterToPart(ownChapter()); }, "Could not move chapter: "},
      {"create scene", "createPlotSceneFromRequest", text("S"), [](PlottingEditor& e) { return e.createScene(ownChapter()); },
       "Could not create scene: "},
      {"edit scene", "updatePlotScene", [](ScriptedAsks& s) { s.editedScenes.push_back(ownScene()); },
       [](PlottingEditor& e) { return e.editScene(ownScene()); }, "Could not save scene: "},
      {"delete scene", "deletePlotScene", [](ScriptedAsks&) {}, [](PlottingEditor& e) { return e.deleteScene(ownScene()); },
       "Could not delete scene: "},
      {"status", "updatePlotScene", [](ScriptedAsks&) {},
       [](PlottingEditor& e) { return e.updateSceneStatus(ownScene(), QStringLiteral("final")); },
       "Could not update scene: "},
      {"template", "updatePlot", [](ScriptedAsks&) {},
       [](PlottingEditor& e) { return e.updateTemplate(StructureTemplate::herosJourney); }, "Could not save template: "},
      {"delete plot", "deletePlot", yes, [](PlottingEditor& e) { return e.deletePlot(); }, "Could not delete plot: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotEditorFixture f;
    PlottingEditor* e = f.open();
    c.answers(f.script);
    // Set only after the editor is open, so that loading the plot is not affected.
    f.plots.failMethod(QString::fromLatin1(c.method));
    await(c.run(*e));
    // ASSERT rather than EXPECT, because the checks below read the message text.
    ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->isShowingMessage(); }));
    EXPECT_TRUE(f.snack().startsWith(QString::fromLatin1(c.prefix))) << f.snack().toStdString();
    // The prefixes are plain ASCII, so the byte count from strlen equals the number of characters
    // in the QString.
    EXPECT_GT(f.snack().size(), qsizetype(std::strlen(c.prefix))) << "the error follows the prefix";
    EXPECT_EQ(f.script.thumbnails, 0);
    // Matters most for the "delete plot" row: a plot that could not be deleted keeps its tab open.
    EXPECT_EQ(f.closes, 0);
  }
}

TEST(PlottingEditor, DeletingThePlotClosesTheTabOnlyAfterItWasDeleted) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  // The first deletion is declined and the second confirmed, so one editor shows both outcomes.
  f.script.confirmations = {false, true};
  await(e->deletePlot());
  EXPECT_EQ(f.closes, 0);
  // Declining must stop before the server is reached, not merely keep the tab open.
  EXPECT_EQ(f.plotWrites(), QStringList());
  await(e->deletePlot());
  EXPECT_EQ(f.closes, 1);
  // The list still covers the whole test, so a single entry proves that only the confirmed call
  // wrote.
  EXPECT_EQ(f.plotWrites(), QStringList{"deletePlot"});
  EXPECT_EQ(f.script.log.first(),
            "confirm: Delete Plot | Are you sure you want to delete \"Main Arc\"? All chapters and scenes within this "
            "plot will be permanently deleted.");
}

TEST(PlottingEditor, DeleteBookWarnsAboutItsChaptersOnlyWhenItHasAny) {
  Plot plot = samplePlot();
  // A copy of the sample book needs its own id, otherwise two books of the plot would share one.
  PlotBook empty = sampleBook();
  empty.id = Uuid::mint();
  empty.title = QStringLiteral("Quiet Book");
  // Removes the chapter list altogether, and the question must then leave out the warning.
  empty.chapters.reset();
  plot.books->push_back(empty);
  // The same changed plot goes to the server double and to the editor, so both start from the same
  // books.
  PlotEditorFixture f(plot);
  PlottingEditor* e = f.open(plot);
  await(e->deleteBook(empty));
  await(e->deleteBook(sampleBook()));
  // The number in the warning is the book's chapter count, here 1. The wording "chapter(s)" does
  // not change with it.
  EXPECT_EQ(f.script.log, (QStringList{
                              "confirm: Delete Book | Delete \"Quiet Book\"?",
                              "confirm: Delete Book | Delete \"Book of Tides\"? This will permanently delete all 1 "
                              "chapter(s) and their scenes.",
                          }));
}

TEST(PlottingEditor, ActLabelsComeFromThePickerOrThePromptAndBlankOrNoneClearThem) {
  struct Case {
    const char* name;
    StructureTemplate structure;
    // An empty string from the picker means its None entry; from the prompt it is simply blank
    // text. Both end as std::nullopt in the stored chapter.
    std::optional<QString> answer;
    std::optional<QString> stored;
    QString asked;
  };
  // Templates with fixed acts open a picker that offers exactly their acts, four for saveTheCat
  // and three for threeAct. The custom template has none to offer and asks for free text instead.
  const std::vector<Case> cases = {
      {"picked", StructureTemplate::saveTheCat, QStringLiteral("Act IIB"), QStringLiteral("Act IIB"),
       "act label: Act II of Act I, Act IIA, Act IIB, Act III"},
      {"None in the picker", StructureTemplate::threeAct, QString(), std::nullopt,
       "act label: Act II of Act I, Act II, Act III"},
      {"typed, trimmed", StructureTemplate::custom, QStringLiteral("  Setup  "), QStringLiteral("Setup"),
       "text: Set Act Label | e.g., Act I, Setup, Departure | Act II | Save"},
      {"typed blank", StructureTemplate::custom, QStringLiteral("   "), std::nullopt,
       "text: Set Act Label | e.g., Act I, Setup, Departure | Act II | Save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot = samplePlot();
    // Gives the chapter a label to start from, so that clearing it is a visible change and the
    // question can show the current value.
    plot.chapters->front().actLabel = QStringLiteral("Act II");
    plot.structureTemplate = templateName(c.structure);
    PlotEditorFixture f(plot);
    PlottingEditor* e = f.open(plot);
    EXPECT_EQ(e->structureTemplate(), c.structure);
    // The answer goes into both queues because the template decides which question comes. The log
    // below then proves which one was asked, and that it was the only one.
    f.script.actLabels.push_back(c.answer);
    f.script.texts.push_back(c.answer);
    await(e->setChapterActLabel(plot.chapters->front()));
    EXPECT_EQ(f.script.log, QStringList{c.asked});
    // Read from the server, so a cleared label must really have been written as absent and not as
    // empty text.
    EXPECT_EQ(f.serverPlot().chapters->front().actLabel, c.stored);
  }
}

TEST(PlottingEditor, ANewChapterGetsItsActLabelByASecondWrite) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  // One chapter with an act label and one without, to show that the second write depends on the
  // label.
  f.script.chapters = {NewChapterData{"Ebb", QStringLiteral("Act III")}, NewChapterData{"Flood", std::nullopt}};
  await(e->addChapterToPart(samplePart()));
  await(e->createChapter(kPlotBookId));
  // Ebb takes a create and an update, Flood a create only, which makes three writes for two
  // chapters.
  EXPECT_EQ(f.plotWrites(), (QStringList{"createPlotChapterFromRequest", "updatePlotChapter",
                                         "createPlotChapterFromRequest"}));
  const Plot stored = f.serverPlot();
  ASSERT_EQ(stored.chapters->size(), 2u);
  EXPECT_EQ(stored.chapters->back().title, "Ebb");
  EXPECT_EQ(stored.chapters->back().actLabel, QStringLiteral("Act III"));
  // addChapterToPart files the new chapter under the given part and, as that part is at plot
  // level, among the plot-level chapters.
  EXPECT_EQ(stored.chapters->back().plotPartId, kPlotPartId);
  ASSERT_EQ(stored.books->front().chapters->size(), 2u);
  EXPECT_EQ(stored.books->front().chapters->back().title, "Flood");
  EXPECT_EQ(f.script.log.first(), "new chapter: Act I, Act II, Act III");
  // Two for three writes: the thumbnail is asked for once per new chapter, not once per write.
  EXPECT_EQ(f.script.thumbnails, 2);
}

TEST(PlottingEditor, MovingAChapterWritesOnlyARealChange) {
  struct Case {
    const char* name;
    // An absent choice is a cancelled dialog. Within a choice, the first value is the target part,
    // or none for ungrouped, and the second asks for a new part.
    std::optional<MovePartChoice> choice;
    std::optional<QString> newPartTitle;
    QStringList writes;
  };
  // Cancelling the prompt for a new part must leave the chapter where it is and not ungroup it,
  // although the choice itself carries no part id.
  const std::vector<Case> cases = {
      {"cancelled", std::nullopt, std::nullopt, {}},
      {"the current part again", MovePartChoice{kPlotPartId, false}, std::nullopt, {}},
      {"ungrouped", MovePartChoice{std::nullopt, false}, std::nullopt, {"assignChapterToPart"}},
      {"a new part, its prompt cancelled", MovePartChoice{std::nullopt, true}, std::nullopt, {}},
      {"a new part", MovePartChoice{std::nullopt, true}, QStringLiteral("Turning"),
       {"createPlotPartFromRequest", "assignChapterToPart"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotEditorFixture f;
    PlottingEditor* e = f.open();
    f.script.moves.push_back(c.choice);
    // Pushed for every row. Where no title is given this is a cancelled prompt, which matters only
    // to the row that asks for a new part.
    f.script.texts.push_back(c.newPartTitle);
    await(e->moveChapterToPart(ownChapter()));
    EXPECT_EQ(f.plotWrites(), c.writes);
    EXPECT_EQ(f.script.log.first(), "move: filed among Rising");
    if (c.newPartTitle) {
      const Plot stored = f.serverPlot();
      ASSERT_EQ(stored.parts->size(), 2u);
      // The chapter must point at the id the server stored for the new part, so the create has to
      // finish before the assignment.
      EXPECT_EQ(stored.chapters->front().plotPartId, stored.parts->back().id);
    }
  }
}

// The steps build on each other in one editor, so their order matters: the deletions further down
// change what the later selections find.
TEST(PlottingEditor, SelectionTogglesAndClearsWithItsSceneItsChapterOrAnotherPlot) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  e->selectScene(kOwnSceneId);
  EXPECT_EQ(e->selectedSceneId(), kOwnSceneId);
  EXPECT_TRUE(e->inspector()->isVisible());
  e->selectScene(kOwnSceneId);
  EXPECT_FALSE(e->selectedSceneId().has_value()) << "a second tap deselects";
  EXPECT_FALSE(e->inspector()->isVisible());

  e->selectScene(kOwnSceneId);
  // The canvas hides the inspector but keeps the selection, which is why returning to the
  // corkboard shows the inspector again without a new tap.
  e->chooseView(PlottingView::canvas);
  EXPECT_FALSE(e->inspector()->isVisible()) << "the canvas has its own scene panel";
  e->chooseView(PlottingView::corkboard);
  EXPECT_TRUE(e->inspector()->isVisible());

  // This scene belongs to the sample book's chapter, while the selected one is in the plot-level
  // chapter.
  await(e->deleteScene(samplePlot().books->front().chapters->front().scenes->front()));
  EXPECT_EQ(e->selectedSceneId(), kOwnSceneId) << "another scene's deletion leaves the selection";
  // Only the chapter asks for confirmation; the scene above was deleted without one.
  f.script.confirmations = {true};
  await(e->deleteChapter(ownChapter()));
  // The selected scene went with its chapter, so the selection may not point at it any longer.
  EXPECT_FALSE(e->selectedSceneId().has_value());

  // Picks a scene in the book, because the plot-level chapter has just been deleted.
  e->selectScene(kBookSceneId);
  e->setTabPlot(samplePlot());
  EXPECT_EQ(e->selectedSceneId(), kBookSceneId) << "the same plot keeps it";
  e->setTabPlot(otherPlot());
  EXPECT_FALSE(e->selectedSceneId().has_value());
}

// No confirmation is queued, and the deletion goes through without one.
TEST(PlottingEditor, DeletingTheSelectedSceneClosesTheInspector) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  e->selectScene(kOwnSceneId);
  await(e->deleteScene(ownScene()));
  EXPECT_FALSE(e->selectedSceneId().has_value());
  EXPECT_FALSE(e->inspector()->isVisible());
  // A successful deletion asks for a new thumbnail, just as creating a scene does.
  EXPECT_EQ(f.script.thumbnails, 1);
}

TEST(PlottingEditor, ChoosingATemplateAppliesItAtOnceAndWritesEvenTheCurrentOne) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  // The sample already uses three acts, so this write shows that the editor does not skip an
  // unchanged choice.
  await(e->updateTemplate(StructureTemplate::threeAct));
  EXPECT_EQ(f.plotWrites(), QStringList{"updatePlot"});
  // The failure covers one call: the herosJourney write further down succeeds without being reset
  // here.
  f.plots.failMethod(QStringLiteral("updatePlot"));
  await(e->updateTemplate(StructureTemplate::custom));
  EXPECT_EQ(e->structureTemplate(), StructureTemplate::custom) << "kept on screen although not saved";
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->isShowingMessage(); }));
  EXPECT_TRUE(f.snack().startsWith("Could not save template: "));
  // Waits until the plot has been read again, so that the next check sees the state after the
  // reload. The server still holds three acts, and taking that over would undo the user's choice.
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(plotProvider(kPlotId)).hasData(); }));
  EXPECT_EQ(e->structureTemplate(), StructureTemplate::custom) << "the reload of the unchanged plot keeps it";
  await(e->updateTemplate(StructureTemplate::herosJourney));
  // e->plot() changes only with the reloaded plot, so this waits for the saved template and not
  // just the one on screen.
  ASSERT_TRUE(pumpUntil([&] { return e->plot().structureTemplate == QStringLiteral("herosJourney"); }));
  EXPECT_EQ(e->templateSelector()->current(), StructureTemplate::herosJourney);
}

TEST(PlottingEditor, TheToolbarListsTheTemplatesWithDescriptionsAndTheFourViews) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  TemplateSelector* selector = e->templateSelector();
  EXPECT_EQ(selector->toolTip(), "Structure template");
  EXPECT_TRUE(selector->text().startsWith("Three-Act Structure"));
  QStringList entries;
  QStringList checked;
  for (QAction* action : selector->entries()->actions()) {
    entries << action->text();
    // Each menu row is a button named after its template, and the action's data carries the enum
    // value from which that name is built.
    const auto* entry = selector->entries()->findChild<QPushButton*>(
        "templateEntry_" + templateName(StructureTemplate(action->data().toInt())));
    // Stops the test before the null pointer would be used in the lines below.
    ASSERT_NE(entry, nullptr);
    QStringList texts;
    // Labels without text are left out here, as the check mark is a label that carries a pixmap.
    for (QLabel* label : entry->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    ASSERT_EQ(texts.size(), 2) << "name and description";
    EXPECT_EQ(texts[1], templateDescription(StructureTemplate(action->data().toInt())));
    for (QLabel* label : entry->findChildren<QLabel*>())
      if (!label->pixmap().isNull()) checked << action->text();
  }
  EXPECT_EQ(entries, (QStringList{"Three-Act Structure", "Save the Cat", "Hero's Journey", "Custom"}));
  // Exactly one row has a check mark. An unchecked row contributes nothing to the list, so a
  // second mark would show as a second entry.
  EXPECT_EQ(checked, QStringList{"Three-Act Structure"});
  QStringList tabs;
  for (PlottingView view : allPlottingViews()) tabs << e->viewSwitcher()->tab(view)->text();
  EXPECT_EQ(tabs, (QStringList{"Corkboard", "Outline", "Beat Grid", "Canvas"}));

  // Clicks the template already in use first, while the list of writes is still empty, so that a
  // single "updatePlot" can only come from this click.
  QTest::mouseClick(selector->entries()->findChild<QPushButton*>("templateEntry_threeAct"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return f.plotWrites() == QStringList{"updatePlot"}; })) << "the current one too";
  QTest::mouseClick(selector->entries()->findChild<QPushButton*>("templateEntry_saveTheCat"), Qt::LeftButton);
  // Checked straight after the click, without pumping events: the choice is applied before the
  // server answers.
  EXPECT_EQ(e->structureTemplate(), StructureTemplate::saveTheCat);
  ASSERT_TRUE(pumpUntil([&] { return f.serverPlot().structureTemplate == QStringLiteral("saveTheCat"); }));
}

TEST(PlottingEditor, StartsWithTheExactTemplateAndTheStoredView) {
  struct Case {
    const char* name;
    std::optional<QString> storedTemplate;
    std::optional<QString> storedView;
    StructureTemplate structure;
    PlottingView view;
  };
  // Template names have to match exactly, and anything else, or none, gives three acts. The stored
  // view falls back to the corkboard in the same way. The first rows pair a bad template with a
  // valid view, which shows that the two are handled independently.
  const std::vector<Case> cases = {
      {"capitalised template", QStringLiteral("ThreeAct"), QStringLiteral("grid"), StructureTemplate::threeAct,
       PlottingView::grid},
      {"unknown template", QStringLiteral("fiveAct"), QStringLiteral("canvas"), StructureTemplate::threeAct,
       PlottingView::canvas},
      {"no template, unknown view", std::nullopt, QStringLiteral("bogus"), StructureTemplate::threeAct,
       PlottingView::corkboard},
      {"exact name, no view stored", QStringLiteral("herosJourney"), std::nullopt, StructureTemplate::herosJourney,
       PlottingView::corkboard},
      {"outline", QStringLiteral("custom"), QStringLiteral("outline"), StructureTemplate::custom, PlottingView::outline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot = samplePlot();
    plot.structureTemplate = c.storedTemplate;
    PlotEditorFixture f(plot);
    // Must be stored before opening, because the editor picks its first view at start-up.
    if (c.storedView) f.prefs.setString(QStringLiteral("plotting_last_view"), *c.storedView);
    PlottingEditor* e = f.open(plot);
    EXPECT_EQ(e->structureTemplate(), c.structure);
    // The stored view may appear only after open() has returned, so this waits for it.
    ASSERT_TRUE(pumpUntil([&] { return e->view() == c.view; }));
    EXPECT_EQ(e->viewStack()->currentWidget(), e->viewWidget(c.view));
    // Building the corkboard first and then switching would leave two pages in the stack.
    EXPECT_EQ(e->viewStack()->count(), 1) << "only the view shown is built";
    // Falling back affects only what is shown; the plot keeps the name it was stored with.
    EXPECT_EQ(f.plotWrites(), QStringList()) << "an unknown template is not written back";
  }
}

TEST(PlottingEditor, TappingAViewStoresItsNameEvenWhenItIsShown) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  // Lets the start-up finish, so that restoring the stored view cannot interfere with the tap.
  flushEvents();
  QTest::mouseClick(e->viewSwitcher()->tab(PlottingView::outline), Qt::LeftButton);
  EXPECT_EQ(e->view(), PlottingView::outline);
  EXPECT_EQ(f.prefs.getString("plotting_last_view"), QStringLiteral("outline"));
  // With the preference removed, only a new write can bring it back, which proves that tapping the
  // visible view stores it again.
  f.prefs.remove(QStringLiteral("plotting_last_view"));
  QTest::mouseClick(e->viewSwitcher()->tab(PlottingView::outline), Qt::LeftButton);
  EXPECT_EQ(f.prefs.getString("plotting_last_view"), QStringLiteral("outline"));
  // Kept to compare pointers at the end: the same widget must return, not an equal new one.
  QWidget* outline = e->viewStack()->currentWidget();
  EXPECT_FALSE(e->isViewBuilt(PlottingView::grid));
  QTest::mouseClick(e->viewSwitcher()->tab(PlottingView::grid), Qt::LeftButton);
  EXPECT_TRUE(e->isViewBuilt(PlottingView::grid));
  EXPECT_FALSE(e->isViewBuilt(PlottingView::canvas)) << "a view is built when it is first shown";
  QTest::mouseClick(e->viewSwitcher()->tab(PlottingView::outline), Qt::LeftButton);
  EXPECT_EQ(e->viewStack()->currentWidget(), outline) << "and kept";
}

TEST(PlottingEditor, SwitchingViewsShowsTheSameScenesWithTheLatestChanges) {
  PlotEditorFixture f;
  PlottingEditor* e = f.open();
  // The cast is unchecked and relies on the view id: the corkboard id must yield a CorkboardView.
  // The same goes for the outline below.
  auto* corkboard = static_cast<CorkboardView*>(e->viewWidget(PlottingView::corkboard));
  SceneIndexCard* card = corkboard->revealCard(ownScene().id);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->titleText(), ownScene().title);

  e->chooseView(PlottingView::outline);
  auto* outline = static_cast<OutlineView*>(e->viewWidget(PlottingView::outline));
  OutlineSceneRow* row = outline->revealSceneRow(ownScene().id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->titleText(), ownScene().title);

  // A change made while the corkboard is out of sight shows when it comes back, on the same card.
  await(e->updateSceneStatus(ownScene(), QStringLiteral("final")));
  // Waits on the visible outline, which has the new status once the reload has arrived. Only then
  // is it fair to expect it on the corkboard.
  ASSERT_TRUE(pumpUntil([&] { return row->statusText() == QStringLiteral("Final"); }));
  e->chooseView(PlottingView::corkboard);
  // Compares pointers: the corkboard updates its existing card and does not replace it, so `card`
  // may still be used below.
  EXPECT_EQ(corkboard->cardFor(ownScene().id), card);
  EXPECT_EQ(card->dotColor(), statusColor(Theme::classic(), QStringLiteral("final")));

  // Selecting a scene shows it selected in the view that comes up.
  e->selectScene(ownScene().id);
  EXPECT_TRUE(card->isSelected());
  e->chooseView(PlottingView::outline);
  EXPECT_TRUE(row->isSelected());
}

// Chapters without act labels fall into the acts of the chosen template, each act with its run of
// beats, as soon as the template is chosen.
TEST(PlottingEditor, AChosenTemplateLaysTheOutlineOutInItsActsAndBeats) {
  Plot plot = samplePlot();
  // Without books and parts, the four plot-level chapters are the only ones to be spread over the
  // acts.
  plot.books.reset();
  plot.parts.reset();
  std::vector<PlotChapter> chapters;
  for (const char* title : {"Harbour", "Low Water", "The Wreck", "Landfall"}) {
    PlotChapter chapter =
        samplePlotChapter(Uuid::mint(), std::nullopt, title, samplePlotScene(Uuid::mint(), kOwnChapterId, "Scene"));
    // The sample chapter comes filed under a part, and the plot no longer has any.
    chapter.plotPartId.reset();
    // The list's size before the push gives 0, 1, 2, 3, which fixes the reading order the acts are
    // filled by.
    chapter.sortOrder = std::int64_t(chapters.size());
    chapters.push_back(chapter);
  }
  plot.chapters = chapters;
  PlotEditorFixture f(plot);
  PlottingEditor* e = f.open(plot);
  e->chooseView(PlottingView::outline);
  auto* outline = static_cast<OutlineView*>(e->viewWidget(PlottingView::outline));
  struct Case {
    StructureTemplate structure;
    QStringList acts;
  };
  // Four chapters fill the four acts of saveTheCat one by one, and the three acts of herosJourney
  // as 1, 2 and 1. Custom has no acts, so all four stand under a single heading without beats.
  const std::vector<Case> cases{
      {StructureTemplate::saveTheCat,
       {"ACT I · Opening Image → Break Into Two · 1 chapter", "ACT IIA · Fun and Games → Midpoint · 1 chapter",
        "ACT IIB · Bad Guys Close In → All Is Lost · 1 chapter", "ACT III · Finale → Final Image · 1 chapter"}},
      {StructureTemplate::herosJourney,
       {"DEPARTURE · Ordinary World → Crossing the Threshold · 1 chapter",
        "INITIATION · Tests, Allies, Enemies → Supreme Ordeal · 2 chapters",
        "RETURN · Reward → Return with the Elixir · 1 chapter"}},
      {StructureTemplate::custom, {"ALL CHAPTERS · 4 chapters"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(templateName(c.structure).toStdString());
    await(e->updateTemplate(c.structure));
    QStringList acts;
    ASSERT_TRUE(pumpUntil([&] {
      // The condition runs repeatedly, so each try starts from an empty list. The last try's lines
      // remain for the failure message.
      acts.clear();
      for (const QString& line : outline->outlineLines()) {
        const QString trimmed = line.trimmed();
        // Keeps only the headings that count chapters; " chapter" matches the plural as well.
        // mid(2) cuts off the arrow and the space after it.
        if (trimmed.startsWith(QStringLiteral("▾ ")) && (trimmed.contains(u" chapter"))) acts << trimmed.mid(2);
      }
      return acts == c.acts;
    })) << acts.join(QLatin1Char('\n')).toStdString();
  }
}

// Reads pills and legend entries by accessible name in the order of the widget tree, so a
// comparison checks their order along with their text. Other widgets in the strip are ignored.
QStringList stripTexts(PlottingEditor& e) {
  QStringList out;
  for (QWidget* w : e.statsStrip()->findChildren<QWidget*>())
    if (w->objectName() == u"statPill" || w->objectName() == u"statusLegend") out << w->accessibleName();
  return out;
}

// Copies the plot-level sample scene, so that it still belongs to that chapter, and gives it a new
// id so that several can stand side by side.
PlotScene scene(const char* status, std::optional<std::int64_t> target) {
  PlotScene s = ownScene();
  s.id = Uuid::mint();
  s.status = QString::fromUtf8(status);
  s.targetWordCount = target;
  return s;
}

TEST(PlottingEditor, TheStripCountsScenesSumsSceneTargetsAndListsStatusesInFirstOrder) {
  struct Case {
    const char* name;
    std::vector<PlotScene> own;
    std::optional<std::int64_t> chapterTarget;
    QStringList expected;
  };
  // The sample book adds one chapter and one outlined scene to every row. In the first, 3 + 1
  // scenes make 4, 1000 + 500 makes "1.5k words", and "Outlined" counts 1 + 1. In the second, the
  // chapter's 5000 is ignored, a target of 0 shows no pill, and the empty status appears as a
  // dash. In the third, 12000 + 400 is shown as "12k".
  const std::vector<Case> cases = {
      {"legend by first occurrence",
       {scene("drafted", 1000), scene("outlined", 500), scene("drafted", std::nullopt)},
       std::nullopt,
       {"Chapters  2", "Scenes  4", "Target  1.5k words", "Drafted · 2", "Outlined · 2"}},
      {"chapter targets do not count, zero targets give no pill",
       {scene("", 0)},
       5000,
       {"Chapters  2", "Scenes  2", "— · 1", "Outlined · 1"}},
      {"large sums", {scene("final", 12000), scene("final", 400)}, std::nullopt,
       {"Chapters  2", "Scenes  3", "Target  12k words", "Final · 2", "Outlined · 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plot plot = samplePlot();
    plot.chapters->front().scenes = c.own;
    plot.chapters->front().targetWordCount = c.chapterTarget;
    PlotEditorFixture f(plot);
    PlottingEditor* e = f.open(plot);
    flushEvents();
    EXPECT_EQ(stripTexts(*e), c.expected);
  }
}

TEST(PlottingEditor, APlotWithoutChaptersOrBooksShowsTheEmptyStateAndStillItsStrip) {
  Plot plot = samplePlot();
  // One list is missing and the other is present but empty, and both must count as having nothing.
  plot.chapters.reset();
  plot.books = std::vector<PlotBook>{};
  PlotEditorFixture f(plot);
  PlottingEditor* e = f.open(plot);
  flushEvents();
  EXPECT_TRUE(e->emptyState()->isVisible());
  // Only the two counts remain: with no scenes there is neither a target pill nor a legend.
  EXPECT_EQ(stripTexts(*e), (QStringList{"Chapters  0", "Scenes  0"}));
  EXPECT_FALSE(e->headerButton("New Scene")->isEnabled());
  EXPECT_FALSE(e->headerButton("Copy to Book")->isEnabled());
  EXPECT_EQ(e->descriptionLabel()->text(), "Structure your narrative beat by beat.");
  // Queued before the click, since the click starts the question at once.
  f.script.chapters.push_back(NewChapterData{"First Light", std::nullopt});
  QTest::mouseClick(e->emptyState()->findChild<QPushButton*>("plotEmptyAddChapter"), Qt::LeftButton);
  // The empty state goes away when the new chapter reaches the editor, which happens after the
  // click has returned.
  ASSERT_TRUE(pumpUntil([&] { return !e->emptyState()->isVisible(); }));
  EXPECT_EQ(f.serverPlot().chapters->size(), 1u);
}

TEST(PlottingEditor, NewSceneNeedsAPlotLevelChapterWhenNoneIsGiven) {
  Plot plot = samplePlot();
  // Empties the plot level but leaves the book with its chapter, so the button's state and the
  // creation itself look at different things.
  plot.chapters = std::vector<PlotChapter>{};
  PlotEditorFixture f(plot);
  PlottingEditor* e = f.open(plot);
  EXPECT_TRUE(e->headerButton("New Scene")->isEnabled()) << "the book holds a chapter";
  QTest::mouseClick(e->headerButton("New Scene"), Qt::LeftButton);
  // The button is enabled for a chapter anywhere in the plot, yet without a given chapter the
  // scene needs one at plot level. The message replaces the title prompt, so the log stays empty.
  EXPECT_TRUE(f.snackShows("Create a chapter first."));
  EXPECT_EQ(f.script.log, QStringList());
}

TEST(PlottingEditor, RegistersWithTheWorkspaceForItsTabAndLeavesWhenGone) {
  // Logs only the dirty-aware registration; the other overrides do nothing because the interface
  // requires them.
  struct Registry : WorkspaceEditorRegistry {
    QStringList log;
    void registerEditor(const QString&, WorkspaceDocumentEditor*) override {}
    void unregisterEditor(const QString&, WorkspaceDocumentEditor*) override {}
    WorkspaceDocumentEditor* editorStateFor(const QString&) const override { return nullptr; }
    void registerDirtyAware(const QString& tab, WorkspaceDirtyAware* e) override {
      // Asks the editor for its state during registration, so an editor that starts with unsaved
      // changes would show as "dirty" in the log.
      log << "register " + tab + (e->hasUnsavedChanges() ? " dirty" : "");
    }
    void unregisterDirtyAware(const QString& tab, WorkspaceDirtyAware*) override { log << "unregister " + tab; }
  } registry;
  PlotEditorFixture f;
  // Constructed directly instead of through f.open(), to pass a tab id and this registry.
  auto* e = new PlottingEditor(f.ref(), kProjectId, samplePlot(), {}, QStringLiteral("tab-7"), &registry,
                               f.script.asks(), &f.window);
  // Deleted by hand while the registry and the window still exist, so that the call made on
  // destruction can be checked below. Deleting it also removes it from its parent window, which
  // therefore does not delete it again.
  delete e;
  EXPECT_EQ(registry.log, (QStringList{"register tab-7", "unregister tab-7"}));
}

}  // namespace
