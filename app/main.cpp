#include "build_info.h"

#include "client/protocol/auth/keychain_secure_store.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/prefs/settings_preferences.h"
#include "studio/providers/app_config.h"
#include "studio/theme/assets_directory.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/app_event.h"
#include "studio/app/app_fonts.h"
#include "studio/app/fallback_secure_store.h"
#include "studio/services/quest_tracker.h"
#include "studio/services/url_opener.h"
#include "studio/providers/server_client_provider.h"
#include "platform/state/container.h"
#include "studio/app/studio_window.h"
#include "studio/connectors/consent_launch_relay.h"
#include "studio/connectors/oauth_consent_request.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <utility>

#include <chrono>

int main(int argc, char* argv[]) {
  // Counts and numbers follow the machine's locale.
  QLocale::setDefault(QLocale::system());
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral(QV_APP_NAME));
  QApplication::setApplicationVersion(QStringLiteral(QV_APP_VERSION));

  // A connector's consent request on the command line goes to the studio already running, if there is
  // one; otherwise this studio shows it and takes those of later launches.
  const QUrl consentAddress = qv::consentAddressFromArguments(QCoreApplication::arguments());
  const QString assets = qv::assetsDirectory();
  // One studio per configuration takes the launches: the server it talks to and the data it keeps.
  const QString relayName = qv::ConsentLaunchRelay::defaultServerName(
      QFileInfo(qv::configPath(QCoreApplication::arguments(), assets)).absoluteFilePath() + u'\n' +
      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
  if (!consentAddress.isEmpty() && qv::ConsentLaunchRelay::handOver(relayName, consentAddress)) return 0;
  qv::ConsentLaunchRelay relay(relayName);
  relay.listen();
  if (!consentAddress.isEmpty()) qv::ConsentLaunchInbox::instance().deliver(consentAddress);

  qv::loadAppFonts(assets);

  static qv::QtClock clock;
  const qv::AppEventClockScope eventClock(&clock);
  qv::SettingsPreferences preferences(qv::SettingsPreferences::defaultPath());
  qv::DesktopUrlOpener urlOpener;

  qv::StudioWindow::Options options;
  options.configPath = qv::configPath(QCoreApplication::arguments(), assets);
  options.preferences = &preferences;
  options.clock = &clock;
  options.bootstrap.clock = &clock;
  options.bootstrap.home.urlOpener = &urlOpener;
  // Subscribed by the bootstrap once the session exists; it reads the session's client per report.
  options.bootstrap.questTracker = &qv::questTracker();

  // The keyring may be missing (no Secret Service): the sign-in then lives in memory, and the author
  // is told so once a run, over the window; every sign-in makes a new store, and telling again each
  // time would cover the page being written on.
  QPointer<qv::StudioWindow> windowGuard;
  static bool toldOfTheKeyring = false;
  options.bootstrap.makeSecureStore = [&windowGuard]() -> std::unique_ptr<qv::SecureStore> {
    return std::make_unique<qv::FallbackSecureStore>(
        std::make_unique<qv::KeychainSecureStore>(), clock, [&windowGuard](QString message) {
          if (std::exchange(toldOfTheKeyring, true)) return;
          QTimer::singleShot(0, [&windowGuard, message] {
            if (windowGuard) qv::SnackBarHost::showMessage(windowGuard, message, std::chrono::seconds(10));
          });
        });
  };
  const qv::UserErrorReporterScope errorReporter([&windowGuard](QObject* context, const QString& message) {
    QWidget* anchor = qobject_cast<QWidget*>(context);
    if (!anchor || !anchor->window()->isVisible()) anchor = windowGuard;
    if (anchor) qv::SnackBarHost::showMessage(anchor, message);
  });

  qv::StudioWindow window(options);
  windowGuard = &window;
  qv::questTracker().setClientSource([&window]() -> qv::Client* {
    return window.container() ? window.container()->ref().read(qv::serverClientProvider) : nullptr;
  });
  window.showStudio();
  return app.exec();
}
