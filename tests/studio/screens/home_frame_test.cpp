#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/app_session.h"
#include "studio/components/password_field.h"
#include "studio/components/banners/offline_banner.h"
#include "studio/components/impersonation/impersonation.h"
#include "studio/components/update_banner.h"
#include "studio/local/cache_store.h"
#include "studio/my_app.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/preferences_provider.h"
#include "studio/screens/palette/power_bar_overlay.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/services/url_opener.h"
#include "tests/support/await_task.h"
#include "tests/support/demo_server.h"
#include "tests/support/memory_secure_store.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace qvtest {
namespace {
using namespace qv;

class NoOpener : public UrlOpener {
 public:
  bool openUrl(const QUrl&) override { return true; }
};

// The root view signed in as the demo author, in a window of its own.
struct SignedInStudio {
  DemoServer demo;
  QTemporaryDir cacheDir;
  MemoryPreferences prefs;
  QtClock clock;
  NoOpener opener;
  std::unique_ptr<state::Container> container;
  std::shared_ptr<AppSession> session = std::make_shared<AppSession>();
  std::unique_ptr<MyApp> app;

  SignedInStudio() {
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        cacheStoreProvider.overrideWithValue(CacheStore(cacheDir.path())),
        preferencesProvider.overrideWithValue(&prefs)});
    session->secureStore = std::make_unique<MemorySecureStore>();
    session->signIn = std::make_unique<SignInManager>(*session->secureStore, clock);
    session->client = std::make_unique<Client>(demo.apiUrl().toString(), &clock);
    session->signIn->attach(*session->client);
    container->notifier(appSessionProvider).set(session);
    app = std::make_unique<MyApp>(container->ref(), MyHomePage::Services{&opener, nullptr, nullptr});
    app->resize(1200, 800);
    app->show();
    auto* panel = page()->signInScreen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(DemoServer::kDemoEmail));
    panel->passwordField()->setText(QString::fromLatin1(DemoServer::kDemoPassword));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  }
  ~SignedInStudio() {
    app.reset();
    container.reset();
  }
  MyHomePage* page() const { return app->homePage(); }
  bool frameShown() const {
    return page()->signInScreen()->isSignedIn() && page()->signInScreen()->child()->isVisible();
  }
};

TEST(HomeFrame, CtrlSpaceOpensOnePaletteAtATime) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  QWidget* focus = s.page()->contentFrame();
  QTest::keyClick(focus, Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(pumpUntil([&] { return s.app->findChild<PowerBarOverlay*>() != nullptr; }));
  auto* overlay = s.app->findChild<PowerBarOverlay*>();
  EXPECT_TRUE(s.page()->isCommandPaletteOpen());
  QTest::keyClick(focus, Qt::Key_Space, Qt::MetaModifier);
  pump();
  EXPECT_EQ(s.app->findChildren<PowerBarOverlay*>().size(), 1);

  // A go-to command runs through the real section request.
  QTest::keyClicks(overlay->queryField(), "go to tasks");
  QTest::keyClick(overlay->queryField(), Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return s.page()->currentSection() == QuorvantaSection::tasks; }));
  EXPECT_TRUE(pumpUntil([&] { return !s.page()->isCommandPaletteOpen(); }));
}

TEST(HomeFrame, TheStripsSitUnderTheTitleBarAndImpersonationShowsEvenWithoutDistractions) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  QWidget* offline = s.page()->offlineBanner();
  QWidget* impersonation = s.page()->impersonationBanner();
  ASSERT_TRUE(offline && impersonation);
  QLayout* column = offline->parentWidget()->layout();
  EXPECT_EQ(column->indexOf(offline) + 1, column->indexOf(impersonation));
  EXPECT_TRUE(impersonation->isHidden());

  AuthorProfile viewed{};
  viewed.id = Uuid::mint();
  viewed.authUserId = Uuid::mint();
  viewed.penName = QStringLiteral("Mara");
  s.container->ref().notifier(distractionFreeModeProvider).toggle();
  await(startImpersonation(s.container->ref().shared_from_this(), viewed));
  ASSERT_TRUE(pumpUntil([&] { return impersonation->isVisible(); }));
  EXPECT_EQ(await(s.container->future(authorProfileProvider)).id, viewed.id);
  EXPECT_EQ(s.session->appContext.profile->id, viewed.id);

  QTest::mouseClick(static_cast<ImpersonationBanner*>(impersonation)->exitButton(), Qt::LeftButton);
  EXPECT_TRUE(impersonation->isHidden());
  ASSERT_TRUE(pumpUntil([&] {
    const auto& profile = s.container->ref().read(authorProfileProvider);
    return profile.hasData() && profile.value->id != viewed.id;
  }));
}

// The home page opens the release-update stream once it shows, and every notice on it asks the
// server for the latest release again; the update banner leads the strips under the title bar.
TEST(HomeFrame, TheUpdateBannerLeadsTheStripsAndEachReleaseNoticeChecksAgain) {
  SignedInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return s.frameShown(); }));
  QWidget* update = s.page()->updateBanner();
  ASSERT_NE(update, nullptr);
  QLayout* column = update->parentWidget()->layout();
  EXPECT_EQ(column->indexOf(update) + 1, column->indexOf(s.page()->offlineBanner()));
  EXPECT_FALSE(update->isHidden());
  EXPECT_EQ(update->maximumHeight(), 0);  // nothing to say yet

  FakeServer& server = s.demo.server();
  const auto checks = [&] { return server.callsOf("releases", "getLatestRelease").size(); };
  // The banner's own check right after it first showed.
  ASSERT_TRUE(pumpUntil([&] { return checks() == 1; }));
  const auto releaseStream = [&]() -> std::optional<FakeServer::Open> {
    for (const auto& open : server.opens())
      if (open.en == "releaseUpdates") return open;
    return std::nullopt;
  };
  ASSERT_TRUE(pumpUntil([&] { return releaseStream().has_value(); }));
  server.push(*releaseStream(), "ReleaseUpdate", R"({"version":"9.0.0"})");
  ASSERT_TRUE(pumpUntil([&] { return checks() == 2; }));
  pump();
  int opens = 0;
  for (const auto& open : server.opens()) opens += open.en == "releaseUpdates";
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace qvtest
