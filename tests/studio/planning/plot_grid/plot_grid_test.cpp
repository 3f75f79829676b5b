// The plot grid: its columns, colours and cells, and the thread and note flows against the server
// double.

#include "platform/json/json.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/plot_grid/plot_grid_dialogs.h"
#include "studio/planning/plot_grid/plot_grid_model.h"
#include "studio/planning/plot_grid/plot_grid_view.h"
#include "studio/planning/plot_grid/plot_thread_provider.h"
#include "platform/state/container.h"
#include "studio/providers/appearance_notifiers.h"
#include "tests/support/await_task.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/plot_server.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Builds a fixed id from a number padded with zeros to twelve decimal digits, so idOf(11) ends in
// 000000000011. Equal numbers give equal ids, which lets a test name a record without keeping it.
Uuid idOf(int n) { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The content id is offset by 9000, so scene 11 has content 9011 and does not clash with the other
// numbers used here: chapters from 1, scenes from 11, threads from 501 and a part at 900.
Scene sceneRecord(int n, const Uuid& chapterId, const char* title, std::int64_t sortOrder) {
  Scene scene{};
  scene.id = idOf(n);
  scene.chapterId = chapterId;
  scene.contentId = idOf(9000 + n);
  scene.title = QString::fromUtf8(title);
  scene.sceneNumber = n;
  scene.sortOrder = sortOrder;
  scene.status = QStringLiteral("draft");
  scene.wordCount = 0;
  scene.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return scene;
}

// Passing no scenes at all differs from passing an empty list: the first leaves the field unset.
// Both have to work as a chapter without columns.
Chapter chapterRecord(int n, const char* title, std::int64_t sortOrder, std::optional<std::vector<Scene>> scenes,
                      std::optional<Uuid> partId = std::nullopt) {
  Chapter chapter{};
  chapter.id = idOf(n);
  chapter.draftId = kDraftId;
  chapter.title = QString::fromUtf8(title);
  chapter.chapterNumber = n;
  chapter.sortOrder = sortOrder;
  chapter.partId = partId;
  chapter.wordCount = 0;
  chapter.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  chapter.scenes = std::move(scenes);
  return chapter;
}

// The number sets both the id, 500 higher, and the sort order, so threads made with rising numbers
// are also in row order. The colour text is taken unchecked, which lets a test pass one that does
// not parse.
PlotThread threadRecord(int n, const char* name, std::optional<QString> color) {
  PlotThread thread{};
  thread.id = idOf(500 + n);
  thread.projectId = kProjectId;
  thread.name = QString::fromUtf8(name);
  thread.color = std::move(color);
  thread.sortOrder = n;
  thread.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return thread;
}

// A cell has no id here; the pair of thread and scene identifies it, so two records with the same
// pair stand for the same cell.
PlotThreadCell cellRecord(const Uuid& threadId, const Uuid& sceneId, const char* note) {
  PlotThreadCell cell{};
  cell.threadId = threadId;
  cell.sceneId = sceneId;
  cell.note = QString::fromUtf8(note);
  cell.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return cell;
}

// The chapters' sort orders are 5, 1 and 2. "Empty" comes first but has no scenes and gives no
// column, then "Early", then "Late", whose scenes are swapped to put Noon (0) before Dusk (1).
// Only "Late" has a part, and that does not move it.
TEST(PlotGridModel, ColumnsFollowChapterThenSceneOrderWhateverTheParts) {
  const std::vector<Chapter> chapters{
      chapterRecord(1, "Late", 5, std::vector<Scene>{sceneRecord(11, idOf(1), "Dusk", 1), sceneRecord(12, idOf(1), "Noon", 0)},
                    idOf(900)),
      chapterRecord(2, "Empty", 1, std::nullopt),
      chapterRecord(3, "Early", 2, std::vector<Scene>{sceneRecord(31, idOf(3), "Dawn", 3)}),
  };
  QStringList order;
  for (const _SceneCol& column : plot_grid::orderedScenes(chapters)) order << column.scene.title + "/" + column.chapterTitle;
  EXPECT_EQ(order.join(", "), "Dawn/Early, Noon/Late, Dusk/Late");
}

// Surrounding spaces and leading # signs are dropped, then six or eight digits must remain. Six
// digits get a full alpha, so 8E6DAD becomes FF8E6DAD; with eight digits the first two are the
// alpha, so 804E86C6 is half transparent.
TEST(PlotGridModel, ColoursParseFromSixOrEightHexDigits) {
  struct Case {
    std::optional<QString> text;
    std::optional<QRgb> rgba;
  };
  const Case cases[] = {
      {QStringLiteral("#8E6DAD"), 0xFF8E6DADu},
      {QStringLiteral("8e6dad"), 0xFF8E6DADu},
      {QStringLiteral("  #4ca57d "), 0xFF4CA57Du},
      {QStringLiteral("#804E86C6"), 0x804E86C6u},
      {QStringLiteral("##C6893F"), 0xFFC6893Fu},
      {QStringLiteral("#12345"), std::nullopt},
      {QStringLiteral("#1234567"), std::nullopt},
      {QStringLiteral("#GGHHII"), std::nullopt},
      {QString(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)").toStdString());
    const auto color = plot_grid::parseColor(c.text);
    // ASSERT leaves the test when just one side has a value, so both optionals are known to be
    // filled when they are read below.
    ASSERT_EQ(color.has_value(), c.rgba.has_value());
    if (color) {
      EXPECT_EQ(color->rgba(), *c.rgba);
    }
  }
}

// The argument is the number of threads that exist already. The palette has eight colours, so 7
// gives the last one and 8 wraps round to the first.
TEST(PlotGridModel, NewThreadsTakeThePaletteInTurn) {
  EXPECT_EQ(plot_grid::nextThreadColor(0), "#8E6DAD");
  EXPECT_EQ(plot_grid::nextThreadColor(1), "#4E86C6");
  EXPECT_EQ(plot_grid::nextThreadColor(7), "#7E8A3C");
  EXPECT_EQ(plot_grid::nextThreadColor(8), "#8E6DAD") << "the ninth thread starts the palette again";
}

TEST(PlotGridModel, TheLaterCellWinsAndRowsShareTheirTallestCell) {
  const PlotThread a = threadRecord(1, "A-plot", std::nullopt);
  const PlotThread b = threadRecord(2, "Romance", std::nullopt);
  // Four records give three cells, because the first two share thread and scene and the later one
  // replaces the earlier.
  const auto cells = plot_grid::cellsByKey({cellRecord(a.id, idOf(11), "first"), cellRecord(a.id, idOf(11), "second"),
                                            cellRecord(b.id, idOf(12), "tall note"), cellRecord(b.id, idOf(11), "")});
  ASSERT_EQ(cells.size(), 3);
  EXPECT_EQ(cells.value(plot_grid::cellKey(a.id, idOf(11))).note, "second");
  const std::vector<_SceneCol> columns{{sceneRecord(11, idOf(1), "One", 0), "C"}, {sceneRecord(12, idOf(1), "Two", 1), "C"}};
  QStringList measured;
  // Stands in for real font measuring with fixed heights: 30 for a thread name, 120 for the tall
  // note and 40 for any other text. This keeps the expected rows independent of the machine's
  // fonts.
  const auto heights = plot_grid::rowHeights({a, b}, columns, cells, [&](const QString& text, bool isName) {
    measured << text;
    return isName ? 30 : (text == "tall note" ? 120 : 40);
  });
  // Row one has a name of 30 and a note of 40, both under the minimum, so it gets 74. Row two
  // takes the 120 of its tall note.
  EXPECT_EQ(heights, (std::vector<int>{74, 120}));
  EXPECT_FALSE(measured.contains("")) << "an empty note adds nothing";
  EXPECT_EQ(plot_grid::deleteThreadMessage("A-plot"), "\"A-plot\" and its notes will be permanently removed.");
}

// The grid in a shown window over the project and plot threads the local server keeps (PlotServer).
// Faults only: the double fails the thread list or a cell save on request and records the wire.
struct GridFixture : ManuscriptFixture {
  // Built on the server that the base class owns, which exists by the time this member is set up.
  qvtest::PlotServer threads{server, kProjectId.toString()};
  // Declared after the server parts and therefore destroyed before them, so the view, a child of
  // this window, goes while the server double and the container still exist.
  QWidget window;
  PlotGridView* view = nullptr;

  GridFixture() {
    // One chapter with one scene and one thread make a grid of a single cell: (0, 0) is the note
    // and (0, -1) the thread's name.
    setChapters({chapterRecord(1, "Harbour", 0, std::vector<Scene>{sceneRecord(11, idOf(1), "Arrival", 0)})});
    Json list = Json::array();
    list.push_back(toJson(threadRecord(1, "A-plot", QStringLiteral("#4E86C6"))));
    threads.setThreads(list);
    window.resize(1000, 700);
    window.show();
  }

  // The sample draft's chapters as the server holds them.
  void setChapters(std::vector<Chapter> chapters) {
    Project project = sampleProject();
    // Replaces the chapters of the first draft in the first book. The sample project has to
    // contain both, since neither optional is checked here.
    project.books->front().drafts->front().chapters = std::move(chapters);
    tree.setProject(toJson(project));
  }

  void open(bool withProject = true) {
    // Loading comes before the view is built, so the view finds the project in place. Passing
    // false leaves it out, for the case with no project.
    if (withProject) loadProject();
    view = new PlotGridView(ref(), kDraftId, &window);
    view->resize(window.size());
    view->show();
  }
  // Pumps events until the view reaches this state, and gives false if it does not get there in
  // time.
  bool shows(PlotGridView::Body body) { return pumpUntil([&] { return view->body() == body; }); }
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }
  template <class D>
  D* dialog() {
    D* found = nullptr;
    // Waits until the topmost dialog has the wanted type; a null result means it did not appear.
    // The search takes whatever is on top, so when one dialog follows another of the same type,
    // the caller first has to make sure that the old one is gone.
    pumpUntil([&] { return (found = qobject_cast<D*>(top())) != nullptr; });
    return found;
  }
  static QPushButton* buttonOf(QWidget* dialog, const char* text) {
    // Matches the whole label and returns null when no button has it.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
  }
  void clickCell(int row, int column) {
    // Rows count threads and columns count scenes, with -1 for the thread's name at the left.
    const QRect r = view->canvas()->cellRect(row, column);
    // A real click in canvas coordinates, so the canvas's own mapping from point to cell is tested
    // along with the dialog.
    QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, r.center());
  }
  QList<FakeServer::Call> calls(const char* method) {
    return server.callsOf(QStringLiteral("plotThread"), QString::fromLatin1(method));
  }
  // Needs at least one recorded call, so the tests wait for the request before they read its
  // arguments.
  Json lastArgs(const char* method) { return parseJson(calls(method).last().raw); }
};

