// The task board: columns, drops, the narrow layout and the cards' chips.

#include "studio/components/task_date_field.h"
#include "studio/planning/tasks/task_manager_screen.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/studio/planning/tasks/planning_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabBar>

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// Opens a task manager screen in the fixture's window and finds its columns by status. There is no
// destructor: the screen outlives this struct, and a test that wants it gone earlier deletes it
// itself.
struct Board {
  PlanningFixture& f;
  TaskManagerScreen* screen;
  explicit Board(PlanningFixture& fixture, int width = 960) : f(fixture) {
    screen = new TaskManagerScreen(f.ref(), kProjectId, nullptr, &f.window);
    screen->resize(width, 640);
    screen->show();
  }
  // Loading is asynchronous, so the phase is waited for and not read once.
  bool shows(TaskManagerScreen::Phase phase) { return pumpUntil([&] { return screen->phase() == phase; }); }
  KanbanColumn* column(const char* status) {
    // Looked up afresh on each call, because a changed list rebuilds the board with new columns
    // and a kept pointer would be to the old one. Gives null when no column has the status, which
    // a test waiting for a rebuild has to check first.
    for (KanbanColumn* c : screen->columns())
      if (c->status() == QLatin1String(status)) return c;
    return nullptr;
  }
  QStringList titlesIn(const char* status) {
    QStringList out;
    // Expects the column to exist; call it only once the board is shown or column() was checked.
    for (const Task& t : column(status)->tasks()) out << t.title;
    return out;
  }
};

// Drags `task` over `column` and drops it there; whether the drop was taken.
bool dropOn(KanbanColumn* column, const Task& task, bool* highlightedWhileOver = nullptr) {
  // The events only point to the mime data, so it is held here until both have been delivered.
  std::unique_ptr<QMimeData> mime(TaskCard::mimeFor(task));
  const QPoint at(column->width() / 2, 40);
  // Sent straight to the column without a real drag loop. The enter event goes first, as in a real
  // drag, where a widget that does not accept it gets no drop.
  QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(column, &enter);
  // Read between the two events, because the drop ends the highlight.
  if (highlightedWhileOver) *highlightedWhileOver = column->isHighlighted();
  QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(column, &drop);
  return drop.isAccepted();
}

TEST(TaskBoard, SplitsTheListIntoThreeColumnsInListOrderAndLeavesOtherStatusesOut) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo")),
                      PlanningServer::json(sampleTask(2, "Blocked by the editor", "blocked")),
                      PlanningServer::json(sampleTask(3, "Outline", "in_progress")),
                      PlanningServer::json(sampleTask(4, "Name the ship", "todo"))});
  Board b(f);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  // Tasks 1 and 4 keep the order of the list although others stand between them. Of the four tasks
  // three are placed; the blocked one belongs to no column and is not counted in a badge.
  EXPECT_EQ(b.titlesIn("todo"), (QStringList{"Research", "Name the ship"}));
  EXPECT_EQ(b.titlesIn("in_progress"), QStringList{"Outline"});
  EXPECT_TRUE(b.titlesIn("completed").isEmpty());
  EXPECT_EQ(b.column("todo")->countBadge()->text(), "2");
  EXPECT_EQ(b.column("completed")->countBadge()->text(), "0");
  EXPECT_NE(b.column("completed")->findChild<QWidget*>("emptyColumn"), nullptr);
}

TEST(TaskBoard, NoServerAndNothingStoredShowsThreeEmptyColumnsAndAnUnreadableStoreShowsTheError) {
  PlanningFixture f;
  // Each call is now dropped like on a dead network, so the loader is left with the stored list.
  // Having none counts as an empty board and not as an error.
  f.planning.reachable = false;
  {
    Board b(f);
    ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
    ASSERT_EQ(b.screen->columns().size(), 3);
    for (KanbanColumn* c : b.screen->columns()) EXPECT_TRUE(c->tasks().empty());
    // Deleted by hand, so the first screen is gone before the stored list is spoilt and the second
    // one is opened.
    delete b.screen;
  }
  // This is valid JSON, but its record has none of a task's fields. The server is still out of
  // reach, so the next load has to take this text.
  f.putCached(CK::tasks(kProfileId), QStringLiteral("[{\"broken\": true}]"));
  // Without this the empty list loaded above would stay in place and the new screen would never
  // read the stored text.
  f.c().invalidate(tasksProvider);
  Board b(f);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::error));
  EXPECT_EQ(b.screen->errorLabel()->text(), "Could not load tasks.");
  EXPECT_TRUE(b.screen->errorLabel()->isVisibleTo(b.screen));
}

