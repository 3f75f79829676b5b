// Problem reports and support tickets on the local server: each author's own, the staff's replies, and
// what may be attached.

#include "tests/server/server_fixture.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_attachment.h"
#include "client/protocol/definitions/support_ticket_comment.h"
#include "client/protocol/endpoints/support_endpoints.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace qvtest {
namespace {

using namespace qv;

// Encodes a 4 by 3 picture of one colour as PNG in memory; the buffer writes through its pointer
// into the array that is returned. The ticket test compares a downloaded file with the result of a
// second call, so the picture must stay the same from call to call.
QByteArray smallPng() {
  QImage picture(4, 3, QImage::Format_RGB32);
  picture.fill(Qt::darkYellow);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

// Runs the call to its end and reduces it to a number: the status of the RemoteCallException it
// threw, or 200 when it threw nothing. The 200 is set here, not read from a reply, and the call's
// value is dropped. An exception of another type passes through to the test.
template <class T>
int statusOf(QCoro::Task<T> task) {
  try {
    await(std::move(task));
  } catch (const RemoteCallException& e) {
    return e.statusCode();
  }
  return 200;
}

class SupportOnLocalServer : public LocalServerTest {
 protected:
  // Fetches an address with a network manager of its own and returns body and content type. The
  // reply is a child of that manager, so it is declared after it and destroyed first; the other
  // way round it would be deleted twice. EXPECT is used because ASSERT cannot stand in a method
  // that returns a value.
  std::pair<QByteArray, QByteArray> get(const QString& url) {
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
  }
};

TEST_F(SupportOnLocalServer, ATicketIsTheAuthorsOwnWithTheStaffsRepliesAndItsAttachments) {
  auto staff = signUp(QStringLiteral("ada@example.test"));  // the first author moderates
  auto wren = signUp(QStringLiteral("wren@example.test"));
  auto viv = signUp(QStringLiteral("viv@example.test"));

  const SupportTicket first = await(wren->client->supportTicket.submit(QStringLiteral("Export stops at chapter 9"), QStringLiteral("It hangs.")));
  const SupportTicket second = await(wren->client->supportTicket.submit(QStringLiteral("Second question"), QStringLiteral("Fonts?")));
  EXPECT_EQ(first.ticketNumber, QStringLiteral("T-0001"));
  EXPECT_EQ(first.platform, QStringLiteral("Linux"));
  const auto mine = await(wren->client->supportTicket.listMyTickets());
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].id, second.id) << "newest first";
  EXPECT_TRUE(await(viv->client->supportTicket.listMyTickets()).empty());

  // Another author cannot read, answer or attach to it: to them it does not exist.
  EXPECT_EQ(statusOf(viv->client->supportTicket.listComments(first.id)), 404);
  EXPECT_EQ(statusOf(viv->client->supportTicket.addComment(first.id, QStringLiteral("Me too"))), 404);
  EXPECT_EQ(statusOf(viv->client->supportTicket.uploadAttachment(smallPng(), QStringLiteral("x.png"), first.id)), 404);

  await(wren->client->supportTicket.addComment(first.id, QStringLiteral("It happens with every theme.")));
  await(staff->client->supportTicket.addComment(first.id, QStringLiteral("Thank you, we are looking at it.")));
  // Comments come oldest first, the other way round from the tickets: Wren's is at 0, Ada's at 1.
  // Neither call passes a staff mark, so it follows from who writes.
  const auto comments = await(wren->client->supportTicket.listComments(first.id));
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_FALSE(comments[0].isStaffReply);
  EXPECT_TRUE(comments[1].isStaffReply);
  EXPECT_EQ(comments[1].body, QStringLiteral("Thank you, we are looking at it."));

  const QByteArray log = QByteArrayLiteral("02:10 export started\n02:11 chapter 9: waiting\n");
  // The upload answers with the file's address, which is compared with the listed fileUrl and
  // fetched below.
  const QString picture = await(wren->client->supportTicket.uploadAttachment(smallPng(), QStringLiteral("screen.png"), first.id));
  const QString text = await(wren->client->supportTicket.uploadAttachment(log, QStringLiteral("studio.log"), first.id));
  const auto attachments = await(staff->client->supportTicket.listAttachments(first.id));
  ASSERT_EQ(attachments.size(), 2u);
  EXPECT_EQ(attachments[0].fileName, QStringLiteral("screen.png"));
  EXPECT_EQ(attachments[0].mimeType, QStringLiteral("image/png"));
  EXPECT_EQ(attachments[1].fileName, QStringLiteral("studio.log"));
  EXPECT_EQ(attachments[1].fileUrl, text);
  // The upload was given no content type, only bytes and a name; the pair checks the type that
  // came of them together with the bytes.
  EXPECT_EQ(get(text), std::make_pair(log, QByteArrayLiteral("text/plain; charset=utf-8")));
  EXPECT_EQ(get(picture).first, smallPng());
}

TEST_F(SupportOnLocalServer, WhatCannotBeKeptIsRefusedInTheAuthorsWords) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const BugReport report = await(wren->client->bugReport.submit(QStringLiteral("Outline jumps"), QStringLiteral("When I drag."),
                                                                  QStringLiteral("bug"), QStringLiteral("1.0.0")));
  EXPECT_EQ(report.appVersion, QStringLiteral("1.0.0"));
  EXPECT_EQ(await(wren->client->bugReport.listMyReports()).size(), 1u);
  EXPECT_EQ(statusOf(ada->client->bugReport.listComments(report.id)), 200) << "staff read every report";

  // The first sample is split after \x7f because the hex escape would otherwise take in the E of
  // ELF; its 7 bytes and 64 zeros make 71. In the second, 0xff can occur nowhere in UTF-8. The
  // third is valid UTF-8 but holds the escape character 0x1b.
  const struct {
    const char* name;
    QByteArray bytes;
  } refused[] = {
      {"an executable", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(64, '\0')},
      {"broken UTF-8", QByteArray("line one\n\xff\xfe line two")},
      {"control characters", QByteArray("text\x1b[31m coloured")},
  };
  // All three go up under the same name, so the bytes alone make the difference.
  for (const auto& c : refused) {
    try {
      await(wren->client->bugReport.uploadAttachment(c.bytes, QStringLiteral("file"), report.id));
      ADD_FAILURE() << c.name << " was kept";
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.statusCode(), 400) << c.name;
    }
  }
  // A refused upload must leave no entry behind.
  EXPECT_TRUE(await(wren->client->bugReport.listAttachments(report.id)).empty());
  EXPECT_EQ(statusOf(wren->client->bugReport.submit(QStringLiteral("Odd"), QString(), QStringLiteral("rant"), QString())), 400);
  // Two blanks do not count as a subject, even though the ticket has a body.
  EXPECT_EQ(statusOf(wren->client->supportTicket.submit(QStringLiteral("  "), QStringLiteral("no subject"))), 400);
}

}  // namespace
}  // namespace qvtest
