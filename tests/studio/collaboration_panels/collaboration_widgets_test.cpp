/*
 * Drives the chat, members, notification and activity widgets, with the helpers behind them,
 * through real Qt events, then checks both what is shown and what reached the server. Each widget
 * test wires its widget to a CollaborationFixture, signs an author in and waits with pumpUntil,
 * because effects arrive through queued events. Stream messages are pushed by hand on the double,
 * while routed calls go to the local server, whose stored state can be read back. Routes and
 * faults must be in place before the load that uses them. Timers follow the fixture's fake clock
 * and fire only when a test advances it.
 */
#include "client/protocol/streams/method_stream.h"
#include "studio/collaboration_panels/team_chat_button.h"
#include "studio/collaboration_panels/team_chat_format.h"
#include "studio/collaboration_panels/server_reconnect_watch.h"
#include "studio/collaboration_panels/shown_text.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "studio/collaboration_panels/team_chat_panel.h"
#include "studio/collaboration_panels/team_members_panel.h"
#include "studio/frame/notifications/notification_panel.h"
#include "studio/presence/activity_detector.h"
#include "studio/providers/chat_provider.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/presence_provider.h"
#include "studio/providers/team_provider.h"
#include "tests/studio/collaboration_panels/collaboration_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "platform/json/json.h"
#include "server/local/store.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

// A confirmation that answers at once.
QCoro::Task<bool> answerWith(bool answer) { co_return answer; }

// The author fragment is spliced in raw just before "content", so it must be empty or hold whole
// JSON members with a comma after the last, as in "authorId":"x", for the result to parse. Nothing
// is escaped: a quote or backslash in the content would break the JSON. All values are filled in
// by one arg call, so a percent sign inside a value is not taken for a placeholder.
QByteArray chatMessageWithAuthor(const char* id, const char* authorJson, const Timestamp& sentAt, const char* content) {
  return QStringLiteral(R"({"id":"%1","teamId":"%2",%3"content":"%4","sentAt":"%5"})")
      .arg(QString::fromLatin1(id), QString::fromLatin1(kTeamId), QString::fromLatin1(authorJson),
           QString::fromLatin1(content), sentAt.toIso())
      .toUtf8();
}

// The outgoing values of all endpoints arrive in one list, presence included, so the chat's are
// picked by their endpoint name. What comes back is the whole frame, not the bare text, which is
// why callers search it with contains.
QStringList chatTexts(const CollaborationFixture& f) {
  QStringList out;
  for (const QString& frame : f.sentValues())
    if (frame.contains(R"("en":"chat")")) out << frame;
  return out;
}

// Searches the whole tree below the root and takes hidden labels too, so a text found here is not
// proof that it is visible; visibility needs its own check.
QStringList labelTexts(QWidget* root, const char* name) {
  QStringList out;
  for (auto* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
  return out;
}

// Follows one input field through three states of the channel: not open yet, open, and closed
// again. The field may be emptied only when the text really went out; otherwise the author would
// lose what they typed.
TEST(TeamChatPanel, SendsTrimmedTextAndKeepsItWhileTheChannelIsClosed) {
  CollaborationFixture f;
  const Uuid team = Uuid::parse(QString::fromLatin1(kTeamId));
  // The panel's chat asks for the unread count, so the local server must have the team and the
  // routes before the author signs in.
  f.teamOnLocalServer();
  std::vector<bool> requested;
  TeamChatPanel panel(f.container.ref(), team, false, [&](bool shown) { requested.push_back(shown); });
  panel.show();
  auto* input = panel.findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
  auto* send = panel.findChild<QToolButton*>(QStringLiteral("sendButton"));
  ASSERT_TRUE(input && send);

  // No channel yet (nobody signed in): the text stays for a later try.
  input->setPlainText(QStringLiteral("  early  "));
  // The field keeps the text exactly as typed, outer spaces included: trimming belongs to sending,
  // not to a refused try.
  send->click();
  EXPECT_EQ(input->toPlainText(), "  early  ");
  EXPECT_TRUE(panel.findChild<QWidget*>(QStringLiteral("connectingStrip"))->isVisible());
  EXPECT_TRUE(panel.findChild<QWidget*>(QStringLiteral("emptyChat"))->isVisible());

  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == 1; }));
  ASSERT_TRUE(streamRoundTrip(f.server));
  input->setFocus();
  // The field still holds the early text from the refused click, so this sends that same text, now
  // trimmed to "early".
  QTest::keyClick(input, Qt::Key_Return);  // Enter sends
  ASSERT_TRUE(pumpUntil([&] { return chatTexts(f).size() == 1; }));
  EXPECT_TRUE(chatTexts(f).first().contains(R"("data":"early"})")) << chatTexts(f).first().toStdString();
  EXPECT_TRUE(input->toPlainText().isEmpty());

  input->setPlainText(QStringLiteral("   "));
  send->click();
  // A blank text must send nothing, and nothing cannot be waited for. The round trip gives a
  // wrongly sent frame time to arrive, so the count of 1 below means something.
  ASSERT_TRUE(streamRoundTrip(f.server));
  EXPECT_EQ(chatTexts(f).size(), 1);

  // The stream ends: the channel is closed again, so the next text is kept.
  f.server.closeStream(f.opensOf("chat").first(), QStringLiteral("done"));
  ASSERT_TRUE(pumpUntil([&] { return !f.container.read(chatProvider(team)).connected; }));
  flushEvents();
  input->setPlainText(QStringLiteral("while away"));
  send->click();
  EXPECT_EQ(input->toPlainText(), "while away");

  auto* members = panel.findChild<QToolButton*>(QStringLiteral("membersButton"));
  EXPECT_EQ(members->toolTip(), "Show members");
  // The click only asks: the callback receives the wanted state, true here because the panel was
  // built with the members hidden. The test then plays the owner and calls setShowMembers, after
  // which the tooltip offers the opposite action.
  members->click();
  EXPECT_EQ(requested, std::vector<bool>{true});
  panel.setShowMembers(true);
  EXPECT_EQ(members->toolTip(), "Hide members");
}

