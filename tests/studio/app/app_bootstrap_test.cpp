/*
 * Checks the studio's start: reading its configuration, the screen shown when starting fails, and
 * the bootstrap's time limit and retry. The bootstrap test runs on a fake clock, so the ten
 * seconds pass without real waiting. BootstrapWorld owns the fakes and lends them to the bootstrap
 * by pointer, so it has to be created first and outlive it. Its store factory hands out a keyring
 * that hangs and then one that answers, which makes the first attempt time out and the retry
 * succeed.
 */
#include "studio/app/app_bootstrap.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/app_config.h"
#include "studio/local/cache_store.h"
#include "studio/providers/preferences_provider.h"
#include "studio/screens/startup_screens.h"
#include "studio/services/url_opener.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/recording_url_opener.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

// A keyring that never answers (a locked keyring prompt nobody sees).
class SilentSecureStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString) override {
    // The timer is never started, so its timeout never fires and the coroutine stays suspended
    // here. The co_return below is not reached.
    co_await qCoro(&m_never, &QTimer::timeout);
    co_return std::nullopt;
  }
  QCoro::Task<> write(QString, QString) override { co_return; }
  QCoro::Task<> remove(QString) override { co_return; }

 private:
  QTimer m_never;
};

// Counts subscriptions, so a test can tell a start that went through from one that failed before
// subscribing.
class CountingListener : public EventBusListener {
 public:
  void listen() override { ++listens; }
  int listens = 0;
};

TEST(AppConfig, ReadsApiUrlAndAnOptionalWebUrlAndRefusesAnythingElse) {
  struct Case { const char* json; bool valid; std::optional<QString> webUrl; };
  // A missing webUrl and a null one both read as no value, and unknown keys are ignored. Refused
  // are a missing apiUrl, a wrong type for either address, a top level that is not an object, and
  // JSON that breaks off.
  const Case cases[] = {
      {R"({"apiUrl": "https://api.example.test/"})", true, std::nullopt},
      {R"({"apiUrl": "https://api.example.test/", "webUrl": null})", true, std::nullopt},
      {R"({"apiUrl": "https://api.example.test/", "webUrl": "https://example.test", "extra": 1})", true,
       QStringLiteral("https://example.test")},
      {R"({"webUrl": "https://example.test"})", false, std::nullopt},
      {R"({"apiUrl": 42})", false, std::nullopt},
      {R"({"apiUrl": "https://api.example.test/", "webUrl": 7})", false, std::nullopt},
      {R"(["https://api.example.test/"])", false, std::nullopt},
      {R"({"apiUrl": )", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (!c.valid) {
      EXPECT_THROW(AppConfig::fromJsonText(c.json), Error);
      continue;
    }
    const AppConfig config = AppConfig::fromJsonText(c.json);
    EXPECT_EQ(config.apiUrl, "https://api.example.test/");
    EXPECT_EQ(config.webUrl, c.webUrl);
  }
}

TEST(StartupErrorScreen, ShowsTheErrorLineOnlyWhenThereIsAnError) {
  int retries = 0;
  StartupErrorScreen bare([&retries] { ++retries; }, QString());
  // An empty error text creates no label at all, so callers must check errorLabel() for null.
  EXPECT_EQ(bare.errorLabel(), nullptr);
  bare.retryButton()->click();
  EXPECT_EQ(retries, 1);

  // 60 letters and a space, 20 times over, make 1220 characters: too long for four lines, with
  // spaces to break at.
  const QString longError = QString(60, u'x').append(QStringLiteral(" ")).repeated(20);
  StartupErrorScreen detailed([] {}, longError);
  ASSERT_NE(detailed.errorLabel(), nullptr);
  EXPECT_LE(detailed.errorLabel()->text().count(u'\n'), 3) << "at most four lines";
  // The closing ellipsis shows that the text was cut.
  EXPECT_TRUE(detailed.errorLabel()->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(detailed.errorLabel()->toolTip(), longError) << "the whole text stays reachable";
}

// The bootstrap over a fake clock: the first keyring never answers, the second is empty.
struct BootstrapWorld {
  FakeClock clock;
  QTemporaryDir cacheDir;
  MemoryPreferences prefs;
  RecordingUrlOpener opener;
  CountingListener quests;
  int storesMade = 0;
  // Declared last so that it is destroyed first, before the preferences it points to and the cache
  // folder.
  std::unique_ptr<state::Container> container;

  BootstrapWorld() {
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        cacheStoreProvider.overrideWithValue(CacheStore(cacheDir.path())),
        preferencesProvider.overrideWithValue(&prefs)});
  }
  BootstrapServices services() {
    BootstrapServices s;
    s.config.apiUrl = QStringLiteral("http://127.0.0.1:9/");
    s.clock = &clock;
    s.questTracker = &quests;
    s.home.urlOpener = &opener;
    // The counter is compared before it goes up: the first call sees 0 and gets the silent store,
    // and later calls get an empty one that answers. The lambda captures this, so the world must
    // not move or go away.
    s.makeSecureStore = [this]() -> std::unique_ptr<SecureStore> {
      if (storesMade++ == 0) return std::make_unique<SilentSecureStore>();
      return std::make_unique<MemorySecureStore>();
    };
    return s;
  }
};

TEST(AppBootstrap, ASessionStartStillRunningAfterTenSecondsFailsAndRetryStartsOver) {
  BootstrapWorld w;
  AppBootstrap bootstrap(w.container->ref(), w.services());
  QSignalSpy phases(&bootstrap, &AppBootstrap::phaseChanged);
  // Pending events run before the clock moves, so the start has had its turn by then.
  flushEvents();
  w.clock.advance(9999ms);
  flushEvents();
  EXPECT_EQ(bootstrap.phase(), AppBootstrap::Phase::running);
  EXPECT_EQ(bootstrap.rootView(), nullptr);

  // 9999 ms plus 1 ms is exactly the ten-second limit: still running just before it, failed on
  // reaching it.
  w.clock.advance(1ms);
  ASSERT_TRUE(pumpUntil([&] { return bootstrap.phase() == AppBootstrap::Phase::failed; }));
  ASSERT_NE(bootstrap.errorScreen(), nullptr);
  ASSERT_NE(bootstrap.errorScreen()->errorLabel(), nullptr);
  EXPECT_EQ(bootstrap.errorScreen()->errorLabel()->text(), "Signing in did not finish within 10 seconds");
  EXPECT_EQ(w.quests.listens, 0) << "a failed bootstrap subscribes nothing";

  // Drops the signals of the first attempt, so the front of the list is the first phase of the
  // retry.
  phases.clear();
  bootstrap.errorScreen()->retryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return bootstrap.phase() == AppBootstrap::Phase::done; }));
  // Running and done make at least two signals, and front() below needs the list not to be empty.
  ASSERT_GE(phases.size(), 2);
  EXPECT_EQ(phases.front().front().value<AppBootstrap::Phase>(), AppBootstrap::Phase::running)
      << "Retry shows the splash again first";
  EXPECT_EQ(w.storesMade, 2) << "a new session manager over a new store";
  EXPECT_NE(bootstrap.rootView(), nullptr);
  // One in total: the failed attempt added none and the retry subscribed once.
  EXPECT_EQ(w.quests.listens, 1);
}

}  // namespace
}  // namespace qvtest
