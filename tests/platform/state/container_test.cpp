/*
 * Exercises the container that builds providers on demand, keeps their values and rebuilds them
 * when something they watch changes. Many tests set one counter notifier and then read, or listen
 * to, providers computed from it; others cover families, async loads, overrides, disposal and
 * subscriptions tied to a widget. The shared providers are globals but their values belong to a
 * container, so a new Container starts from freshly built state. Global counters and logs do not,
 * and a test that uses them clears them first. Async loads need g_backend set and finish when the
 * test advances its FakeClock.
 */
#include "platform/state/container.h"
#include "platform/state/family.h"
#include "platform/state/notifier.h"
#include "platform/state/provider.h"
#include "platform/state/provider_watcher.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/state/shared_ref.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

using namespace std::chrono_literals;

namespace qv::state {
namespace {

// --- providers shared by the tests (globals, as in the studio) ---

class CounterNotifier : public Notifier<int> {
 public:
  int build(Ref&) override { return 0; }
  void set(int v) { setState(v); }
};
const NotifierProvider<CounterNotifier> counterProvider;

// Counts builds across all containers, so a test that checks it sets it to 0 first.
int g_doubledBuilds = 0;
const Provider<int> doubledProvider([](Ref& ref) {
  ++g_doubledBuilds;
  return ref.watch(counterProvider) * 2;
});

const Provider<QString> greetingProvider([](Ref&) { return QStringLiteral("hello"); });

TEST(Container, WatchRebuildsDependentsAndListenSeesPreviousAndNext) {
  Container c;
  g_doubledBuilds = 0;
  std::vector<std::pair<std::optional<int>, int>> seen;
  auto sub = c.listen(
      doubledProvider, [&](const int* prev, int next) { seen.push_back({prev ? std::optional(*prev) : std::nullopt, next}); },
      /*fireImmediately=*/true);
  c.notifier(counterProvider).set(1);
  c.notifier(counterProvider).set(5);
  // One call comes from fireImmediately, with no previous value and 0, and one from each set: 1
  // gives 2, then 5 gives 10 with 2 as the previous value.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(std::optional<int>(), 0));
  EXPECT_EQ(seen[1], std::make_pair(std::optional<int>(0), 2));
  EXPECT_EQ(seen[2], std::make_pair(std::optional<int>(2), 10));
  EXPECT_EQ(g_doubledBuilds, 3);

  sub.close();
  // With no listener left, the change only makes the kept value out of date. The read below then
  // computes 6 * 2 = 12, which is the fourth build.
  c.notifier(counterProvider).set(6);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(g_doubledBuilds, 3) << "nothing listens: recompute on the next read only";
  EXPECT_EQ(c.read(doubledProvider), 12);
  EXPECT_EQ(g_doubledBuilds, 4);
}

// One and two steps further from the counter: each is rebuilt only after the one it watches.
const Provider<int> quadrupledProvider([](Ref& ref) { return ref.watch(doubledProvider) * 2; });
// A counter of 3 passes through the chain as 6, 12 and 24.
const Provider<int> octupledProvider([](Ref& ref) { return ref.watch(quadrupledProvider) * 2; });

// Nothing is computed from this notifier; firing it just gets a listener running, from which the
// counter can be changed.
class TriggerNotifier : public Notifier<int> {
 public:
  int build(Ref&) override { return 0; }
  void fire(int v) { setState(v); }
};
const NotifierProvider<TriggerNotifier> triggerProvider;

TEST(Container, AReadInsideAListenerSeesTheChangeTheListenerJustMade) {
  // A listener runs inside the container's batch, where rebuilds wait their turn. What it reads after
  // a change of its own must follow the change, however many providers lie between the two.
  struct Case {
    const char* what;
    const Provider<int>* provider;
    // What the provider makes of the counter: the value read should be the counter times this.
    int factor;
  };
  const Case cases[] = {
      {"one step away", &doubledProvider, 2},
      {"two steps away", &quadrupledProvider, 4},
      {"three steps away", &octupledProvider, 8},
  };
  for (const Case& k : cases) {
    Container c;
    // Keeps the provider listened to, so that a change of the counter queues a rebuild. Without a
    // listener it would be computed at the next read anyway, and the case under test would not
    // arise.
    auto held = c.listen(*k.provider, [](const int*, int) {});
    std::vector<int> readInside;
    auto trigger = c.listen(triggerProvider, [&](const int*, int next) {
      c.notifier(counterProvider).set(next);
      // The read has to bring the waiting rebuilds up to date itself, in order along the chain.
      // For two steps, firing 3 must give 12 here and not the 0 from before the set.
      readInside.push_back(c.read(*k.provider));
    });
    c.notifier(triggerProvider).fire(3);
    c.notifier(triggerProvider).fire(7);
    EXPECT_EQ(readInside, (std::vector<int>{3 * k.factor, 7 * k.factor})) << k.what;
    EXPECT_EQ(c.read(*k.provider), 7 * k.factor) << k.what;
  }
}

TEST(Container, NotifierNotifiesOnEveryAssignmentButComputedValuesOnlyOnChange) {
  Container c;
  int counterCalls = 0, doubledCalls = 0;
  auto a = c.listen(counterProvider, [&](const int*, int) { ++counterCalls; });
  auto b = c.listen(doubledProvider, [&](const int*, int) { ++doubledCalls; });
  // Assigning the 0 it already holds still notifies the counter's listener. The doubled value is
  // computed again as 0, equals the last one, and is not published.
  c.notifier(counterProvider).set(0);
  c.notifier(counterProvider).set(0);
  EXPECT_EQ(counterCalls, 2);
  EXPECT_EQ(doubledCalls, 0);
}

const Provider<int> parityProvider([](Ref& ref) { return ref.select(counterProvider, [](int v) { return v % 2; }); });

TEST(Container, SelectRebuildsOnlyWhenTheSelectionChanges) {
  Container c;
  int builds = 0;
  const Provider<int> counted([&builds](Ref& ref) {
    ++builds;
    return ref.select(counterProvider, [](int v) { return v % 2; });
  });
  auto sub = c.listen(counted, [](const int*, int) {});
  EXPECT_EQ(builds, 1);
  // 0 and 2 both select 0, so no rebuild follows; 3 below selects 1 and causes the second build.
  c.notifier(counterProvider).set(2);
  EXPECT_EQ(builds, 1);
  c.notifier(counterProvider).set(3);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(c.read(counted), 1);
}

TEST(Container, SharedDependentRebuildsOnceWhenBothSourcesChange) {
  Container c;
  const Provider<int> left([](Ref& ref) { return ref.watch(counterProvider) + 1; });
  const Provider<int> right([](Ref& ref) { return ref.watch(counterProvider) + 2; });
  std::vector<std::pair<int, int>> builds;
  const Provider<int> sum([&](Ref& ref) {
    // Records the pair of inputs each build saw, so an extra build or a half-updated pair would
    // show up.
    builds.push_back({ref.watch(left), ref.watch(right)});
    return builds.back().first + builds.back().second;
  });
  auto sub = c.listen(sum, [](const int*, int) {});
  c.notifier(counterProvider).set(10);
  // The first build saw 1 and 2. Setting 10 changes both sources, yet adds one build, with 11 and
  // 12; rebuilding once per source would make three builds and could pair 11 with the old 2.
  ASSERT_EQ(builds.size(), 2u);
  EXPECT_EQ(builds[1], std::make_pair(11, 12)) << "never a mix of old and new values";
}

TEST(Container, OnDisposeRunsWhenInvalidatedAndTheNotifierStateResets) {
  QStringList log;
  const Provider<int> tracked([&](Ref& ref) {
    log << "build";
    ref.onDispose([&] { log << "dispose"; });
    return 1;
  });
  Container c;  // after what its onDispose callbacks use: destroying it runs them
  c.read(tracked);
  // The clean-up runs at the invalidation itself. Nothing listens, so the next build waits for the
  // read below.
  c.invalidate(tracked);
  EXPECT_EQ(log, QStringList({"build", "dispose"}));
  c.read(tracked);
  EXPECT_EQ(log, QStringList({"build", "dispose", "build"}));

  c.notifier(counterProvider).set(7);
  // The notifier is built again by the next read, so the 7 is lost and build's 0 is back.
  c.invalidate(counterProvider);
  EXPECT_EQ(c.read(counterProvider), 0);
}

// --- families ---

std::vector<std::optional<Uuid>> g_titleBuilds;
// The key is handed to the build, and an empty key is a member of its own. Each build logs its
// key, so a read answered from the kept value adds nothing to the log.
const Family<Provider<QString>, std::optional<Uuid>> titleProvider([](Ref&, std::optional<Uuid> id) {
  g_titleBuilds.push_back(id);
  return id ? id->toString().left(4) : QStringLiteral("none");
});

TEST(Container, FamilyMembersAreKeyedByNullableIdsAndInvalidatedAloneOrTogether) {
  Container c;
  g_titleBuilds.clear();
  const Uuid a = Uuid::parse(std::string_view("aaaaaaaa-0000-4000-8000-000000000000"));
  const Uuid b = Uuid::parse(std::string_view("bbbbbbbb-0000-4000-8000-000000000000"));
  EXPECT_EQ(c.read(titleProvider(a)), "aaaa");
  EXPECT_EQ(c.read(titleProvider(b)), "bbbb");
  EXPECT_EQ(c.read(titleProvider(std::nullopt)), "none");
  EXPECT_EQ(c.read(titleProvider(a)), "aaaa");
  EXPECT_EQ(g_titleBuilds.size(), 3u) << "kept alive and shared per key";

  // Drops one member: a is built again and b is not, which takes the log from 3 to 4.
  c.invalidate(titleProvider(a));
  c.read(titleProvider(a));
  c.read(titleProvider(b));
  EXPECT_EQ(g_titleBuilds.size(), 4u);

  // Given the family itself, the container drops all three members, so the reads below add three
  // builds, 4 + 3 = 7.
  c.invalidate(titleProvider);
  c.read(titleProvider(a));
  c.read(titleProvider(b));
  c.read(titleProvider(std::nullopt));
  EXPECT_EQ(g_titleBuilds.size(), 7u);
}

// --- async values ---

struct Backend {
  FakeClock clock;
  // Loads started so far; load n answers n * 10, so a result tells which load it came from.
  int calls = 0;
  // Looked at when a load's wait ends, so setting it also fails a load that is already under way.
  bool fail = false;
};
Backend* g_backend = nullptr;

// The call number is taken before the wait. A first load that ends after a second has started
// still answers 10, which lets a test recognise it as stale.
QCoro::Task<int> loadNumber(SharedRef) {
  Backend* backend = g_backend;
  const int call = ++backend->calls;
  co_await backend->clock.delay(100ms);
  if (backend->fail) throw Error(QStringLiteral("server down"));
  co_return call * 10;
}
const FutureProvider<int> numberProvider(loadNumber);

class FutureProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { g_backend = &backend; }
  void TearDown() override { g_backend = nullptr; }
  // Declared before the container so that it is destroyed after it, while loads may still be
  // waiting on its clock.
  Backend backend;
  Container c;
};

TEST_F(FutureProviderTest, LoadingKeepsTheLastDataThroughReloadAndError) {
  auto sub = c.listen(numberProvider, [](const auto*, const auto&) {});
  EXPECT_TRUE(c.read(numberProvider).isLoading());
  EXPECT_FALSE(c.read(numberProvider).hasValue());
  backend.clock.advance(100ms);
  EXPECT_EQ(*c.read(numberProvider).value, 10);

  // The listener makes the second load start now. Until it ends, the state is loading and still
  // carries the 10 of the first load.
  c.invalidate(numberProvider);
  EXPECT_TRUE(c.read(numberProvider).isLoading());
  EXPECT_EQ(*c.read(numberProvider).value, 10);

  backend.fail = true;
  backend.clock.advance(100ms);
  // An error does not clear the value either, so a reader can show the failure and the last good
  // data together.
  const auto& failed = c.read(numberProvider);
  EXPECT_TRUE(failed.hasError());
  EXPECT_EQ(*failed.value, 10);
}

TEST_F(FutureProviderTest, ResultOfAComputationStartedBeforeAnInvalidationNeverPublishes) {
  std::vector<int> published;
  auto sub = c.listen(numberProvider, [&](const auto*, const AsyncValue<int>& next) {
    if (next.hasData()) published.push_back(*next.value);
  });
  backend.clock.advance(50ms);
  c.invalidate(numberProvider);  // the first load is still in flight
  // Asked for after the invalidation, so it belongs to the second load, which runs from 50 to 150
  // ms. The first one's end at 100 ms must not complete it.
  auto fresh = c.future(numberProvider);
  backend.clock.advance(50ms);   // the first load ends now: stale
  EXPECT_TRUE(published.empty());
  EXPECT_FALSE(fresh.isReady());
  backend.clock.advance(50ms);
  // The second load gives 2 * 10; a 10 in this list would mean the stale load had been published.
  EXPECT_EQ(published, std::vector<int>{20});
  EXPECT_EQ(qv::test::await(std::move(fresh)), 20);
}

TEST_F(FutureProviderTest, FutureOfAFailedLoadThrowsItsError) {
  backend.fail = true;
  // Asking for the future is enough to start the load; nothing listens here.
  auto pending = c.future(numberProvider);
  backend.clock.advance(100ms);
  try {
    qv::test::await(std::move(pending));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "server down");
  }
}

