// The support dialog against the local server: an author files a ticket with a log through the form,
// the staff answer, and the author reads the answer and replies; what the server keeps is checked.

#include "studio/support/support_dialog.h"

#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_attachment.h"
#include "client/protocol/definitions/support_ticket_comment.h"
#include "client/protocol/endpoints/support_endpoints.h"
#include "platform/async/user_action.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "tests/server/server_fixture.h"
#include "tests/support/recording_url_opener.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace qvtest {
namespace {

using namespace qv;

// Runs one support conversation from both ends, with two signed-up sessions on the same local
// server. The author's client is moved into the container's session and works through the dialog's
// widgets, while the staff's client calls the endpoints directly. What one side sends is thus read
// back through the other, or from the store, and not from the dialog's own state. The picked files
// must be set before the attachment button is pressed, and a staff answer shows once the ticket is
// selected again.
class SupportOverLocalServer : public LocalServerTest {
 protected:
  // Members are initialised in the order they are declared, so this sign-up runs before wren's.
  // Swapping the two lines would make wren the first author.
  std::unique_ptr<StudioSession> staff = signUp(QStringLiteral("ada@example.test"));  // the first author
  std::unique_ptr<StudioSession> wren = signUp(QStringLiteral("wren@example.test"));
  state::Container container;
  RecordingUrlOpener opener;
  QStringList reported;
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};
  QWidget window;
  QTemporaryDir dir;
  std::vector<PendingSupportFile> picked;

  SupportDialog* open() {
    auto session = std::make_shared<AppSession>();
    // Moves the client out, which leaves `wren->client` null. open() can therefore be used once
    // per test, and later calls as the author have to go through the dialog.
    session->client = std::move(wren->client);
    container.notifier(appSessionProvider).set(session);
    window.resize(1000, 700);
    window.show();
    SupportDialogPlatform platform;
    platform.urlOpener = &opener;
    platform.pickFiles = [this](QWidget*) -> QCoro::Task<std::vector<PendingSupportFile>> {
      std::vector<PendingSupportFile> files = picked;
      co_return files;
    };
    auto* dialog = new SupportDialog(container.ref(), platform, &window);
    dialog->show();
    EXPECT_TRUE(pumpUntil([&] { return !dialog->state().isLoadingTickets(); }));
    return dialog;
  }
};

TEST_F(SupportOverLocalServer, ATicketWithALogReachesTheStaffAndTheirAnswerReachesTheAuthor) {
  QFile log(dir.filePath(QStringLiteral("studio.log")));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write("03:10 export of Fennel Harbour started\n03:12 chapter 9 waits\n");
  // Closing flushes the text to disk, so the upload reads the whole log.
  log.close();
  picked = {{QStringLiteral("studio.log"), log.fileName()}};
  QPointer<SupportDialog> d = open();

  // A real click, so the path from the button through the platform's picker to the pending list is
  // covered too.
  QTest::mouseClick(d->addAttachmentButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return d->state().pendingFiles().size() == 1; }));
  d->subjectField()->setFocus();
  QTest::keyClicks(d->subjectField(), QStringLiteral("Export waits at chapter 9"));
  d->descriptionEditor()->setFocus();
  QTest::keyClicks(d->descriptionEditor(), QStringLiteral("It waits for ever."));
  QTest::mouseClick(d->submitButton(), Qt::LeftButton);
  // Waits for both, as the checks below need the new ticket's id and its finished upload.
  ASSERT_TRUE(pumpUntil([&] { return d->state().selected().has_value() && !d->state().isSubmitting(); }));
  EXPECT_EQ(d->pages()->currentIndex(), 1);
  EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();

  // What the staff find on the server.
  const Uuid id = d->state().selected()->id;
  const auto attachments = await(staff->client->supportTicket.listAttachments(id));
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].fileName, QStringLiteral("studio.log"));
  // The form gave only a name and a path; the type, with its charset, was worked out on the way to
  // the server.
  EXPECT_EQ(attachments[0].mimeType, QStringLiteral("text/plain; charset=utf-8"));
  const auto stored = server.store().record(QStringLiteral("SupportTicket"), id.toString());
  ASSERT_TRUE(stored);
  // Searches the raw stored JSON. That works because these sentences have no quotes or other
  // characters that JSON would escape.
  EXPECT_TRUE(stored->body.contains(QStringLiteral("Export waits at chapter 9")));
  EXPECT_TRUE(stored->body.contains(QStringLiteral("It waits for ever.")));

  // The staff answer; the author opens the ticket again, reads it and replies.
  await(staff->client->supportTicket.addComment(id, QStringLiteral("Thank you, we can see it in the log.")));
  // Selecting the ticket already shown loads its thread again, which is how the staff's answer
  // gets into the dialog.
  d->state().selectTicket(*d->state().selected());
  ASSERT_TRUE(pumpUntil([&] { return !d->state().isLoadingDetails() && d->state().comments().size() == 1; }));
  EXPECT_TRUE(d->state().comments().front().isStaffReply);
  d->replyField()->setFocus();
  QTest::keyClicks(d->replyField(), QStringLiteral("It happens with every theme."));
  QTest::mouseClick(d->sendButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return d->state().comments().size() == 2; }));
  // The thread shows the replies only: the rows it had before are gone from sight at once.
  for (QWidget* row : d->threadColumn()->findChildren<QWidget*>(QStringLiteral("noReplies"))) EXPECT_FALSE(row->isVisible());
  const auto comments = await(staff->client->supportTicket.listComments(id));
  ASSERT_EQ(comments.size(), 2u);
  // Replies come oldest first, so index 1 is the author's, after the staff's at 0.
  EXPECT_EQ(comments[1].body, QStringLiteral("It happens with every theme."));
  EXPECT_FALSE(comments[1].isStaffReply);
}

}  // namespace
}  // namespace qvtest
