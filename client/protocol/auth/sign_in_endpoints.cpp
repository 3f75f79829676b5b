/*
 * Turns each sign-in call into a remote call: the endpoint's wire name, the method name and a set
 * of named arguments go to the client, and the template argument sets the type of the reply.
 * Registration and password reset are chains of three steps, in which each step's result is an
 * argument of the next. Nothing is stored here; keeping a returned SignInResult is left to the
 * caller. The module callers at the end derive their endpoints' wire names from their own.
 */
#include "client/protocol/auth/sign_in_endpoints.h"

#include "client/protocol/auth/sign_in_modules.h"
#include "client/protocol/client_call.h"

namespace qv {

// The method and argument names are sent as text, so renaming a C++ parameter must leave these
// strings alone.
QCoro::Task<SignInResult> EndpointEmailIdp::login(QString email, QString password) {
  return caller().call<SignInResult>(name(), QStringLiteral("login"),
                                     CallArguments().add("email", email).add("password", password));
}

QCoro::Task<Uuid> EndpointEmailIdp::startRegistration(QString email) {
  return caller().call<Uuid>(name(), QStringLiteral("startRegistration"), CallArguments().add("email", email));
}

// Takes the id from startRegistration and returns the token that finishRegistration expects.
QCoro::Task<QString> EndpointEmailIdp::verifyRegistrationCode(Uuid accountRequestId, QString verificationCode) {
  return caller().call<QString>(
      name(), QStringLiteral("verifyRegistrationCode"),
      CallArguments().add("accountRequestId", accountRequestId).add("verificationCode", verificationCode));
}

QCoro::Task<SignInResult> EndpointEmailIdp::finishRegistration(QString registrationToken, QString password) {
  return caller().call<SignInResult>(
      name(), QStringLiteral("finishRegistration"),
      CallArguments().add("registrationToken", registrationToken).add("password", password));
}

QCoro::Task<Uuid> EndpointEmailIdp::startPasswordReset(QString email) {
  return caller().call<Uuid>(name(), QStringLiteral("startPasswordReset"), CallArguments().add("email", email));
}

QCoro::Task<QString> EndpointEmailIdp::verifyPasswordResetCode(Uuid passwordResetRequestId, QString verificationCode) {
  return caller().call<QString>(
      name(), QStringLiteral("verifyPasswordResetCode"),
      CallArguments().add("passwordResetRequestId", passwordResetRequestId).add("verificationCode", verificationCode));
}

// The reply carries no sign-in result, so a caller that wants one after a reset still has to use
// login.
QCoro::Task<> EndpointEmailIdp::finishPasswordReset(QString finishPasswordResetToken, QString newPassword) {
  return caller().call<void>(
      name(), QStringLiteral("finishPasswordReset"),
      CallArguments().add("finishPasswordResetToken", finishPasswordResetToken).add("newPassword", newPassword));
}

// SignInManager's authorizationValue waits for a running renewal to finish, so a renewal that
// asked it for a value would wait for itself.
QCoro::Task<SignInResult> EndpointJwtRefresh::refreshAccessToken(QString refreshToken) {
  return caller().call<SignInResult>(name(), QStringLiteral("refreshAccessToken"),
                                     CallArguments().add("refreshToken", refreshToken), false);
}

EmailAuthModuleCaller::EmailAuthModuleCaller(Client& client)
    : ModuleCaller(client, QString::fromLatin1(kEmailAuthModule.data(), qsizetype(kEmailAuthModule.size()))) {}

// The base is constructed before the members, so endpointName can already read the module's name
// here. Members are initialised in declaration order, which this list follows.
LegacyAuthModuleCaller::LegacyAuthModuleCaller(Client& client)
    : ModuleCaller(client, QString::fromLatin1(kLegacyAuthModule.data(), qsizetype(kLegacyAuthModule.size()))),
      admin(client, endpointName("admin")),
      apple(client, endpointName("apple")),
      email(client, endpointName("email")),
      firebase(client, endpointName("firebase")),
      google(client, endpointName("google")),
      status(client, endpointName("status")),
      user(client, endpointName("user")) {}

AuthCoreModuleCaller::AuthCoreModuleCaller(Client& client)
    : ModuleCaller(client, QString::fromLatin1(kAuthCoreModule.data(), qsizetype(kAuthCoreModule.size()))),
      status(client, endpointName("status")),
      userProfileInfo(client, endpointName("userProfileInfo")) {}

QCoro::Task<bool> AuthCoreStatusEndpoint::isSignedIn() {
  return caller().call<bool>(name(), QStringLiteral("isSignedIn"), CallArguments());
}

QCoro::Task<> AuthCoreStatusEndpoint::signOutDevice() {
  return caller().call<void>(name(), QStringLiteral("signOutDevice"), CallArguments());
}

}  // namespace qv
