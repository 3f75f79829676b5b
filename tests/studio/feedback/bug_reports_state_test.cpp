#include "studio/feedback/bug_reports_state.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "tests/studio/feedback/bug_report_sample.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The state over the server double, with the failures it reports to the author recorded.
struct StateFixture {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  BugReportsState state{client};
  QStringList reported;
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};
};

BugReportComment commentOn(const BugReport& r, const char* body) {
  BugReportComment c{};
  c.bugReportId = r.id;
  c.authorName = QStringLiteral("Ivo Marsh");
  c.body = QString::fromLatin1(body);
  c.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return c;
}

QByteArray listOf(const BugReport& r) { return "[" + dumpJson(toJson(r)) + "]"; }

}  // namespace

TEST(BugReportsState, EachFailedLoadOrPostEndsItsSpinnerAndTellsTheAuthor) {
  const BugReport shown = sampleReport("Slow export");
  struct Case {
    const char* method;
    const char* message;
    std::function<void(BugReportsState&)> start;
    std::function<bool(const BugReportsState&)> busy;
  };
  const Case cases[] = {
      {"listMyReports", "Error loading feedback reports: ", [](BugReportsState& s) { s.loadReports(); },
       [](const BugReportsState& s) { return s.isLoadingReports(); }},
      {"listComments", "Error loading comments: ", [&](BugReportsState& s) { s.selectReport(shown); },
       [](const BugReportsState& s) { return s.isLoadingComments(); }},
      {"listAttachments", "Error loading attachments: ", [&](BugReportsState& s) { s.selectReport(shown); },
       [](const BugReportsState& s) { return s.isLoadingAttachments(); }},
      {"addComment", "Error posting comment: ",
       [&](BugReportsState& s) {
         s.selectReport(shown);
         ASSERT_TRUE(pumpUntil([&] { return !s.isLoadingComments() && !s.isLoadingAttachments(); }));
         ASSERT_TRUE(s.postComment(QStringLiteral("Same here")));
       },
       [](const BugReportsState& s) { return s.isPostingComment(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    StateFixture f;
    for (const char* method : {"listMyReports", "listComments", "listAttachments", "addComment"}) {
      const bool failing = QByteArray(method) == c.method;
      f.server.handle("bugReport", method, [failing, method, &shown](const FakeServer::Call&) {
        if (failing) return FakeServer::Reply::statusOnly(500, "down");
        if (QByteArray(method) == "listMyReports") return FakeServer::Reply::json(listOf(shown));
        return FakeServer::Reply::json("[]");
      });
    }
    QSignalSpy posted(&f.state, &BugReportsState::commentPosted);
    c.start(f.state);
    ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
    EXPECT_FALSE(c.busy(f.state));
    ASSERT_EQ(f.reported.size(), 1);
    EXPECT_TRUE(f.reported[0].startsWith(QString::fromLatin1(c.message))) << f.reported[0].toStdString();
    EXPECT_TRUE(f.state.reports().empty());
    EXPECT_TRUE(f.state.comments().empty());
    EXPECT_EQ(posted.size(), 0);
  }
}

TEST(BugReportsState, RepliesForAReportNoLongerShownAreDropped) {
  StateFixture f;
  const BugReport first = sampleReport("First");
  const BugReport second = sampleReport("Second");
  // The first report's calls fail at once; the second's answer a little later, so the failures are in
  // before the second report's spinners stop.
  auto handler = [&](const char* comment) {
    return [&, comment](const FakeServer::Call& call) {
      if (call.raw.contains(first.id.toString().toUtf8())) return FakeServer::Reply::statusOnly(500, "down");
      FakeServer::Reply reply =
          FakeServer::Reply::json(comment ? "[" + dumpJson(toJson(commentOn(second, comment))) + "]" : "[]");
      reply.delayMs = 50;
      return reply;
    };
  };
  f.server.handle("bugReport", "listComments", handler("Seen it"));
  f.server.handle("bugReport", "listAttachments", handler(nullptr));
  f.state.selectReport(first);
  f.state.selectReport(second);
  ASSERT_TRUE(pumpUntil([&] { return !f.state.isLoadingComments() && !f.state.isLoadingAttachments(); }));
  EXPECT_EQ(f.state.selected()->id, second.id);
  ASSERT_EQ(f.state.comments().size(), 1u);
  EXPECT_EQ(f.state.comments()[0].body, QStringLiteral("Seen it"));
  EXPECT_TRUE(f.reported.isEmpty()) << f.reported.join(u'\n').toStdString();
}

TEST(BugReportsState, AFailedSubmitKeepsTheFormAndAStoredOneLeadsTheList) {
  StateFixture f;
  QTemporaryDir dir;
  const BugReport old = sampleReport("Old one");
  f.server.expect("bugReport", "listMyReports", FakeServer::Reply::json(listOf(old)));
  f.state.loadReports();
  ASSERT_TRUE(pumpUntil([&] { return !f.state.isLoadingReports(); }));
  QSignalSpy messages(&f.state, &BugReportsState::messageRequested);
  QSignalSpy submitted(&f.state, &BugReportsState::submitted);

  f.state.selectNew();
  f.state.setType(QStringLiteral("feature_request"));
  f.state.addPendingFiles({dir.filePath(QStringLiteral("gone.txt"))});
  EXPECT_FALSE(f.state.submit(QStringLiteral("   "), QString()));
  EXPECT_FALSE(f.state.isSubmitting());

  f.server.expect("bugReport", "submit", FakeServer::Reply::statusOnly(500, "down"));
  ASSERT_TRUE(f.state.submit(QStringLiteral(" Dark mode "), QStringLiteral(R"([{"insert":"\n"}])")));
  EXPECT_TRUE(f.state.isSubmitting());
  EXPECT_FALSE(f.state.submit(QStringLiteral("Dark mode"), QString()));
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Failed to submit. Please try again."));
  EXPECT_TRUE(messages[0][1].toBool());
  EXPECT_FALSE(f.state.isSubmitting());
  EXPECT_EQ(f.state.type(), QStringLiteral("feature_request"));
  EXPECT_EQ(f.state.pendingFiles().size(), 1u);
  EXPECT_EQ(f.state.reports().size(), 1u);
  EXPECT_EQ(submitted.size(), 0);

  const BugReport created = sampleReport("Dark mode");
  f.server.expect("bugReport", "submit", FakeServer::Reply::json(dumpJson(toJson(created))));
  f.server.expect("bugReport", "listAttachments", FakeServer::Reply::json("[]"));
  ASSERT_TRUE(f.state.submit(QStringLiteral(" Dark mode "), QStringLiteral(R"([{"insert":"\n"}])")));
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[1][0].toString(), QStringLiteral("Could not attach: gone.txt"));
  const auto body = parseJson(f.server.callsOf("bugReport", "submit").back().raw);
  EXPECT_EQ(body["title"], "Dark mode");
  EXPECT_EQ(body["type"], "feature_request");
  ASSERT_EQ(submitted.size(), 1);
  ASSERT_EQ(f.state.reports().size(), 2u);
  EXPECT_EQ(f.state.reports()[0].id, created.id);
  EXPECT_EQ(f.state.selected()->id, created.id);
  EXPECT_TRUE(f.state.pendingFiles().empty());
  EXPECT_TRUE(f.reported.isEmpty());
}

TEST(BugReportsState, APostedCommentJoinsTheReportOnShow) {
  StateFixture f;
  const BugReport shown = sampleReport("Slow export");
  f.server.handle("bugReport", "listComments", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
  f.server.handle("bugReport", "listAttachments", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
  f.server.expect("bugReport", "addComment", FakeServer::Reply::json(dumpJson(toJson(commentOn(shown, "Same here")))));
  QSignalSpy posted(&f.state, &BugReportsState::commentPosted);
  EXPECT_FALSE(f.state.postComment(QStringLiteral("Nothing on show")));
  f.state.selectReport(shown);
  ASSERT_TRUE(pumpUntil([&] { return !f.state.isLoadingComments(); }));
  EXPECT_FALSE(f.state.postComment(QStringLiteral("  ")));
  ASSERT_TRUE(f.state.postComment(QStringLiteral(" Same here ")));
  EXPECT_FALSE(f.state.postComment(QStringLiteral("Twice")));
  ASSERT_TRUE(pumpUntil([&] { return posted.size() == 1; }));
  EXPECT_FALSE(f.state.isPostingComment());
  ASSERT_EQ(f.state.comments().size(), 1u);
  EXPECT_EQ(f.state.comments()[0].body, QStringLiteral("Same here"));
  EXPECT_TRUE(f.server.callsOf("bugReport", "addComment")[0].raw.contains("\"Same here\""));
}
