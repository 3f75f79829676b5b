/*
 * Drives the feedback state without widgets, against a local server behind a double that can fail
 * or delay single calls. Tests file reports on the server directly, start an operation on the
 * state, and pump the event loop until a busy flag drops or a signal comes. They then compare what
 * the state holds, what the server stored and what the author was told. Failed loads and comments
 * reach the author through the scoped reporter, while the outcome of a submit comes as
 * `messageRequested`.
 */
#include "studio/feedback/bug_reports_state.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "tests/studio/feedback/bug_report_sample.h"
#include "tests/support/await_task.h"
#include "server/local/store.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The state over the local server, with the failures it reports to the author recorded. Faults only:
// the double fails a call or holds an answer back.
struct StateFixture {
  FakeServer server;
  LocalBacking& backing = LocalBacking::of(server);
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  // Built on `client`, which in turn uses `server` and `clock`; the declaration order of these
  // members is their order of construction.
  BugReportsState state{client};
  // Declared before `reporter`, whose callback appends to it, so the list outlives the callback.
  QStringList reported;
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};

  StateFixture() {
    // The server puts this name on comments; the client does not send it. The last test looks for
    // it.
    backing.setPenName(QStringLiteral("Ivo Marsh"));
    for (const char* method : {"submit", "listMyReports", "listComments", "listAttachments", "addComment", "uploadAttachment"})
      backing.route(QStringLiteral("bugReport"), QString::fromLatin1(method), {});
  }
  // A report the author filed earlier, as the server stored it.
  BugReport filed(const char* title) {
    // Goes to the backing directly, so it leaves no entry in `server.callsOf` and the state learns
    // of the report only by loading or selecting it.
    Json args = Json::object();
    args["title"] = title;
    args["description"] = "plain words";
    args["type"] = "bug";
    const auto made = backing.call(QStringLiteral("bugReport"), QStringLiteral("submit"), args);
    EXPECT_TRUE(made);
    return made ? fromJson<BugReport>(*made) : BugReport{};
  }
  // A comment on the report, as the server stored it.
  void commented(const BugReport& report, const char* body) {
    EXPECT_TRUE(backing.call(QStringLiteral("bugReport"), QStringLiteral("addComment"),
                             Json{{"reportId", report.id.toString().toStdString()}, {"body", body}}));
  }
  std::vector<BugReport> storedReports() {
    std::vector<BugReport> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("BugReport"))) out.push_back(fromJson<BugReport>(row.json()));
    return out;
  }
};

}  // namespace

TEST(BugReportsState, EachFailedLoadOrPostEndsItsSpinnerAndTellsTheAuthor) {
  // Lives outside the loop because the cases capture it by reference. Each round has a new server,
  // so the report is filed anew and its id assigned here before `start` runs.
  BugReport shown;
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
         // A comment needs a report on show. Its two loads are waited out first, so the only
         // failure left to report is that of the post. A failed `ASSERT` in here leaves just the
         // lambda, not the test.
         s.selectReport(shown);
         ASSERT_TRUE(pumpUntil([&] { return !s.isLoadingComments() && !s.isLoadingAttachments(); }));
         ASSERT_TRUE(s.postComment(QStringLiteral("Same here")));
       },
       [](const BugReportsState& s) { return s.isPostingComment(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // A new fixture per case, so `reported` and the store start empty and the exact counts below
    // hold.
    StateFixture f;
    shown = f.filed("Slow export");
    // Replaces the plain route from the fixture after the report is filed, so the filing itself is
    // not hit. Unlike `expect`, it answers each call to this method.
    f.backing.route(QStringLiteral("bugReport"), QString::fromLatin1(c.method),
                    [](const FakeServer::Call&) { return std::optional(FakeServer::Reply::statusOnly(500, "down")); });
    QSignalSpy posted(&f.state, &BugReportsState::commentPosted);
    c.start(f.state);
    ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
    // By the time the author is told, the busy flag must already be down.
    EXPECT_FALSE(c.busy(f.state));
    // `selectReport` starts the comments and the attachments together. Only one of them fails
    // here, so there must be one message, not two.
    ASSERT_EQ(f.reported.size(), 1);
    // Only the start is compared; the rest comes from the failure itself.
    EXPECT_TRUE(f.reported[0].startsWith(QString::fromLatin1(c.message))) << f.reported[0].toStdString();
    // Empty in every case: one load fails and the others never load the list. Selecting a report
    // does not add it there.
    EXPECT_TRUE(f.state.reports().empty());
    EXPECT_TRUE(f.state.comments().empty());
    EXPECT_EQ(posted.size(), 0);
    EXPECT_TRUE(f.backing.store().ofKind(QStringLiteral("BugReportComment")).empty());
  }
}