class BooksNotifier : public AsyncNotifier<QStringList> {
 public:
  QCoro::Task<QStringList> build(SharedRef) override { co_return QStringList{"One"}; }
  // Works on a copy of the list and publishes it whole through setData. There must be data
  // already, as the value is dereferenced without a check, so call it only after the build has
  // finished.
  void add(const QString& title) {
    auto books = *state().value;
    books << title;
    setData(books);
  }
};
const AsyncNotifierProvider<BooksNotifier> booksProvider;

TEST(Container, AsyncNotifierPublishesEachAssignment) {
  Container c;
  int notified = 0;
  auto sub = c.listen(booksProvider, [&](const auto*, const auto&) { ++notified; });
  EXPECT_EQ(qv::test::await(c.future(booksProvider)), QStringList({"One"}));
  // How many notifications the build itself causes is left open; the test counts from here.
  const int afterBuild = notified;
  c.notifier(booksProvider).add("Two");
  EXPECT_EQ(notified, afterBuild + 1);
  EXPECT_EQ(*c.read(booksProvider).value, QStringList({"One", "Two"}));
}

// --- overrides ---

const Provider<QString> serviceProvider([](Ref&) -> QString {
  throw Error(QStringLiteral("serviceProvider must be overridden"));
});
// An error thrown by the watched provider's build passes through this one, so its reader gets the
// original message.
const Provider<QString> userOfService([](Ref& ref) { return ref.watch(serviceProvider) + "!"; });

