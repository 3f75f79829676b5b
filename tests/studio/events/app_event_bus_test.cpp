/*
 * Follows an app event from the moment it is posted to the activity entry written for it. The
 * first tests use an AppEventBus of their own, to fix the order of delivery and what a throwing
 * subscriber does to the others. AppEvent::fire is then run against the shared bus, a state
 * container and the app-wide hook, which have to react in that order. Last, an ActivityLogger
 * listens to a private bus and hands its entries to a fake writer, so a test can see what was sent
 * or make a write fail. Shared state, namely the message handler and the hook, has to be put back
 * before a test ends.
 */
#include "studio/events/activity_logger.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/collaboration_events.h"
#include "studio/events/fired_events.h"
#include "studio/events/manuscript_events.h"

#include "platform/core/errors.h"
#include "platform/state/container.h"
#include "studio/providers/author_activity_log_provider.h"
#include "tests/support/await_task.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace qv {
namespace {

// qInstallMessageHandler takes a plain function with no room for user data, so the handler finds
// its list through this pointer. It is null while no DebugLog is alive.
QStringList* g_debugLines = nullptr;

// The message type is ignored, so warnings land in the list beside debug lines, and nothing is
// passed on to the previous handler.
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (g_debugLines) g_debugLines->append(message);
}

// Collects the debug log while alive.
struct DebugLog {
  QStringList lines;
  QtMessageHandler previous;
  DebugLog() {
    // Set before the handler goes in, so that no message finds it null. The destructor takes the
    // steps in reverse and clears the pointer instead of restoring it, so only one DebugLog may be
    // alive at a time.
    g_debugLines = &lines;
    previous = qInstallMessageHandler(captureDebug);
  }
  ~DebugLog() {
    qInstallMessageHandler(previous);
    g_debugLines = nullptr;
  }
};

AppEventPtr anEvent(QString title = "Dawn") { return std::make_shared<const SceneDeletedEvent>(std::move(title)); }

TEST(AppEventBus, DeliversEachPostToTheSubscribersOfThatMoment) {
  AppEventBus bus;
  QStringList seen;
  auto first = bus.subscribe([&](const AppEventPtr& e) { seen << "first " + e->text(); });
  const AppEventPtr event = anEvent();
  bus.post(event);
  bus.post(event);  // the same object twice reaches everyone twice
  AppEventSubscription late;
  auto second = bus.subscribe([&](const AppEventPtr& e) {
    seen << "second " + e->text();
    // Subscribed during a post: waits for the next one.
    if (!late.isActive()) late = bus.subscribe([&](const AppEventPtr&) { seen << "late"; });
  });
  // "Dusk" reaches first and then second, whose callback adds late in the middle of this post.
  // late hears nothing until "Noon", and by then isActive() keeps second from subscribing it
  // again.
  bus.post(anEvent("Dusk"));
  EXPECT_EQ(seen, (QStringList{R"(first Deleted scene "Dawn")", R"(first Deleted scene "Dawn")",
                               R"(first Deleted scene "Dusk")", R"(second Deleted scene "Dusk")"}));
  first.cancel();
  seen.clear();
  bus.post(anEvent("Noon"));
  EXPECT_EQ(seen, (QStringList{R"(second Deleted scene "Noon")", "late"}));
  // The two left are second and late; cancelling first took it out of the count.
  EXPECT_EQ(bus.subscriberCount(), 2);
}

TEST(AppEventBus, AThrowingSubscriberIsLoggedAndTheOthersStillHearTheEvent) {
  DebugLog log;
  AppEventBus bus;
  int heard = 0;
  // Subscribed ahead of the good one, so the exception is thrown before the other's turn comes.
  auto bad = bus.subscribe([](const AppEventPtr&) { throw Error("listener broke"); });
  auto good = bus.subscribe([&](const AppEventPtr&) { ++heard; });
  bus.post(anEvent());
  EXPECT_EQ(heard, 1);
  ASSERT_EQ(log.lines.size(), 1);
  EXPECT_EQ(log.lines[0], "Error delivering an event: listener broke, <no stack>");
}

// A QCoro task runs as soon as it is called, so the word is in the list by the time the provider
// has its task, without an event loop.
QCoro::Task<std::vector<ActivityLog>> recordBuild(QStringList* order) {
  order->append("invalidate");
  co_return std::vector<ActivityLog>{};
}

