// The support dialog over the local server: the ticket list, the form and its uploads, a ticket's
// replies, and what late or failed answers leave on screen.

#include "studio/support/support_dialog.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/rich_text_field.h"
#include "studio/providers/app_session.h"
#include "studio/spell_check/spell_checked_quill_editor.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// Drives a SupportDialog through its widgets and state object while a FakeServer answers its calls
// from a local store. After the first test, which checks plain text helpers, each test builds a
// SupportFixture: it files tickets through the submit call, puts a Client for that server into the
// container's session and opens the dialog. A test then acts, lets pumpUntil run the event loop
// until a state flag changes, and compares widgets, the raw requests the server recorded and the
// stored rows. Replies, faults and picked files must be in place before the action that uses them.
SupportTicket ticket(const char* subject, std::optional<QString> number = std::nullopt,
                     QString status = QStringLiteral("open")) {
  SupportTicket t;
  t.subject = QString::fromUtf8(subject);
  t.ticketNumber = std::move(number);
  t.status = std::move(status);
  // One fixed instant lets the date texts be compared literally. It counts only for tickets handed
  // straight to the text helpers, because the fixture does not send it when filing.
  t.createdAt = Timestamp::parseIso(QStringLiteral("2025-03-05T15:07:00Z"));
  return t;
}

// A member of the support staff, whose replies to a ticket are the staff's.
constexpr const char* kStaffId = "57aff000-0000-4000-8000-000000000001";

