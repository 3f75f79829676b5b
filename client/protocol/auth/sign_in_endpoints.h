/*
 * Declares the e-mail sign-in and token renewal calls as abstract interfaces that know nothing of
 * the client, and as concrete classes that also derive from Endpoint and send the calls. Code that
 * depends on an interface alone can be given another implementation.
 */
#pragma once

// The two endpoints of the client that the sign-in modules find by kind: e-mail sign-in and token
// renewal. Passwords, tokens and codes pass through here: none of them is ever logged.

#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"

namespace qv {

class EmailIdpEndpointInterface {
 public:
  virtual ~EmailIdpEndpointInterface() = default;
  virtual QCoro::Task<SignInResult> login(QString email, QString password) = 0;
  // The returned id names this request and goes to verifyRegistrationCode together with the
  // verification code.
  virtual QCoro::Task<Uuid> startRegistration(QString email) = 0;
  virtual QCoro::Task<QString> verifyRegistrationCode(Uuid accountRequestId, QString verificationCode) = 0;
  // Takes the token from verifyRegistrationCode, not the request id or the code.
  virtual QCoro::Task<SignInResult> finishRegistration(QString registrationToken, QString password) = 0;
  // Runs in the same three steps as registration: first an id, then a token, then the new
  // password.
  virtual QCoro::Task<Uuid> startPasswordReset(QString email) = 0;
  virtual QCoro::Task<QString> verifyPasswordResetCode(Uuid passwordResetRequestId, QString verificationCode) = 0;
  virtual QCoro::Task<void> finishPasswordReset(QString finishPasswordResetToken, QString newPassword) = 0;
};

class JwtRefreshEndpointInterface {
 public:
  virtual ~JwtRefreshEndpointInterface() = default;
  // Returns a complete sign-in result, which SignInManager stores in place of the old one.
  virtual QCoro::Task<SignInResult> refreshAccessToken(QString refreshToken) = 0;
};

class EndpointEmailIdp : public Endpoint, public EmailIdpEndpointInterface {
 public:
  // The wire name is fixed and has no module prefix, unlike those of the module endpoints.
  explicit EndpointEmailIdp(Client& caller) : Endpoint(caller, QStringLiteral("emailIdp")) {}
  QCoro::Task<SignInResult> login(QString email, QString password) override;
  QCoro::Task<Uuid> startRegistration(QString email) override;
  QCoro::Task<QString> verifyRegistrationCode(Uuid accountRequestId, QString verificationCode) override;
  QCoro::Task<SignInResult> finishRegistration(QString registrationToken, QString password) override;
  QCoro::Task<Uuid> startPasswordReset(QString email) override;
  QCoro::Task<QString> verifyPasswordResetCode(Uuid passwordResetRequestId, QString verificationCode) override;
  QCoro::Task<void> finishPasswordReset(QString finishPasswordResetToken, QString newPassword) override;
};

class EndpointJwtRefresh : public Endpoint, public JwtRefreshEndpointInterface {
 public:
  explicit EndpointJwtRefresh(Client& caller) : Endpoint(caller, QStringLiteral("jwtRefresh")) {}
  // The one call sent without authorization, whatever is stored.
  QCoro::Task<SignInResult> refreshAccessToken(QString refreshToken) override;
};

}  // namespace qv
