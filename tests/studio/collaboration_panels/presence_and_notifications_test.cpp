// Presence, notifications and the discussion poll: the lists and the sign-out are the local server's;
// presence and pushed notifications come over the double's streams, scripted message by message. Faults
// injected: a failed preference save and a failed post list (500), and lists held back, to show what
// the studio keeps and shows then.

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/streams/method_stream.h"
#include "studio/events/app_event.h"
#include "studio/frame/notifications/notification_time.h"
#include "studio/providers/app_session.h"
#include "studio/providers/notification_preferences_provider.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/notification_stream_provider.h"
#include "studio/providers/presence_provider.h"
#include "studio/services/discussion_poll_service.h"
#include "tests/studio/collaboration_panels/collaboration_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "platform/json/json.h"
#include "server/local/store.h"
#include "tests/support/memory_secure_store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>

#include <memory>

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

// Drives the studio's presence, notification, preference and poll code through a
// CollaborationFixture, which joins a provider container, a scripted server and a clock the tests
// move by hand. A case signs in, pushes stream messages or calls the local server directly, then
// uses pumpUntil to let asynchronous work finish before it checks provider state, sent frames or
// stored rows. Time is advanced once the channel or answer it concerns is in place, because the
// timers are measured from there. presenceSent cuts sent frames down to their presence payloads so
// that they compare as whole strings, and notificationJson supplies both the stored and the pushed
// notifications.
QStringList presenceSent(const CollaborationFixture& f) {
  QStringList out;
  for (const QString& frame : f.sentValues()) {
    const int at = frame.indexOf(R"("o":)");
    // Skips the four characters of the "o" key with its colon and drops the frame's last two
    // characters, which close the objects around the payload. This relies on "o" being the frame's
    // last member.
    if (frame.contains(R"("en":"presence")")) out << frame.mid(at + 4).chopped(2);
  }
  return out;
}

// An event with whatever component and lines a case needs.
class PlainEvent final : public AppEvent {
 public:
  // Without a second argument the sub-description is an empty string, the case in which the
  // notification call must carry no body.
  PlainEvent(EventComponent component, QString text, QString second = {})
      : AppEvent(component), m_text(std::move(text)), m_second(std::move(second)) {}
  QString text() const override { return m_text; }
  QString subDescription() const override { return m_second; }

 private:
  QString m_text;
  QString m_second;
};

// The payloads are compared character for character, so key order counts. This one differs from
// kActive only by its platform, which is how the tests tell a channel's opening message from a
// later switch back to active.
const QString kActiveFirst =
    R"({"className":"PresenceMessage","data":{"__className__":"PresenceMessage","status":"active","platform":"linux"}})";
const QString kPing = R"({"className":"PresenceMessage","data":{"__className__":"PresenceMessage","status":"ping"}})";
const QString kIdle = R"({"className":"PresenceMessage","data":{"__className__":"PresenceMessage","status":"idle"}})";
const QString kActive = R"({"className":"PresenceMessage","data":{"__className__":"PresenceMessage","status":"active"}})";