TEST(PlotGridView, ShowsWhatIsMissingBeforeTheGrid) {
  {
    GridFixture f;
    // Changed before restart(), so that the rebuilt container starts without an open project.
    f.appContext = std::nullopt;
    f.restart();
    f.open(false);
    ASSERT_TRUE(f.shows(PlotGridView::Body::message));
    EXPECT_EQ(f.view->message(), "Open a project to plan its plot threads.");
  }
  {
    GridFixture f;
    f.setChapters({chapterRecord(1, "Harbour", 0, std::vector<Scene>{})});
    f.open();
    // Waits for the wording and not just for the message state, which other messages share. The
    // exact text is compared afterwards, so a mismatch prints both strings.
    ASSERT_TRUE(pumpUntil([&] { return f.view->message().startsWith("No scenes"); }));
    EXPECT_EQ(f.view->message(), "No scenes in this draft yet. Add scenes to plot across them.");
  }
  {
    GridFixture f;
    f.threads.setThreads(Json::array());
    f.open();
    ASSERT_TRUE(pumpUntil([&] { return f.view->message().startsWith("No plot threads"); }));
    EXPECT_EQ(f.view->message(), "No plot threads yet. Add a thread (e.g. \u201CA-plot\u201D, \u201CRomance\u201D) to begin.");
  }
  {
    // A list that fails to load counts as empty.
    GridFixture f;
    // The thread exists on the server, but its list cannot be read, so the same invitation to add
    // a thread has to appear.
    f.threads.failMethod("listThreads");
    f.open();
    ASSERT_TRUE(pumpUntil([&] { return f.view->message().startsWith("No plot threads"); }));
  }
}

