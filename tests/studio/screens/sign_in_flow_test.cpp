/*
 * Drives the studio's root view through sign-in, sign-out, restored sessions and the forced
 * password change, checking both the widgets and what the local server holds. Apart from the
 * password rule test, each test builds a SignInStudio, acts through keys, clicks or the session
 * itself, and waits with pumpUntil because pages change asynchronously. Where the outcome belongs
 * to the server, takesPassword, profileOf and served ask it directly, so a form that only looks
 * finished does not pass. Where a test expects that nothing appears, it usually flushes pending
 * events first, since a dialog or message could still be on its way.
 */
#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/app/my_app.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/window_buttons.h"
#include "studio/frame/impersonation/impersonation.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_session.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/screens/sign_in/force_password_change_dialog.h"
#include "studio/screens/sign_in/password_field.h"
#include "studio/screens/sign_in/password_requirements.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/services/url_opener.h"
#include "tests/studio/screens/sign_in_studio.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/recording_url_opener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>

// The sign-in form and the forced password change over the local server; a change that fails is the
// double's in front of it (the one fault injected here).

namespace qvtest {
namespace {
using namespace qv;
using L = LocalRootViewFixture;

// Notes whether a widget of the given name (inside `within`, when given) was ever shown, however
// briefly: a page shown and hidden again between two looks of a polling wait is still seen.
class ShownWatch : public QObject {
 public:
  explicit ShownWatch(QString name, QWidget* within = nullptr) : m_name(std::move(name)), m_within(within) {
    // A filter on the application object sees the events of widgets in the whole studio, including
    // those created later. A page that does not exist yet can therefore be watched by name, as
    // long as the watch is made before the action that shows it.
    qApp->installEventFilter(this);
  }
  // Set once and never cleared, so a watch answers for the whole time since it was made. Make a
  // new one for each step to be observed.
  bool shown = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The name is compared at the moment of the Show event, so a widget must have its object name
    // before it is first shown. The isWidgetType() check has to come before the cast, because an
    // application-wide filter also receives events of objects that are not widgets.
    if (event->type() == QEvent::Show && watched->objectName() == m_name &&
        (!m_within || (watched->isWidgetType() && m_within->isAncestorOf(static_cast<QWidget*>(watched))))) {
      shown = true;
    }
    // False passes the event on to its receiver. Returning true would swallow it and change the
    // very showing that is being watched.
    return false;
  }

 private:
  QString m_name;
  // Turns null if the widget is destroyed, so the filter never touches a dead pointer. From then
  // on the name alone decides, as when no widget was given.
  QPointer<QWidget> m_within;
};

TEST(SignInFlow, AWrongPasswordKeepsTheFormAndSaysWhy) {
  SignInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return !s.app->homePage()->isShowingSplash(); }));
  EXPECT_FALSE(s.screen()->isSignedIn());
  s.signIn(L::kWriterEmail, "not-the-password");
  // The message marks the moment the refusal has arrived. Checking isSignedIn() before that would
  // pass even if the sign-in were about to succeed.
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(s.app.get())->isShowingMessage(); }));
  EXPECT_EQ(SnackBarHost::of(s.app.get())->currentText(),
            "Authentication failed: Invalid email or password. Please check your credentials and try again.");
  EXPECT_FALSE(s.screen()->isSignedIn());
  // The typed password stays in the field, so the author can correct it instead of typing it all
  // again.
  EXPECT_EQ(s.screen()->formPanel()->passwordField()->text(), "not-the-password");
}

TEST(SignInFlow, TheRightPasswordShowsTheHomeFrameWithTheDashboard) {
  SignInStudio s;
  // The startup splash must be gone before the watch below is made; otherwise its own showing
  // could be taken for the one that follows the sign-in.
  ASSERT_TRUE(pumpUntil([&] { return !s.app->homePage()->isShowingSplash(); }));
  // The splash covers the page while the new author's profile loads, then the frame shows. The profile
  // may load between two looks of a polling wait: the splash's showing is noted as it happens.
  ShownWatch splash(QStringLiteral("splashScreen"), s.app->homePage());
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));
  EXPECT_EQ(s.app->homePage()->currentSection(), QuorvantaSection::dashboard);
  // Being signed in is not enough here: the splash can still cover the frame while the profile
  // loads, so both conditions are awaited together.
  EXPECT_TRUE(pumpUntil([&] { return s.screen()->child()->isVisible() && !s.app->homePage()->isShowingSplash(); }));
  EXPECT_TRUE(splash.shown);
  // This account carries no demand for a new password, so the sign-in must not send a change.
  EXPECT_EQ(s.served(QStringLiteral("author.setMyPassword")), 0);
}

