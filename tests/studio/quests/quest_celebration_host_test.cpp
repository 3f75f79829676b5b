// The celebration host on a fake clock over the local server: one card at a time, each for 6 s
// unless dismissed, each acknowledged once, nothing drawn while quests are off.

#include "studio/quests/quest_celebration_host.h"

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/quests/confetti_burst.h"
#include "studio/services/quest_tracker.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvtest::FakeServer;
using Reply = FakeServer::Reply;
using test::pumpUntil;

// Each call mints a new id, so two completions with the same name are still two completions. To
// publish a duplicate, a test publishes the same object twice. The 40 points are what the card's
// message is checked against.
QuestCompletion completion(const char* name, bool leveledUp = false, std::int64_t levelAfter = 2) {
  QuestCompletion c{};
  c.authorId = Uuid::mint();
  c.questName = QString::fromLatin1(name);
  c.pointsAwarded = 40;
  c.levelAfter = levelAfter;
  c.leveledUp = leveledUp;
  return c;
}

// Counts profile loads for the whole program and is not reset between tests, so a test compares it
// with a value it took earlier, not with a fixed number.
int profileLoads = 0;
QCoro::Task<AuthorProfile> countedProfile() {
  ++profileLoads;
  co_return AuthorProfile{};
}

// Later members hold pointers or references to earlier ones: the client uses the server and the
// clock, the tracker the bus. Destruction runs the other way, so the window goes before the
// container, tracker and bus its host was given. Keep that order when adding a member. The lambdas
// capture this, so a world must not be copied or moved.
struct HostWorld {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  QuestCelebrationBus bus;
  QuestTracker tracker{appEventBus(), bus};
  bool questsOn = true;
  state::Container container{{
      serverClientProvider.overrideWithValue(&client),
      clockProvider.overrideWithValue(&clock),
      authorProfileProvider.overrideWith([](state::Ref&) { return countedProfile(); }),
      questsEnabledProvider.overrideWith([this](state::Ref&) { return questsOn; }),
  }};
  QWidget window;
  QuestCelebrationHost* host = nullptr;

  int slowNextAckMs = 0;  // the local server's answer to the next acknowledgement is held back this long

  // The local server behind the double keeps the author's completions and their acknowledgements.
  // Faults only: a slow acknowledgement.
  HostWorld() {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    backing.route(QStringLiteral("quest"), QStringLiteral("getPendingCelebrations"), {});
    // std::exchange hands over the delay and puts 0 back, so one slow answer is followed by quick
    // ones.
    backing.route(QStringLiteral("quest"), QStringLiteral("acknowledgeCompletions"), {}, {}, {},
                  [this] { return std::exchange(slowNextAckMs, 0); });
    tracker.setClientSource([this] { return &client; });
    window.resize(900, 700);
    host = new QuestCelebrationHost(container.ref(), new QWidget, tracker, bus, &window);
    host->resize(window.size());
  }
  QList<FakeServer::Call> acks() const { return server.callsOf("quest", "acknowledgeCompletions"); }
  qsizetype fetches() const { return server.callsOf("quest", "getPendingCelebrations").size(); }
  // Tells which completion is current, not whether a card is drawn: with quests off it still gives
  // a name. An empty string means none is current.
  QString shownName() const { return host->current() ? host->current()->questName : QString(); }
  QString message() const {
    auto* label = host->cardLayer() ? host->cardLayer()->findChild<QLabel*>(QStringLiteral("questCelebrationMessage")) : nullptr;
    return label ? label->text() : QString();
  }
  // The completions the server answers for a plot the author made, through its own call.
  std::vector<QuestCompletion> completePlotQuest() {
    // Asks the local server directly, not through the client. Nothing here puts the new completion
    // on the bus: a test publishes it or lets the tracker fetch it. No answer gives an empty list,
    // which the callers' size checks catch.
    const auto answer = qvtest::LocalBacking::of(server).call(QStringLiteral("quest"), QStringLiteral("recordAction"),
                                                              Json{{"goalType", "plotsCreated"}, {"amount", 1}});
    std::vector<QuestCompletion> out;
    if (answer)
      for (const Json& c : *answer) out.push_back(fromJson<QuestCompletion>(c));
    return out;
  }
  // The names of the completions the server still holds as waiting for a celebration.
  QStringList pendingOnServer() {
    // This question also goes straight to the local server and does not count in fetches(): the
    // fetch test asks it before the window is shown and still expects 1 after the first fetch.
    QStringList out;
    const Json listed = qvtest::LocalBacking::of(server)
                            .call(QStringLiteral("quest"), QStringLiteral("getPendingCelebrations"), Json::object())
                            .value_or(Json::array());
    for (const Json& c : listed) out << QString::fromStdString(c.at("questName").get<std::string>());
    return out;
  }
  void switchQuests(bool on) {
    questsOn = on;
    container.ref().invalidate(questsEnabledProvider);
    ASSERT_TRUE(pumpUntil([&] { return container.ref().read(questsEnabledProvider) == on; }));
  }
};