TEST(PlotGridView, GridRowsUseTheThreadColourAndAtLeastTheMinimumHeight) {
  GridFixture f;
  Json list = f.threads.threads();
  // "bad" has too few digits to parse, so this thread counts as having no colour of its own.
  list.push_back(toJson(threadRecord(2, "Romance", QStringLiteral("bad"))));
  f.threads.setThreads(list);
  // A thread without a colour of its own takes the accent the author chose.
  await(f.ref().notifier(accentColorProvider).setColor(0xFFE11D48));
  f.open();
  ASSERT_TRUE(f.shows(PlotGridView::Body::grid));
  EXPECT_EQ(f.view->canvas()->threadColor(0).rgba(), 0xFF4E86C6u);
  EXPECT_EQ(f.view->canvas()->threadColor(1).rgba(), 0xFFE11D48u);
  EXPECT_EQ(f.view->canvas()->rowHeight(0), 74);
  // The first cell starts 170 from the left, past the thread names, and 74 down, below the header.
  // It is 190 wide and has the minimum row height of 74.
  EXPECT_EQ(f.view->canvas()->cellRect(0, 0), QRect(170, 74, 190, 74));
}

// The canvas keeps word widths from one build to the next: a changed note or font must still set the
// row's height anew.
TEST(PlotGridView, ARebuildFollowsChangedNotesAndFont) {
  // The canvas needs just a container, so this test runs without a server. The container is
  // declared first and so outlives the canvas.
  state::Container container;
  PlotGridCanvas canvas(container.ref());
  const PlotThread thread = threadRecord(1, "A-plot", std::nullopt);
  const std::vector<_SceneCol> columns{{sceneRecord(11, idOf(1), "One", 0), "C"}, {sceneRecord(12, idOf(1), "Two", 1), "C"}};
  const char* longNote = "The keeper hides the lantern before the storm reaches the bay and nobody sees it go dark";
  // Columns and thread stay the same between builds, so a change in height can come only from the
  // note or the font.
  auto build = [&](const char* note) {
    canvas.setGrid(columns, {thread}, plot_grid::cellsByKey({cellRecord(thread.id, idOf(12), note)}));
    return canvas.rowHeight(0);
  };
  EXPECT_EQ(build("dusk"), 74);
  // The real font decides this height, so it is kept for later comparison and not written as a
  // number.
  const int tall = build(longNote);
  EXPECT_GT(tall, 74);
  // The row has to shrink again after the long note, and the same long note has to give the same
  // height when its words have been measured before.
  EXPECT_EQ(build("dusk"), 74);
  EXPECT_EQ(build(longNote), tall);
  QFont larger = canvas.font();
  // Same note, larger letters: widths kept from the old font would wrap the text as before and
  // give too low a row.
  larger.setPointSizeF(larger.pointSizeF() * 1.5);
  canvas.setFont(larger);
  EXPECT_GT(build(longNote), tall);
}