TEST(TaskBoard, ACardDroppedOnItsOwnColumnIsRefusedAndOnAnotherOneChangesTheStatus) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo"))});
  Board b(f);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  // A copy, since the column that holds the original may be replaced once the status changes.
  const Task task = b.column("todo")->tasks()[0];

  // Starts as true so that the false expected below can only have been written by dropOn().
  bool lit = true;
  EXPECT_FALSE(dropOn(b.column("todo"), task, &lit));
  EXPECT_FALSE(lit) << "its own column does not light up";
  EXPECT_FALSE(b.column("todo")->isHovered());
  // Waits until calls on their way are answered; otherwise an update that was sent wrongly might
  // not be recorded yet when the next line finds none.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf("task", "updateTask").isEmpty());

  KanbanColumn* target = b.column("completed");
  EXPECT_TRUE(dropOn(target, task, &lit));
  EXPECT_TRUE(lit);
  // Checked right after the drop, before the event loop runs again and the reload can replace this
  // column.
  EXPECT_FALSE(target->isHighlighted()) << "no longer highlighted after the drop";
  // The board is rebuilt in between, so the phase and the column are tested before titlesIn() uses
  // the column.
  ASSERT_TRUE(pumpUntil([&] { return b.screen->phase() == TaskManagerScreen::Phase::board && b.column("completed") &&
                                     b.titlesIn("completed") == QStringList{"Research"}; }));
  EXPECT_EQ(f.server.callsOf("task", "updateTask").size(), 1);
  EXPECT_TRUE(b.titlesIn("todo").isEmpty());
}

// A change arriving while a card is dragged rebuilds the board; the old board (which may hold the
// dragged card) stays, hidden, until the drag has ended, and goes then.
TEST(TaskBoard, ABoardReplacedDuringADragStaysUntilTheDragEnds) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo"))});
  Board b(f);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  // A QPointer turns null when the column is destroyed, so the test can follow its life without
  // touching freed memory.
  const QPointer<KanbanColumn> oldColumn = b.column("todo");
  // dropOn() only sends events, so the start and the end of the drag are reported to the screen by
  // hand.
  b.screen->cardDragStarted();
  EXPECT_TRUE(b.screen->isCardDragging());
  const Task task = oldColumn->tasks()[0];
  ASSERT_TRUE(dropOn(b.column("completed"), task));
  // column() now finds the new board's column, while `oldColumn` still points into the board that
  // was replaced.
  ASSERT_TRUE(pumpUntil([&] { return b.column("completed") && b.titlesIn("completed") == QStringList{"Research"}; }));
  ASSERT_TRUE(oldColumn) << "the replaced board lives on while the drag runs";
  EXPECT_FALSE(oldColumn->isVisibleTo(b.screen));

  b.screen->cardDragEnded();
  EXPECT_FALSE(b.screen->isCardDragging());
  // A later deletion, which a nested event loop runs when it returns; here it is run by hand.
  EXPECT_TRUE(pumpUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return oldColumn.isNull();
  })) << "and goes once it has ended";
}

TEST(TaskBoard, AFailedDropKeepsTheBoardAndSaysWhy) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo"))});
  Board b(f);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  // One call only: the next updateTask is answered with a 500 and the count falls to 0, after
  // which updates work again.
  f.planning.failures["updateTask"] = 1;
  dropOn(b.column("in_progress"), b.column("todo")->tasks()[0]);
  // Only the start is compared, since the words of the error itself follow it.
  ASSERT_TRUE(f.snackStarts("Error updating task: "));
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  // The card is still in the column it came from, so the refused change did not stay on the board.
  EXPECT_EQ(b.titlesIn("todo"), QStringList{"Research"});
}

