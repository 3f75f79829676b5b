#pragma once

// Authors' accounts on the local server: e-mail and password (kept only as a salted PBKDF2-HMAC-SHA256
// hash), sessions with an access token and a refresh token (kept only as SHA-256 hashes), and the
// requests of registration and password reset, whose codes go to the server's own output because this
// server sends no e-mail.
//
// Guessing is slowed down per account and per network address: after a few failed sign-ins or wrong
// codes each further failure shuts the account (or address) out for twice as long as the one before,
// and only a few codes go out per hour. A shut-out call is refused at once, never held. What the brakes
// count is kept in the database, so a restart of the server does not wipe it.
//
// Hashing a password takes a good part of a second: it is never done on the server's thread. Before a
// call that hashes runs, its PasswordWork (the hashes it will need) is planned from the stored salts and
// computed on a worker thread; the call's transaction then takes the hashes from it.

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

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
  // When the access token of the call ends (milliseconds since the epoch).
  qint64 accessExpires = 0;
  // For a connector acting for the author: the scopes it was granted (ConnectorGrants); none for a studio.
  std::optional<QStringList> connectorScopes{};
};

// The password hashes one call needs, computed away from the server's thread before the call runs.
struct PasswordWork {
  struct Hash {
    QString password;
    QByteArray salt;
    int iterations = 0;
    QByteArray key;  // filled by run()
  };
  // Passwords checked against a stored hash's salt.
  std::vector<Hash> checks;
  // New salts and hashes of passwords about to be set.
  std::vector<Hash> fresh;
  bool empty() const { return checks.empty() && fresh.empty(); }
  // Computes every key; touches nothing but this object, so it may run on any thread.
  void run();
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
  // E-mail addresses of the authors who administer the server (and moderate) besides its first author.
  std::vector<QString> administrators;
};

// A write that must stay even when the call that made it fails and its transaction is undone: the count
// of a failed guess. The server writes it again after the rollback.
struct LastingWrite {
  QString sql;
  std::vector<QVariant> values;
};

// Failures under one key (an account, an address), kept in the database: after `free` of them, each
// further one shuts the key out for twice as long as the one before, up to the longest.
class FailureBrake {
 public:
  FailureBrake(Store& store, const AccountOptions& options, std::vector<LastingWrite>& lasting)
      : m_store(store), m_options(options), m_lasting(lasting) {}
  // Whether the key is shut out now.
  bool holds(const QString& key, int free, qint64 now) const;
  // Counts a failure; the count outlives the failed call.
  void failed(const QString& key, int free, qint64 now);
  void clear(const QString& key);
  // Forgets failures older than the failure memory whose shut-out has ended.
  void forgetOld(qint64 now);

 private:
  Store& m_store;
  const AccountOptions& m_options;
  std::vector<LastingWrite>& m_lasting;
};

// Events under keys counted over the last hour, kept in the database.
class HourlyCount {
 public:
  explicit HourlyCount(Store& store) : m_store(store) {}
  // Counts one more under every key, unless one of them has had its limit in the last hour (then none
  // is counted); whether it was counted.
  bool take(const std::vector<std::pair<QString, int>>& keysAndLimits, qint64 now);
  void forgetOld(qint64 now);

 private:
  Store& m_store;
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
  // Makes the server's first author its administrator and a moderator, the authors of the administrators'
  // addresses who have an account administrators and moderators, and those of the moderators' addresses
  // moderators. Nobody loses a role here.
  void grantRoles();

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
  // Sets the password and ends the access of the connectors the author let in (ConnectorGrants::revokeAll);
  // the sessions are the callers' to end.
  void setPassword(const QString& accountId, const QString& password);

  QString startRegistration(const QString& email, const QString& peer = {});
  QString verifyRegistrationCode(const QString& requestId, const QString& code, const QString& peer = {});
  Json finishRegistration(const QString& registrationToken, const QString& password);
  QString startPasswordReset(const QString& email, const QString& peer = {});
  QString verifyPasswordResetCode(const QString& requestId, const QString& code, const QString& peer = {});
  // Sets the new password and ends every session of the account; answers the ids of the sessions ended.
  std::vector<QString> finishPasswordReset(const QString& finishToken, const QString& password);

  // The hashes a sign-in will need (none while the brake holds the caller: it is refused unhashed).
  PasswordWork planLogin(const QString& email, const QString& password, const QString& peer = {}) const;
  // The salt and hash of the password a registration or a reset finishes with, when its token is one
  // of a request still open and the password meets the rules: a stranger's guess costs no hashing.
  PasswordWork planRegistration(const QString& registrationToken, const QString& password) const;
  PasswordWork planPasswordReset(const QString& finishToken, const QString& password) const;
  // What a signed-in author's change of password will need: the check of the current one, the new hash.
  PasswordWork planChange(const QByteArray& authorization, const std::optional<QString>& currentPassword,
                          const QString& newPassword, const QString& peer = {}) const;
  // The work computed for the call about to run, or none; a hash not found in it is computed here.
  void usePrepared(const PasswordWork* work) { m_prepared = work; }

  // The writes of failed guesses since the last time they were taken, to be made again when the call
  // that made them is undone.
  std::vector<LastingWrite> takeLastingWrites() { return std::exchange(m_lasting, {}); }
  // Removes what has run out: sessions that can no longer be renewed, requests past their time, counts of
  // failures and codes that no longer hold anything.
  void sweep();

  // Milliseconds since the epoch, by the accounts' clock.
  qint64 now() const;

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
  bool openRequest(const QString& kind, const QString& token) const;
  // The salt and hash of a password about to be set, when it meets the password rules.
  PasswordWork planNewPassword(const QString& password) const;
  QByteArray derive(const QString& password, const QByteArray& salt, int iterations) const;
  // A new salt and the hash of the password under it.
  std::pair<QByteArray, QByteArray> freshHash(const QString& password) const;
  bool namedModerator(const QString& address) const;
  bool namedAdministrator(const QString& address) const;
  // Whether the account's or the address's brake holds under `what` ("login", "register", "reset").
  bool held(const QString& what, const QString& account, const QString& peer, qint64 at) const;
  void failed(const QString& what, const QString& account, const QString& peer, qint64 at);

  Store& m_store;
  AccountOptions m_options;
  std::vector<LastingWrite> m_lasting;
  FailureBrake m_brake{m_store, m_options, m_lasting};
  HourlyCount m_codesSent{m_store};
  const PasswordWork* m_prepared = nullptr;
  std::function<void(const QString&, const QString&)> m_codeSink;
};

}  // namespace qv::server