// The dialog over the author's tickets on the local server, filed through its own calls. Faults only:
// the double fails a call.
struct SupportFixture {
  FakeServer server;
  // Taken from `server`, so `server` has to stay declared above it.
  LocalBacking& backing = LocalBacking::of(server);
  // The Client built in the constructor keeps this address, and the container holds the session
  // that owns the Client. Declared before the container, the clock is destroyed after it.
  FakeClock clock;
  // The description field the studio's window gives every rich-text form: the spell-checked one.
  state::Container container{std::vector<state::Override>{richTextFieldFactoryProvider.overrideWithValue(
      [](state::Ref& ref, QWidget* parent) -> RichTextEditor* { return new SpellCheckedQuillEditor(ref, parent); })}};
  RecordingUrlOpener opener;
  QStringList reported;
  // The lambda appends to `reported`, which is declared first so that it exists before the scope
  // can call it and is still there when the scope ends.
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};
  // Parent of the dialog made by open(), which it deletes as a child. Being declared after the
  // container, it goes first, so the dialog never outlives the container whose ref it was given.
  QWidget window;
  QPointer<SupportDialog> dialog;
  std::vector<PendingSupportFile> picked;

  // Dereferences the session without a check, so it works only once the constructor has put one
  // into the container.
  Client& client() { return *container.read(appSessionProvider)->client; }

  // The tickets the author filed before, oldest first, as the server holds them.
  std::vector<SupportTicket> filed;

  // `tickets` are filed in this order; a status or source other than a new ticket's is then set on the
  // stored ticket, as the support staff would.
  explicit SupportFixture(const std::vector<SupportTicket>& tickets = {}) {
    backing.setPenName(QStringLiteral("Noor Vale"));
    // Routed without a handler of their own, these calls are answered from the store. That is why
    // tests can look for their effects there, and why a test that needs other behaviour routes a
    // method again or queues a fault.
    for (const char* method : {"submit", "listMyTickets", "listComments", "listAttachments", "uploadAttachment", "addComment"})
      backing.route(QStringLiteral("supportTicket"), QString::fromLatin1(method), {});
    // Only subject, description and platform are sent. A ticket number given to ticket() is
    // dropped here: "T-7" goes in, and the stored ticket has whatever number the server assigned.
    for (const SupportTicket& t : tickets) {
      Json args = Json::object();
      args["subject"] = t.subject.toStdString();
      args["description"] = (t.description.isEmpty() ? QStringLiteral("[]") : t.description).toStdString();
      args["platform"] = "Linux";
      const auto made = backing.call(QStringLiteral("supportTicket"), QStringLiteral("submit"), args);
      EXPECT_TRUE(made);
      // A failed submit is recorded as a test failure and skipped, which leaves `filed` shorter
      // than `tickets`; the indexes of the two match only when every submit succeeded.
      if (!made) continue;
      auto row = backing.store().record(QStringLiteral("SupportTicket"), jsonToQString(made->at("id").get<std::string>()));
      Json json = row->json();
      // Status is written for each ticket, but source only when the test gave one, so an empty
      // source does not wipe what the server stored.
      json["status"] = t.status.toStdString();
      if (!t.source.isEmpty()) json["source"] = t.source.toStdString();
      row->body = QString::fromUtf8(dumpJson(json));
      backing.store().put(*row);
      // Built from the edited JSON, so it has the server's id and number together with the status
      // set above. Tests should select and compare with these, not with the tickets they passed
      // in.
      filed.push_back(fromJson<SupportTicket>(json));
    }
    auto session = std::make_shared<AppSession>();
    session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
    container.notifier(appSessionProvider).set(session);
    window.resize(1000, 700);
    // Child widgets count as visible, and can take the focus, only while their window is shown.
    window.show();
  }
  // A reply on the ticket by the author, or by the support staff.
  void replied(const SupportTicket& t, const char* body, bool staff = false) {
    Json args{{"ticketId", t.id.toString().toStdString()}, {"body", body}};
    if (!staff) {
      EXPECT_TRUE(backing.call(QStringLiteral("supportTicket"), QStringLiteral("addComment"), args));
      return;
    }
    // Without a staff author there is nobody to reply as, so no reply is stored and a later count
    // of the thread comes out short.
    if (backing.addAuthor(QString::fromLatin1(kStaffId)).isEmpty()) return;
    auto profile = backing.store().record(QStringLiteral("AuthorProfile"), QString::fromLatin1(kStaffId));
    Json json = profile->json();
    json["isModerator"] = true;
    profile->body = QString::fromUtf8(dumpJson(json));
    // The flag is changed on a row held here and reaches the store through put(). This has to come
    // before callAs(), which posts the reply as that author.
    backing.store().put(*profile);
    EXPECT_TRUE(backing.callAs(QString::fromLatin1(kStaffId), QStringLiteral("supportTicket"), QStringLiteral("addComment"), args));
  }
  std::vector<QString> storedAttachments() {
    std::vector<QString> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("SupportTicketAttachment")))
      out.push_back(fromJson<SupportTicketAttachment>(row.json()).fileName);
    // Sorting frees the comparison from the store's row order. Duplicates stay, so two uploads
    // named notes.txt give two entries.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Compares the whole subject exactly, so finding "Export stalls" after typing "  Export stalls "
  // also shows that the spaces were removed. Gives nullopt when no row matches.
  std::optional<SupportTicket> storedTicket(const QString& subject) {
    for (const auto& row : backing.store().ofKind(QStringLiteral("SupportTicket"))) {
      SupportTicket t = fromJson<SupportTicket>(row.json());
      if (t.subject == subject) return t;
    }
    return std::nullopt;
  }
  SupportDialog& open() {
    SupportDialogPlatform platform;
    platform.urlOpener = &opener;
    platform.pickFiles = [this](QWidget*) -> QCoro::Task<std::vector<PendingSupportFile>> {
      // Hands out a copy, so `picked` is still filled if the picker runs again.
      std::vector<PendingSupportFile> files = picked;
      co_return files;
    };
    dialog = new SupportDialog(container.ref(), platform, &window);
    dialog->show();
    // Tests start with the ticket list already loaded. EXPECT is used because the ASSERT macros
    // return without a value and cannot stand in a function that returns a reference; after a
    // timeout the dialog is still returned.
    EXPECT_TRUE(pumpUntil([&] { return !dialog->state().isLoadingTickets(); }));
    return *dialog;
  }
};

