#pragma once
// The studio's root view over the demo server, signed out, in a window of its own, with the sign-in
// form filled in and sent the way an author does it.

#include "studio/app/my_app.h"
#include "studio/screens/sign_in/force_password_change_dialog.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/root_view_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace qvtest {

struct SignInStudio : RootViewFixture {
  RecordingUrlOpener opener;

  // With `restoredEmail` the stored sign-in of that account is restored first, as at a restart.
  explicit SignInStudio(const char* restoredEmail = nullptr) {
    start({.opener = &opener, .restoredEmail = restoredEmail});
  }
  ~SignInStudio() { stop(); }
  qv::SignInScreen* screen() const { return app->homePage()->signInScreen(); }
  void signIn(const char* email, const char* password) {
    auto* panel = screen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(email));
    panel->passwordField()->setText(QString::fromLatin1(password));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  }
  qv::ForcePasswordChangeDialog* passwordDialog() const { return app->findChild<qv::ForcePasswordChangeDialog*>(); }
};

}  // namespace qvtest
