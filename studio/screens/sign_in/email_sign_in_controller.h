#pragma once

// The e-mail sign-in flow: its steps, the fields of each step and the calls behind them. The form
// view renders it and forwards input; the sign-in result goes to the session manager.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

#include "platform/core/uuid.h"

namespace qv {

class EmailIdpEndpointInterface;
class SignInManager;

enum class EmailFlowStep {
  login,
  startRegistration,
  verifyRegistration,
  completeRegistration,
  requestPasswordReset,
  verifyPasswordReset,
  completePasswordReset,
};

enum class EmailFlowBusy { idle, loading, error, signedIn };

class EmailSignInController : public QObject {
  Q_OBJECT
 public:
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  EmailSignInController(EmailIdpEndpointInterface& idp, SignInManager& session, ErrorHandler onError,
                        QObject* parent = nullptr);

  EmailFlowStep step() const { return m_step; }
  EmailFlowBusy busy() const { return m_busy; }

  QString email;
  QString password;
  QString verificationCode;
  QString newPassword;

  // Moves the flow to another step; the studio's own controller redirects some steps elsewhere.
  virtual void navigateTo(EmailFlowStep step);
  // Back to an idle log-in step with the secrets forgotten, as a form shown afresh after a sign-out.
  void reset();

  QCoro::Task<void> login();
  QCoro::Task<void> startRegistration();
  QCoro::Task<void> verifyRegistrationCode();
  QCoro::Task<void> finishRegistration();
  QCoro::Task<void> startPasswordReset();
  QCoro::Task<void> verifyPasswordResetCode();
  QCoro::Task<void> finishPasswordReset();

 signals:
  void changed();

 private:
  void setBusy(EmailFlowBusy busy);
  // Awaits one call of the flow (started after the busy state became loading); on failure the
  // error handler hears it. True when it succeeded.
  QCoro::Task<bool> settle(QCoro::Task<void> call);
  QCoro::Task<void> loginCall(QString email, QString password);
  QCoro::Task<void> finishRegistrationCall(QString token, QString password);

  EmailIdpEndpointInterface& m_idp;
  SignInManager& m_session;
  ErrorHandler m_onError;
  EmailFlowStep m_step = EmailFlowStep::login;
  EmailFlowBusy m_busy = EmailFlowBusy::idle;
  std::optional<Uuid> m_accountRequestId;
  std::optional<Uuid> m_passwordResetRequestId;
  QString m_registrationToken;
  QString m_finishPasswordResetToken;
};

}  // namespace qv