// Pushes four messages with three different ids, covering a full author, an author with an empty
// pen name and no author at all, then a stream error on top of the shown messages.
TEST(TeamChatPanel, ShowsMessagesOnceWithTheirAuthorsAndTheErrorStrip) {
  CollaborationFixture f;
  const Uuid team = Uuid::parse(QString::fromLatin1(kTeamId));
  f.teamOnLocalServer();
  TeamChatPanel panel(f.container.ref(), team, true, {});
  panel.show();
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == 1; }));
  const auto chat = f.opensOf("chat").first();
  // One arg call fills both places of %1, so the message's author id and the nested profile's id
  // agree. The trailing comma is what chatMessageWithAuthor needs after a fragment that is not
  // empty.
  const QString named = QStringLiteral(R"("authorId":"%1","author":{"id":"%1","authUserId":"00000000-0000-4000-8000-000000000001","penName":"%2"},)");
  const Timestamp at = f.clock.now();
  // Name and content carry markup on purpose, to show that neither is rendered. The Latin-1 bytes
  // are a temporary that lives until the end of the full statement, so the pointer stays valid for
  // the call.
  f.server.push(chat, "ChatMessage",
                chatMessageWithAuthor("a0000000-0000-4000-8000-000000000001",
                            named.arg(kOtherId, "<b>Ann</b>").toLatin1().constData(), at, "<i>hi</i>"));
  // An author whose pen name is empty keeps an empty label; "Unknown" is for a message that
  // carries no author, like the next one.
  f.server.push(chat, "ChatMessage",
                chatMessageWithAuthor("a0000000-0000-4000-8000-000000000002", named.arg(kOtherId, "").toLatin1().constData(),
                            at, "blank name"));
  f.server.push(chat, "ChatMessage", chatMessageWithAuthor("a0000000-0000-4000-8000-000000000003", "", at, "nobody"));
  // The same id a second time, as a replay would bring it; it must not add a fourth bubble.
  f.server.push(chat, "ChatMessage", chatMessageWithAuthor("a0000000-0000-4000-8000-000000000003", "", at, "nobody"));
  ASSERT_TRUE(pumpUntil([&] { return labelTexts(&panel, "chatContent").size() == 3; }));
  // Three bubbles could already stand before the repeated message is handled, so the round trip
  // comes before the exact lists are compared.
  ASSERT_TRUE(streamRoundTrip(f.server));
  EXPECT_EQ(labelTexts(&panel, "chatContent"), (QStringList{"<i>hi</i>", "blank name", "nobody"}));
  EXPECT_EQ(labelTexts(&panel, "chatAuthor"), (QStringList{"<b>Ann</b>", "", "Unknown"}));
  // QLabel's default format guesses whether a text is rich and would draw "<i>hi</i>" in italics.
  // Fixing it to plain text keeps what others write from being rendered as markup.
  for (auto* label : panel.findChildren<QLabel*>(QStringLiteral("chatContent")))
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("connectingStrip"))->isVisible());
  EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("emptyChat"))->isVisible());
  EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("errorStrip"))->isVisible());

  // The error adds its strip but must leave the messages already received in place, hence the
  // count of three afterwards.
  f.server.pushException(chat, "ServerException", R"({"message":"boom"})");
  ASSERT_TRUE(pumpUntil([&] { return panel.findChild<QWidget*>(QStringLiteral("errorStrip"))->isVisible(); }));
  EXPECT_EQ(labelTexts(&panel, "chatContent").size(), 3);
}