TEST(Container, RootOverridesReplaceABuildAndAMissingOneFailsEveryReader) {
  Container bare;
  try {
    bare.read(userOfService);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "serviceProvider must be overridden");
  }
  // The override belongs to this container and replaces the build that throws; the provider itself
  // is unchanged, and the bare container above still fails.
  Container withFake({serviceProvider.overrideWithValue("fake")});
  EXPECT_EQ(withFake.read(userOfService), "fake!");
}

// --- auto-dispose and keep-alive ---

TEST(Container, AutoDisposeWaitsOneEventLoopTurnAfterTheLastListener) {
  int disposed = 0, builds = 0;
  const Provider<int> temporary(
      [&](Ref& ref) {
        ++builds;
        ref.onDispose([&] { ++disposed; });
        return 3;
      },
      {.name = "temporary", .autoDispose = true});
  // Not marked autoDispose and never listened to. Its clean-up adds 100, so disposing of it by
  // mistake would stand out in the same counter.
  const Provider<int> kept([&](Ref& ref) {
    ref.onDispose([&] { disposed += 100; });
    return 4;
  });
  Container c;
  auto sub = c.listen(temporary, [](const int*, int) {});
  c.read(kept);
  sub.close();
  EXPECT_EQ(disposed, 0);
  // A new listener within the same turn keeps the value.
  auto again = c.listen(temporary, [](const int*, int) {});
  // Runs the turn in which the disposal would happen. The new listener came before it, so the
  // value stays and nothing is built again.
  QCoreApplication::processEvents();
  EXPECT_EQ(disposed, 0);
  again.close();
  QCoreApplication::processEvents();
  EXPECT_EQ(disposed, 1);
  c.read(temporary);
  // One build served both listeners above; the read after the disposal made the second.
  EXPECT_EQ(builds, 2) << "a disposed provider starts afresh";
  QCoreApplication::processEvents();
  EXPECT_EQ(disposed, 2) << "a plain read does not keep it either";
}

