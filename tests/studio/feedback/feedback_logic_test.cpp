/*
 * Checks the feedback helpers directly, with no dialog or state object in between. The lookups for
 * badges, icons, labels and initials are compared with expected values. The submit tests run
 * `submitFeedback` to its end and compare its outcome with the calls the double recorded and the
 * rows the local server stored. They need `reportsOnServer` first, since it passes the report
 * calls on to that server.
 */
#include "studio/feedback/feedback_logic.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "tests/support/await_task.h"
#include "server/local/store.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::FakeServer;

namespace {

// The report calls of the double go on to the local server; faults only: an upload of "refused.txt"
// fails with a 500.
qvtest::LocalBacking& reportsOnServer(FakeServer& server) {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  backing.route(QStringLiteral("bugReport"), QStringLiteral("submit"), {});
  backing.route(QStringLiteral("bugReport"), QStringLiteral("listAttachments"), {});
  backing.route(QStringLiteral("bugReport"), QStringLiteral("uploadAttachment"),
                [](const FakeServer::Call& call) -> std::optional<FakeServer::Reply> {
                  // Chosen by the file name in the request, so one batch can hold both refused and
                  // accepted files. `nullopt` lets the upload through.
                  if (parseJson(call.raw)["fileName"] == "refused.txt") return FakeServer::Reply::statusOnly(500, "no");
                  return std::nullopt;
                });
  return backing;
}

QString writeFile(const QTemporaryDir& dir, const char* name) {
  QFile f(dir.filePath(QString::fromLatin1(name)));
  f.open(QIODevice::WriteOnly);
  f.write(name);
  return f.fileName();
}

}  // namespace