TEST(BugReportsState, RepliesForAReportNoLongerShownAreDropped) {
  StateFixture f;
  const BugReport first = f.filed("First");
  const BugReport second = f.filed("Second");
  f.commented(second, "Seen it");
  // The first report's calls fail at once; the server's answers for the second are held back a little,
  // so the failures are in before the second report's spinners stop.
  const auto firstFails = [&](const FakeServer::Call& call) -> std::optional<FakeServer::Reply> {
    // The request carries the report's id, which tells the calls for the two reports apart. Other
    // calls get `nullopt` and go on to the server.
    if (call.raw.contains(first.id.toString().toUtf8())) return FakeServer::Reply::statusOnly(500, "down");
    return std::nullopt;
  };
  for (const char* method : {"listComments", "listAttachments"})
    f.backing.route(QStringLiteral("bugReport"), QString::fromLatin1(method), firstFails, {}, {}, [] { return 50; });
  f.state.selectReport(first);
  // Selected at once, with no events run in between, so both calls for the first report are still
  // open when it is replaced.
  f.state.selectReport(second);
  // The flags now stand for the second report. Had a late failure of the first one lowered them,
  // the wait would end early and the comment below would be missing.
  ASSERT_TRUE(pumpUntil([&] { return !f.state.isLoadingComments() && !f.state.isLoadingAttachments(); }));
  EXPECT_EQ(f.state.selected()->id, second.id);
  ASSERT_EQ(f.state.comments().size(), 1u);
  EXPECT_EQ(f.state.comments()[0].body, QStringLiteral("Seen it"));
  // Dropped means silent as well: the failures of the first report must not be shown to an author
  // who has moved on.
  EXPECT_TRUE(f.reported.isEmpty()) << f.reported.join(u'\n').toStdString();
}

