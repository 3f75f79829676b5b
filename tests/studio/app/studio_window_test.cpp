#include "studio/app/studio_window.h"

#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_config.h"
#include "studio/theme/assets_directory.h"
#include "studio/events/app_event_bus.h"
#include "studio/screens/startup_screens.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace qvtest {
namespace {
using namespace qv;

// Points the per-user data directory somewhere for one test and puts it back afterwards.
class DataHome {
 public:
  explicit DataHome(const QString& path) : m_old(qgetenv("XDG_DATA_HOME")), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", path.toLocal8Bit());
  }
  ~DataHome() {
    if (m_had) qputenv("XDG_DATA_HOME", m_old);
    else qunsetenv("XDG_DATA_HOME");
  }

 private:
  QByteArray m_old;
  bool m_had;
};

TEST(StudioStart, AnUnreachableCacheDirectoryShowsTheErrorScreenAndRetryStartsOnceItIsReachable) {
  QTemporaryDir root;
  // A plain file where the data directory's parent should be: nothing can be made below it.
  const QString blocker = root.filePath("blocker");
  {
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  DataHome dataHome(blocker + "/data");

  QtClock clock;
  MemoryPreferences prefs;
  StudioWindow::Options options;
  options.configPath = configPath({}, assetsDirectory());
  options.preferences = &prefs;
  options.clock = &clock;
  options.bootstrap.clock = &clock;
  options.bootstrap.makeSecureStore = [] { return std::make_unique<MemorySecureStore>(); };
  StudioWindow window(options);
  QSignalSpy failed(&window, &StudioWindow::startFailed);
  QSignalSpy started(&window, &StudioWindow::bootstrapStarted);

  ASSERT_TRUE(pumpUntil([&] { return window.errorScreen() != nullptr; }));
  EXPECT_EQ(started.count(), 0);
  EXPECT_EQ(window.container(), nullptr) << "no provider scope without a cache";
  EXPECT_TRUE(window.errorScreen()->errorLabel()->text().contains("Cannot create the cache directory"))
      << window.errorScreen()->errorLabel()->text().toStdString();

  // A Retry that fails again shows the error again rather than hanging on the splash.
  window.errorScreen()->retryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return failed.count() == 1; }));
  ASSERT_NE(window.errorScreen(), nullptr);

  const int listeners = appEventBus().subscriberCount();
  ASSERT_TRUE(QFile::remove(blocker));
  ASSERT_TRUE(QDir().mkpath(blocker));
  window.errorScreen()->retryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return started.count() == 1; }));
  EXPECT_EQ(window.errorScreen(), nullptr);
  EXPECT_NE(window.container(), nullptr);
  EXPECT_TRUE(QDir(blocker + "/data").exists());

  // A bootstrap that gets through starts the activity logger on the event bus.
  ASSERT_TRUE(pumpUntil([&] { return window.bootstrap()->phase() == AppBootstrap::Phase::done; }));
  EXPECT_EQ(appEventBus().subscriberCount(), listeners + 1);
}

TEST(StudioWindow, TheWindowComesBackWhereTheAuthorLeftIt) {
  QtClock clock;
  MemoryPreferences prefs;
  StudioWindow::Options options;
  options.configPath = configPath({}, assetsDirectory());
  options.preferences = &prefs;
  options.clock = &clock;
  options.bootstrap.clock = &clock;
  options.openCache = []() -> QCoro::Task<CacheStore> {
    throw std::runtime_error("no cache here");
    co_return CacheStore(QString());
  };
  options.bootstrap.makeSecureStore = [] { return std::make_unique<MemorySecureStore>(); };
  QRect left;
  {
    StudioWindow window(options);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    window.showStudio();
    window.showNormal();
    window.setGeometry(120, 90, 700, 500);
    ASSERT_TRUE(pumpUntil([&] { return window.errorScreen() != nullptr && window.size() == QSize(700, 500); }));
    left = window.geometry();
    window.close();
    ASSERT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
  }
  ASSERT_TRUE(prefs.getString(QStringLiteral("studio_window_geometry")).has_value());
  StudioWindow again(options);
  again.setAttribute(Qt::WA_QuitOnClose, false);
  again.showStudio();
  EXPECT_TRUE(pumpUntil([&] { return again.isVisible() && again.size() == left.size(); }))
      << again.width() << "x" << again.height();
  EXPECT_FALSE(again.isMaximized());
}

}  // namespace
}  // namespace qvtest