TEST(AppEventFire, PostsThenInvalidatesTheActivityLogThenCallsTheHook) {
  QStringList order;
  // Stands in for the activity log: reloads as that does, on every counted event.
  state::Container c({authorActivityLogProvider.overrideWith([&](state::Ref& ref) {
    ref.watch(firedEventsProvider);
    return recordBuild(&order);
  })});
  auto feed = c.listen(authorActivityLogProvider, [](const auto*, const auto&) {});
  order.clear();  // the first load
  auto onBus = appEventBus().subscribe([&](const AppEventPtr&) { order << "bus"; });
  setAppEventHook([&](const AppEventPtr& e) { order << "hook " + e->text(); });

  // Both callbacks and the reload write into the same list, which makes their order visible in a
  // single comparison.
  AppEvent::fire(c.ref(), anEvent());
  EXPECT_EQ(order, (QStringList{"bus", "invalidate", R"(hook Deleted scene "Dawn")"}));

  setAppEventHook([&](const AppEventPtr&) { order << "second hook"; });  // replaces the first
  order.clear();
  AppEvent::fire(c.ref(), anEvent());
  EXPECT_EQ(order, (QStringList{"bus", "invalidate", "second hook"}));

  // The hook is held outside this test and captures the local list by reference, so it must be
  // gone before the list is. The last fire also shows that the reload needs neither hook nor
  // subscriber.
  setAppEventHook(nullptr);
  onBus.cancel();
  order.clear();
  AppEvent::fire(c.ref(), anEvent());
  EXPECT_EQ(order, QStringList{"invalidate"});
}

// --- activity logger ---

struct Sent {
  std::vector<ActivityLog> entries;
  QStringList failFor;  // descriptions whose write fails
};

// The entry is taken by value, so the coroutine owns it. A throw in here is kept in the task and
// surfaces where that is awaited, not at the call.
QCoro::Task<void> sendEntry(Sent* sent, ActivityLog log) {
  if (sent->failFor.contains(log.description)) throw Error("server down");
  sent->entries.push_back(std::move(log));
  co_return;
}

// The logger comes last because its callbacks use the members above it, which are therefore built
// before it and destroyed after it. The callbacks capture this, so a fixture must stay where it
// was made.
struct LoggerFixture {
  AppEventBus bus;
  Sent sent;
  std::optional<AuthorProfile> profile;
  int logged = 0;
  ActivityLogger logger{bus,
                        {.profileInUse = [this] { return profile; },
                         .logActivity = [this](ActivityLog log) { return sendEntry(&sent, std::move(log)); },
                         .onLogged = [this] { ++logged; }}};
  LoggerFixture() { logger.listen(); }
};

TEST(ActivityLogger, BuildsOneEntryPerEventWithTheProfileInUse) {
  LoggerFixture f;
  f.bus.post(anEvent());
  EXPECT_TRUE(f.sent.entries.empty());  // nobody signed in: nothing sent

  AuthorProfile impersonated{};
  // A fixed id of its own, so the check on authorId cannot pass with a default one.
  impersonated.id = Uuid::parse(QStringView(u"0b0e7a34-6a0e-4c8e-9c39-2f1f1c1d2e3f"));
  f.profile = impersonated;
  const AppEventPtr withSecondLine = std::make_shared<const BookDeletedEvent>("Harrowgate Tides", "Saga");
  f.bus.post(anEvent());
  f.bus.post(withSecondLine);
  ASSERT_TRUE(test::pumpUntil([&] { return f.logged == 2; }));
  ASSERT_EQ(f.sent.entries.size(), 2u);
  const ActivityLog& first = f.sent.entries[0];
  EXPECT_EQ(first.component, EventComponent::scene);
  EXPECT_EQ(first.description, R"(Deleted scene "Dawn")");
  EXPECT_EQ(first.subDescription, QString(""));  // sent empty, not left out
  EXPECT_EQ(first.authorId, impersonated.id);
  EXPECT_FALSE(first.author.has_value());
  EXPECT_EQ(f.sent.entries[1].subDescription, QString("in Saga"));
  EXPECT_NE(f.sent.entries[0].id, f.sent.entries[1].id);
}

TEST(ActivityLogger, EntryCarriesTheEventsOwnTimestampAndArea) {
  AuthorProfile profile{};
  const AppEventPtr event = std::make_shared<const TeamLeftEvent>("Guild");
  const auto entry = createActivityLog(*event, profile);
  ASSERT_TRUE(entry);
  // The time is the event's, so an entry written late still says when the event happened.
  EXPECT_EQ(entry->timestamp, event->timestamp());
  EXPECT_EQ(entry->component, EventComponent::collaboration);
  EXPECT_EQ(createActivityLog(*event, std::nullopt), std::nullopt);
}

TEST(ActivityLogger, AFailedWriteBecomesADebugLineAndLaterEventsAreStillSent) {
  DebugLog log;
  LoggerFixture f;
  // A default profile will do: the logger needs one to be present before it sends anything.
  f.profile = AuthorProfile{};
  f.sent.failFor = QStringList{R"(Deleted scene "Lost")"};
  f.bus.post(anEvent("Lost"));
  f.bus.post(anEvent("Kept"));
  // onLogged counts successful writes alone, so the expected count is 1 although two events were
  // posted.
  ASSERT_TRUE(test::pumpUntil([&] { return f.logged == 1; }));
  ASSERT_EQ(f.sent.entries.size(), 1u);
  EXPECT_EQ(f.sent.entries[0].description, R"(Deleted scene "Kept")");
  EXPECT_TRUE(log.lines.contains("Error logging activity: server down, <no stack>")) << log.lines.join("\n").toStdString();
}

}  // namespace
}  // namespace qv