// What a row or a bubble lays out of unbounded text: a bounded prefix with an ellipsis, never half of
// a character made of two UTF-16 units; one line for names.
TEST(ShownText, BoundsTextAndKeepsNamesOnOneLine) {
  const QString face = QString::fromUcs4(U"\U0001F30A");  // two UTF-16 units
  struct Case {
    QString text;
    // The limit counts UTF-16 units and includes the ellipsis.
    qsizetype max;
    // What shownText must return; line breaks and tabs stay.
    QString text_;
    // What shownLine must return; each line break or tab becomes one space.
    QString line;
  };
  // With a limit of 10, ten letters fit untouched, while eleven become nine and the ellipsis. In
  // the fourth row a cut after nine units would fall inside the two-unit character, so it is
  // dropped whole: eight letters and the ellipsis, nine units in all. In the last row "\r\n" turns
  // into two spaces, since the units are replaced one by one.
  const Case cases[] = {
      {QStringLiteral("Harbor Scribes"), 20, QStringLiteral("Harbor Scribes"), QStringLiteral("Harbor Scribes")},
      {QStringLiteral("abcdefghij"), 10, QStringLiteral("abcdefghij"), QStringLiteral("abcdefghij")},
      {QStringLiteral("abcdefghijk"), 10, QStringLiteral("abcdefghi…"), QStringLiteral("abcdefghi…")},
      {QStringLiteral("abcdefgh") + face + QStringLiteral("xyz"), 10, QStringLiteral("abcdefgh…"), QStringLiteral("abcdefgh…")},
      {QStringLiteral("two\nlines\tand\r\nmore"), 40, QStringLiteral("two\nlines\tand\r\nmore"), QStringLiteral("two lines and  more")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(shownText(c.text, c.max), c.text_);
    EXPECT_EQ(shownLine(c.text, c.max), c.line);
  }
  // Without a limit argument the two functions fall back to their own constants, and a text far
  // beyond them comes out at exactly that length, ellipsis included.
  const QString huge(2'000'000, u'w');
  EXPECT_EQ(shownText(huge).size(), kShownTextChars);
  EXPECT_EQ(shownLine(huge).size(), kShownLineChars);
}

TEST(TeamChatPanel, AHugeMessageShowsItsBeginningInTheBubble) {
  CollaborationFixture f;
  const Uuid team = Uuid::parse(QString::fromLatin1(kTeamId));
  f.teamOnLocalServer();
  TeamChatPanel panel(f.container.ref(), team, false, {});
  panel.show();
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == 1; }));
  // 1,000,011 characters in total. The recognisable start lets the test see that the beginning is
  // kept rather than the end.
  const QByteArray huge = QByteArray("Dear crew, ") + QByteArray(1'000'000, 'a');
  f.server.push(f.opensOf("chat").first(), "ChatMessage",
                chatMessageWithAuthor("a0000000-0000-4000-8000-000000000009", "", f.clock.now(), huge.constData()));
  ASSERT_TRUE(pumpUntil([&] { return labelTexts(&panel, "chatContent").size() == 1; }));
  const QString shown = labelTexts(&panel, "chatContent").front();
  EXPECT_TRUE(shown.startsWith("Dear crew, aaa"));
  // The full message is not laid out: the label itself holds only the bounded text, and the
  // ellipsis counts towards the limit.
  EXPECT_EQ(shown.size(), kShownTextChars);
  EXPECT_TRUE(shown.endsWith(u'…'));
}

