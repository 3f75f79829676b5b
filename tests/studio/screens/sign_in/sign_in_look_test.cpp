// What a new author sees before signing in: the splash in the sign-in's dark ground, and the form's
// invitation to create an account reading as one spaced sentence.

#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/screens/startup_screens.h"
#include "tests/support/await_task.h"
#include "tests/support/local_root_view_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

TEST(SplashScreen, PaintsTheSignInScreensDarkGroundBeforeAnyTheme) {
  SplashScreen splash;
  EXPECT_TRUE(splash.autoFillBackground());
  EXPECT_EQ(splash.palette().color(QPalette::Window), QColor::fromRgba(0xFF06060C));
}

TEST(SignInForm, TheAccountInvitationKeepsASpaceBeforeItsLink) {
  LocalRootViewFixture f;
  f.start({});
  ASSERT_TRUE(pumpUntil([&] { return !f.app->homePage()->isShowingSplash(); }));
  SignInFormPanel* panel = f.app->homePage()->signInScreen()->formPanel();
  QLabel* question = nullptr;
  for (QLabel* label : panel->findChildren<QLabel*>())
    if (label->text() == QStringLiteral("New to Quorvanta?")) question = label;
  ASSERT_NE(question, nullptr);
  QPushButton* link = panel->createAccountButton();
  ASSERT_TRUE(pumpUntil([&] { return question->isVisible() && link->isVisible(); }));
  const int questionEnd = question->mapTo(panel, QPoint(question->width(), 0)).x();
  const int linkStart = link->mapTo(panel, QPoint(0, 0)).x();
  // The label's own text ends where its box does (it is exactly as wide as its text).
  EXPECT_GE(linkStart - questionEnd, 3);
}