TEST(TaskBoard, ANarrowWindowShowsOneColumnPerTabWhereADragCannotChangeTheStatus) {
  PlanningFixture f;
  f.planning.setTasks({PlanningServer::json(sampleTask(1, "Research", "todo"))});
  Board b(f, 480);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  // The tabs do not exist in the wide layout, so they are waited for as a sign that the narrow one
  // has been built.
  ASSERT_TRUE(pumpUntil([&] { return b.screen->tabs() != nullptr; }));
  EXPECT_EQ(b.screen->tabs()->count(), 3);
  EXPECT_EQ(b.screen->tabs()->tabText(1), "In Progress");
  EXPECT_EQ(b.screen->pages()->currentWidget(), b.column("todo"));
  EXPECT_FALSE(b.column("in_progress")->isVisibleTo(b.screen));
  // The only column a card can reach is its own, which refuses it.
  EXPECT_FALSE(dropOn(b.column("todo"), b.column("todo")->tasks()[0]));
  b.screen->tabs()->setCurrentIndex(2);
  EXPECT_EQ(b.screen->pages()->currentWidget(), b.column("completed"));

  b.screen->resize(960, 640);
  // Widening the window removes the tabs altogether, and the three columns are back side by side.
  ASSERT_TRUE(pumpUntil([&] { return b.screen->tabs() == nullptr; }));
  EXPECT_EQ(b.screen->columns().size(), 3);
}

TEST(TaskBoard, CardsShowThePreviewAndTheirChipsInOrder) {
  PlanningFixture f;
  Task task = sampleTask(1, "Research", "todo", "high");
  Team team{};
  team.ownerId = Uuid::mint();
  team.name = QStringLiteral("Harbour Writers");
  task.team = team;
  AuthorProfile assignee{};
  assignee.authUserId = Uuid::mint();
  assignee.penName = QStringLiteral("M. Quill");
  task.assignedToProfile = assignee;
  Task plain = sampleTask(2, "Unsent team", "todo", "");
  // The id alone gives no chip, because the chip's text is the name in the team's record.
  plain.teamId = kTeamId;  // the team's record was not sent
  plain.description = QStringLiteral("plain words");
  AuthorProfile nameless{};
  nameless.authUserId = Uuid::mint();
  // An assignee without a pen name gives no chip either, so of the three possible chips only the
  // priority is left.
  plain.assignedToProfile = nameless;
  f.planning.setTasks({PlanningServer::json(task), PlanningServer::json(plain)});
  Board b(f);
  ASSERT_TRUE(b.shows(TaskManagerScreen::Phase::board));
  const auto cards = b.column("todo")->cards();
  ASSERT_EQ(cards.size(), 2);
  auto chipTexts = [](TaskCard* card) {
    QStringList out;
    for (QLabel* chip : card->chips()) out << chip->text();
    return out;
  };
  EXPECT_EQ(cards[0]->previewLabel()->text(), "Notes for Research");
  EXPECT_EQ(chipTexts(cards[0]), (QStringList{"High", "Harbour Writers", "M. Quill"}));
  // The chips come in the order priority, team, assignee, so index 2 is the assignee, drawn in the
  // theme's info colour.
  EXPECT_EQ(cards[0]->chips()[2]->property("chipColor").value<QColor>(), themeOf(f.ref()).info);
  EXPECT_FALSE(cards[1]->previewLabel()->isVisibleTo(cards[1])) << "not a rich-text list: no preview";
  EXPECT_EQ(chipTexts(cards[1]), QStringList{""}) << "an empty priority chip and nothing else";
}