TEST(SupportDialog, ListRowsBadgesAndTimesReadAsTheAuthorExpects) {
  const SupportTicket numbered = ticket("Export stalls", QStringLiteral("T-1042"), QStringLiteral("in_progress"));
  const SupportTicket bare = ticket("Cannot sign in", std::nullopt, QStringLiteral("waiting_on_author"));
  EXPECT_EQ(ticketListSubtitle(numbered), "T-1042  ·  Mar 5");
  EXPECT_EQ(ticketListSubtitle(bare), "Mar 5");
  // Any other status takes the theme's muted ink, whichever theme is shown.
  Theme theme = Theme::classic();
  // A colour chosen here shows that the muted ink is read from the theme passed in and is not a
  // constant like the other two.
  theme.softInk = QColor::fromRgb(0x5A, 0x4B, 0x3C);
  struct Case {
    const char* status;
    const char* text;
    QColor color;
  };
  const Case cases[] = {{"open", "OPEN", QColor::fromRgba(0xFF22C55E)},
                        {"in_progress", "IN PROGRESS", QColor::fromRgba(0xFFF59E0B)},
                        {"waiting_on_author", "WAITING ON AUTHOR", theme.softInk}};
  for (const Case& c : cases) {
    // The badge text is the status in capitals with its underscores turned into spaces:
    // "waiting_on_author" becomes "WAITING ON AUTHOR".
    EXPECT_EQ(ticketStatusText(QString::fromLatin1(c.status)), c.text);
    EXPECT_EQ(ticketStatusColor(theme, QString::fromLatin1(c.status)), c.color);
  }
  EXPECT_EQ(ticketOpenedText(numbered), "Opened Mar 5, 2025");
  // 15:07 UTC is expected as 3:07 PM, with no shift to another time zone.
  EXPECT_EQ(replyTimeText(numbered.createdAt), "Mar 5, 3:07 PM");
}

TEST(SupportDialog, ANewAuthorSeesNoTicketsAndSubmitWaitsForASubject) {
  SupportFixture f;
  SupportDialog& d = f.open();
  EXPECT_FALSE(d.listMessage()->isHidden());
  EXPECT_EQ(d.listMessage()->text(), "No tickets yet");
  // Page 0 holds the new-ticket form; page 1 shows a selected ticket.
  EXPECT_EQ(d.pages()->currentIndex(), 0);
  EXPECT_FALSE(d.submitButton()->isEnabled());
  // Three spaces trim to nothing, so they count as no subject.
  d.subjectField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(d.submitButton()->isEnabled());
  d.subjectField()->setText(QStringLiteral(" Export stalls "));
  EXPECT_TRUE(d.submitButton()->isEnabled());
  // Opening loads the list once, and typing in the form must not ask for it again.
  EXPECT_EQ(f.server.callsOf("supportTicket", "listMyTickets").size(), 1);
}

