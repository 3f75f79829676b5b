// The studio starts reading the word list once its home frame is on screen, not before, so the first
// check in an editor does not wait for it.

#include "studio/app/my_app.h"
#include "studio/screens/home/my_home_page.h"
#include "studio/screens/sign_in/password_field.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/spell_check_providers.h"
#include "studio/services/url_opener.h"
#include "studio/theme/assets_directory.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/required_asset.h"
#include "tests/support/root_view_fixture.h"
#include "tests/server/server_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

constexpr const char* kEmail = "ilse.marrow@example.test";
constexpr const char* kPassword = "Quiet#Harbour7";

// The studio over the local server in this process, with one account to sign in with.
struct Studio : RootViewFixture {
  qv::server::LocalServer server{memoryServerOptions()};
  RecordingUrlOpener opener;
  Studio() {
    EXPECT_TRUE(server.listen());
    server.store().begin();
    server.accounts().create(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), false);
    server.store().commit();
    apiUrl = server.apiUrl();
    start({.opener = &opener});
  }
  ~Studio() { stop(); }
  void signIn() {
    auto* panel = app->homePage()->signInScreen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(kEmail));
    panel->passwordField()->setText(QString::fromLatin1(kPassword));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  }
};

TEST(WordListWarmUp, StartsAfterTheHomeFrameIsPaintedAndNotBefore) {
  QV_REQUIRE_INSTALLED(QFile::exists(qv::assetsDirectory() + QStringLiteral("/dictionaries/en_words.txt")),
                       "assets/dictionaries/en_words.txt (scripts/install-dictionaries)");
  Studio s;
  const auto dictionary = s.container->read(qv::dictionarySpellCheckerProvider);
  ASSERT_TRUE(pumpUntil([&] { return s.app->homePage()->signInScreen()->isVisible(); }));
  flushEvents();
  EXPECT_FALSE(dictionary->isLoadStarted()) << "the sign-in form is no home frame";
  s.signIn();
  EXPECT_TRUE(pumpUntil([&] { return dictionary->isLoaded(); }, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace qvtest
