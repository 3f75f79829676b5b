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
#include "tests/support/local_root_view_fixture.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

// The studio over the local server in this process, signed in as its writer when the test says so.
struct Studio : LocalRootViewFixture {
  RecordingUrlOpener opener;
  Studio() { start({.opener = &opener}); }
  void signIn() {
    auto* panel = app->homePage()->signInScreen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(kWriterEmail));
    panel->passwordField()->setText(QString::fromLatin1(kWriterPassword));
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