// When the stream connection counts as back: not at the first connection, but after a cut, and after
// failed attempts even before any connection (the server was down when the studio started).
TEST(ServerReconnectWatch, TellsOfAReturnAfterACutOrFailedAttemptsOnly) {
  // The two rounds differ only in whether the first attempt can succeed, which shifts the expected
  // number of returns by one.
  for (const bool downAtFirst : {false, true}) {
    SCOPED_TRACE(downAtFirst ? "the server is down at first" : "the server is up");
    CollaborationFixture f;
    f.server.setSilent(downAtFirst);
    // Made before any stream exists, so the watch sees the very first attempt, whether it fails or
    // succeeds.
    ServerReconnectWatch watch(&f.client);
    int returns = 0;
    QObject::connect(&watch, &ServerReconnectWatch::reconnected, [&] { ++returns; });
    // Keeps a stream wanted for the whole round, so the client goes on trying to connect after a
    // failure or a cut. The function makes a new stream for each attempt and hands its ownership
    // over, hence the release into a pointer to the base type.
    ReconnectingStream held(
        f.clock, [&] { return std::unique_ptr<MethodStream>(f.client.notificationUpdates.connect<AppNotification>(Uuid::parse(QString::fromLatin1(kMeId))).release()); },
        [](MethodStream&) {});
    held.start();
    // Moves the fake clock on, a second at a time, until `done` holds.
    auto waitOn = [&](const std::function<bool()>& done) {
      // Each step first gives real events up to 50 ms, then moves the fake clock by one second, so
      // sockets can answer between timers. At most 40 fake seconds pass, and the condition is
      // evaluated once more at the end, so an effect of the last step still counts.
      for (int s = 0; s < 40 && !done(); ++s) {
        if (pumpUntil(done, std::chrono::milliseconds(50))) break;
        f.advance(std::chrono::seconds(1));
      }
      return done();
    };
    if (downAtFirst) {
      ASSERT_TRUE(pumpUntil([&] { return f.server.websocketConnections() == 1; }));
      f.advance(std::chrono::seconds(5));  // the attempt gives up
      // Still one connection means the first attempt has failed and no second has begun. Only then
      // is the double allowed to answer, so the success that follows is certain to come after a
      // failed attempt.
      ASSERT_TRUE(pumpUntil([&] { return !f.client.streams().isConnected() && f.server.websocketConnections() == 1; }));
      f.server.setSilent(false);
    }
    ASSERT_TRUE(waitOn([&] { return f.client.streams().isConnected() && f.opensOf("notificationUpdates").size() >= 1; }));
    flushEvents();
    // A plain first connection is no return, so the count is 0; after the failed attempt the same
    // connection counts as 1.
    EXPECT_EQ(returns, downAtFirst ? 1 : 0);

    f.server.closeSocket();
    ASSERT_TRUE(pumpUntil([&] { return !f.client.streams().isConnected(); }));
    // The cut adds one return in both rounds: 0 becomes 1 when the server was up, 1 becomes 2 when
    // it was down at first.
    EXPECT_TRUE(waitOn([&] { return returns == (downAtFirst ? 2 : 1); }));
  }
}

