// The delete confirmation: every dismissal is a no, and run() asks first, closes, then runs the
// action and lets its failure through to the caller.

#include "platform/core/errors.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/theme/theme.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Checks the two forms of ConfirmDeleteDialog::run(): one returns the yes or no, the other also
// takes an action and runs it after a yes. ConfirmFixture supplies the shown window whose
// DialogHost carries the question, and dialog() waits for it there. Tests start run() first, since
// the question exists only while that task is pending, then answer it and pump until the task has
// finished.
struct ConfirmFixture {
  QWidget window;
  ConfirmFixture() {
    window.resize(900, 700);
    window.show();
  }
  ConfirmDeleteDialog* dialog() {
    ConfirmDeleteDialog* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(&window)->topDialog())); });
    return found;
  }
};

TEST(ConfirmDeleteDialog, OnlyTheDeleteButtonSaysYes) {
  struct Case {
    const char* name;
    std::function<void(ConfirmDeleteDialog*, QWidget* window)> answer;
    bool expected;
  };
  // Each answer gets the window as well, because a click outside has to go to the host, not to the
  // dialog. The point (4, 4) is in the host's corner, away from the question.
  const Case cases[] = {
      {"delete button", [](ConfirmDeleteDialog* d, QWidget*) { d->confirmButton()->click(); }, true},
      {"cancel", [](ConfirmDeleteDialog* d, QWidget*) { d->cancelButton()->click(); }, false},
      {"close button", [](ConfirmDeleteDialog* d, QWidget*) { d->closeButton()->click(); }, false},
      {"escape", [](ConfirmDeleteDialog* d, QWidget*) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {"click outside",
       [](ConfirmDeleteDialog*, QWidget* w) { QTest::mouseClick(DialogHost::of(w), Qt::LeftButton, {}, QPoint(4, 4)); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, so no earlier question can be mistaken for the current one.
    ConfirmFixture f;
    auto answer = start(ConfirmDeleteDialog::run(Theme::classic(), &f.window, QStringLiteral("Delete Chapter"),
                                                 QStringLiteral("The chapter goes for good.")));
    ConfirmDeleteDialog* d = f.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->confirmButton()->text(), QStringLiteral("Delete")) << "the label defaults to Delete";
    c.answer(d, &f.window);
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), c.expected);
  }
}

TEST(ConfirmDeleteDialog, RunStartsTheActionOnlyAfterAYesAndWithTheQuestionClosed) {
  ConfirmFixture f;
  int runs = 0;
  // Starts as true so that the final check passes only if the action ran and found no dialog open.
  bool questionOpenDuringAction = true;
  auto action = [&]() -> QCoro::Task<void> {
    ++runs;
    questionOpenDuringAction = DialogHost::of(&f.window)->topDialog() != nullptr;
    co_return;
  };

  auto declined = start(ConfirmDeleteDialog::run(Theme::classic(), &f.window, action, QStringLiteral("Remove tag?"),
                                                 QStringLiteral("It leaves every scene."), QStringLiteral("Remove")));
  ConfirmDeleteDialog* d = f.dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->confirmButton()->text(), QStringLiteral("Remove"));
  QTest::keyClick(d, Qt::Key_Escape);
  ASSERT_TRUE(pumpUntil([&] { return declined.done(); }));
  EXPECT_FALSE(declined.value());
  EXPECT_EQ(runs, 0);

  auto confirmed = start(ConfirmDeleteDialog::run(Theme::classic(), &f.window, action, QStringLiteral("Remove tag?"),
                                                  QStringLiteral("It leaves every scene.")));
  f.dialog()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return confirmed.done(); }));
  EXPECT_TRUE(confirmed.value());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(questionOpenDuringAction);
}

TEST(ConfirmDeleteDialog, AFailingActionReachesTheCaller) {
  ConfirmFixture f;
  auto failing = []() -> QCoro::Task<void> {
    throw Error(QStringLiteral("server trouble"));
    // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
    // returned task and comes out when that is awaited, instead of escaping from the call itself.
    co_return;
  };
  // The task is kept as it is, not handed to start(): that helper's own task is discarded, and the
  // exception would stay in it. The question still opens, as run() begins at the call.
  auto task = ConfirmDeleteDialog::run(Theme::classic(), &f.window, failing, QStringLiteral("Delete Book"), QStringLiteral("Sure?"));
  ConfirmDeleteDialog* d = f.dialog();
  ASSERT_NE(d, nullptr);
  d->confirmButton()->click();
  try {
    await(std::move(task));
    // Reached only if await() returns normally, so a swallowed failure cannot pass unnoticed.
    FAIL() << "the action's failure was swallowed";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), QStringLiteral("server trouble"));
  }
}

}  // namespace
