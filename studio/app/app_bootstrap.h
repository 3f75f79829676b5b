#pragma once

#include "studio/events/event_bus_listener.h"
#include "studio/providers/app_config.h"
#include "studio/screens/home/my_home_page.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QStackedWidget;

namespace qv {

class Clock;
class MyApp;
class SecureStore;
class SplashScreen;
class StartupErrorScreen;
struct AppSession;
namespace state {
class Ref;
}  // namespace state

class ActivityLogger;

struct BootstrapServices {
  AppConfig config;
  // Makes the secure storage of the sign-in result for one bootstrap run.
  std::function<std::unique_ptr<SecureStore>()> makeSecureStore;
  Clock* clock = nullptr;  // the client's, the session manager's and the session start's time limit
  EventBusListener* questTracker = nullptr;
  MyHomePage::Services home;
};

// Runs the bootstrap and shows the splash meanwhile, the start-up error screen with Retry when it
// fails, and the root view when it succeeds.
class AppBootstrap : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kSessionStartLimit{10};

  enum class Phase { running, failed, done };

  AppBootstrap(state::Ref& ref, BootstrapServices services, QWidget* parent = nullptr);
  ~AppBootstrap() override;

  Phase phase() const { return m_phase; }
  StartupErrorScreen* errorScreen() const { return m_error; }
  MyApp* rootView() const { return m_root; }
  void _retry();

 signals:
  void phaseChanged(qv::AppBootstrap::Phase phase);

 private:
  QCoro::Task<void> run();
  QCoro::Task<std::shared_ptr<AppSession>> _bootstrap();
  void show(QWidget* page);

  std::shared_ptr<state::Ref> m_ref;
  BootstrapServices m_services;
  QStackedWidget* m_stack;
  SplashScreen* m_splash;
  StartupErrorScreen* m_error = nullptr;
  MyApp* m_root = nullptr;
  Phase m_phase = Phase::running;
  int m_run = 0;
  std::unique_ptr<ActivityLogger> m_activityLogger;
};

}  // namespace qv