TEST(SupportDialog, SubmittingSendsTheTicketThenEachFileAndSelectsTheNewTicket) {
  SupportFixture f({ticket("Older question", QStringLiteral("T-7"))});
  QTemporaryDir dir;
  // Puts files of the same name into different folders, so an upload that told them apart by name
  // alone would lose one. The bytes are flushed when `file` closes at the end of the lambda.
  const auto write = [&](const QString& folder, const QByteArray& bytes) {
    QDir().mkpath(dir.filePath(folder));
    const QString path = dir.filePath(folder + QStringLiteral("/notes.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  };
  const QString first = write(QStringLiteral("a"), "first");
  const QString second = write(QStringLiteral("b"), "second");
  SupportDialog& d = f.open();
  QStringList said;
  QObject::connect(&d.state(), &SupportDialogState::messageRequested, [&](const QString& text) { said << text; });
  // The third file has no path. It is still accepted as pending, which makes three, and fails only
  // when its turn to upload comes.
  f.picked = {{QStringLiteral("notes.txt"), first}, {QStringLiteral("notes.txt"), second},
              {QStringLiteral("portal.png"), std::nullopt}};
  d._pickAttachments();
  ASSERT_TRUE(pumpUntil([&] { return d.state().pendingFiles().size() == 3; }));

  d.subjectField()->setText(QStringLiteral("  Export stalls "));
  d.submitButton()->click();
  // Checked before the event loop runs again: the button must go off within the click itself, or a
  // second click could file the ticket twice.
  EXPECT_FALSE(d.submitButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !d.state().isSubmitting(); }));
  const Json sent = parseJson(f.server.callsOf("supportTicket", "submit").last().raw);
  EXPECT_EQ(sent.at("subject"), "Export stalls");
  // An untouched editor is sent as a Quill delta with a single newline, since a Quill document
  // always ends in one.
  EXPECT_EQ(sent.at("description"), "[{\"insert\":\"\\n\"}]");
  EXPECT_EQ(sent.at("platform"), "Linux");
  const std::optional<SupportTicket> stored = f.storedTicket(QStringLiteral("Export stalls"));
  ASSERT_TRUE(stored) << "the server holds the ticket, trimmed";
  EXPECT_TRUE(stored->ticketNumber.has_value());
  EXPECT_EQ(f.storedAttachments(), (std::vector<QString>{"notes.txt", "notes.txt"}));
  const auto uploads = f.server.callsOf("supportTicket", "uploadAttachment");
  ASSERT_EQ(uploads.size(), 2) << "both files named notes.txt go, the pathless one does not";
  for (const auto& upload : uploads) {
    EXPECT_EQ(parseJson(upload.raw).at("fileName"), "notes.txt");
    EXPECT_EQ(jsonToQString(parseJson(upload.raw).at("ticketId").get<std::string>()), stored->id.toString());
  }
  ASSERT_EQ(d.state().tickets().size(), 2);
  // The new ticket goes to the front of the list, before "Older question".
  EXPECT_EQ(d.state().tickets().front().id, stored->id);
  ASSERT_TRUE(d.state().selected());
  EXPECT_EQ(d.state().selected()->id, stored->id);
  EXPECT_EQ(d.pages()->currentIndex(), 1);
  EXPECT_EQ(said, QStringList({"Could not attach: portal.png"}));

  // "New Ticket" opens an empty form again.
  d.newTicketButton()->click();
  EXPECT_EQ(d.pages()->currentIndex(), 0);
  EXPECT_TRUE(d.subjectField()->text().isEmpty());
  EXPECT_TRUE(d.state().pendingFiles().empty());
}

TEST(SupportDialog, AFailedUploadDoesNotStopTheNextAndAFailedSubmitKeepsTheForm) {
  SupportFixture f;
  QTemporaryDir dir;
  QStringList paths;
  for (const char* name : {"one.txt", "two.txt"}) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    paths << file.fileName();
  }
  SupportDialog& d = f.open();
  // The queued fault answers one submit. The second click below meets no fault and reaches the
  // store.
  f.server.expect("supportTicket", "submit", Reply::statusOnly(500, "down"));
  d.state().addPendingFiles({{QStringLiteral("one.txt"), paths[0]}, {QStringLiteral("two.txt"), paths[1]}});
  d.subjectField()->setText(QStringLiteral("Export stalls"));
  d.submitButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !d.state().isSubmitting(); }));
  EXPECT_EQ(d.subjectField()->text(), "Export stalls");
  EXPECT_EQ(d.state().pendingFiles().size(), 2);
  ASSERT_EQ(f.reported.size(), 1);
  EXPECT_TRUE(f.reported.front().startsWith("Error submitting the ticket: "));
  // An upload carries the id of its ticket, so with no ticket filed none may be sent.
  EXPECT_TRUE(f.server.callsOf("supportTicket", "uploadAttachment").isEmpty());
  EXPECT_FALSE(f.storedTicket(QStringLiteral("Export stalls")));

  // Meets the first upload, one.txt; the next, two.txt, goes through to the store.
  f.server.expect("supportTicket", "uploadAttachment", Reply::statusOnly(500));
  QStringList said;
  QObject::connect(&d.state(), &SupportDialogState::messageRequested, [&](const QString& text) { said << text; });
  d.submitButton()->click();
  // The upload checks that follow count on the ticket being selected only after both files have
  // been tried.
  ASSERT_TRUE(pumpUntil([&] { return d.state().selected().has_value(); }));
  EXPECT_EQ(f.server.callsOf("supportTicket", "uploadAttachment").size(), 2);
  EXPECT_EQ(said, QStringList({"Could not attach: one.txt"}));
  EXPECT_EQ(f.storedAttachments(), std::vector<QString>{"two.txt"});
}