// Checks the avatar letter and the member order as plain functions, without a widget or a server.
TEST(TeamChatFormat, NamesLettersAndPresenceOrder) {
  struct Case {
    const char* name;
    const char* letter;
  };
  // An empty name gives a question mark instead of reading a first character that is not there.
  // The accented name shows that upper-casing goes beyond ASCII, so the literals are read as
  // UTF-8.
  for (const Case& c : {Case{"ann", "A"}, Case{"", "?"}, Case{"éva", "É"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(avatarLetter(QString::fromUtf8(c.name)), QString::fromUtf8(c.letter));
  }
  // Keyed by the author id as text, the form in which sortedByPresence looks a profile up.
  std::map<QString, AuthorPresence> presences;
  auto put = [&](const AuthorProfile& p, const char* status) {
    presences[p.id.toString()] = AuthorPresence{p.id, QString::fromLatin1(status), {}, {}, Timestamp()};
  };
  // This profile gets no entry in the map at all, the case of an author whose presence was never
  // told.
  const auto gone = profileNamed("a1111111-1111-4111-8111-111111111111", "Gone");
  const auto odd = profileNamed("a2222222-2222-4222-8222-222222222222", "Odd");
  const auto idle = profileNamed("a3333333-3333-4333-8333-333333333333", "Idle");
  const auto active = profileNamed("a4444444-4444-4444-8444-444444444444", "Active");
  // A status that is neither active nor idle, to see where an unexpected value lands.
  put(odd, "away");
  put(idle, "idle");
  put(active, "active");
  QStringList order;
  for (const auto& p : sortedByPresence({gone, odd, idle, active}, presences)) order << *p.penName;
  // Active comes before idle. The author without an entry and the one with "away" share the last
  // place, and there Gone stays ahead of Odd, as in the input.
  EXPECT_EQ(order, (QStringList{"Active", "Idle", "Gone", "Odd"}));
}

TEST(TeamMembersPanel, ListsActiveFirstAndDimsOnlyOffline) {
  CollaborationFixture f;
  // The author's team on the local server, which the other author joined; their presence comes over
  // the double's stream.
  LocalBacking& backing = LocalBacking::of(f.server);
  // The calls made without naming an author act as this one, so the team created below belongs to
  // the author who later signs in.
  backing.actAs(QString::fromLatin1(kMeId));
  backing.addAuthor(QString::fromLatin1(kOtherId));
  ASSERT_TRUE(backing.setPenName(QStringLiteral("Me")));
  // The invitation further down finds this author by the pen name "Other", so the name must be set
  // before it is sent.
  ASSERT_TRUE(backing.setPenName(QStringLiteral("Other"), QString::fromLatin1(kOtherId)));
  for (const char* method : {"getTeamsIOwnWithMembers", "getMyTeamMemberships"})
    backing.route(QStringLiteral("team"), QString::fromLatin1(method), {});
  const auto made = backing.call(QStringLiteral("team"), QStringLiteral("createTeam"), Json{{"name", "T"}, {"description", nullptr}});
  ASSERT_TRUE(made);
  // The local server chooses the team's id, so the panel can be built only after this answer is
  // read.
  const Uuid team = Uuid::parse(jsonToQString(made->at("id").get<std::string>()));
  const auto invited = backing.call(QStringLiteral("team"), QStringLiteral("inviteMember"),
                                    Json{{"teamId", team.toString().toStdString()}, {"identifier", "Other"}, {"role", "member"}});
  ASSERT_TRUE(invited);
  ASSERT_TRUE(backing.callAs(QString::fromLatin1(kOtherId), QStringLiteral("team"), QStringLiteral("acceptInvite"),
                             Json{{"memberId", invited->at("id")}}));
  TeamMembersPanel panel(f.container.ref(), team);
  panel.show();
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return panel.findChildren<QWidget*>(QStringLiteral("memberRow")).size() == 2; }))
      << f.server.calls().size();
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("presence").size() == 1; }));
  // Only the other author's presence is pushed. The signed-in author gets none, so their own row
  // is expected to read "offline" and to come second.
  f.server.push(f.opensOf("presence").first(), "AuthorPresence",
                QStringLiteral(R"({"authorId":"%1","status":"active","updatedAt":"2025-01-01T00:00:00.000Z"})")
                    .arg(kOtherId)
                    .toUtf8());
  // Waits for the new order before the rows are read, because the pushed status and the sorting
  // take effect through queued events.
  ASSERT_TRUE(pumpUntil([&] { return labelTexts(&panel, "memberName").value(0) == "Other"; }));
  const auto rows = panel.findChildren<QWidget*>(QStringLiteral("memberRow"));
  QStringList statuses;
  for (auto* row : rows) statuses << row->property("status").toString();
  EXPECT_EQ(statuses, (QStringList{"active", "offline"}));
}

// Takes the badge from the stored count through a live message to the cleared state, and checks
// that the server agrees at the end.
TEST(TeamChatButton, ShowsUnreadCountAndClearsItWhenOpened) {
  CollaborationFixture f;
  const Uuid team = Uuid::parse(QString::fromLatin1(kTeamId));
  LocalBacking& backing = f.teamOnLocalServer();
  // Three messages from a team mate the author has not read. Chat messages reach the server only over
  // its stream, so they are stored as it stores them.
  backing.addAuthor(QString::fromLatin1(kOtherId));
  for (const char* id : {"a0000000-0000-4000-8000-000000000001", "a0000000-0000-4000-8000-000000000002",
                         "a0000000-0000-4000-8000-000000000003"}) {
    // Stored under the team's id, the parent by which the chat's messages are looked up in the
    // store.
    backing.putRecordUnder(QStringLiteral("ChatMessage"), QString(), QString::fromLatin1(kTeamId),
                           parseJson(chatMessageWithAuthor(id, QStringLiteral(R"("authorId":"%1",)").arg(kOtherId).toLatin1().constData(),
                                                           f.clock.now(), "earlier")));
  }
  TeamChatButton button(f.container.ref(), team, QStringLiteral("Team"));
  button.resize(32, 32);
  button.show();
  auto* badge = button.findChild<QLabel*>(QStringLiteral("unreadBadge"));
  // Nobody is signed in yet, so the count is unknown and the badge stays hidden rather than
  // showing a zero.
  EXPECT_FALSE(badge->isVisible());
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return badge->isVisible(); }));
  EXPECT_EQ(badge->text(), "3");

  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("chat").size() == 1; }));
  // A message sent at or before the moment the chat opened counts as replay and would leave the
  // badge at 3. One second later it is live, and 3 + 1 gives 4.
  f.clock.advance(1s);
  f.server.push(f.opensOf("chat").first(), "ChatMessage",
                chatMessageWithAuthor("a0000000-0000-4000-8000-000000000009",
                            QStringLiteral(R"("authorId":"%1",)").arg(kOtherId).toLatin1().constData(), f.clock.now(),
                            "new"));
  ASSERT_TRUE(pumpUntil([&] { return badge->text() == "4"; }));

  int opened = 0;
  QObject::connect(&button, &TeamChatButton::openRequested, [&] { ++opened; });
  button.click();
  EXPECT_EQ(opened, 1);
  // Checked right after the click with no event processing between, so the badge must clear at
  // once and not wait for the server's answer.
  EXPECT_FALSE(badge->isVisible());
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("chat", "markRead").size() == 1; }));
  // The double has seen the call, but its answer may still be under way; the server is asked for
  // its own count only after that.
  ASSERT_TRUE(callsAnswered(f.client));
  // The server holds the chat read: nothing is unread any more.
  EXPECT_EQ(backing.call(QStringLiteral("chat"), QStringLiteral("getUnreadCount"), Json{{"teamId", kTeamId}}), Json(0));
}