TEST(PlotGridView, AddingAThreadNamesItAndGivesItTheNextColour) {
  GridFixture f;
  f.open();
  ASSERT_TRUE(f.shows(PlotGridView::Body::grid));
  QTest::mouseClick(f.view->addThreadButton(), Qt::LeftButton);
  auto* ask = f.dialog<_NameDialog>();
  ASSERT_NE(ask, nullptr);
  // Only spaces: nothing is created.
  ask->field()->setText("   ");
  QTest::keyClick(ask->field(), Qt::Key_Return);
  // A blank name closes this dialog without an error, so the test waits for an empty dialog stack
  // before it looks for requests.
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  EXPECT_TRUE(f.calls("createThread").isEmpty());

  QTest::mouseClick(f.view->addThreadButton(), Qt::LeftButton);
  // Fetched again, because the first dialog has closed and the old pointer may no longer be used.
  ask = f.dialog<_NameDialog>();
  ask->field()->setText("  Mystery ");
  QTest::mouseClick(f.buttonOf(ask, "Create"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return !f.calls("createThread").isEmpty(); }));
  const Json args = f.lastArgs("createThread");
  EXPECT_EQ(args["name"], "Mystery");
  EXPECT_EQ(args["color"], "#4E86C6") << "one thread exists, so the second colour";
  // The thread is created for the whole project, tied to no book.
  EXPECT_TRUE(args["bookId"].is_null());
  // The header and two rows of 74 each make 222, which shows that the new thread has arrived in
  // the grid.
  ASSERT_TRUE(pumpUntil([&] { return f.view->body() == PlotGridView::Body::grid && f.view->canvas()->sizeHint().height() == 74 * 3; }));
}

