/*
 * Checks that resetting account data restarts the providers marked accountData, along with what is
 * computed from them, and leaves unmarked state alone. A test works with its fixture's
 * AccountServer, which the loaders reach through g_server, and a load takes 100 ms of that
 * server's FakeClock. switchTo changes the account and then resets the container, so a test picks
 * the moment of the switch by how far it has advanced the clock. Listeners record what gets
 * published, and the record is compared with what the new account should give.
 */
#include "platform/state/container.h"
#include "platform/state/family.h"
#include "platform/state/notifier.h"
#include "platform/state/provider.h"

#include "platform/async/fake_clock.h"
#include "platform/state/shared_ref.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace qv::state {
namespace {

// The account the fake server answers for, and its clock.
struct AccountServer {
  FakeClock clock;
  QString account;
  // Counts the starts of loadPenName, including loads whose result is dropped later; loadChapter
  // does not add to it.
  int loads = 0;
};
// The loaders are free functions held by global providers, so they find the running test's server
// here. It is null outside SetUp and TearDown, and a load must start between the two.
AccountServer* g_server = nullptr;

// The account is copied before the wait, so a load begun for Aster still answers for Aster after a
// switch. Read after the wait, it would give Birch's name, and a stale result could not be told
// from a fresh one.
QCoro::Task<QString> loadPenName(SharedRef) {
  AccountServer* server = g_server;
  const QString asked = server->account;  // the account signed in when the load started
  ++server->loads;
  co_await server->clock.delay(100ms);
  co_return QStringLiteral("pen name of ") + asked;
}
const FutureProvider<QString> penNameProvider(loadPenName, {.name = QStringLiteral("penName"), .accountData = true});

QCoro::Task<QString> loadChapter(SharedRef, int number) {
  const QString asked = g_server->account;
  co_await g_server->clock.delay(100ms);
  co_return QStringLiteral("chapter %1 of ").arg(number) + asked;
}
const Family<FutureProvider<QString>, int> chapterProvider(loadChapter, {.name = QStringLiteral("chapter"), .accountData = true});

// Not marked, but computed from a marked provider: follows it.
const Provider<QString> greetingLineProvider([](Ref& ref) {
  // The watch ties this line to the pen name. While the name is loading hasData() is false and the
  // line is empty, so it cannot go on greeting the previous account.
  const auto& name = ref.watch(penNameProvider);
  return name.hasData() ? QStringLiteral("Hello, ") + *name.value : QString();
});

// A container also runs clean-ups when it is destroyed, so this global carries over between tests
// until SetUp clears it.
int g_draftDisposals = 0;
class DraftNotifier : public Notifier<QString> {
 public:
  QString build(Ref& ref) override {
    ref.onDispose([] { ++g_draftDisposals; });
    return QString();
  }
  void type(const QString& text) { setState(text); }
};
const NotifierProvider<DraftNotifier> draftProvider([] { return std::make_unique<DraftNotifier>(); },
                                                    {.name = QStringLiteral("draft"), .accountData = true});

// Device settings: not account data, kept through every account change.
class ThemeNotifier : public Notifier<QString> {
 public:
  QString build(Ref&) override { return QStringLiteral("light"); }
  void set(const QString& theme) { setState(theme); }
};
const NotifierProvider<ThemeNotifier> themeProvider;

class AccountDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_server = &server;
    g_draftDisposals = 0;
  }
  void TearDown() override { g_server = nullptr; }

  // The account has to change before the reset: a load restarted by the reset reads server.account
  // as it starts, and in the other order it would load the old account again.
  void switchTo(const QString& account) {
    server.account = account;
    c.ref().resetAccountData();
  }

  // Declared before the container and therefore destroyed after it, so the clock outlives the
  // loads that wait on it.
  AccountServer server;
  Container c;
};

template <class V>
QString textOf(const AsyncValue<V>& v) {
  return v.value ? *v.value : QStringLiteral("<none>");
}

TEST_F(AccountDataTest, WhatListenersSeeDuringTheSwitchNeverCarriesTheOldAccount) {
  server.account = QStringLiteral("Aster Vell");
  QStringList seen;  // every value published to a listener, in order
  auto a = c.listen(penNameProvider, [&](const auto*, const AsyncValue<QString>& v) { seen << textOf(v); });
  auto b = c.listen(chapterProvider(3), [&](const auto*, const AsyncValue<QString>& v) { seen << textOf(v); });
  auto g = c.listen(greetingLineProvider, [&](const QString*, const QString& v) { seen << v; });
  server.clock.advance(100ms);
  ASSERT_EQ(*c.read(penNameProvider).value, "pen name of Aster Vell");
  ASSERT_EQ(c.read(greetingLineProvider), "Hello, pen name of Aster Vell");

  seen.clear();
  switchTo(QStringLiteral("Birch Onwe"));
  // At once: both loaders start over without the old data, and the line computed from one is empty.
  EXPECT_TRUE(c.read(penNameProvider).isLoading());
  // Being in the loading state is not enough here, since a plain invalidation keeps the last value
  // while it reloads. After an account reset that value has to be gone as well.
  EXPECT_FALSE(c.read(penNameProvider).hasValue());
  EXPECT_FALSE(c.read(chapterProvider(3)).hasValue());
  EXPECT_EQ(c.read(greetingLineProvider), "");
  server.clock.advance(100ms);

  EXPECT_EQ(*c.read(penNameProvider).value, "pen name of Birch Onwe");
  EXPECT_EQ(*c.read(chapterProvider(3)).value, "chapter 3 of Birch Onwe");
  EXPECT_EQ(c.read(greetingLineProvider), "Hello, pen name of Birch Onwe");
  // Without this check an empty record would pass the loop below with nothing compared.
  ASSERT_FALSE(seen.isEmpty());
  for (const QString& value : seen) EXPECT_FALSE(value.contains("Aster")) << value.toStdString();
}