TEST(Presence, FirstMessageNamesThePlatformThenOnlyIdleAndActiveSwitchesAndPings) {
  CollaborationFixture f;
  // The handle is never read, but it is held for the whole test so that the provider stays
  // listened to while time moves.
  auto watch = f.container.listen(presenceProvider, [](const auto*, const auto&) {});
  auto& presence = f.container.notifier(presenceProvider);
  presence.reportActivity();  // no channel yet: nothing, and no idle timer
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return presenceSent(f).size() == 1; }));
  EXPECT_EQ(presenceSent(f), QStringList{kActiveFirst});
  EXPECT_EQ(f.container.read(presenceProvider).ownStatus, "active");

  // Thirty seconds after the channel opened the second message is due, and it must be a ping
  // rather than another status.
  f.advance(30s);
  ASSERT_TRUE(pumpUntil([&] { return presenceSent(f).size() == 2; }));
  EXPECT_EQ(presenceSent(f)[1], kPing);
  presence.reportActivity();  // activity while active sends nothing
  // Fifty-nine steps of 10 s and one of 9 s make 599 s since the last activity, one short of the
  // 600 s idle limit. Had the activity at 30 s not restarted the timer, idle would have come 570 s
  // into this stretch and the check for active below would fail.
  for (int i = 0; i < 59; ++i) f.advance(10s);  // the timer restarted at 30 s
  f.advance(9s);
  // Lets a switch that came too early reach the provider before the status is read; otherwise the
  // check could pass on a stale value.
  flushEvents();
  EXPECT_EQ(f.container.read(presenceProvider).ownStatus, "active");
  f.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).ownStatus == "idle"; }));
  // Two reports in a row must give a single switch: the first turns idle into active, the second
  // finds the status already active.
  presence.reportActivity();
  presence.reportActivity();
  // Pings went out throughout the ten minutes, so they are filtered out here and the order of the
  // status messages can be checked without counting them.
  const auto switches = [&] {
    QStringList out;
    for (const QString& sent : presenceSent(f))
      if (sent != kPing) out << sent;
    return out;
  };
  ASSERT_TRUE(pumpUntil([&] { return switches().size() == 3; })) << switches().join(", ").toStdString();
  EXPECT_EQ(switches(), (QStringList{kActiveFirst, kIdle, kActive}));
}

TEST(Presence, KeepsOthersUntilTheyGoOfflineAndGoesOfflineOnAFailure) {
  CollaborationFixture f;
  auto watch = f.container.listen(presenceProvider, [](const auto*, const auto&) {});
  f.signIn(profileNamed(kMeId, "Me"));
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("presence").size() == 1; }));
  // Keeps the identifier of this opening of the stream, because both the pushes and the later
  // failure have to be aimed at it.
  const auto open = f.opensOf("presence").first();
  const QString other = QString::fromLatin1(kOtherId);
  auto push = [&](const char* status) {
    f.server.push(open, "AuthorPresence",
                  QStringLiteral(R"({"authorId":"%1","status":"%2","updatedAt":"2025-01-01T00:00:00.000Z"})")
                      .arg(other, QString::fromLatin1(status))
                      .toUtf8());
  };
  push("active");
  // Waiting after each push makes the three statuses separate steps: the entry is added, then
  // changed in place, then removed.
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).presences.count(other) == 1; }));
  push("idle");
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).presences.at(other).status == "idle"; }));
  push("offline");
  // An author who goes offline is taken out of the map altogether, not kept with an offline
  // status.
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).presences.empty(); }));

  // Ends the stream with an error rather than a normal close. The author's own status must drop to
  // offline without a sign-out.
  f.server.closeStream(open, "error");
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(presenceProvider).ownStatus == "offline"; }));
  // One second is enough for the channel to be opened again, and too short for a 30 s ping, so the
  // second presence message can only come from the reopening.
  f.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return presenceSent(f).size() == 2; }));
  // A reopened channel starts over with the message that names the platform, not with the shorter
  // kActive.
  EXPECT_EQ(presenceSent(f)[1], kActiveFirst);
}

// The title is put into the JSON text unescaped, so it must hold no quotes or backslashes. Author,
// component and creation time are the same for each result; only id and title tell two
// notifications apart.
QByteArray notificationJson(const char* id, const char* title) {
  return QStringLiteral(R"({"id":"%1","authorId":"%2","component":"task","title":"%3","isRead":false,"createdAt":"2025-01-01T00:00:00.000Z"})")
      .arg(QString::fromLatin1(id), QString::fromLatin1(kMeId), QString::fromLatin1(title))
      .toUtf8();
}