// Two notifications, the newest first: an unread one with a body, five minutes old, and a read one
// without a body, six minutes old. Their ages are reckoned from the given time, so the relative
// times shown do not depend on the real date.
QByteArray notificationsJson(const Timestamp& now) {
  const Timestamp fiveMinutes = Timestamp::fromMillis(now.millis() - 5 * 60 * 1000);
  const Timestamp sixMinutes = Timestamp::fromMillis(now.millis() - 6 * 60 * 1000);
  return QStringLiteral(
             R"([{"id":"d0000000-0000-4000-8000-000000000001","authorId":"%1","component":"collaboration","title":"<b>Created</b> team","body":"second line","isRead":false,"createdAt":"%2"},)"
             R"({"id":"d0000000-0000-4000-8000-000000000002","authorId":"%1","component":"task","title":"Old","isRead":true,"createdAt":"%3"}])")
      .arg(kMeId, fiveMinutes.toIso(), sixMinutes.toIso())
      .toUtf8();
}

// The panel over the author's notifications, made on the local server through its own calls.
struct PanelFixture : CollaborationFixture {
  // Each confirmation the panel asked for, in order, as title, message and button label joined by
  // a bar.
  std::vector<QString> asked;
  // Read at the moment the panel asks, so a test sets it before the click that leads to the
  // question.
  bool answer = false;
  // Destroyed before the base fixture's container, on whose ref it was built, because members of a
  // derived struct go first.
  std::unique_ptr<NotificationPanel> panel;
  LocalBacking& backing = LocalBacking::of(server);

  // Order matters: the routes and the stored notifications come before the panel, whose creation
  // leads to the first load. No events are processed after showing it, so a caller can still see
  // the loading state.
  void open() {
    backing.actAs(QString::fromLatin1(kMeId));
    for (const char* method : {"getNotifications", "markAsRead", "markAllAsRead", "deleteNotification", "deleteAllNotifications"})
      backing.route(QStringLiteral("notifications"), QString::fromLatin1(method), {});
    // The older first, as they happened: the server lists the newest first.
    const Json notes = parseJson(notificationsJson(clock.now()));
    // The JSON lists the newest first, so walking it backwards creates the older one first.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note)
      EXPECT_TRUE(backing.call(QStringLiteral("notifications"), QStringLiteral("createNotification"), Json{{"notification", *note}}));
    signIn(profileNamed(kMeId, "Me"));
    panel = std::make_unique<NotificationPanel>(
        container.ref(), nullptr, [this](QWidget*, const DeleteConfirmation& request) {
          asked.push_back(request.title + u'|' + request.message + u'|' + request.confirmLabel);
          return answerWith(answer);
        });
    panel->show();
  }
  QList<QWidget*> tiles() const { return panel->findChildren<QWidget*>(QStringLiteral("notificationTile")); }
  // Each stored notification's title and whether it is read, newest last.
  QStringList stored() {
    QStringList out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("AppNotification")))
      out << jsonToQString(row.json().value("title", std::string())) + (row.json().value("isRead", false) ? " read" : " unread");
    // Sorting the finished texts makes the result independent of the store's order:
    // "<b>Created</b> team" comes before "Old" because "<" precedes the letters.
    out.sort();
    return out;
  }
};