TEST(TaskBoardHelpers, PriorityColoursAndPreviewText) {
  struct Colour {
    const char* priority;
    QRgb colour;
  };
  // High and medium share one colour. An empty or unknown priority falls back to the colour of
  // low.
  for (const Colour c : {Colour{"high", 0xFF6366F1}, Colour{"medium", 0xFF6366F1}, Colour{"low", 0xFF6F8A7A},
                         Colour{"", 0xFF6F8A7A}, Colour{"urgent", 0xFF6F8A7A}})
    EXPECT_EQ(taskPriorityColor(QString::fromLatin1(c.priority)).rgba(), c.colour) << c.priority;

  struct Preview {
    const char* description;
    const char* text;
  };
  // Texts are joined and the ends trimmed. In the first row the two leading spaces and the last
  // line break go, the image adds nothing, and the break inside stays. A single entry that is not
  // an object, such as the 3, empties the whole preview, even though "fine" before it could be
  // read.
  const Preview previews[] = {
      {R"([{"insert":"  First line\nSecond"},{"insert":{"image":"x.png"}},{"insert":" end\n"}])",
       "First line\nSecond end"},
      {R"([{"insert":""},{"insert":"Only\n","attributes":{"bold":true}}])", "Only"},
      {"not json", ""},
      {R"({"insert":"an object"})", ""},
      {R"([{"insert":"fine"}, 3])", ""},
      {"", ""},
  };
  for (const Preview& p : previews)
    EXPECT_EQ(_plainText(QString::fromUtf8(p.description)), QString::fromUtf8(p.text)) << p.description;
}

TEST(TaskBoardHelpers, TheDueChipShowsThePickedDayAndMarksItFromItsStartOnEastAndWestOfUtc) {
  // Midnight of 5 January in Tokyo is 15:00 UTC on the 4th, and in Los Angeles 08:00 UTC on the
  // 5th. A chip that took the day from the UTC value would show Jan 4 in Tokyo.
  for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "UTC"}) {
    SCOPED_TRACE(zone);
    // Set anew in each pass and put back at its end, so one zone does not leak into the next or
    // into other tests.
    ScopedTimeZone tz(zone);
    // Picked in a dialog (local midnight), stored and read back as UTC.
    auto dueOn = [](const QDate& day, const char* status) {
      Task task = sampleTask(1, "Due", status);
      task.dueDate = localMidnight(day);
      // Going through JSON gives the date the form a task has when it comes from the server, not
      // the one the dialog made.
      return fromJson<Task>(toJson(task));
    };
    const QDate day(2025, 1, 5);
    const Timestamp noonThatDay = Timestamp::fromDateTime(QDateTime(day, QTime(12, 0), Qt::LocalTime));
    // One hour before the due day begins in local time, so the chip must still be unmarked.
    const Timestamp dayBefore = Timestamp::fromDateTime(QDateTime(day.addDays(-1), QTime(23, 0), Qt::LocalTime));
    struct Case {
      const char* status;
      Timestamp now;
      QRgb colour;
    };
    // An open task is marked from the start of its due day and stays marked three days later. A
    // completed one is not marked even on the day, and an open one not on the evening before.
    const Case cases[] = {{"todo", noonThatDay, 0xFF6366F1},
                          {"in_progress", Timestamp::fromDateTime(QDateTime(day.addDays(3), QTime(8, 0), Qt::LocalTime)), 0xFF6366F1},
                          {"completed", noonThatDay, 0xFF9698B4},
                          {"todo", dayBefore, 0xFF9698B4}};
    for (const Case& c : cases) {
      const auto chip = taskDueChip(dueOn(day, c.status), c.now);
      ASSERT_TRUE(chip.has_value());
      EXPECT_EQ(chip->text, "Jan 5");
      EXPECT_EQ(chip->color.rgba(), c.colour) << c.status;
    }
    EXPECT_FALSE(taskDueChip(sampleTask(1, "No date", "todo"), noonThatDay).has_value());
    // The local day is recovered from its own midnight in each zone, and is written as month, day
    // and year without leading zeros.
    EXPECT_EQ(numericDate(localDayOf(localMidnight(day))), "1/5/2025");
  }
}

}  // namespace
