#pragma once

#include "studio/app/app_bootstrap.h"
#include "studio/local/cache_store.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace qv {

class FocusRing;
class Preferences;
namespace state {
class Container;
}  // namespace state

// The studio's one window: frameless, with its own title bar. It reads the configuration, opens the
// disk cache, makes the root provider scope and hands over to the bootstrap. A failure before the
// bootstrap shows the start-up error screen; Retry starts over from the configuration.
class StudioWindow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString configPath;
    std::function<QCoro::Task<CacheStore>()> openCache = &CacheStore::open;
    Preferences* preferences = nullptr;  // owned by the caller, outlives the window
    Clock* clock = nullptr;
    // Everything else the bootstrap needs; its config is filled in from configPath.
    BootstrapServices bootstrap;
  };

  explicit StudioWindow(Options options, QWidget* parent = nullptr);
  ~StudioWindow() override;

  // Frameless, centred, shown, maximised and focused, in that order.
  void showStudio();

  AppBootstrap* bootstrap() const { return m_bootstrap; }
  StartupErrorScreen* errorScreen() const { return m_error; }
  state::Container* container() const { return m_container.get(); }

 signals:
  void startFailed(const QString& error);
  void bootstrapStarted();

 protected:
  // The first close saves the open manuscript editors (waiting a few seconds at most), then closes.
  void closeEvent(QCloseEvent* event) override;

 private:
  QCoro::Task<void> start();
  QCoro::Task<void> closeAfterSaving();
  // The window's size and place as the author left them, kept in the preferences.
  bool _restoreRememberedGeometry();
  int _unsentWrites() const;
  void _rememberGeometry();
  void setPage(QWidget* page);

  Options m_options;
  std::unique_ptr<state::Container> m_container;
  FocusRing* m_focusRing = nullptr;
  // Hands the focus ring the theme of the container in use.
  QObject* m_themeWatcher = nullptr;
  QWidget* m_page = nullptr;
  AppBootstrap* m_bootstrap = nullptr;
  StartupErrorScreen* m_error = nullptr;
  bool m_closing = false;
  bool m_readyToClose = false;
};

}  // namespace qv
