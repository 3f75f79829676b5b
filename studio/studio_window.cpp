/*
 * Runs the studio's frameless main window as a holder of one page at a time: splash, then either
 * an error page with a retry or the bootstrap. Starting loads the configuration, opens the cache
 * and builds the provider container the bootstrap works from. A retry goes through the same start
 * again.
 */
#include "studio/studio_window.h"

#include "platform/async/user_action.h"
#include "platform/state/container.h"
#include "studio/components/window_frame.h"
#include "studio/providers/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/screens/startup_screens.h"
#include "studio/theme/focus_ring.h"
#include "studio/workspace/workspace_controller.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

StudioWindow::StudioWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_options(std::move(options)) {
  setObjectName(QStringLiteral("studioWindow"));
  setWindowTitle(QStringLiteral("Quorvanta Studio"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Without a system frame the window's own outer pixels resize it.
  new WindowEdgeResizer(this);
  // Keyboard focus shows as a frame in the accent colour wherever it lands.
  new FocusRing(this);
  // The splash goes in first: start() runs at once up to its first wait, and its pages must
  // replace the splash, not the reverse.
  setPage(new SplashScreen);
  startBackground(QStringLiteral("starting the studio"), start());
}

StudioWindow::~StudioWindow() {
  // The views hold the session's client and subscriptions: they go before the provider scope.
  delete m_page;
  m_page = nullptr;
  m_container.reset();
}

void StudioWindow::showStudio() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    // This is the size to return to from maximized: 1280 x 800 on a large screen, 1024 x 700 where
    // just that is available.
    resize(qMin(1280, available.width()), qMin(800, available.height()));
    move(available.center() - rect().center());
  }
  show();
  showMaximized();
  raise();
  activateWindow();
  setFocus();
}

void StudioWindow::setPage(QWidget* page) {
  if (m_page == page) return;
  QWidget* old = m_page;
  m_page = page;
  layout()->addWidget(page);
  if (old) {
    layout()->removeWidget(old);
    old->hide();
    // Deferred, because the error page's retry replaces that page from inside its own callback.
    old->deleteLater();
  }
}

QCoro::Task<void> StudioWindow::start() {
  QPointer<StudioWindow> self(this);
  m_error = nullptr;
  m_bootstrap = nullptr;
  QString failure;
  std::optional<CacheStore> cache;
  try {
    m_options.bootstrap.config = AppConfig::load(m_options.configPath);
    cache.emplace(co_await m_options.openCache());
  } catch (...) {
    failure = describeException(std::current_exception());
  }
  // The window may have been destroyed while the cache opened, so no member is touched before this
  // check.
  if (!self) co_return;
  // An empty cache covers both failures: a configuration that does not load throws before
  // openCache() is called.
  if (!cache) {
    m_error = new StartupErrorScreen(
        [this] {
          setPage(new SplashScreen);
          startBackground(QStringLiteral("starting the studio"), start());
        },
        failure);
    setPage(m_error);
    emit startFailed(failure);
    co_return;
  }
  std::vector<state::Override> overrides{cacheStoreProvider.overrideWithValue(*cache), workspaceTabsOverride()};
  if (m_options.preferences) overrides.push_back(preferencesProvider.overrideWithValue(m_options.preferences));
  if (m_options.clock) overrides.push_back(clockProvider.overrideWithValue(m_options.clock));
  if (m_page) {  // the old scope's views go first
    QWidget* old = m_page;
    m_page = nullptr;
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  m_container = std::make_unique<state::Container>(std::move(overrides));
  m_bootstrap = new AppBootstrap(m_container->ref(), m_options.bootstrap);
  setPage(m_bootstrap);
  emit bootstrapStarted();
}

}  // namespace qv