TEST(QuestCelebrationHost, ShowsCompletionsOneAtATimeForSixSecondsEachAndAcknowledgesEach) {
  HostWorld w;
  w.window.show();
  // Watched, as the pages watch it, so an invalidation loads it again.
  auto profileWatch = w.container.listen(authorProfileProvider, [](const auto*, const auto&) {});
  // The first load has to be over before the count is taken, or it could pass for the reload
  // checked below.
  ASSERT_TRUE(pumpUntil([&] { return w.container.ref().read(authorProfileProvider).hasData(); }));
  const QuestCompletion first = completion("Five scenes this week");
  const QuestCompletion second = completion("Daily sprint", true, 4);
  w.bus.publish(first);
  w.bus.publish(second);
  w.bus.publish(first);  // again, while its card is shown: ignored
  w.bus.publish(second);  // again, while it waits: ignored
  EXPECT_EQ(w.shownName(), "Five scenes this week");
  // Four publishes leave one card shown and one waiting; queued() does not count the shown one.
  EXPECT_EQ(w.host->queued(), 1);
  EXPECT_TRUE(w.host->cardVisible());
  EXPECT_TRUE(w.host->confetti()->isEmitting());
  EXPECT_EQ(w.message(), "Congratulations, you completed \"Five scenes this week\" and have been awarded 40 points!");
  EXPECT_EQ(w.host->cardLayer()->findChild<QWidget*>(QStringLiteral("questCelebrationLevelUp")), nullptr);
  w.clock.advance(2s);
  EXPECT_FALSE(w.host->confetti()->isEmitting()) << "confetti emits for 2 s";

  // With the 2 s above this makes 5.999 s, one millisecond short of the card's time, so nothing is
  // acknowledged yet. The 1 ms that follows completes the 6 s.
  w.clock.advance(3999ms);
  EXPECT_TRUE(w.acks().isEmpty());
  const int loadsBefore = profileLoads;
  w.clock.advance(1ms);
  ASSERT_TRUE(pumpUntil([&] { return w.shownName() == "Daily sprint"; }));
  ASSERT_EQ(w.acks().size(), 1);
  EXPECT_EQ(parseJson(w.acks()[0].raw)["ids"], parseJson(QByteArray("[\"" + first.id.toString().toUtf8() + "\"]")));
  EXPECT_TRUE(w.host->confetti()->isEmitting()) << "each card has its own burst";
  auto* pill = w.host->cardLayer()->findChild<QLabel*>(QStringLiteral("questCelebrationLevelUpText"));
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->text(), "Level up! You reached level 4");
  // The acknowledgement reloads the profile shown elsewhere.
  EXPECT_TRUE(pumpUntil([&] { return profileLoads > loadsBefore; }));

  w.clock.advance(6s);
  ASSERT_TRUE(pumpUntil([&] { return !w.host->current().has_value(); }));
  EXPECT_EQ(w.acks().size(), 2);
  EXPECT_FALSE(w.host->cardVisible());
}

TEST(QuestCelebrationHost, AwesomeDismissesAtOnceAndADoubleTapAcknowledgesOnce) {
  HostWorld w;
  w.window.show();
  // The first acknowledgement is slow, so a second tap lands while it is in flight.
  w.slowNextAckMs = 200;
  w.bus.publish(completion("Outline a chapter"));
  w.bus.publish(completion("Write a scene"));
  w.bus.publish(completion("Export a book"));
  // At 2 s the card has 4 s left, so its own timer cannot be what takes it away.
  w.clock.advance(2s);
  auto* awesome = w.host->cardLayer()->findChild<QPushButton*>(QStringLiteral("questCelebrationAwesome"));
  ASSERT_NE(awesome, nullptr);
  QTest::mouseClick(awesome, Qt::LeftButton);
  // The button, the host's own method and the click below all dismiss the same card. The last two
  // come while the first acknowledgement is held back, and must neither send another nor take the
  // next card with them.
  w.host->dismiss();
  QTest::mouseClick(w.host->cardLayer(), Qt::LeftButton, {}, QPoint(5, 5));  // the backdrop
  ASSERT_TRUE(pumpUntil([&] { return w.shownName() == "Write a scene"; }));
  EXPECT_EQ(w.acks().size(), 1);
  EXPECT_EQ(w.host->queued(), 1) << "nothing was skipped";
  // A fresh 6 s for the next card.
  w.clock.advance(5999ms);
  // A timer left over from the first card would have fired 4 s into this one.
  EXPECT_EQ(w.shownName(), "Write a scene");
  w.clock.advance(1ms);
  ASSERT_TRUE(pumpUntil([&] { return w.shownName() == "Export a book"; }));
  EXPECT_EQ(w.acks().size(), 2);
}

