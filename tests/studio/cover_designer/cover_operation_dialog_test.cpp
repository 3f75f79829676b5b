// The wait around a cover step: "Working…" with a spinner, the failure with "Back to designer" and
// "Retry", the result of the run that succeeds, and nothing for a run that ends after the dialog.

#include "studio/cover_designer/cover_operation_dialog.h"

#include "platform/core/errors.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/held_gate.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test::cover_operation_dialog_test {
namespace {

// Fails `failures` times with a numbered message, then answers the number of the run.
struct Flaky {
  int failures = 0;
  int runs = 0;
  qvtest::HeldGate* gate = nullptr;  // when set, each run waits at it first
};

// Takes the shared pointer by value, so the coroutine keeps the counters alive even when the
// dialog and the lambda that started the run are gone.
QCoro::Task<int> flakyRun(std::shared_ptr<Flaky> flaky) {
  // Counted before any wait, so a test can see from runs that a run has started while it is still
  // held at the gate.
  const int run = ++flaky->runs;
  if (flaky->gate) co_await flaky->gate->passage();
  // With two failures, runs 1 and 2 throw and run 3 gives 30, so the result tells which run it
  // came from.
  if (run <= flaky->failures) throw Error(QStringLiteral("The server did not answer (try %1).").arg(run));
  co_return run * 10;
}

struct Window {
  QWidget window;
  Window() {
    window.resize(900, 700);
    window.show();
  }
  // Waits for the dialog to come on top and gives null if it does not come in time, which is why
  // the tests assert the result before using it.
  CoverOperationDialog* dialog() {
    CoverOperationDialog* found = nullptr;
    qvtest::pumpUntil([&] { return (found = qobject_cast<CoverOperationDialog*>(DialogHost::of(&window)->topDialog())); });
    return found;
  }
  // The visible retry button is taken as the sign of a failed run; false means it did not show in
  // time.
  static bool failed(CoverOperationDialog* d) {
    return qvtest::pumpUntil([d] { return d->retryButton()->isVisibleTo(d); });
  }
};

TEST(CoverOperationDialog, RetriesUntilARunSucceedsAndGivesThatRunsResult) {
  Window w;
  auto flaky = std::make_shared<Flaky>(Flaky{.failures = 2});
  // The task is kept and not awaited yet, so the test can work the dialog while the operation is
  // pending.
  QCoro::Task<std::optional<int>> waiting =
      awaitCoverOperation<int>(&w.window, Theme::classic(), QStringLiteral("Saving Cover"), [flaky] { return flakyRun(flaky); });
  CoverOperationDialog* d = w.dialog();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->isDismissible()) << "a click outside does not close it";
  EXPECT_FALSE(d->closeButton()->isVisibleTo(d));

  // One round for each failure. The number in the message shows that the text is renewed for the
  // second failure and not left over from the first.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(Window::failed(d));
    EXPECT_EQ(d->status()->text(), QStringLiteral("The cover operation failed. Your design has not been lost.\n\n"
                                                  "The server did not answer (try %1).")
                                       .arg(attempt));
    EXPECT_FALSE(d->spinner()->isVisibleTo(d));
    EXPECT_EQ(d->backButton()->text(), "Back to designer");
    EXPECT_EQ(d->retryButton()->text(), "Retry");
    // The card grows to hold the message and the buttons.
    EXPECT_TRUE(qvtest::pumpUntil([d] {
      return d->rect().contains(QRect(d->retryButton()->mapTo(d, QPoint(0, 0)), d->retryButton()->size()));
    }));
    d->retryButton()->click();
  }
  EXPECT_EQ(qvtest::await(std::move(waiting)), 30) << "the third run's result";
  EXPECT_EQ(flaky->runs, 3);
}

TEST(CoverOperationDialog, WorkingShowsTheSpinnerAndNoButtonsAndBackGivesNothing) {
  Window w;
  qvtest::HeldGate gate;
  // The gate holds the first run for as long as the working state is looked at; its one failure
  // then brings up the back button.
  auto flaky = std::make_shared<Flaky>(Flaky{.failures = 1, .gate = &gate});
  QCoro::Task<std::optional<int>> waiting =
      awaitCoverOperation<int>(&w.window, Theme::classic(), QStringLiteral("Preparing Cover Preview"), [flaky] { return flakyRun(flaky); });
  CoverOperationDialog* d = w.dialog();
  ASSERT_TRUE(d);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return flaky->runs == 1; }));
  EXPECT_EQ(d->status()->text(), QString::fromUtf8("Working…"));
  EXPECT_TRUE(d->spinner()->isVisibleTo(d));
  EXPECT_FALSE(d->backButton()->isVisibleTo(d));
  EXPECT_FALSE(d->retryButton()->isVisibleTo(d));
  gate.open();
  ASSERT_TRUE(Window::failed(d));
  d->backButton()->click();
  // Back ends the wait with an empty optional; the error of the failed run is not passed on to the
  // caller.
  EXPECT_EQ(qvtest::await(std::move(waiting)), std::nullopt);
}

TEST(CoverOperationDialog, AResultAfterTheDialogWentAwayIsDropped) {
  // On the heap, so the window and the dialog in it can be destroyed in the middle of the test.
  auto w = std::make_unique<Window>();
  qvtest::HeldGate gate;
  // With failures left at 0 the run would give 10, so the empty result at the end comes from the
  // missing dialog and not from an error.
  auto flaky = std::make_shared<Flaky>(Flaky{.gate = &gate});
  QCoro::Task<std::optional<int>> waiting =
      awaitCoverOperation<int>(&w->window, Theme::classic(), QStringLiteral("Saving Cover"), [flaky] { return flakyRun(flaky); });
  ASSERT_TRUE(w->dialog());
  ASSERT_TRUE(qvtest::pumpUntil([&] { return flaky->runs == 1; }));
  w.reset();  // the window closes while the run is still out
  // Opened only after the window is gone; the other way round, the run could finish while the
  // dialog was still there to take its result.
  gate.open();
  EXPECT_EQ(qvtest::await(std::move(waiting)), std::nullopt);
  EXPECT_EQ(flaky->runs, 1);
}

}  // namespace
}  // namespace qv::test::cover_operation_dialog_test