TEST(SignInFlow, AForcedChangeMustBeAnsweredBeforeTheHomeFrameShows) {
  SignInStudio s;
  s.signIn(L::kResetEmail, L::kResetPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.passwordDialog() != nullptr; }));
  auto* dialog = s.passwordDialog();
  EXPECT_FALSE(s.screen()->isSignedIn());
  QTest::keyClick(dialog, Qt::Key_Escape);  // cannot be dismissed
  EXPECT_TRUE(s.passwordDialog());
  QTest::keyClicks(dialog->newPasswordField(), "Brand#NewPass1");
  QTest::keyClicks(dialog->confirmationField(), "Brand#NewPass2");
  // isVisibleTo(dialog) asks whether the label would show whenever the dialog does, so the answer
  // does not depend on the state of the windows above it.
  EXPECT_TRUE(dialog->mismatchLabel()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->submitButton()->isEnabled());
  // keyClicks adds to what the field already holds, so the mismatched text has to be cleared
  // before the matching one is typed.
  dialog->confirmationField()->clear();
  QTest::keyClicks(dialog->confirmationField(), "Brand#NewPass1");
  EXPECT_TRUE(dialog->submitButton()->isEnabled());
  QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));
  // The server took the new password, and no longer asks for a change.
  EXPECT_TRUE(s.takesPassword(L::kResetEmail, QStringLiteral("Brand#NewPass1")));
  // Accepting the new password is only half of the change; the old one must be refused from now
  // on.
  EXPECT_FALSE(s.takesPassword(L::kResetEmail, QString::fromLatin1(L::kResetPassword)));
  EXPECT_FALSE(s.profileOf(L::kResetEmail, "Brand#NewPass1").mustChangePassword);
  // The single click on the button sends a single change; the mismatched pair typed earlier never
  // reached the server.
  EXPECT_EQ(s.served(QStringLiteral("author.setMyPassword")), 1);
}

// Expects a dialog with empty fields, since keyClicks appends to existing text. It returns right
// after the click, before any answer, so the caller has to wait for the outcome.
void setNewPassword(ForcePasswordChangeDialog* dialog, const char* password) {
  QTest::keyClicks(dialog->newPasswordField(), password);
  QTest::keyClicks(dialog->confirmationField(), password);
  QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
}