TEST(BugReportsState, AFailedSubmitKeepsTheFormAndAStoredOneLeadsTheList) {
  StateFixture f;
  QTemporaryDir dir;
  f.filed("Old one");
  f.state.loadReports();
  // The list has to hold "Old one" before the submit, or the order checked at the end would prove
  // nothing.
  ASSERT_TRUE(pumpUntil([&] { return !f.state.isLoadingReports(); }));
  QSignalSpy messages(&f.state, &BugReportsState::messageRequested);
  QSignalSpy submitted(&f.state, &BugReportsState::submitted);

  f.state.selectNew();
  f.state.setType(QStringLiteral("feature_request"));
  f.state.addPendingFiles({dir.filePath(QStringLiteral("gone.txt"))});
  // A blank title is refused at once: the result is false and no submit starts.
  EXPECT_FALSE(f.state.submit(QStringLiteral("   "), QString()));
  EXPECT_FALSE(f.state.isSubmitting());

  // Used up by the next submit; the one after it reaches the server.
  f.server.expect("bugReport", "submit", FakeServer::Reply::statusOnly(500, "down"));
  ASSERT_TRUE(f.state.submit(QStringLiteral(" Dark mode "), QStringLiteral(R"([{"insert":"\n"}])")));
  EXPECT_TRUE(f.state.isSubmitting());
  // Refused because the first is still running, so a double click cannot file the report twice.
  EXPECT_FALSE(f.state.submit(QStringLiteral("Dark mode"), QString()));
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Failed to submit. Please try again."));
  EXPECT_TRUE(messages[0][1].toBool());
  EXPECT_FALSE(f.state.isSubmitting());
  // The failure leaves the type, the pending file and the list as they were, and `submitted` is
  // not emitted.
  EXPECT_EQ(f.state.type(), QStringLiteral("feature_request"));
  EXPECT_EQ(f.state.pendingFiles().size(), 1u);
  EXPECT_EQ(f.state.reports().size(), 1u);
  EXPECT_EQ(submitted.size(), 0);
  EXPECT_EQ(f.storedReports().size(), 1u) << "nothing stored by the failed submit";

  ASSERT_TRUE(f.state.submit(QStringLiteral(" Dark mode "), QStringLiteral(R"([{"insert":"\n"}])")));
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  // The report itself went through; only its file is named.
  EXPECT_EQ(messages[1][0].toString(), QStringLiteral("Could not attach: gone.txt"));
  // `back()`, because the failed attempt is recorded too and stands first.
  const auto body = parseJson(f.server.callsOf("bugReport", "submit").back().raw);
  EXPECT_EQ(body["title"], "Dark mode");
  EXPECT_EQ(body["type"], "feature_request");
  ASSERT_EQ(submitted.size(), 1);
  ASSERT_EQ(f.state.reports().size(), 2u);
  // Stays empty if no stored title matches exactly, and the type check below then fails.
  BugReport created;
  for (const BugReport& r : f.storedReports())
    if (r.title == "Dark mode") created = r;
  EXPECT_EQ(created.type, "feature_request") << "the server holds the new report, trimmed, of its type";
  EXPECT_EQ(f.state.reports()[0].id, created.id);
  EXPECT_EQ(f.state.selected()->id, created.id);
  EXPECT_TRUE(f.state.pendingFiles().empty());
  // Problems with a submit go out as messages; the general error reporter must not repeat them.
  EXPECT_TRUE(f.reported.isEmpty());
}

TEST(BugReportsState, APostedCommentJoinsTheReportOnShow) {
  StateFixture f;
  const BugReport shown = f.filed("Slow export");
  QSignalSpy posted(&f.state, &BugReportsState::commentPosted);
  // Refused, as no report is selected that the comment could belong to.
  EXPECT_FALSE(f.state.postComment(QStringLiteral("Nothing on show")));
  f.state.selectReport(shown);
  ASSERT_TRUE(pumpUntil([&] { return !f.state.isLoadingComments(); }));
  EXPECT_FALSE(f.state.postComment(QStringLiteral("  ")));
  ASSERT_TRUE(f.state.postComment(QStringLiteral(" Same here ")));
  // The first comment is still on its way, so a second is refused. That is why exactly one is in
  // the list and in the store afterwards.
  EXPECT_FALSE(f.state.postComment(QStringLiteral("Twice")));
  ASSERT_TRUE(pumpUntil([&] { return posted.size() == 1; }));
  EXPECT_FALSE(f.state.isPostingComment());
  ASSERT_EQ(f.state.comments().size(), 1u);
  EXPECT_EQ(f.state.comments()[0].body, QStringLiteral("Same here"));
  // Matched with its quotation marks, which shows that the spaces were trimmed before sending and
  // not by the server.
  EXPECT_TRUE(f.server.callsOf("bugReport", "addComment")[0].raw.contains("\"Same here\""));
  EXPECT_EQ(f.state.comments()[0].authorName, QStringLiteral("Ivo Marsh")) << "named by the server";
  const auto stored = f.backing.store().children(QStringLiteral("BugReportComment"), shown.id.toString());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(fromJson<BugReportComment>(stored[0].json()).body, QStringLiteral("Same here"));
}
