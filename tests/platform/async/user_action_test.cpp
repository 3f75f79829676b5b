/*
 * Checks what becomes of a coroutine's failure when nobody awaits it. A user action passes the
 * failure to the installed reporter, worded with what the user was doing and tied to a context
 * object, while background work leaves a line in the Qt log instead. The fixture collects the
 * reports, and a fake clock decides when a delayed failure happens.
 */
#include "platform/async/user_action.h"

#include "platform/async/fake_clock.h"
#include "platform/core/not_available.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

// The message is taken by value so that it lives in the coroutine frame: a reference to the
// caller's temporary would dangle after the delay. The clock is a reference and must outlive the
// task.
QCoro::Task<int> failLater(Clock& clock, QString message) {
  co_await clock.delay(10ms);
  throw ArgumentError(message);
}

QCoro::Task<void> succeed() { co_return; }

QCoro::Task<void> failWithStd() {
  throw std::runtime_error("disk full");
  // Not reached, but it makes this function a coroutine. Without it the exception would leave the
  // call itself, before startUserAction had a task to watch.
  co_return;
}

struct Reported {
  QObject* context;
  QString message;
};

class UserActionTest : public ::testing::Test {
 protected:
  UserErrorReporterScope m_reporter{[this](QObject* c, const QString& m) { reports.push_back({c, m}); }};
  std::vector<Reported> reports;
};

TEST_F(UserActionTest, ReportsAFailureWithWhatTheUserWasDoing) {
  FakeClock clock;
  QObject widget;
  startUserAction(&widget, QStringLiteral("renaming chapter"), failLater(clock, "Title is empty"));
  EXPECT_TRUE(reports.empty());
  clock.advance(10ms);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "Error renaming chapter: Title is empty");
  EXPECT_EQ(reports[0].context, &widget);

  startUserAction(&widget, QStringLiteral("saving"), failWithStd());
  startUserAction(&widget, QStringLiteral("saving"), succeed());
  // Three actions were started, but the one that succeeded adds no report.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].message, "Error saving: disk full");
}

QCoro::Task<void> notYet() {
  throw NotAvailableError::of(QStringLiteral("Picture books"));
  co_return;
}

TEST_F(UserActionTest, WhatIsNotAvailableYetIsSaidAsItStandsNotAsAnError) {
  QObject widget;
  startUserAction(&widget, QStringLiteral("creating picture book"), notYet());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "Picture books are not available yet.");
}

TEST_F(UserActionTest, ContextGoneBeforeTheFailureIsReportedAsNull) {
  FakeClock clock;
  auto widget = std::make_unique<QObject>();
  startUserAction(widget.get(), QStringLiteral("exporting"), failLater(clock, "no pages"));
  widget.reset();
  clock.advance(10ms);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].context, nullptr);
}

// qInstallMessageHandler takes a plain function pointer, which cannot capture, so the test hands
// its list over through this global.
QStringList* g_debugLines = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (g_debugLines) g_debugLines->append(text);
}

TEST_F(UserActionTest, BackgroundFailureBecomesADebugLineNotAReport) {
  QStringList lines;
  g_debugLines = &lines;
  auto previous = qInstallMessageHandler(captureMessages);
  FakeClock clock;
  startBackground(QStringLiteral("warming scene cache"), failLater(clock, "offline"));
  clock.advance(10ms);
  // The handler and the pointer are put back before the assertions, since a failing ASSERT returns
  // at once and would leave the pointer aimed at a dead local list.
  qInstallMessageHandler(previous);
  g_debugLines = nullptr;
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("Error warming scene cache: offline, ")) << lines[0].toStdString();
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace qv