// A restart skips the interactive checks; the profile's demand must still be met before work goes on.
TEST(ForcedPasswordChange, ARestoredSessionStillAsksOnceTheProfileLoads) {
  // The faults argument puts the double in front of the server. Without it there would be no
  // faultDouble to script the failing change on.
  SignInStudio s(L::kResetEmail, SignInStudio::faults);
  EXPECT_TRUE(s.screen()->isSignedIn()) << "a restored session shows the home frame without the form";
  ASSERT_TRUE(pumpUntil([&] { return s.passwordDialog() != nullptr; }));
  QTest::keyClick(s.passwordDialog(), Qt::Key_Escape);
  ASSERT_TRUE(s.passwordDialog()) << "the dialog cannot be dismissed";
  // A failed change keeps what was typed, says why, and the same password can be sent again.
  s.faultDouble->expect("author", "setMyPassword", FakeServer::Reply::statusOnly(500));
  auto* dialog = s.passwordDialog();
  setNewPassword(dialog, "Fresh#Start2025");
  ASSERT_TRUE(pumpUntil([&] { return dialog->errorLabel()->isVisibleTo(dialog); }));
  EXPECT_TRUE(dialog->errorLabel()->text().startsWith("Could not update password: "));
  EXPECT_EQ(dialog->newPasswordField()->text(), "Fresh#Start2025");
  EXPECT_TRUE(s.takesPassword(L::kResetEmail, QString::fromLatin1(L::kResetPassword))) << "the failed change stored nothing";
  // The button must be usable again after the failure, or the click below would do nothing and the
  // wait for the dialog to close would run out.
  ASSERT_TRUE(dialog->submitButton()->isEnabled());
  QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
  EXPECT_TRUE(pumpUntil([&] { return s.passwordDialog() == nullptr; }));
  // The double counts both sends: the one it answered with status 500 and the repeat that went
  // through to the server.
  EXPECT_EQ(s.faultDouble->callsOf("author", "setMyPassword").size(), 2);
  EXPECT_TRUE(s.takesPassword(L::kResetEmail, QStringLiteral("Fresh#Start2025")));
  EXPECT_FALSE(s.takesPassword(L::kResetEmail, QString::fromLatin1(L::kResetPassword)));
  EXPECT_FALSE(s.profileOf(L::kResetEmail, "Fresh#Start2025").mustChangePassword);

  // Later loads of the same author's profile never ask again.
  s.container->ref().invalidate(authorProfileProvider);
  // Invalidating drops the loaded profile and awaiting the future makes sure a fresh one has
  // arrived. The flush then gives a dialog the chance to open before its absence is checked.
  await(s.container->future(authorProfileProvider));
  flushEvents();
  EXPECT_EQ(s.passwordDialog(), nullptr);
  EXPECT_TRUE(s.screen()->isSignedIn());
}

TEST(ForcedPasswordChange, SigningOutInsteadOfARestoredSessionReturnsToTheFormWithoutTheExpiryMessage) {
  SignInStudio s(L::kResetEmail);
  ASSERT_TRUE(pumpUntil([&] { return s.passwordDialog() != nullptr; }));
  QTest::mouseClick(s.passwordDialog()->signOutButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return !s.screen()->isSignedIn(); }));
  flushEvents();
  EXPECT_FALSE(s.session->signIn->current().has_value());
  // The author chose to leave, so the message about an expired session would be misleading. It
  // belongs to a session that ends under the home frame, which a later test covers.
  EXPECT_FALSE(SnackBarHost::of(s.app.get())->isShowingMessage());
  EXPECT_TRUE(s.takesPassword(L::kResetEmail, QString::fromLatin1(L::kResetPassword))) << "the password stays as it was";
  // Signing out does not meet the demand: the flag stays set, so the next sign-in will ask again.
  EXPECT_TRUE(s.profileOf(L::kResetEmail, L::kResetPassword).mustChangePassword);
}

// The administrator views the author who must still change the password: the demand is that author's,
// not the administrator's, and stays on the server as it was.
TEST(ForcedPasswordChange, IsNeverAskedOfAnAuthorViewedByImpersonation) {
  SignInStudio s;
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));
  const AuthorProfile viewed = s.lookedUpByAdministrator(L::kResetEmail);
  // Guards the test against passing for nothing: if the viewed author carried no demand, the
  // missing dialog would prove nothing.
  ASSERT_TRUE(viewed.mustChangePassword);
  await(startImpersonation(s.container->ref().shared_from_this(), viewed));
  // Matching the id matters, because the provider may still hold the signed-in author's own
  // profile for a while after impersonation starts.
  ASSERT_TRUE(pumpUntil([&] {
    const auto& profile = s.container->ref().read(authorProfileProvider);
    return profile.hasData() && profile.value->id == viewed.id;
  }));
  flushEvents();
  EXPECT_EQ(s.passwordDialog(), nullptr);
  EXPECT_EQ(s.served(QStringLiteral("author.setMyPassword")), 0);
  EXPECT_TRUE(s.profileOf(L::kResetEmail, L::kResetPassword).mustChangePassword);
}