TEST(SupportDialog, AFileOverTwentyFiveMegabytesIsRefusedWhenPicked) {
  SupportFixture f;
  QTemporaryDir dir;
  QFile big(dir.filePath(QStringLiteral("scan.tiff")));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Sets the length without writing the data: 26 × 1024 × 1024 is 27,262,976 bytes, above the
  // 26,214,400 of 25 MB.
  ASSERT_TRUE(big.resize(26LL * 1024 * 1024));
  big.close();
  SupportDialog& d = f.open();
  QStringList said;
  QObject::connect(&d.state(), &SupportDialogState::messageRequested, [&](const QString& text) { said << text; });
  d.state().addPendingFiles({{QStringLiteral("scan.tiff"), big.fileName()}});
  // No waiting here, because the size is checked inside addPendingFiles() and a refused file never
  // becomes pending.
  EXPECT_TRUE(d.state().pendingFiles().empty());
  EXPECT_EQ(said, QStringList({"scan.tiff is larger than 25 MB and was not attached."}));
}

TEST(SupportDialog, ATicketShowsItsThreadAndALateAnswerForATicketLeftIsDropped) {
  SupportTicket closed = ticket("Fonts look wrong", std::nullopt, QStringLiteral("closed"));
  closed.description = QStringLiteral("The headings print in the wrong face.");
  closed.source = QStringLiteral("web");
  SupportFixture f({ticket("Export stalls"), closed});
  const SupportTicket first = f.filed[0], second = f.filed[1];
  f.replied(first, "From the first");
  f.replied(second, "We are on it", true);
  // The server's answer for the first ticket's replies is held back, as a slow network would hold it.
  auto lateNext = std::make_shared<bool>(false);
  // The handler runs for each request and notes whether its body names the first ticket, then the
  // last callback turns that into a delay of 200 or 0. Both share the flag through a shared_ptr
  // because the route keeps them. The route must be set before a ticket is selected.
  f.backing.route(
      QStringLiteral("supportTicket"), QStringLiteral("listComments"),
      [lateNext, id = first.id.toString().toUtf8()](const FakeServer::Call& call) -> std::optional<FakeServer::Reply> {
        *lateNext = call.raw.contains(id);
        // No reply of its own: the store still answers, and only the timing changes.
        return std::nullopt;
      },
      {}, {}, [lateNext] { return *lateNext ? 200 : 0; });
  SupportDialog& d = f.open();
  ASSERT_EQ(d.ticketList()->count(), 2);
  // The newest first, each named by the number the server gave it.
  EXPECT_TRUE(d.ticketList()->itemWidget(d.ticketList()->item(1))->findChild<QLabel*>("ticketSubtitle")->text().startsWith(*first.ticketNumber));
  // Both selections are made without running the event loop between them, so the first ticket's
  // replies are still awaited when the second ticket takes over.
  d.state().selectTicket(first);
  d.state().selectTicket(second);
  ASSERT_TRUE(pumpUntil([&] { return !d.state().isLoadingDetails(); }));
  // Without this wait the next checks could pass merely because the late answer had not come yet.
  ASSERT_TRUE(qvtest::callsAnswered(f.client())) << "the late answer for the first ticket arrived";
  ASSERT_EQ(d.state().comments().size(), 1);
  EXPECT_EQ(d.state().comments().front().body, "We are on it");
  EXPECT_EQ(d.statusBadge()->text(), "CLOSED");
  EXPECT_EQ(d.ticketDescription()->toPlainText().trimmed(), "The headings print in the wrong face.");
  EXPECT_NE(d.threadColumn()->findChild<QWidget*>("staffReply"), nullptr);

  // A reply of spaces is not sent; a real one joins the thread and empties the field.
  d.replyField()->setPlainText(QStringLiteral("   "));
  d.sendButton()->click();
  // Spaces trim to nothing, so posting never begins.
  EXPECT_FALSE(d.state().isPosting());
  d.replyField()->setPlainText(QStringLiteral(" Thanks, it prints now "));
  d.sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return d.state().comments().size() == 2; }));
  EXPECT_EQ(parseJson(f.server.callsOf("supportTicket", "addComment").last().raw).at("body"), "Thanks, it prints now");
  EXPECT_TRUE(d.replyField()->toPlainText().isEmpty());
  EXPECT_NE(d.threadColumn()->findChild<QWidget*>("ownReply"), nullptr);
  QStringList stored;
  for (const auto& row : f.backing.store().children(QStringLiteral("SupportTicketComment"), second.id.toString()))
    stored << fromJson<SupportTicketComment>(row.json()).body;
  // The store is read as well as the screen, to show that the reply was filed under the second
  // ticket and after the staff's.
  EXPECT_EQ(stored, (QStringList{"We are on it", "Thanks, it prints now"}));

  // A failed reply keeps its text and says why.
  f.server.expect("supportTicket", "addComment", Reply::statusOnly(500));
  d.replyField()->setPlainText(QStringLiteral("One more thing"));
  d.sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !d.state().isPosting(); }));
  EXPECT_EQ(d.replyField()->toPlainText(), "One more thing");
  ASSERT_FALSE(f.reported.isEmpty());
  EXPECT_TRUE(f.reported.last().startsWith("Error sending the reply: "));
}