TEST_F(AccountDataTest, ALoadOfTheOldAccountStillInFlightIsDropped) {
  server.account = QStringLiteral("Aster Vell");
  QStringList data;
  auto sub = c.listen(penNameProvider, [&](const auto*, const AsyncValue<QString>& v) {
    if (v.hasData()) data << *v.value;
  });
  server.clock.advance(60ms);  // Aster's load is half way
  switchTo(QStringLiteral("Birch Onwe"));
  server.clock.advance(40ms);  // Aster's load ends now
  EXPECT_TRUE(data.isEmpty()) << data.join(", ").toStdString();
  // The clock reaches 160 ms: Birch's load began at 60 ms and ends now, while Aster's ended unseen
  // at 100 ms.
  server.clock.advance(60ms);
  EXPECT_EQ(data, QStringList{"pen name of Birch Onwe"});
  EXPECT_EQ(server.loads, 2);
}

TEST_F(AccountDataTest, ANotifierStartsOverAndTheOldOneCanNoLongerPublish) {
  DraftNotifier& old = c.notifier(draftProvider);
  old.type(QStringLiteral("Aster's unsent draft"));
  QStringList seen;
  auto sub = c.listen(draftProvider, [&](const QString*, const QString& v) { seen << v; });

  switchTo(QStringLiteral("Birch Onwe"));
  EXPECT_EQ(g_draftDisposals, 1) << "the old computation's clean-up runs";
  EXPECT_EQ(c.read(draftProvider), "");
  EXPECT_NE(&c.notifier(draftProvider), &old);

  old.type(QStringLiteral("late words of Aster"));  // work of the old account finishing late
  EXPECT_EQ(c.read(draftProvider), "");
  EXPECT_EQ(old.state(), "Aster's unsent draft") << "the old notifier still reads its own last state";
  c.notifier(draftProvider).type(QStringLiteral("Birch writes"));
  // The empty text comes from the reset; the late words typed into the old notifier left no entry
  // between the two.
  EXPECT_EQ(seen, (QStringList{"", "Birch writes"}));
}

TEST_F(AccountDataTest, EveryMemberOfAMarkedFamilyGoesAndUnmarkedProvidersStay) {
  server.account = QStringLiteral("Aster Vell");
  c.notifier(themeProvider).set(QStringLiteral("dark"));
  ThemeNotifier* theme = &c.notifier(themeProvider);
  (void)c.read(chapterProvider(1));
  (void)c.read(chapterProvider(2));
  server.clock.advance(100ms);
  ASSERT_TRUE(c.read(chapterProvider(2)).hasData());

  switchTo(QStringLiteral("Birch Onwe"));
  for (int n : {1, 2}) {
    const auto& chapter = c.read(chapterProvider(n));
    EXPECT_FALSE(chapter.hasValue()) << n;
  }
  EXPECT_EQ(c.read(themeProvider), "dark");
  // The same object is still there, so the theme was left in place and not rebuilt and filled
  // again.
  EXPECT_EQ(&c.notifier(themeProvider), theme);
}

// Who is in use, as state of its own (not account data: it is what changes).
class InUseNotifier : public Notifier<QString> {
 public:
  QString build(Ref&) override { return QStringLiteral("Aster Vell"); }
  void set(const QString& who) { setState(who); }
};
const NotifierProvider<InUseNotifier> inUseProvider;

QCoro::Task<QString> loadSignature(SharedRef ref) {
  // Watched before the wait, so the signature depends on who is in use and the name stays fixed
  // for this load.
  const QString who = ref->watch(inUseProvider);
  co_await g_server->clock.delay(100ms);
  co_return QStringLiteral("signed ") + who;
}
const FutureProvider<QString> signatureProvider(loadSignature, {.name = QStringLiteral("signature"), .accountData = true});

TEST_F(AccountDataTest, ASwitchThatIsStateItselfHappensInTheSameStepAsTheReset) {
  QStringList seen;
  auto sub = c.listen(signatureProvider, [&](const auto*, const AsyncValue<QString>& v) { seen << textOf(v); });
  server.clock.advance(100ms);
  ASSERT_EQ(*c.read(signatureProvider).value, "signed Aster Vell");

  seen.clear();
  // The change runs inside the reset. Both the changed provider it watches and its own accountData
  // mark call for a new signature, yet the listener sees one empty loading state and one result.
  c.ref().resetAccountData([&] { c.notifier(inUseProvider).set(QStringLiteral("Birch Onwe")); });
  server.clock.advance(100ms);
  EXPECT_EQ(seen, (QStringList{"<none>", "signed Birch Onwe"}));
}

}  // namespace
}  // namespace qv::state