TEST(SignInFlow, ASessionEndingUnderTheHomeFrameSaysSoAndTheFormSignsInAgainWithEnter) {
  SignInStudio s;
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));
  ASSERT_TRUE(s.session->signIn->current().has_value());
  // Kept before the sign-out, because current() is empty afterwards and the server could no longer
  // be asked about this token.
  const QByteArray token = "Bearer " + s.session->signIn->current()->token.toUtf8();
  // Shows that the server knows the token now, so its absence below is the effect of the sign-out
  // and not of a badly formed header.
  ASSERT_TRUE(s.server.accounts().callerOf(token).has_value());
  // Ends the session directly rather than through a button in the studio, so the screen has to
  // notice the loss by itself and explain it.
  await(s.session->signIn->signOutDevice());
  EXPECT_FALSE(s.server.accounts().callerOf(token).has_value()) << "the server ended the session";
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(s.app.get())->isShowingMessage(); }));
  EXPECT_FALSE(s.screen()->isSignedIn());
  EXPECT_EQ(SnackBarHost::of(s.app.get())->currentText(), "Your session has expired. Please sign in again.");
  EXPECT_TRUE(s.screen()->formPanel()->passwordField()->text().isEmpty()) << "the form starts afresh";
  EXPECT_EQ(s.screen()->formPanel()->controller().busy(), EmailFlowBusy::idle);

  s.signIn(L::kWriterEmail, L::kWriterPassword);
  EXPECT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn(); }));
}

// A studio that starts over a stored sign-in builds no form, no checking page and no window buttons of
// its own; signing out then shows the form with the window buttons in the top right corner, and the
// next sign-in waits on the checking page before the home frame comes back.
TEST(SignInFlow, ARestoredStudioSignedOutShowsTheFormWithItsWindowButtonsAndSignsInAgain) {
  SignInStudio s(L::kWriterEmail);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->child()->isVisible(); }));
  // Nothing is built until it is needed, so formPanel() may be null and callers must allow for
  // that in a restored studio.
  EXPECT_EQ(s.screen()->formPanel(), nullptr);
  EXPECT_EQ(s.screen()->findChild<QWidget*>(QStringLiteral("signInChecking")), nullptr);
  // Looks at direct children only, so the window buttons that the home frame brings deeper in the
  // tree are not counted.
  EXPECT_EQ(s.screen()->findChild<WindowButtons*>(QString(), Qt::FindDirectChildrenOnly), nullptr);

  await(s.session->signIn->signOutDevice());
  // The panel is created only after the sign-out, so the null test has to come first in this
  // condition.
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->formPanel() && s.screen()->formPanel()->isVisible(); }));
  EXPECT_FALSE(s.screen()->child()->isVisible());
  auto* buttons = s.screen()->findChild<WindowButtons*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(buttons, nullptr);
  EXPECT_TRUE(buttons->isVisible());
  // The right edge of a QRect is left + width - 1. In a screen 800 wide, buttons flush with the
  // corner therefore have their top right at x 799, not 800.
  EXPECT_EQ(buttons->geometry().topRight(), QPoint(s.screen()->width() - 1, 0));

  // Made before the sign-in because the checking page may come and go between two looks of
  // pumpUntil.
  ShownWatch checking(QStringLiteral("signInChecking"));
  s.signIn(L::kWriterEmail, L::kWriterPassword);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->isSignedIn() && s.screen()->child()->isVisible(); }));
  EXPECT_TRUE(checking.shown) << "the checking page showed while the sign-in completed";
  EXPECT_FALSE(buttons->isVisible()) << "the home frame brings its own";
}

TEST(SignInFlow, EnterNeedsBothFieldsAndCreatingAnAccountOpensTheWebSite) {
  SignInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return !s.app->homePage()->isShowingSplash(); }));
  auto* panel = s.screen()->formPanel();
  // Taken as a starting count, so the check below depends only on what pressing Enter adds.
  const int logins = s.served(QStringLiteral("emailIdp.login"));
  panel->emailField()->setText(QString::fromLatin1(L::kWriterEmail));
  QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  flushEvents();
  EXPECT_EQ(panel->controller().busy(), EmailFlowBusy::idle);
  // The count is compared only once the client's calls are answered; a login still under way could
  // otherwise be missed.
  ASSERT_TRUE(callsAnswered(*s.session->client));
  EXPECT_EQ(s.served(QStringLiteral("emailIdp.login")), logins);

  QTest::mouseClick(panel->createAccountButton(), Qt::LeftButton);
  // Must be an ASSERT, because front() on an empty list is undefined behaviour.
  ASSERT_EQ(s.opener.opened.size(), 1);
  EXPECT_EQ(s.opener.opened.front(), accountCreationUrl());
  // The account is created on the web site, so the form itself stays on its login step.
  EXPECT_EQ(panel->controller().step(), EmailFlowStep::login);
}