TEST(PlotGridView, NotesAreSentAsTypedAndAFailedSaveAsksAgainWithTheText) {
  GridFixture f;
  f.open();
  ASSERT_TRUE(f.shows(PlotGridView::Body::grid));
  f.clickCell(0, 0);
  auto* edit = f.dialog<_EditCellDialog>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->field()->toPlainText(), "");
  // An empty note is sent as it is.
  QTest::mouseClick(f.buttonOf(edit, "Save"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return f.calls("setCell").size() == 1; }));
  EXPECT_EQ(f.lastArgs("setCell")["note"], "");
  // The note is saved under the id of the column's scene and not under its position, so a
  // reordered draft keeps its notes in place.
  EXPECT_EQ(f.lastArgs("setCell")["sceneId"], idOf(11).toString().toStdString());

  // The click below is aimed by the cell's rectangle, so the grid has to be showing again after
  // the save.
  ASSERT_TRUE(f.shows(PlotGridView::Body::grid));
  // The fault hits the next save; the third one below is accepted.
  f.threads.failMethod("setCell");
  f.clickCell(0, 0);
  edit = f.dialog<_EditCellDialog>();
  edit->field()->setPlainText("  The lantern is lit\nby someone ");
  QTest::mouseClick(f.buttonOf(edit, "Save"), Qt::LeftButton);
  // The dialog on top has to be a different one from the one just submitted, or the closing dialog
  // would be taken for the new question. The old pointer is compared here but not followed.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("setCell").size() == 2 && f.top() != nullptr && f.top() != edit; }));
  auto* again = f.dialog<_EditCellDialog>();
  ASSERT_NE(again, nullptr);
  // Spaces and the line break come back unchanged. Notes are not trimmed, unlike thread names.
  EXPECT_EQ(again->field()->toPlainText(), "  The lantern is lit\nby someone ");
  EXPECT_TRUE(SnackBarHost::of(&f.window)->currentText().startsWith("Could not save note: "));
  QTest::mouseClick(f.buttonOf(again, "Save"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return f.calls("setCell").size() == 3; }));
  // The first cell in the store now holds the full text, so the retry replaced the empty note
  // saved at the start.
  EXPECT_EQ(f.threads.cells()[0]["note"], "  The lantern is lit\nby someone ");
}

TEST(PlotGridView, RenamingSendsACopyAndDeletingAsksFirst) {
  GridFixture f;
  f.open();
  ASSERT_TRUE(f.shows(PlotGridView::Body::grid));
  f.clickCell(0, -1);
  auto* edit = f.dialog<_EditThreadDialog>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->field()->text(), "A-plot");
  edit->field()->setText(" Main plot ");
  QTest::mouseClick(f.buttonOf(edit, "Save"), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return f.calls("updateThread").size() == 1; }));
  // The whole thread record goes out and not just the name. The colour is checked because a field
  // missing from that record could be lost on the server.
  const Json sent = f.lastArgs("updateThread")["thread"];
  EXPECT_EQ(sent["name"], "Main plot");
  EXPECT_EQ(sent["color"], "#4E86C6");

  // The rename has to settle into a shown grid before the name cell can be clicked again.
  ASSERT_TRUE(pumpUntil([&] { return f.view->body() == PlotGridView::Body::grid; }));
  f.clickCell(0, -1);
  edit = f.dialog<_EditThreadDialog>();
  QTest::mouseClick(edit->deleteButton(), Qt::LeftButton);
  auto* confirm = f.dialog<ConfirmDeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
  // Cancelling the question leaves no dialog open at all, so the thread's own dialog has to be
  // opened again for the next attempt.
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  EXPECT_TRUE(f.calls("deleteThread").isEmpty()) << "cancelled: the thread and its notes stay";

  f.clickCell(0, -1);
  edit = f.dialog<_EditThreadDialog>();
  QTest::mouseClick(edit->deleteButton(), Qt::LeftButton);
  confirm = f.dialog<ConfirmDeleteDialog>();
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return f.calls("deleteThread").size() == 1; }));
  // It was the last thread, so the view falls back to the invitation to add one.
  ASSERT_TRUE(pumpUntil([&] { return f.view->message().startsWith("No plot threads"); }));
}

TEST(PlotGridView, KeyboardMovesBetweenCellsAndOpensThem) {
  GridFixture f;
  f.open();
  ASSERT_TRUE(f.shows(PlotGridView::Body::grid));
  // The keys below go to the canvas, which has to hold the focus for keyboard movement to apply.
  f.view->canvas()->setFocus();
  QTest::keyClick(f.view->canvas(), Qt::Key_Right);
  // One press of Right brings the focus to the first note cell, and Return then opens the same
  // editor as a click there.
  EXPECT_EQ(f.view->canvas()->focusedCell(), std::make_pair(0, 0));
  QTest::keyClick(f.view->canvas(), Qt::Key_Return);
  EXPECT_NE(f.dialog<_EditCellDialog>(), nullptr);
}

}  // namespace
}  // namespace qv::test