TEST(FeedbackBadges, TypeAndStatusTables) {
  const QColor primary(1, 2, 3);
  EXPECT_EQ(reportTypeBadge("bug", primary).text, QStringLiteral("Bug"));
  EXPECT_EQ(reportTypeBadge("feature_request", primary).text, QStringLiteral("Feature Request"));
  // An unknown type falls back differently in the two lookups: the badge reads as a feature
  // request, while the list icon is that of a bug.
  EXPECT_EQ(reportTypeBadge("question", primary).text, QStringLiteral("Feature Request"));
  EXPECT_EQ(reportListIcon("question"), QStringLiteral("bug_report"));
  EXPECT_EQ(reportListIcon("feature_request"), QStringLiteral("lightbulb"));
  // Any other status shows as stored, in the ink at 40 %.
  struct Case {
    const char* status;
    const char* text;
    QRgb color;
  };
  // The alpha of the last row is 40 % of 255, which is 102. The three known statuses have fixed,
  // opaque colors and ignore the ink passed in.
  const Case cases[] = {{"open", "Open", qRgba(0x8A, 0x4A, 0x4A, 255)},
                        {"in_progress", "In Progress", qRgba(0xB8, 0x8A, 0x3B, 255)},
                        {"resolved", "Resolved", qRgba(0x5C, 0x8A, 0x64, 255)},
                        {"wont_fix", "wont_fix", qRgba(0x20, 0x30, 0x40, 102)}};
  for (const auto& c : cases) {
    const FeedbackBadge badge = reportStatusBadge(c.status, QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(badge.text, QString::fromLatin1(c.text)) << c.status;
    EXPECT_EQ(badge.color.rgba(), c.color) << c.status;
  }
  EXPECT_EQ(feedbackSubmitLabel("bug", false), QStringLiteral("Submit Report"));
  EXPECT_EQ(feedbackSubmitLabel("feature_request", false), QStringLiteral("Submit Request"));
  // While uploading, the label no longer depends on the type.
  EXPECT_EQ(feedbackSubmitLabel("bug", true), QStringLiteral("Uploading…"));
}

TEST(FeedbackSubmit, SendsTheReportThenEachFileAndNamesTheOnesThatFailed) {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  qvtest::LocalBacking& backing = reportsOnServer(server);

  QTemporaryDir dir;
  const QString a = writeFile(dir, "a.txt");
  const QString refused = writeFile(dir, "refused.txt");
  const QString missing = dir.filePath("missing.txt");
  // The two files that fail stand between two good ones, so the last a.txt arrives only if a
  // failure does not stop the rest. The title has spaces to be trimmed.
  FeedbackSubmission submission{.title = "  Crash  ", .description = R"([{"insert":"\n"}])", .type = "bug",
                                .appVersion = "1.0.0",
                                .files = {{a, "a.txt"}, {missing, "missing.txt"}, {refused, "refused.txt"}, {a, "a.txt"}}};
  int uploadingCalls = 0;
  const FeedbackOutcome outcome =
      qvtest::await(submitFeedback(&client, submission, [&] { ++uploadingCalls; }));
  // Called once for the whole batch of four files, not once per file.
  EXPECT_EQ(uploadingCalls, 1);
  // Named in the order they were given, whether the file could not be read here or the server
  // refused it.
  EXPECT_EQ(outcome.failedFiles, (QStringList{"missing.txt", "refused.txt"}));
  // What the server stored: the report, trimmed, and the two sends of a.txt it took.
  const auto reports = backing.store().ofKind(QStringLiteral("BugReport"));
  ASSERT_EQ(reports.size(), 1u);
  const BugReport stored = fromJson<BugReport>(reports[0].json());
  EXPECT_EQ(outcome.report.id, stored.id);
  EXPECT_EQ(stored.title, "Crash");
  EXPECT_EQ(stored.type, "bug");
  // The submission has no platform; `submitFeedback` fills it in from the system it runs on, so
  // this expectation holds on Linux.
  EXPECT_EQ(stored.platform, "Linux");
  EXPECT_EQ(stored.appVersion, "1.0.0");
  ASSERT_EQ(outcome.attachments.size(), 2u) << "the attachments the server lists after the uploads";
  for (const auto& row : backing.store().children(QStringLiteral("BugReportAttachment"), stored.id.toString()))
    EXPECT_EQ(fromJson<BugReportAttachment>(row.json()).fileName, "a.txt");
  // The loop above would also pass with no rows, so the count is needed: four files, less the
  // missing and the refused one, leave 2.
  EXPECT_EQ(backing.store().children(QStringLiteral("BugReportAttachment"), stored.id.toString()).size(), 2u);

  const auto submits = server.callsOf("bugReport", "submit");
  ASSERT_EQ(submits.size(), 1);
  const auto body = parseJson(submits[0].raw);
  EXPECT_EQ(body["title"], "Crash");
  EXPECT_EQ(body["platform"], "Linux");
  EXPECT_EQ(body["type"], "bug");
  const auto uploads = server.callsOf("bugReport", "uploadAttachment");
  ASSERT_EQ(uploads.size(), 3);  // a.txt twice, refused.txt once; the missing file is never sent
  // Uploads carry the id the server gave the report, so the submit has to finish before the first
  // file is sent.
  EXPECT_EQ(parseJson(uploads[0].raw)["reportId"], stored.id.toString().toStdString());
}

TEST(FeedbackSubmit, AFailedSubmitThrowsAndSendsNoFiles) {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  qvtest::LocalBacking& backing = reportsOnServer(server);
  // Takes precedence over the plain route for the one submit made here, so the local server never
  // sees it.
  server.expect("bugReport", "submit", FakeServer::Reply::statusOnly(500, "down"));
  QTemporaryDir dir;
  FeedbackSubmission submission;
  submission.title = "x";
  submission.type = "bug";
  // A file that exists, so the lack of uploads can only come from the failed submit.
  submission.files = {{writeFile(dir, "a.txt"), "a.txt"}};
  // The failure of the submit reaches the caller as an exception; only failed files are gathered
  // in the outcome. The callback may be left empty here.
  EXPECT_ANY_THROW(qvtest::await(submitFeedback(&client, submission, {})));
  EXPECT_TRUE(server.callsOf("bugReport", "uploadAttachment").isEmpty());
  EXPECT_TRUE(backing.store().ofKind(QStringLiteral("BugReport")).empty());
}

TEST(CommentInitial, TakesTheFirstCharacterInCapitals) {
  struct Case {
    QString name;
    QString initial;
  };
  // The last name starts with a character that takes two UTF-16 units; taking a single `QChar`
  // would cut it in half. Its literal is split before "bc" because those letters are hex digits
  // and would be read as part of the escape. An empty name gives "?".
  const Case cases[] = {{QStringLiteral("rowan"), QStringLiteral("R")},
                        {QStringLiteral("Ada"), QStringLiteral("A")},
                        {QString(), QStringLiteral("?")},
                        {QStringLiteral("émile"), QStringLiteral("É")},
                        {QString::fromUtf8("\xF0\x9D\x92\x9C" "bc"), QString::fromUtf8("\xF0\x9D\x92\x9C")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(commentInitial(c.name), c.initial);
  }
}