TEST(SignInFlow, ANarrowWindowShowsOnlyTheFormAtFullWidth) {
  SignInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return !s.app->homePage()->isShowingSplash(); }));
  auto* panel = s.screen()->formPanel();
  auto* branding = s.screen()->findChild<QWidget*>(QStringLiteral("brandingPanel"));
  ASSERT_NE(branding, nullptr);
  // At 599 the branding is hidden and the form keeps its 460. At 420 the window is narrower than
  // that, so the form shrinks to 420. At 1200 both are shown, with the form back at 460.
  s.app->resize(599, 700);
  ASSERT_TRUE(pumpUntil([&] { return s.screen()->width() == 599; })) << "no page holds the window wider";
  flushEvents();
  // Asked again after the flush, because a late layout pass could push the window wider and make
  // the width checks below meaningless.
  ASSERT_EQ(s.screen()->width(), 599) << "no page holds the window wider";
  EXPECT_EQ(panel->width(), 460);
  EXPECT_FALSE(branding->isVisible());
  s.app->resize(420, 700);
  ASSERT_TRUE(pumpUntil([&] { return panel->width() == 420; }));
  flushEvents();
  EXPECT_EQ(panel->width(), 420);
  EXPECT_TRUE(panel->isVisible());
  s.app->resize(1200, 700);
  ASSERT_TRUE(pumpUntil([&] { return panel->width() == 460; }));
  flushEvents();
  EXPECT_EQ(panel->width(), 460);
  EXPECT_TRUE(branding->isVisible());
}

// The first password has exactly twelve characters, and each of the next three breaks one thing:
// eleven characters, no symbol, no capital letter. The last is empty.
TEST(PasswordRules, TwelveCharactersWithEveryKindPassElevenDoNot) {
  struct Case { const char* password; bool valid; };
  const Case cases[] = {{"Abcdefgh1!xy", true}, {"Abcdefg1!xy", false}, {"Abcdefgh12xy", false},
                        {"abcdefgh1!xy", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    // The same text is passed for both arguments, so a mismatch cannot be the reason for a
    // refusal.
    EXPECT_EQ(isValidNewPassword(QString::fromLatin1(c.password), QString::fromLatin1(c.password)), c.valid);
  }
}

TEST(DisplayScale, SwitchingScaleAndPaletteRestylesWithoutLosingTypedText) {
  SignInStudio s;
  ASSERT_TRUE(pumpUntil([&] { return !s.app->homePage()->isShowingSplash(); }));
  QLineEdit* email = s.screen()->formPanel()->emailField();
  QTest::keyClicks(email, "half typed");
  const int before = email->font().pixelSize();
  await(s.container->notifier(uiScaleProvider).setScale(UiScale::larger));
  ASSERT_TRUE(pumpUntil([&] { return s.app->restyleCount() == 1; }));
  // Compares pointers: a rebuilt field could carry the same text over and still lose cursor,
  // selection and focus.
  EXPECT_EQ(s.screen()->formPanel()->emailField(), email) << "the same widget, not a rebuilt one";
  EXPECT_EQ(email->text(), "half typed");
  EXPECT_GT(email->font().pixelSize(), before);
  await(s.container->notifier(themePaletteProvider).setPalette(QuorvantaPalette::classic()));
  flushEvents();
  // The count stays at the 1 reached by the scale change, so setting an equal palette costs no
  // second restyle.
  EXPECT_EQ(s.app->restyleCount(), 1) << "the palette already in use changes nothing";
  // The chosen scale is also written to the preferences, under this key and by this name.
  EXPECT_EQ(s.prefs.getString("ui_scale"), "larger");
}

}  // namespace
}  // namespace qvtest