TEST(Notifications, PushesGoFirstOnceAndTheStreamPingsEvery30Seconds) {
  CollaborationFixture f;
  // The list comes from the local server, holding one notification the author already had; the pushes
  // are the double's stream messages.
  LocalBacking& backing = LocalBacking::of(f.server);
  // The old notification is created as this author and before the sign-in, so the first list the
  // studio loads already holds it.
  backing.actAs(QString::fromLatin1(kMeId));
  backing.route(QStringLiteral("notifications"), QStringLiteral("getNotifications"), {});
  ASSERT_TRUE(backing.call(QStringLiteral("notifications"), QStringLiteral("createNotification"),
                           Json{{"notification", parseJson(notificationJson("b0000000-0000-4000-8000-000000000001", "old"))}}));
  f.signIn(profileNamed(kMeId, "Me"));
  auto list = f.container.listen(notificationsProvider, [](const auto*, const auto&) {});
  auto stream = f.container.listen(notificationStreamProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(notificationsProvider).hasData(); }));
  // Compares only the start of the request, so that arguments after the limit may vary.
  EXPECT_TRUE(f.server.callsOf("notifications", "getNotifications")[0].raw.startsWith(
      QStringLiteral(R"({"authorProfileId":"%1","limit":20)").arg(kMeId).toUtf8()));
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("notificationUpdates").size() == 1; }));
  const auto open = f.opensOf("notificationUpdates").first();
  f.server.push(open, "AppNotification", notificationJson("b0000000-0000-4000-8000-000000000002", "new"));
  // Reuses the id of the stored notification under another title. The list must stay at two
  // entries and keep the title "old", which shows that the repeat is dropped by id and does not
  // replace what is there.
  f.server.push(open, "AppNotification", notificationJson("b0000000-0000-4000-8000-000000000001", "old again"));
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(notificationsProvider).value->size() == 2; }));
  // The wait above can be met by the first push alone, one old plus one new making two. This round
  // trip gives the repeated push time to arrive before the list is checked.
  ASSERT_TRUE(streamRoundTrip(f.server));
  const auto& shown = *f.container.read(notificationsProvider).value;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "new");
  EXPECT_EQ(shown[1].title, "old");

  f.advance(30s);
  // Nothing was sent on a stream before this, so the first sent value must itself be the ping,
  // here a plain String rather than a PresenceMessage.
  ASSERT_TRUE(pumpUntil([&] { return !f.sentValues().isEmpty(); }));
  EXPECT_TRUE(f.sentValues()[0].contains(R"("o":{"className":"String","data":"ping"})"));
}

TEST(Notifications, OnlyTaskAndCollaborationEventsBecomeNotifications) {
  CollaborationFixture f;
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  backing.route(QStringLiteral("notifications"), QStringLiteral("createNotification"), {});
  f.signIn(profileNamed(kMeId, "Me"));
  setupNotifications(f.container.ref());
  // The scene event goes first on purpose: if it became a notification it would take the place of
  // calls[0] and shift the two that are expected.
  AppEvent::fire(f.container.ref(), std::make_shared<const PlainEvent>(EventComponent::scene, "Edited scene"));
  AppEvent::fire(f.container.ref(), std::make_shared<const PlainEvent>(EventComponent::collaboration, "Created team \"A\""));
  AppEvent::fire(f.container.ref(), std::make_shared<const PlainEvent>(EventComponent::task, "Done", "second line"));
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("notifications", "createNotification").size() == 2; }));
  // Once two calls are seen, waits for their answers and then counts again, so that a late third
  // call is noticed and the rows are stored before they are read.
  ASSERT_TRUE(callsAnswered(f.client));
  const auto calls = f.server.callsOf("notifications", "createNotification");
  ASSERT_EQ(calls.size(), 2);
  EXPECT_TRUE(calls[0].raw.contains(R"("title":"Created team \"A\"")"));
  // An empty second line leaves the body key out of the request instead of sending an empty
  // string.
  EXPECT_FALSE(calls[0].raw.contains(R"("body")"));
  EXPECT_TRUE(calls[1].raw.contains(R"("component":"task","title":"Done","body":"second line")"));
  // What the server stored for the author.
  QStringList stored;
  for (const auto& row : backing.store().ofOwner(QStringLiteral("AppNotification"), QString::fromLatin1(kMeId))) {
    // A missing field reads as an empty string, so a notification without a body ends in a bare
    // separator, as in the expected collaboration row.
    const Json n = row.json();
    stored << jsonToQString(n.value("component", std::string())) + u'|' + jsonToQString(n.value("title", std::string())) + u'|' +
                  jsonToQString(n.value("body", std::string()));
  }
  // Sorted because the order in which the store returns rows is not part of what is tested.
  stored.sort();
  EXPECT_EQ(stored, (QStringList{R"(collaboration|Created team "A"|)", "task|Done|second line"}));
  // The hook is set outside the container, so it does not go away with the fixture. It is cleared
  // while the container still lives, so that events fired by later tests do not reach this one.
  setAppEventHook(nullptr);
}

