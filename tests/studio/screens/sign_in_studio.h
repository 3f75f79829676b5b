#pragma once
// The studio's root view over the local server, signed out, in a window of its own, with the sign-in
// form filled in and sent the way an author does it. Faults: none, unless made with
// SignInStudio::faults, which puts the double in front of the server for the faults a test scripts.

#include "studio/app/my_app.h"
#include "studio/screens/sign_in/force_password_change_dialog.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/local_root_view_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace qvtest {

struct SignInStudio : LocalRootViewFixture {
  RecordingUrlOpener opener;
  enum Faults { none, faults };

  // With `restoredEmail` the stored sign-in of that account is restored first, as at a restart.
  explicit SignInStudio(const char* restoredEmail = nullptr, Faults injected = none) {
    if (injected == faults) injectFaults();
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
