#pragma once

// Authors' accounts on the local server: e-mail and password (kept only as a salted PBKDF2-HMAC-SHA256
// hash), sessions with an access token and a refresh token (kept only as SHA-256 hashes), and the
// requests of registration and password reset, whose codes go to the server's own output because this
// server sends no e-mail.
//
// Guessing is slowed down per account and per network address: after a few failed sign-ins or wrong
// codes each further failure shuts the account (or address) out for twice as long as the one before,
// and only a few codes go out per hour. A shut-out call is refused at once, never held: the server has
// one thread. What the brakes count lives in memory and starts afresh with the server.

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
  // Wrong guesses at one code before it is spent.
  int maxCodeAttempts = 5;
  // Failures an account or an address may have before the brake holds it; an address stands for every
  // author behind it, so it is allowed more.
  int freeFailuresPerAccount = 5;
  int freeFailuresPerAddress = 20;
  // The first shut-out; each one after it is twice as long, up to the longest.
  std::chrono::seconds firstShutOut{1};
  std::chrono::seconds longestShutOut{std::chrono::minutes(15)};
  // Failures are forgotten this long after the last one.
  std::chrono::seconds failureMemory{std::chrono::hours(1)};
  // Codes of one kind that go out in an hour for one e-mail address, and for one network address.
  int codesPerHourPerAccount = 5;
  int codesPerHourPerAddress = 20;
  // Milliseconds since the epoch; the system clock when not set.
  std::function<qint64()> clock;
  // E-mail addresses of the authors who moderate the discussion board besides the server's first author.
  std::vector<QString> moderators;
};

// Failures under one key (an account, an address): after `free` of them, each further one shuts the key
// out for twice as long as the one before, up to the longest.
class FailureBrake {
 public:
  explicit FailureBrake(const AccountOptions& options) : m_options(options) {}
  // Whether the key is shut out now.
  bool holds(const QString& key, int free, qint64 now) const;
  void failed(const QString& key, int free, qint64 now);
  void clear(const QString& key) { m_entries.remove(key); }

 private:
  struct Entry {
    int failures = 0;
    qint64 last = 0;
    qint64 until = 0;
  };
  void forgetOld(qint64 now);
  const AccountOptions& m_options;
  QHash<QString, Entry> m_entries;
  qsizetype m_sweepAt = 4096;
};

// Events under keys counted over the last hour.
class HourlyCount {
 public:
  // Counts one more under every key, unless one of them has had its limit in the last hour (then none
  // is counted); whether it was counted.
  bool take(const std::vector<std::pair<QString, int>>& keysAndLimits, qint64 now);

 private:
  QHash<QString, std::vector<qint64>> m_times;
  qint64 m_lastSweep = 0;
};

class Accounts {
 public:
  Accounts(Store& store, AccountOptions options);
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  // Where the codes of registration and password reset go (the server prints them).
  void setCodeSink(std::function<void(const QString& email, const QString& code)> sink) { m_codeSink = std::move(sink); }

  // A new account with its author profile; the profile id. Throws CallError when the address is taken.
  QString create(const QString& email, const QString& password, bool mustChangePassword);
  bool any() const;
  // Makes the server's first author, and the authors of the moderators' addresses who have an account,
  // moderators. Nobody loses the role here.
  void grantModerators();

  // The sign-in result's JSON for a new session; throws the e-mail module's login failure. `peer` is the
  // caller's network address (empty when unknown).
  Json login(const QString& email, const QString& password, const QString& peer = {});
  // A renewed sign-in result; throws the refresh-token failure records.
  Json refresh(const QString& refreshToken);
  // The caller of an "authorization" header value; none for a missing, unknown or expired token.
  std::optional<Caller> callerOf(const QByteArray& authorization) const;
  void signOut(const QString& sessionId);
  // The signed-in caller's new password, checked against the password rules. Without the current
  // password (only when the caller may go without it, as in a forced change) it is not checked; a wrong
  // one counts as a failed sign-in. Every other session of the account ends.
  void changePassword(const Caller& caller, const std::optional<QString>& currentPassword, const QString& newPassword,
                      const QString& peer = {});
  void setPassword(const QString& accountId, const QString& password);

  QString startRegistration(const QString& email, const QString& peer = {});
  QString verifyRegistrationCode(const QString& requestId, const QString& code, const QString& peer = {});
  Json finishRegistration(const QString& registrationToken, const QString& password);
  QString startPasswordReset(const QString& email, const QString& peer = {});
  QString verifyPasswordResetCode(const QString& requestId, const QString& code, const QString& peer = {});
  // Sets the new password and ends every session of the account; answers the ids of the sessions ended.
  std::vector<QString> finishPasswordReset(const QString& finishToken, const QString& password);

  // A fresh random token: 32 bytes from the system's secure source, Base64url.
  static QString randomToken();
  // A password to print for a first author: letters and digits only, so that it can be typed into any
  // password field as it stands.
  static QString oneTimePassword(int length = 16);

 private:
  Json newSession(const QString& accountId);
  QString startRequest(const QString& kind, const QString& email, const QString& peer);
  QString verifyRequest(const QString& kind, const QString& requestId, const QString& code, const QString& peer);
  QString finishRequest(const QString& kind, const QString& token);
  QByteArray derive(const QString& password, const QByteArray& salt, int iterations) const;
  bool namedModerator(const QString& address) const;
  qint64 now() const;
  // Whether the account's or the address's brake holds under `what` ("login", "register", "reset").
  bool held(const QString& what, const QString& account, const QString& peer, qint64 at) const;
  void failed(const QString& what, const QString& account, const QString& peer, qint64 at);

  Store& m_store;
  AccountOptions m_options;
  FailureBrake m_brake{m_options};
  HourlyCount m_codesSent;
  std::function<void(const QString&, const QString&)> m_codeSink;
};

}  // namespace qv::server