TEST(Container, ListenInsideABuildEndsWhenTheBuildIsRedone) {
  Container c;
  QStringList heard;
  const Provider<int> echo([&](Ref& ref) {
    // With true as the last argument the callback runs at once, so each build of echo hears
    // "hello" one time. The greeting does not change, and two builds therefore leave two entries.
    ref.listen(greetingProvider, [&](const QString*, const QString& next) { heard << next; }, true);
    return 0;
  });
  c.read(echo);
  c.invalidate(echo);
  c.read(echo);
  EXPECT_EQ(heard, QStringList({"hello", "hello"}));
}

// --- widgets ---

TEST(ProviderWatcher, SubscriptionEndsWithItsWidget) {
  Container c;
  auto widget = std::make_unique<QWidget>();
  int renders = 0;
  // The watcher goes away with the widget passed to it, so this pointer must not be used after
  // widget.reset().
  auto* watcher = new ProviderWatcher(c.ref(), widget.get(), [&] { ++renders; });
  EXPECT_EQ(watcher->watch(counterProvider), 0);
  watcher->watch(counterProvider);  // watching twice subscribes once
  EXPECT_EQ(watcher->select(doubledProvider, [](int v) { return v > 4; }), false);

  // The doubled value becomes 2 and the selection stays false, so the single render comes from the
  // watch. It would be 2 if watching the counter twice had subscribed twice.
  c.notifier(counterProvider).set(1);
  EXPECT_EQ(renders, 1) << "the select of doubled stays false";
  c.notifier(counterProvider).set(3);
  // With 3 the doubled value is 6 and the selection turns true, so the watch and the select render
  // once each: 1 + 2 = 3.
  EXPECT_EQ(renders, 3);

  widget.reset();
  c.notifier(counterProvider).set(4);
  EXPECT_EQ(renders, 3);
}