// The dialog as the title bar shows it, over the window: its close button and Escape close it, Escape
// also while the description or the reply field has the focus.
TEST(SupportDialog, TheCloseButtonAndEscapeCloseItWhereverTheFocusIs) {
  SupportFixture f({ticket("Export stalls")});
  struct Case {
    const char* how;
    std::function<QWidget*(SupportDialog&)> focus;  // none: the close button is pressed
  };
  const Case cases[] = {
      {"close button", nullptr},
      {"Escape in the subject", [](SupportDialog& d) -> QWidget* { return d.subjectField(); }},
      {"Escape in the description", [](SupportDialog& d) -> QWidget* { return d.descriptionEditor(); }},
      {"Escape in the reply field",
       [](SupportDialog& d) -> QWidget* {
         // The reply field sits on the ticket page, so a ticket has to be selected before the
         // field can be seen. The list is loaded by then and holds the one filed ticket.
         d.state().selectTicket(d.state().tickets().front());
         return d.replyField();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    QPointer<SupportDialog> dialog = new SupportDialog(f.container.ref(), {});
    // Shared with the showing task, which may outlive this loop when a check fails.
    auto closed = std::make_shared<bool>(false);
    // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
    // would belong to the temporary lambda, which is gone once this statement ends, while the
    // coroutine is still waiting for the dialog to close.
    startBackground(QStringLiteral("showing"),
                    [](QWidget* anchor, SupportDialog* d, std::shared_ptr<bool> done) -> QCoro::Task<void> {
                      co_await showOverlayDialog(anchor, d);
                      *done = true;
                    }(&f.window, dialog, closed));
    ASSERT_TRUE(pumpUntil([&] { return dialog && dialog->isVisible() && !dialog->state().isLoadingTickets(); }));
    if (!c.focus) {
      ASSERT_TRUE(dialog->closeButton()->isVisibleTo(dialog));
      EXPECT_FALSE(dialog->closeButton()->icon().isNull());
      QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    } else {
      QWidget* field = c.focus(*dialog);
      ASSERT_TRUE(pumpUntil([&] { return field->isVisible(); }));
      // A widget reports the focus only in the active window, so the window is activated first and
      // the focus is waited for before the key is sent.
      f.window.activateWindow();
      field->setFocus();
      ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
      QTest::keyClick(field, Qt::Key_Escape);
    }
    EXPECT_TRUE(pumpUntil([&] { return *closed; }));
    // Closing may hide the dialog or delete it, and the QPointer turns null on deletion, so either
    // outcome passes.
    EXPECT_TRUE(pumpUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
  }
}

TEST(SupportDialog, OnlyWebAddressesAreOpened) {
  SupportFixture f;
  SupportDialog& d = f.open();
  EXPECT_TRUE(d._openLink(QStringLiteral("https://files.example.org/a.png")));
  EXPECT_TRUE(d._openLink(QStringLiteral("http://files.example.org/b.png")));
  EXPECT_FALSE(d._openLink(QStringLiteral("file:///etc/passwd")));
  EXPECT_FALSE(d._openLink(QStringLiteral("javascript:alert(1)")));
  // Counts the two web addresses alone, so the refused ones were not passed to the opener either.
  EXPECT_EQ(f.opener.opened.size(), 2);
}

}  // namespace
}  // namespace qvtest
