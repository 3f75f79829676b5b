#pragma once
// The studio's root view, signed out, in a window of its own, with the sign-in form filled in and sent
// the way an author does it: over the local server, or over the double's demo server for the faults it
// injects.

#include "studio/app/my_app.h"
#include "studio/screens/sign_in/force_password_change_dialog.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/local_root_view_fixture.h"
#include "tests/support/root_view_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace qvtest {

template <class Root>
struct SignInStudioOver : Root {
  RecordingUrlOpener opener;

  // With `restoredEmail` the stored sign-in of that account is restored first, as at a restart.
  explicit SignInStudioOver(const char* restoredEmail = nullptr) {
    this->start({.opener = &opener, .restoredEmail = restoredEmail});
  }
  ~SignInStudioOver() { this->stop(); }
  qv::SignInScreen* screen() const { return this->app->homePage()->signInScreen(); }
  void signIn(const char* email, const char* password) {
    auto* panel = screen()->formPanel();
    panel->emailField()->setText(QString::fromLatin1(email));
    panel->passwordField()->setText(QString::fromLatin1(password));
    QTest::keyClick(panel->passwordField(), Qt::Key_Return);
  }
  qv::ForcePasswordChangeDialog* passwordDialog() const { return this->app->template findChild<qv::ForcePasswordChangeDialog*>(); }
};

using SignInStudio = SignInStudioOver<LocalRootViewFixture>;
// Over the double, for a fault the local server cannot be made to give.
using SignInStudioOverDouble = SignInStudioOver<RootViewFixture>;

}  // namespace qvtest
