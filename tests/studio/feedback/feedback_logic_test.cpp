#include "studio/feedback/feedback_logic.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::FakeServer;

namespace {

BugReport storedReport() {
  BugReport r{};
  r.title = "Crash";
  r.description = R"([{"insert":"\n"}])";
  r.createdAt = Timestamp::fromMillis(1);
  return r;
}

BugReportAttachment attachment(const BugReport& report, const char* name) {
  BugReportAttachment a{};
  a.bugReportId = report.id;
  a.fileName = QString::fromLatin1(name);
  a.fileUrl = "https://files.example/" + QString::fromLatin1(name);
  a.mimeType = "text/plain";
  a.uploadedAt = Timestamp::fromMillis(2);
  return a;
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
  EXPECT_EQ(reportTypeBadge("question", primary).text, QStringLiteral("Feature Request"));
  EXPECT_EQ(reportListIcon("question"), QStringLiteral("bug_report"));
  EXPECT_EQ(reportListIcon("feature_request"), QStringLiteral("lightbulb"));
  // Any other status shows as stored, in the ink at 40 %.
  struct Case {
    const char* status;
    const char* text;
    QRgb color;
  };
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
  EXPECT_EQ(feedbackSubmitLabel("bug", true), QStringLiteral("Uploading…"));
}

TEST(FeedbackSubmit, SendsTheReportThenEachFileAndNamesTheOnesThatFailed) {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  const BugReport report = storedReport();
  server.expect("bugReport", "submit", FakeServer::Reply::json(dumpJson(toJson(report))));
  server.handle("bugReport", "uploadAttachment", [](const FakeServer::Call& call) {
    const auto body = parseJson(call.raw);
    if (body["fileName"] == "refused.txt") return FakeServer::Reply::statusOnly(500, "no");
    return FakeServer::Reply::json(R"("ok")");
  });
  server.expect("bugReport", "listAttachments",
                FakeServer::Reply::json("[" + dumpJson(toJson(attachment(report, "a.txt"))) + "]"));

  QTemporaryDir dir;
  const QString a = writeFile(dir, "a.txt");
  const QString refused = writeFile(dir, "refused.txt");
  const QString missing = dir.filePath("missing.txt");
  FeedbackSubmission submission{.title = "  Crash  ", .description = R"([{"insert":"\n"}])", .type = "bug",
                                .appVersion = "1.0.0",
                                .files = {{a, "a.txt"}, {missing, "missing.txt"}, {refused, "refused.txt"}, {a, "a.txt"}}};
  int uploadingCalls = 0;
  const FeedbackOutcome outcome =
      qvtest::await(submitFeedback(&client, submission, [&] { ++uploadingCalls; }));
  EXPECT_EQ(uploadingCalls, 1);
  EXPECT_EQ(outcome.report.id, report.id);
  EXPECT_EQ(outcome.failedFiles, (QStringList{"missing.txt", "refused.txt"}));
  ASSERT_EQ(outcome.attachments.size(), 1u);

  const auto submits = server.callsOf("bugReport", "submit");
  ASSERT_EQ(submits.size(), 1);
  const auto body = parseJson(submits[0].raw);
  EXPECT_EQ(body["title"], "Crash");
  EXPECT_EQ(body["platform"], "Linux");
  EXPECT_EQ(body["type"], "bug");
  const auto uploads = server.callsOf("bugReport", "uploadAttachment");
  ASSERT_EQ(uploads.size(), 3);  // a.txt twice, refused.txt once; the missing file is never sent
  EXPECT_EQ(parseJson(uploads[0].raw)["reportId"], report.id.toString().toStdString());
}

TEST(FeedbackSubmit, AFailedSubmitThrowsAndSendsNoFiles) {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  server.expect("bugReport", "submit", FakeServer::Reply::statusOnly(500, "down"));
  QTemporaryDir dir;
  FeedbackSubmission submission;
  submission.title = "x";
  submission.type = "bug";
  submission.files = {{writeFile(dir, "a.txt"), "a.txt"}};
  EXPECT_ANY_THROW(qvtest::await(submitFeedback(&client, submission, {})));
  EXPECT_TRUE(server.callsOf("bugReport", "uploadAttachment").isEmpty());
}

TEST(CommentInitial, TakesTheFirstCharacterInCapitals) {
  struct Case {
    QString name;
    QString initial;
  };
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
