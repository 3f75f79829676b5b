#pragma once

// Authors' accounts on the local server: e-mail and password (kept only as a salted PBKDF2-HMAC-SHA256
// hash), sessions with an access token and a refresh token (kept only as SHA-256 hashes), and the
// requests of registration and password reset, whose codes go to the server's own output because this
// server sends no e-mail.

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace qv::server {

class Store;

// Who made a call: the session its token belongs to.
struct Caller {
  QString accountId;
  QString profileId;
  QString authUserId;
  QString sessionId;
};

struct AccountOptions {
  int passwordIterations = 310000;
  std::chrono::seconds accessLifetime{std::chrono::hours(1)};
  std::chrono::seconds refreshLifetime{std::chrono::hours(24 * 30)};
  std::chrono::seconds requestLifetime{std::chrono::minutes(15)};
  int maxCodeAttempts = 5;
  int minPasswordLength = 8;
};

class Accounts {
 public:
  Accounts(Store& store, AccountOptions options);

  // Where the codes of registration and password reset go (the server prints them).
  void setCodeSink(std::function<void(const QString& email, const QString& code)> sink) { m_codeSink = std::move(sink); }

  // A new account with its author profile; the profile id. Throws CallError when the address is taken.
  QString create(const QString& email, const QString& password, bool mustChangePassword);
  bool any() const;

  // The sign-in result's JSON for a new session; throws the e-mail module's login failure.
  Json login(const QString& email, const QString& password);
  // A renewed sign-in result; throws the refresh-token failure records.
  Json refresh(const QString& refreshToken);
  // The caller of an "authorization" header value; none for a missing, unknown or expired token.
  std::optional<Caller> callerOf(const QByteArray& authorization) const;
  void signOut(const QString& sessionId);
  void setPassword(const QString& accountId, const QString& password);

  QString startRegistration(const QString& email);
  QString verifyRegistrationCode(const QString& requestId, const QString& code);
  Json finishRegistration(const QString& registrationToken, const QString& password);
  QString startPasswordReset(const QString& email);
  QString verifyPasswordResetCode(const QString& requestId, const QString& code);
  void finishPasswordReset(const QString& finishToken, const QString& password);

  // A fresh random token: 32 bytes from the system's secure source, Base64url.
  static QString randomToken();
  // A password to print for a first author: letters and digits only, so that it can be typed into any
  // password field as it stands.
  static QString oneTimePassword(int length = 16);

 private:
  Json newSession(const QString& accountId);
  QString startRequest(const QString& kind, const QString& email);
  QString verifyRequest(const QString& kind, const QString& requestId, const QString& code);
  QString finishRequest(const QString& kind, const QString& token);
  QByteArray derive(const QString& password, const QByteArray& salt, int iterations) const;

  Store& m_store;
  AccountOptions m_options;
  std::function<void(const QString&, const QString&)> m_codeSink;
};

}  // namespace qv::server