TEST(Notifications, RelativeTimes) {
  // The instant is 23:46:40 in UTC, so the date expected for seven days earlier, 28/10/2025, is
  // the UTC day.
  const Timestamp now = Timestamp::fromMillis(1'762'300'000'000);  // 2025-11-04
  struct Case {
    std::int64_t agoSeconds;
    const char* text;
  };
  // The cases sit on the edges where the wording changes. A time 30 s in the future still reads as
  // just now; 59 s does too, while 60 s is a minute. 86340 s is 23 h 59 min and rounds down to
  // 23h, six days and 23 hours round down to 6d, and a full seven days switch to a date written
  // day first.
  const Case cases[] = {{-30, "Just now"},    {59, "Just now"},        {60, "1m ago"},   {5 * 60, "5m ago"},
                        {86340, "23h ago"},   {6 * 86400 + 82800, "6d ago"}, {7 * 86400, "28/10/2025"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(_formatTime(Timestamp::fromMillis(now.millis() - c.agoSeconds * 1000), now), c.text);
  }
}

TEST(NotificationPreferences, MergesWithBothAndRollsBackARefusedSave) {
  CollaborationFixture f;
  // The author's choices on the local server, made through its own calls; a group chosen twice keeps
  // the later choice.
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  for (const char* method : {"getPreferences", "setPreference"})
    backing.route(QStringLiteral("notificationPreferences"), QString::fromLatin1(method), {});
  for (const auto& [group, channel] : {std::pair{"backup", "none"}, std::pair{"teamMembership", "email"}, std::pair{"teamMembership", "inApp"}})
    ASSERT_TRUE(backing.call(QStringLiteral("notificationPreferences"), QStringLiteral("setPreference"),
                             Json{{"group", group}, {"channel", channel}}));
  auto watch = f.container.listen(notificationPreferencesProvider, [](const auto*, const auto&) {});
  // Before anyone signs in the provider already has a value, an empty map.
  EXPECT_TRUE(f.container.read(notificationPreferencesProvider).value->empty());
  f.signIn(profileNamed(kMeId, "Me"));
  // Having data is not enough to wait for, since the empty map from before the sign-in may count
  // as data too; the map must also have filled.
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(notificationPreferencesProvider).hasData() &&
                                     !f.container.read(notificationPreferencesProvider).value->empty(); }));
  // Two groups were never chosen and come out as both. The order matters: backup stands last, and
  // the check during the save reads it through back().
  const NotificationPreferenceMap expected{{NotificationEventGroup::teamMembership, NotificationChannel::inApp},
                                           {NotificationEventGroup::bookCollaboration, NotificationChannel::both},
                                           {NotificationEventGroup::taskAssignment, NotificationChannel::both},
                                           {NotificationEventGroup::backup, NotificationChannel::none}};
  EXPECT_EQ(*f.container.read(notificationPreferencesProvider).value, expected);

  // Refuses the next save. The one after it has no scripted reply and reaches the local server
  // again.
  f.server.expect("notificationPreferences", "setPreference", FakeServer::Reply::statusOnly(500, "boom"));
  auto save = f.container.notifier(notificationPreferencesProvider)
                  .setPreference(NotificationEventGroup::backup, NotificationChannel::email);
  // Read before the save is awaited: the new channel shows at once, ahead of the server's answer.
  EXPECT_EQ(f.container.read(notificationPreferencesProvider).value->back().second, NotificationChannel::email);
  EXPECT_ANY_THROW(await(std::move(save)));
  // After the refusal the whole map must match, so the rollback may not disturb the other groups.
  EXPECT_EQ(*f.container.read(notificationPreferencesProvider).value, expected);
  // The stored choices, as the server holds them.
  const auto storedChannels = [&] {
    QStringList out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("UserNotificationPreference")))
      out << jsonToQString(row.json().value("eventGroup", std::string())) + u' ' + jsonToQString(row.json().value("channel", std::string()));
    out.sort();
    return out;
  };
  // The server holds only the two explicit choices: the groups filled in with both are never
  // written back, and the refused email left no trace.
  EXPECT_EQ(storedChannels(), (QStringList{"backup none", "teamMembership inApp"}));
  await(f.container.notifier(notificationPreferencesProvider).setPreference(NotificationEventGroup::backup, NotificationChannel::email));
  EXPECT_EQ(storedChannels(), (QStringList{"backup email", "teamMembership inApp"}));
}

