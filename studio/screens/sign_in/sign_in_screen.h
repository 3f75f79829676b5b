#pragma once

#include "studio/screens/sign_in/email_sign_in_controller.h"

#include <QPointer>
#include <QUrl>

#include <optional>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qv {

class Client;
class NewPasswordFields;
class PasswordField;
class SignInManager;
struct Theme;
class UrlOpener;
class WindowButtons;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The address of the public web site where accounts are created.
QUrl accountCreationUrl();
// The page the configuration names for creating an account (its "signUpUrl", a web address), else the
// default one.
QUrl accountCreationUrl(const std::optional<QString>& configured);

// The e-mail controller of the sign-in form: account creation happens on the sign-up page, in the
// browser.
class SignUpRedirectController : public EmailSignInController {
  Q_OBJECT
 public:
  SignUpRedirectController(Client& client, SignInManager& session, UrlOpener& opener, ErrorHandler onError,
                           QUrl signUpUrl = accountCreationUrl(), QObject* parent = nullptr);
  void navigateTo(EmailFlowStep step) override;
  const QUrl& signUpUrl() const { return m_signUpUrl; }

 signals:
  // No browser took the sign-up page: the author needs its address to open it themselves.
  void signUpNotOpened(const QUrl& url);

 private:
  UrlOpener& m_opener;
  QUrl m_signUpUrl;
};

// The sign-in form in its dark panel: the e-mail flow's steps, one page each.
class SignInFormPanel : public QWidget {
  Q_OBJECT
 public:
  SignInFormPanel(const Theme& theme, Client& client, SignInManager& session, UrlOpener& opener,
                  std::function<void(std::exception_ptr)> onError, QUrl signUpUrl = accountCreationUrl(),
                  QWidget* parent = nullptr);

  EmailSignInController& controller() const { return *_controller; }
  QLineEdit* emailField() const { return m_email; }
  PasswordField* passwordField() const { return m_password; }
  QPushButton* signInButton() const { return m_signIn; }
  QPushButton* createAccountButton() const { return m_createAccount; }
  // Shown when no browser opened the sign-up page: the address to copy.
  QLabel* signUpAddressLabel() const { return m_signUpAddress; }
  QPushButton* forgotPasswordButton() const { return m_forgot; }
  // The password reset's steps: the address, the code, the new password.
  QLineEdit* resetEmailField() const { return m_resetEmail; }
  QPushButton* sendCodeButton() const { return m_sendCode; }
  QLineEdit* codeField() const { return m_code; }
  QPushButton* verifyCodeButton() const { return m_verify; }
  NewPasswordFields* newPasswordFields() const { return m_newPassword; }
  QPushButton* setNewPasswordButton() const { return m_setNewPassword; }
  // The line on the log-in step that says a reset went through.
  QLabel* resetDoneLabel() const { return m_resetDone; }
  // The form as it first showed: log-in step, idle, every field empty, passwords hidden.
  void resetForm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  QWidget* buildLoginPage(const Theme& theme);
  QWidget* buildResetRequestPage();
  QWidget* buildResetVerifyPage();
  QWidget* buildResetCompletePage();
  QCoro::Task<void> finishPasswordReset();

  SignUpRedirectController* _controller;
  QStackedWidget* m_pages;
  QLineEdit* m_email;
  PasswordField* m_password;
  QPushButton* m_signIn;
  QPushButton* m_forgot;
  QPushButton* m_createAccount;
  QLabel* m_signUpAddress = nullptr;
  QLabel* m_resetDone;
  QLineEdit* m_resetEmail;
  QPushButton* m_sendCode;
  QLineEdit* m_code;
  QLabel* m_codeIntro;
  QPushButton* m_verify;
  NewPasswordFields* m_newPassword;
  QPushButton* m_setNewPassword;
};

// Stands between the home page and its content: the sign-in screen while nobody is signed in, the
// content once someone is. After a sign-in, and whenever the profile loads demanding it, the author
// must set a new password first.
class SignInScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kSessionExpiredMessage = "Your session has expired. Please sign in again.";

  SignInScreen(state::Ref& ref, QWidget* child, UrlOpener& opener, QWidget* parent = nullptr);
  ~SignInScreen() override;

  bool isSignedIn() const { return _signedIn; }
  bool isChecking() const { return _checking; }
  // The form, once it has been shown (a studio started over a stored sign-in has none yet).
  SignInFormPanel* formPanel() const { return m_formPanel; }
  QWidget* child() const { return m_child; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _onAuthChanged();
  QCoro::Task<void> completeSignIn();
  QCoro::Task<bool> _checkMustChangePassword();
  // Shows the password dialog; true when a new password was set.
  QCoro::Task<bool> showPasswordDialog();
  QCoro::Task<void> enforcePasswordChange();
  void onProfileLoaded();
  void _showSnack(const QString& text);
  void render();
  void ensureFormPage();
  void ensureCheckingPage();
  void placeWindowButtons();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  Client& m_client;
  SignInManager& m_session;
  UrlOpener& m_opener;
  QStackedWidget* m_stack;
  QWidget* m_formPage = nullptr;
  QWidget* m_branding = nullptr;
  SignInFormPanel* m_formPanel = nullptr;
  QWidget* m_checkingPage = nullptr;
  QWidget* m_child;
  WindowButtons* m_windowButtons = nullptr;
  bool _signedIn = false;
  bool _checking = false;
  bool m_passwordDialogOpen = false;
  bool m_quietSignOut = false;
  std::optional<Uuid> m_passwordChangedFor;
};

}  // namespace qv