// A view made by a notifier's build (as the workspace makes its tabs) is handed that build's handle.
std::shared_ptr<Ref> g_buildHandle;
class ViewMakerNotifier : public Notifier<int> {
 public:
  int build(Ref& ref) override {
    // Sharing ownership lets the handle be used after build has returned.
    g_buildHandle = ref.shared_from_this();
    return 0;
  }
};
const NotifierProvider<ViewMakerNotifier> viewMakerProvider;

TEST(ProviderWatcher, ListenersEndWithTheWidgetEvenOnABuildsHandle) {
  Container c;
  c.read(viewMakerProvider);
  ASSERT_TRUE(g_buildHandle);
  int heard = 0;
  auto widget = std::make_unique<QWidget>();
  auto* watcher = new ProviderWatcher(*g_buildHandle, widget.get(), [&] { ++heard; });
  watcher->watch(counterProvider);
  watcher->listen(doubledProvider, [&](const int*, int) { ++heard; });
  c.notifier(counterProvider).set(1);
  // One call from the watched counter and one from the listener on the doubled value.
  EXPECT_EQ(heard, 2);

  widget.reset();
  // The build is still current: with its handle the listeners would still fire, on a dead watcher.
  c.notifier(counterProvider).set(2);
  EXPECT_EQ(heard, 2);
  // The global would otherwise keep the handle alive after this test's container is gone.
  g_buildHandle.reset();
}

}  // namespace
}  // namespace qv::state