// The board and the author's lists are the local server's; the double injects only the failed check (a 500).
TEST(DiscussionPoll, AFailedCheckLooksAtItsPeriodAgainAndAnOfflinePollWaits) {
  CollaborationFixture f;
  LocalBacking& backing = LocalBacking::of(f.server);
  // As a moderator this author can approve the post that the poll is meant to find later.
  backing.actAs(QString::fromLatin1(kMeId));  // the server's first author, so a moderator
  backing.addAuthor(QString::fromLatin1(kOtherId));
  for (auto [endpoint, method] : {std::pair{"discussion", "getPosts"}, std::pair{"discussion", "getMyPosts"},
                                  std::pair{"bugReport", "listMyReports"}, std::pair{"supportTicket", "listMyTickets"},
                                  std::pair{"task", "getTasks"}, std::pair{"notifications", "createNotification"}})
    backing.route(QString::fromLatin1(endpoint), QString::fromLatin1(method), {});
  // The server stamps posts with its own time: the periods start from it.
  f.clock.setNow(Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch() - 1000));
  f.signIn(profileNamed(kMeId, "Me"));
  f.connectivity->report({"wifi"});
  auto online = f.container.listen(connectivityProvider, [](const auto*, const auto&) {});
  DiscussionPollService service(f.clock);
  // Remembered because start() opens the first period of the checks at this moment, and a failed
  // check has to come back to it.
  const Timestamp started = f.clock.now();
  service.start(f.container.ref());
  // Moves time on by five minutes and then runs the poll by hand, so that the test can await its
  // end instead of depending on the timer.
  f.clock.setNow(Timestamp::fromMillis(f.clock.now().millis() + 300'000));
  const Timestamp firstPoll = f.clock.now();
  f.server.expect("discussion", "getPosts", FakeServer::Reply::statusOnly(500, "down"));
  await(service._poll());
  // Each check keeps a period of its own. The failed one still begins at the start, while the bug
  // report check, which succeeded in the same poll, has moved on to the time of that poll.
  EXPECT_EQ(service.periodStart(DiscussionPollService::NewPosts), started);
  EXPECT_EQ(service.periodStart(DiscussionPollService::BugReportComments), firstPoll);

  // Offline: nothing is asked and the periods stay.
  f.connectivity->report({"none"});
  // The service must have seen the change of connection before the poll, or it would still take
  // itself to be online.
  flushEvents();
  // Counts calls of every kind, so one request to any endpoint while offline would show.
  const auto asked = f.server.calls().size();
  f.clock.setNow(Timestamp::fromMillis(f.clock.now().millis() + 300'000));
  await(service._poll());
  EXPECT_EQ(f.server.calls().size(), asked);
  EXPECT_EQ(service.periodStart(DiscussionPollService::NewPosts), started);

  // Back online, a post written during the failed period is still found.
  f.connectivity->report({"wifi"});
  flushEvents();
  // Another author's post, written during the failed period and approved.
  const std::optional<Json> post =
      backing.callAs(QString::fromLatin1(kOtherId), QStringLiteral("discussion"), QStringLiteral("createPost"),
                     Json{{"authorId", kOtherId}, {"title", "Hello"}, {"body", "b"}, {"tags", Json::array()}});
  ASSERT_TRUE(post);
  // Proves the post lies in the failed period. The clock was set one second behind real time, so
  // the post is stamped shortly after the start, well before firstPoll five minutes on. Had the
  // period moved to firstPoll in spite of the failure, the post would be missed.
  ASSERT_LT(Timestamp::parseIso(post->at("createdAt").get<std::string>()).millis(), firstPoll.millis());
  ASSERT_TRUE(backing.call(QStringLiteral("discussion"), QStringLiteral("approvePost"),
                           Json{{"moderatorId", kMeId}, {"postId", post->at("id")}}));
  // This poll runs ten minutes after the start and covers both the failed and the offline stretch
  // in one go.
  await(service._poll());
  // The author's notification of it, as the server stored it.
  const auto noticeTitles = [&] {
    QStringList out;
    for (const auto& row : backing.store().ofOwner(QStringLiteral("AppNotification"), QString::fromLatin1(kMeId)))
      out << jsonToQString(row.json().value("title", std::string()));
    return out;
  };
  ASSERT_TRUE(pumpUntil([&] { return !noticeTitles().isEmpty(); }));
  EXPECT_EQ(noticeTitles(), QStringList{QStringLiteral("New discussion post: \"Hello\"")});
  // Only now, after a check that succeeded, does the period move up to the current time.
  EXPECT_EQ(service.periodStart(DiscussionPollService::NewPosts), f.clock.now());
  service.stop();
}

// The service goes with the title bar; answers that arrive after it ends the poll there.
TEST(DiscussionPoll, AnswersArrivingAfterTheServiceWentEndThePoll) {
  CollaborationFixture f;
  // The local server's answers, each held back (the fault injected) so the service goes first.
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  for (auto [endpoint, method] : {std::pair{"discussion", "getPosts"}, std::pair{"discussion", "getMyPosts"},
                                  std::pair{"bugReport", "listMyReports"}, std::pair{"supportTicket", "listMyTickets"},
                                  std::pair{"task", "getTasks"}})
    backing.route(QString::fromLatin1(endpoint), QString::fromLatin1(method), {}, {}, {}, [] { return 50; });
  f.signIn(profileNamed(kMeId, "Me"));
  f.connectivity->report({"wifi"});
  auto online = f.container.listen(connectivityProvider, [](const auto*, const auto&) {});
  // Held by pointer so that it can be destroyed in the middle of the test, before the fixture and
  // the pending poll.
  auto service = std::make_unique<DiscussionPollService>(f.clock);
  service->start(f.container.ref());
  f.clock.setNow(Timestamp::fromMillis(f.clock.now().millis() + 300'000));
  auto polling = service->_poll();
  // Guards the point of the test: had the poll already finished, destroying the service would
  // prove nothing.
  ASSERT_FALSE(polling.isReady());
  service.reset();
  // The poll must still come to an end when its answers find the service gone, rather than stay
  // pending.
  ASSERT_TRUE(pumpUntil([&] { return polling.isReady(); }));
  EXPECT_TRUE(callsAnswered(f.client));
}

// The poller follows the sign-in: a sign-out ends the poll under way at its next answer and stops the
// timer, and the next sign-in starts it again.
TEST(DiscussionPoll, ASignOutEndsThePollUnderWayAndTheNextSignInStartsItAgain) {
  CollaborationFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  f.connectivity->report({"wifi"});
  auto online = f.container.listen(connectivityProvider, [](const auto*, const auto&) {});
  auto session = std::make_shared<AppSession>();
  // The store comes before the manager, which is built on a reference to it; the session owns
  // both.
  session->secureStore = std::make_unique<MemorySecureStore>();
  session->signIn = std::make_unique<SignInManager>(*session->secureStore, f.clock);
  session->signIn->attach(f.client);
  // The studio holds a session of its own on the local server, which its sign-out ends there.
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  backing.routeAsCaller(QStringLiteral("authCore.status"), QStringLiteral("signOutDevice"));
  // Counts every session on the server and gives -1 if the query yields no row, so a failed query
  // cannot pass for a count.
  const auto sessions = [&] {
    QSqlQuery q = backing.store().run(QStringLiteral("SELECT COUNT(*) FROM sessions"));
    return q.next() ? q.value(0).toInt() : -1;
  };
  await(session->signIn->storeSignIn(
      SignInResult{.authStrategy = QStringLiteral("session"), .token = backing.signInAgain(),
                   .authUserId = Uuid::parse(QString::fromLatin1(kMeId)), .scopeNames = {}}));
  f.container.notifier(appSessionProvider).set(session);
  // Taken after signInAgain has added the studio's session, so the sign-out must bring it down by
  // exactly one.
  const int signedIn = sessions();

  // The lists are the local server's. One approved post of the author's own, whose comments the poll
  // would ask for once the list is in; the list is held back (the fault injected) so the sign-out comes
  // first.
  const std::optional<Json> mine = backing.call(QStringLiteral("discussion"), QStringLiteral("createPost"),
                                                Json{{"authorId", kMeId}, {"title", "Mine"}, {"body", "b"}, {"tags", Json::array()}});
  ASSERT_TRUE(mine);
  ASSERT_TRUE(backing.call(QStringLiteral("discussion"), QStringLiteral("approvePost"),
                           Json{{"moderatorId", kMeId}, {"postId", mine->at("id")}}));
  backing.route(QStringLiteral("discussion"), QStringLiteral("getMyPosts"), {}, {}, {}, [] { return 50; });
  for (auto [endpoint, method] : {std::pair{"discussion", "getPosts"}, std::pair{"discussion", "getComments"},
                                  std::pair{"bugReport", "listMyReports"}, std::pair{"supportTicket", "listMyTickets"},
                                  std::pair{"task", "getTasks"}})
    backing.route(QString::fromLatin1(endpoint), QString::fromLatin1(method), {});

  DiscussionPollService service(f.clock);
  service.start(f.container.ref());
  ASSERT_TRUE(service.isPolling());
  f.clock.setNow(Timestamp::fromMillis(f.clock.now().millis() + 300'000));
  auto polling = service._poll();
  // The poll is now waiting on the held list, the moment at which the sign-out has to catch it.
  ASSERT_TRUE(pumpUntil([&] { return !f.server.callsOf("discussion", "getMyPosts").isEmpty(); }));
  await(session->signIn->signOutDevice());
  EXPECT_FALSE(service.isPolling());
  EXPECT_EQ(sessions(), signedIn - 1) << "the server ended the studio's session";
  ASSERT_TRUE(pumpUntil([&] { return polling.isReady(); }));
  // The approved post would have led to a request for its comments, so the absence of one shows
  // that the poll stopped at the list's answer.
  EXPECT_TRUE(f.server.callsOf("discussion", "getComments").isEmpty()) << "the poll went on after the sign-out";

  const auto asked = f.server.callsOf("discussion", "getPosts").size();
  // 900 s is three times the 300 s that bring a poll at the end of this test, so a timer left
  // running would have fired.
  f.advance(std::chrono::seconds(900));
  EXPECT_EQ(f.server.callsOf("discussion", "getPosts").size(), asked) << "the timer polled for nobody";

  // Needs a fresh token, because the sign-out ended the session the earlier one belonged to.
  await(session->signIn->storeSignIn(
      SignInResult{.authStrategy = QStringLiteral("session"), .token = backing.signInAgain(),
                   .authUserId = Uuid::parse(QString::fromLatin1(kMeId)), .scopeNames = {}}));
  // start() is not called again: the service takes up polling from the sign-in alone.
  EXPECT_TRUE(service.isPolling());
  // The start-up check goes out first; time moves on once it is answered, so it cannot time out.
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("task", "getTasks").size() == 2; }));
  ASSERT_TRUE(callsAnswered(f.client));
  f.advance(std::chrono::seconds(300));
  // Nothing calls _poll by hand this time, so a further request for posts has to come from the
  // restarted timer.
  EXPECT_TRUE(pumpUntil([&] { return f.server.callsOf("discussion", "getPosts").size() > asked; }));
  service.stop();
  // Locals are destroyed in reverse order, so the session and its manager would go before the
  // fixture. The container and the client, which live longer, have to let go of them first.
  f.container.notifier(appSessionProvider).set(nullptr);
  f.client.setKeyProvider(nullptr);
}

}  // namespace
}  // namespace qvtest