TEST(QuestCelebrationHost, WithQuestsOffNothingIsDrawnButCompletionsAreStillAcknowledged) {
  HostWorld w;
  w.window.show();
  w.switchQuests(false);
  // The completion has to come from the server, since the test later asks the server whether it is
  // still waiting.
  const std::vector<QuestCompletion> unseen = w.completePlotQuest();
  ASSERT_EQ(unseen.size(), 1u);
  w.bus.publish(unseen[0]);
  // It is current although nothing is drawn, so its 6 s run and end in the same acknowledgement.
  EXPECT_EQ(w.shownName(), unseen[0].questName);
  EXPECT_FALSE(w.host->cardVisible());
  EXPECT_FALSE(w.host->confetti()->isVisible());
  w.clock.advance(6s);
  ASSERT_TRUE(pumpUntil([&] { return w.acks().size() == 1 && !w.host->current(); }));
  EXPECT_TRUE(w.pendingOnServer().isEmpty()) << "the server holds the unseen one as celebrated";
  w.switchQuests(true);
  w.bus.publish(completion("Seen"));
  EXPECT_TRUE(w.host->cardVisible());
}

TEST(QuestCelebrationHost, FetchesAfterTheFirstFrameEveryTwentySecondsAndOnResume) {
  HostWorld w;
  EXPECT_EQ(w.fetches(), 0);
  const std::vector<QuestCompletion> held = w.completePlotQuest();
  ASSERT_EQ(held.size(), 1u);
  const QString name = held[0].questName;
  EXPECT_EQ(w.pendingOnServer(), QStringList{name});
  w.window.show();
  ASSERT_TRUE(pumpUntil([&] { return w.shownName() == name; }));
  EXPECT_EQ(w.fetches(), 1);
  EXPECT_EQ(w.message(), "Congratulations, you completed \"" + name + "\" and have been awarded " +
                             QString::number(held[0].pointsAwarded) + " points!");
  w.clock.advance(20s);
  // The 20 s bring the second fetch and also outlast the card's 6 s. Waiting for the tracker to be
  // idle keeps that fetch apart from the one the resume starts.
  ASSERT_TRUE(pumpUntil([&] { return w.fetches() == 2 && !w.tracker.busy(); }));
  // Emitted by hand, so the test does not depend on real focus changes. The clock stands still
  // from here on, so the third fetch comes from the resume and not from the interval.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(pumpUntil([&] { return w.fetches() == 3; }));
  // Its card's time up, it was acknowledged once and the server holds it as celebrated.
  ASSERT_TRUE(pumpUntil([&] { return w.acks().size() == 1 && !w.host->current(); }));
  EXPECT_TRUE(w.pendingOnServer().isEmpty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(QuestCelebrationHost, TheCardStaysAboveADialogOpenedAfterIt) {
  HostWorld w;
  w.window.show();
  w.bus.publish(completion("Over the dialog"));
  ASSERT_TRUE(w.host->cardVisible());
  auto* dialog = new QuorvantaDialog(w.container.ref(), QStringLiteral("Rename chapter"), new QLabel(QStringLiteral("A dialog")));
  DialogHost* dialogs = DialogHost::of(&w.window);
  dialogs->push(dialog);
  // Qt keeps sibling widgets in stacking order in children(), the topmost last, so a higher index
  // means drawn above. indexOf gives -1 for a widget that is not a direct child of the window,
  // which fails the check for the card layer.
  const auto above = [&] {
    const QObjectList order = w.window.children();
    return order.indexOf(w.host->cardLayer()) > order.indexOf(dialogs);
  };
  ASSERT_TRUE(pumpUntil(above));
}

}  // namespace
}  // namespace qv