TEST(NotificationPanel, ShowsRowsWithDotBodyAndRelativeTime) {
  PanelFixture f;
  f.open();
  // Must be checked before any events are pumped, while the first load is still pending.
  EXPECT_NE(f.panel->findChild<QWidget*>(QStringLiteral("notificationsLoading")), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return f.tiles().size() == 2; }));
  EXPECT_TRUE(f.panel->markAllReadButton()->isEnabled());
  EXPECT_TRUE(f.panel->deleteAllButton()->isEnabled());
  EXPECT_EQ(labelTexts(f.panel.get(), "notificationTitle"), (QStringList{"<b>Created</b> team", "Old"}));
  // One label for two rows: a notification without a body gets no body label, not an empty one.
  EXPECT_EQ(labelTexts(f.panel.get(), "notificationBody"), QStringList{"second line"});
  EXPECT_EQ(labelTexts(f.panel.get(), "notificationTime"), (QStringList{"5m ago", "6m ago"}));
  EXPECT_EQ(f.tiles()[0]->findChildren<QWidget*>(QStringLiteral("unreadDot")).size(), 1);
  EXPECT_EQ(f.tiles()[1]->findChildren<QWidget*>(QStringLiteral("unreadDot")).size(), 0);
  for (auto* label : f.panel->findChildren<QLabel*>(QStringLiteral("notificationTitle")))
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Both buttons must stay disabled in all three states without rows: before the first answer, after
// a failed load and with an empty list.
TEST(NotificationPanel, StatesForErrorAndEmptyList) {
  CollaborationFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  // The fault injected: the first load fails with a 500.
  f.server.expect("notifications", "getNotifications", FakeServer::Reply::statusOnly(500));
  NotificationPanel panel(f.container.ref(), nullptr,
                          [](QWidget*, const DeleteConfirmation&) { return answerWith(false); });
  // Nothing loaded yet, nothing to mark or delete.
  EXPECT_FALSE(panel.markAllReadButton()->isEnabled());
  EXPECT_FALSE(panel.deleteAllButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return panel.findChild<QLabel*>(QStringLiteral("notificationsError")) != nullptr; }));
  EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("notificationsError"))->text(), "Could not load notifications.");
  EXPECT_FALSE(panel.markAllReadButton()->isEnabled());
  EXPECT_FALSE(panel.deleteAllButton()->isEnabled());
  // The load that follows is the local server's, where the author has no notifications.
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  backing.route(QStringLiteral("notifications"), QStringLiteral("getNotifications"), {});
  // Makes the provider load again. The route has to be set first, or the new load would not reach
  // the local server.
  f.container.invalidate(notificationsProvider);
  ASSERT_TRUE(pumpUntil([&] { return panel.findChild<QWidget*>(QStringLiteral("notificationsEmpty")) != nullptr; }));
  EXPECT_TRUE(labelTexts(&panel, "").contains("No notifications yet"));
  EXPECT_FALSE(panel.markAllReadButton()->isEnabled());
  EXPECT_FALSE(panel.deleteAllButton()->isEnabled());
}

TEST(NotificationPanel, TapMarksOnlyUnreadAndDeletesAskFirst) {
  PanelFixture f;
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tiles().size() == 2; }));
  QTest::mouseClick(f.tiles()[1], Qt::LeftButton);  // read: nothing
  QTest::mouseClick(f.tiles()[0], Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("notifications", "markAsRead").size() == 1; }));
  // The read tile was clicked first, so a call of its own would make the count 2 or put the other
  // id here.
  EXPECT_TRUE(f.server.callsOf("notifications", "markAsRead")[0].raw.contains("d0000000-0000-4000-8000-000000000001"));
  EXPECT_EQ(f.stored(), (QStringList{"<b>Created</b> team read", "Old read"}));
  // The second list call shows that marking one as read loads the list again.
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("notifications", "getNotifications").size() == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return !f.container.read(notificationsProvider).isLoading(); }));
  flushEvents();
  // The tiles used below are looked up only once that reload has settled, so no pointer is kept
  // across a change of the list.
  ASSERT_EQ(f.tiles().size(), 2);

  // The delete button shows on hover; a refused confirmation deletes nothing.
  QWidget* readTile = f.tiles()[1];
  auto* remove = readTile->findChild<QToolButton*>(QStringLiteral("deleteNotificationButton"));
  EXPECT_FALSE(remove->isVisible());
  // The event is sent straight to the tile, which makes the hover independent of where the real
  // mouse pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(readTile, &enter);
  EXPECT_TRUE(remove->isVisible());
  remove->click();
  ASSERT_TRUE(pumpUntil([&] { return f.asked.size() == 1; }));
  EXPECT_EQ(f.asked[0], "Delete notification?|This notification will be permanently removed.|Delete");
  // The confirmation answers without waiting, so once it has been asked and refused no delete call
  // is expected.
  EXPECT_TRUE(f.server.callsOf("notifications", "deleteNotification").isEmpty());
  f.answer = true;
  remove->click();
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("notifications", "deleteNotification").size() == 1; }));
  EXPECT_TRUE(
      f.server.callsOf("notifications", "deleteNotification")[0].raw.contains("d0000000-0000-4000-8000-000000000002"));
  EXPECT_EQ(f.stored(), QStringList{"<b>Created</b> team read"});

  f.answer = false;
  f.panel->findChild<QToolButton*>(QStringLiteral("deleteAllButton"))->click();
  // Third question so far: the refused delete, the accepted delete and now the delete of all.
  ASSERT_TRUE(pumpUntil([&] { return f.asked.size() == 3; }));
  EXPECT_EQ(f.asked.back(), "Delete all notifications?|This cannot be undone.|Delete all");
  EXPECT_TRUE(f.server.callsOf("notifications", "deleteAllNotifications").isEmpty());
  EXPECT_EQ(f.stored().size(), 1);
  // The one notification left is already read. A disabled button ignores click(), so the call that
  // follows also shows that the button depends on there being rows, not on unread ones.
  f.panel->findChild<QPushButton*>(QStringLiteral("markAllReadButton"))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("notifications", "markAllAsRead").size() == 1; }));
  EXPECT_TRUE(f.server.callsOf("notifications", "markAllAsRead")[0].raw.contains(kMeId));
}

