/*
 * Drives the e-mail log-in, registration and password-reset flows as a state machine made of a
 * step and a busy state. A public call refuses to start while another is loading, sets loading,
 * hands its endpoint call to settle() and moves on only when that reports success. Request ids and
 * tokens returned by one step are kept for the next, so the start, verify and finish calls of a
 * flow run in that order. A failure leaves the step as it was, sets the error state and goes to
 * the error handler. Views redraw on changed.
 */
#include "studio/screens/sign_in/email_sign_in_controller.h"

#include "client/protocol/auth/sign_in_endpoints.h"
#include "client/protocol/auth/sign_in_manager.h"

#include <QPointer>

namespace qv {

EmailSignInController::EmailSignInController(EmailIdpEndpointInterface& idp, SignInManager& session,
                                             ErrorHandler onError, QObject* parent)
    : QObject(parent), m_idp(idp), m_session(session), m_onError(std::move(onError)) {}

// Only an error is cleared here; loading and signedIn stay. Calling it with the current step is
// therefore a way to dismiss an error, and changed goes out even when the step did not move.
void EmailSignInController::navigateTo(EmailFlowStep step) {
  m_step = step;
  if (m_busy == EmailFlowBusy::error) m_busy = EmailFlowBusy::idle;
  emit changed();
}

// The step is set directly, not through the virtual navigateTo(), and changed goes out once, after
// the secrets are gone. The e-mail address is kept, so a caller that wants it forgotten clears it
// itself.
void EmailSignInController::reset() {
  m_step = EmailFlowStep::login;
  m_busy = EmailFlowBusy::idle;
  password.clear();
  verificationCode.clear();
  newPassword.clear();
  m_accountRequestId.reset();
  m_passwordResetRequestId.reset();
  m_registrationToken.clear();
  m_finishPasswordResetToken.clear();
  emit changed();
}

void EmailSignInController::setBusy(EmailFlowBusy busy) {
  m_busy = busy;
  emit changed();
}

QCoro::Task<bool> EmailSignInController::settle(QCoro::Task<void> call) {
  // The controller may be destroyed while the call is awaited; the guard lets the coroutine end
  // without touching members afterwards.
  QPointer<EmailSignInController> self(this);
  std::exception_ptr failure;
  try {
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (failure) {
    setBusy(EmailFlowBusy::error);
    if (m_onError) m_onError(failure);
    co_return false;
  }
  co_return true;
}

// The parameters are taken by value so the coroutine frame owns them across its awaits. Success
// means the session manager has finished storing the result, not just that the endpoint accepted
// the password.
QCoro::Task<void> EmailSignInController::loginCall(QString email, QString password) {
  SignInResult result = co_await m_idp.login(email, password);
  co_await m_session.storeSignIn(std::move(result));
}

QCoro::Task<void> EmailSignInController::finishRegistrationCall(QString token, QString password) {
  SignInResult result = co_await m_idp.finishRegistration(token, password);
  co_await m_session.storeSignIn(std::move(result));
}

QCoro::Task<void> EmailSignInController::login() {
  if (m_busy == EmailFlowBusy::loading) co_return;
  setBusy(EmailFlowBusy::loading);
  QCoro::Task<void> call = loginCall(email.trimmed(), password);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok1 = co_await std::move(settling);
  if (ok1) setBusy(EmailFlowBusy::signedIn);
}

QCoro::Task<void> EmailSignInController::startRegistration() {
  if (m_busy == EmailFlowBusy::loading) co_return;
  setBusy(EmailFlowBusy::loading);
  std::optional<Uuid> id;
  const QString e = email.trimmed();
  // The lambda captures nothing: a coroutine's parameters are copied into its frame, while
  // captures would stay in the lambda object.
  auto makeCall = [](EmailIdpEndpointInterface* idp, QString e, std::optional<Uuid>* out) -> QCoro::Task<void> {
    *out = co_await idp->startRegistration(e);
  };
  QCoro::Task<void> call = makeCall(&m_idp, e, &id);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok2 = co_await std::move(settling);
  if (ok2) {
    m_accountRequestId = id;
    // navigateTo() clears only an error, so loading is ended by hand first; one changed signal
    // then carries both the new step and the idle state.
    m_busy = EmailFlowBusy::idle;
    navigateTo(EmailFlowStep::verifyRegistration);
  }
}

QCoro::Task<void> EmailSignInController::verifyRegistrationCode() {
  // Without a request id from startRegistration() there is nothing to verify, so the call returns
  // with no state change.
  if (m_busy == EmailFlowBusy::loading || !m_accountRequestId) co_return;
  setBusy(EmailFlowBusy::loading);
  QString token;
  auto makeCall = [](EmailIdpEndpointInterface* idp, Uuid id, QString code, QString* out) -> QCoro::Task<void> {
    *out = co_await idp->verifyRegistrationCode(id, code);
  };
  QCoro::Task<void> call = makeCall(&m_idp, *m_accountRequestId, verificationCode.trimmed(), &token);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok3 = co_await std::move(settling);
  if (ok3) {
    m_registrationToken = token;
    m_busy = EmailFlowBusy::idle;
    navigateTo(EmailFlowStep::completeRegistration);
  }
}

QCoro::Task<void> EmailSignInController::finishRegistration() {
  if (m_busy == EmailFlowBusy::loading) co_return;
  setBusy(EmailFlowBusy::loading);
  QCoro::Task<void> call = finishRegistrationCall(m_registrationToken, newPassword);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok4 = co_await std::move(settling);
  if (ok4) setBusy(EmailFlowBusy::signedIn);
}

QCoro::Task<void> EmailSignInController::startPasswordReset() {
  if (m_busy == EmailFlowBusy::loading) co_return;
  setBusy(EmailFlowBusy::loading);
  std::optional<Uuid> id;
  auto makeCall = [](EmailIdpEndpointInterface* idp, QString e, std::optional<Uuid>* out) -> QCoro::Task<void> {
    *out = co_await idp->startPasswordReset(e);
  };
  QCoro::Task<void> call = makeCall(&m_idp, email.trimmed(), &id);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok5 = co_await std::move(settling);
  if (ok5) {
    m_passwordResetRequestId = id;
    m_busy = EmailFlowBusy::idle;
    navigateTo(EmailFlowStep::verifyPasswordReset);
  }
}

QCoro::Task<void> EmailSignInController::verifyPasswordResetCode() {
  if (m_busy == EmailFlowBusy::loading || !m_passwordResetRequestId) co_return;
  setBusy(EmailFlowBusy::loading);
  QString token;
  auto makeCall = [](EmailIdpEndpointInterface* idp, Uuid id, QString code, QString* out) -> QCoro::Task<void> {
    *out = co_await idp->verifyPasswordResetCode(id, code);
  };
  QCoro::Task<void> call = makeCall(&m_idp, *m_passwordResetRequestId, verificationCode.trimmed(), &token);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok6 = co_await std::move(settling);
  if (ok6) {
    m_finishPasswordResetToken = token;
    m_busy = EmailFlowBusy::idle;
    navigateTo(EmailFlowStep::completePasswordReset);
  }
}

QCoro::Task<void> EmailSignInController::finishPasswordReset() {
  if (m_busy == EmailFlowBusy::loading) co_return;
  setBusy(EmailFlowBusy::loading);
  auto makeCall = [](EmailIdpEndpointInterface* idp, QString token, QString p) -> QCoro::Task<void> {
    co_await idp->finishPasswordReset(token, p);
  };
  QCoro::Task<void> call = makeCall(&m_idp, m_finishPasswordResetToken, newPassword);
  QCoro::Task<bool> settling = settle(std::move(call));
  const bool ok7 = co_await std::move(settling);
  // The passwords and the code are cleared before navigateTo() signals, so a view that copies the
  // fields on changed already finds them empty. The e-mail stays for the next log-in.
  if (ok7) {
    m_busy = EmailFlowBusy::idle;
    password.clear();
    newPassword.clear();
    verificationCode.clear();
    navigateTo(EmailFlowStep::login);
  }
}

}  // namespace qv