const QString kIdleSent = R"("status":"idle")";
const QString kActiveSent = R"("status":"active"})";

// Lets time pass in 10 s steps, as a running studio would, so the stream's keep-alive goes on.
void passTime(CollaborationFixture& f, std::chrono::seconds total) {
  // Moves in whole steps, so a total that is not a multiple of 10 s overshoots: 25 s would pass 30
  // s. The 300 s used below are exactly 30 steps.
  for (auto passed = 0s; passed < total; passed += 10s) f.advance(10s);
}

// Reduces the outgoing frames to the presence changes, leaving out other endpoints and the
// repeated pings, so a test can compare one short list. The first announcement is told by its
// platform name, and that is looked for before the status, since the frame may carry both.
QStringList presenceSwitches(const CollaborationFixture& f) {
  QStringList out;
  for (const QString& frame : f.sentValues()) {
    if (!frame.contains(R"("en":"presence")") || frame.contains(R"("status":"ping")")) continue;
    out << (frame.contains("linux") ? "first" : frame.contains(kIdleSent) ? "idle" : "active");
  }
  return out;
}

TEST(ActivityDetector, KeysAndPressesKeepTheUserActiveButHoverAndWheelDoNot) {
  CollaborationFixture f;
  auto* field = new QLineEdit();
  ActivityDetector detector(f.container.ref(), field);
  detector.resize(200, 100);
  detector.show();
  // Held until the end of the test so that the presence provider stays watched while time passes.
  auto watch = f.container.listen(presenceProvider, [](const auto*, const auto&) {});
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return presenceSwitches(f) == QStringList{"first"}; }));

  // Hover, wheel and a key release at 300 s do not restart the 600 s idle timer.
  passTime(f, 300s);
  QTest::mouseMove(field, QPoint(10, 10));
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(field, &wheel);
  QTest::keyRelease(field, Qt::Key_A);
  // 300 s + 300 s reach the 600 s limit only if none of the events in the middle restarted the
  // timer.
  passTime(f, 300s);
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).ownStatus == "idle"; }));

  // A key press goes back to active, once, and still reaches the field.
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A);
  // A second key while already active must not announce anything; the final list has a single
  // "active" between the two idles.
  QTest::keyClick(field, Qt::Key_B);
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).ownStatus == "active"; }));
  // The detector watches the keys without swallowing them, so both letters arrive in the field.
  EXPECT_EQ(field->text(), "ab");

  // A press at 300 s restarts the timer: not idle at 600 s, idle at 900 s.
  passTime(f, 300s);
  QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  passTime(f, 300s);
  // 600 s after the keys but only 300 s after the press, so still active. The next 300 s complete
  // a full 600 s since the press, and idle follows.
  EXPECT_EQ(f.container.read(presenceProvider).ownStatus, "active");
  passTime(f, 300s);
  ASSERT_TRUE(pumpUntil([&] { return presenceSwitches(f).size() == 4; })) << presenceSwitches(f).join(", ").toStdString();
  // The whole history in order. An extra entry would mean that a key, a press or a hover had
  // caused a switch of its own.
  EXPECT_EQ(presenceSwitches(f), (QStringList{"first", "idle", "active", "idle"}));
}

}  // namespace
}  // namespace qvtest
