/*
 * Runs the accounts of a local server: registration, sign-in, session renewal, password change and
 * reset, all kept in SQL tables behind one Store. Registration and reset share one path,
 * startRequest, verifyRequest and finishRequest, told apart by a kind string. Passwords are stored
 * as PBKDF2 keys, tokens and codes as SHA-256 digests. The slow hashing can be done ahead: a plan
 * method gathers the inputs, PasswordWork::run computes the keys, and derive and freshHash take
 * them from m_prepared or compute them on the spot. FailureBrake limits wrong guesses and
 * HourlyCount limits the codes sent.
 */
#include "server/local/accounts.h"

#include "server/local/connector_grants.h"

#include "server/local/call_error.h"
#include "server/local/store.h"

#include "client/protocol/auth/password_requirements.h"
#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/record_codec.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <openssl/evp.h>

#include <algorithm>

namespace qv::server {

namespace {

// Lifetimes and shut-outs are configured in seconds, while the stored times count milliseconds: 90
// seconds become 90000.
qint64 millis(std::chrono::seconds s) { return qint64(s.count()) * 1000; }

// Unsalted on purpose: the same token must give the same digest, so that a row can be found by it
// with a plain equality test.
QByteArray sha256(const QString& token) { return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256); }

// Drawn from the system generator rather than a seeded one, because salts, session tokens and
// one-time passwords are built from these bytes.
QByteArray randomBytes(int count) {
  QByteArray out(count, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(out.data()),
                                       reinterpret_cast<quint32*>(out.data() + count));
  return out;
}

// Compares in time that does not depend on where the two first differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  // Leaving early on the size tells a caller nothing about the content: the digests and keys
  // compared here are 32 bytes long.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered with OR, so the loop runs to the end even when the first byte is
  // already wrong.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// {"className": name, "data": {"__className__": name, ...fields}}
CallError moduleFailure(const char* className, const char* reason = nullptr) {
  Json data = Json::object();
  data["__className__"] = className;
  // Without a reason the field is left out altogether, not sent as null; the refresh errors are
  // built that way.
  if (reason) data["reason"] = reason;
  Json envelope = Json::object();
  envelope["className"] = className;
  envelope["data"] = std::move(data);
  return CallError::record(400, dumpJson(envelope), QString::fromLatin1(className));
}

CallError loginFailure(const char* reason = "invalidCredentials") {
  return moduleFailure("emailAuth.EmailLoginException", reason);
}
// A kind other than "register" is answered as a password reset, so a third kind of request would
// need its own class name here.
CallError requestFailure(const QString& kind, const char* reason) {
  return moduleFailure(kind == u"register" ? "emailAuth.EmailAccountRequestException"
                                           : "emailAuth.EmailPasswordResetException",
                       reason);
}

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
  const QByteArray secret = password.toUtf8();
  QByteArray out(32, Qt::Uninitialized);
  // The iteration count is tested first, so OpenSSL is not called with zero or a negative number,
  // such as a damaged row might hold. Failure throws instead of returning a partly filled key that
  // could be stored or compared.
  if (iterations < 1 ||
      PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                        int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1) {
    throw StoreError(QStringLiteral("A password could not be hashed"));
  }
  return out;
}

const QString kPolicyText =
    QStringLiteral("The password does not meet the requirements. Please choose a different password.");

}  // namespace

// A key is held only while both conditions are true: more failures than the free ones, and a
// shut-out that has not yet ended. An unknown key is not held. Once the time has passed the key
// may try again, but its count stays, so the next failure brings a longer wait.
bool FailureBrake::holds(const QString& key, int free, qint64 now) const {
  const auto row = m_store.firstRow(QStringLiteral("SELECT failures, held_until FROM sign_in_brakes WHERE subject = ?"), {key});
  return row && (*row)[0].toLongLong() > free && (*row)[1].toLongLong() > now;
}

// Counts one more failure for the key and, past the free ones, sets the time until which holds
// refuses it. The row is read, changed and written back whole, so this relies on the surrounding
// call to keep other writers away.
void FailureBrake::failed(const QString& key, int free, qint64 now) {
  qint64 failures = 0;
  qint64 until = 0;
  if (const auto row = m_store.firstRow(
          QStringLiteral("SELECT failures, last_failure, held_until FROM sign_in_brakes WHERE subject = ?"), {key})) {
    // Failures long past are forgotten.
    if (now - (*row)[1].toLongLong() <= millis(m_options.failureMemory)) {
      // Count and hold are carried over together; otherwise a failure that is still free would
      // write a hold of zero over the stored one.
      failures = (*row)[0].toLongLong();
      until = (*row)[2].toLongLong();
    }
  }
  ++failures;
  if (failures > free) {
    // 1, 2, 4 ... times the first shut-out, without overflowing the shift.
    const int doublings = int(std::min<qint64>(failures - free - 1, 30));
    // With 5 free failures, the 6th gives 0 doublings and the plain first shut-out, the 7th twice
    // that and the 8th four times, until longestShutOut caps it. At most 30 doublings are made,
    // however high the count climbs.
    const qint64 wait = std::min(millis(m_options.firstShutOut) << doublings, millis(m_options.longestShutOut));
    until = now + wait;
  }
  // The values are absolute, not increments, so running this statement a second time leaves the
  // same row.
  LastingWrite write{QStringLiteral("INSERT INTO sign_in_brakes(subject, failures, last_failure, held_until) VALUES (?, ?, ?, ?)"
                                    " ON CONFLICT(subject) DO UPDATE SET failures = excluded.failures,"
                                    " last_failure = excluded.last_failure, held_until = excluded.held_until"),
                     {key, failures, now, until}};
  m_store.run(write.sql, write.values);
  // The write is also kept in the lasting list, because the wrong guess makes the call fail and
  // its rollback would undo the one just run.
  m_lasting.push_back(std::move(write));
}

void FailureBrake::clear(const QString& key) { m_store.run(QStringLiteral("DELETE FROM sign_in_brakes WHERE subject = ?"), {key}); }

// A row must be both old and no longer holding to go, so a shut-out longer than the failure memory
// still runs its full time.
void FailureBrake::forgetOld(qint64 now) {
  m_store.run(QStringLiteral("DELETE FROM sign_in_brakes WHERE last_failure < ? AND held_until <= ?"),
              {now - millis(m_options.failureMemory), now});
}

namespace {
constexpr qint64 kHour = 3600 * 1000;
}  // namespace

// Takes one place under each key, or none at all. All limits are checked before anything is
// inserted, so a request refused for its peer does not use up a place of the account.
bool HourlyCount::take(const std::vector<std::pair<QString, int>>& keysAndLimits, qint64 now) {
  for (const auto& [key, limit] : keysAndLimits) {
    // The window slides and leaves out its far edge: an entry exactly one hour old no longer
    // counts. With a limit of 3, the third entry is accepted and the fourth refused until the
    // oldest of them leaves the window.
    const auto row = m_store.firstRow(QStringLiteral("SELECT COUNT(*) FROM codes_sent WHERE subject = ? AND sent_at > ?"),
                                      {key, now - kHour});
    if (row && (*row)[0].toLongLong() >= limit) return false;
  }
  for (const auto& [key, limit] : keysAndLimits) {
    m_store.run(QStringLiteral("INSERT INTO codes_sent(subject, sent_at) VALUES (?, ?)"), {key, now});
  }
  return true;
}

// Deletes exactly the entries that take no longer counts, so the clean-up can run at any moment
// without changing an answer.
void HourlyCount::forgetOld(qint64 now) {
  m_store.run(QStringLiteral("DELETE FROM codes_sent WHERE sent_at <= ?"), {now - kHour});
}

// Works only on the inputs the plan methods copied in and needs no store, so the slow part can be
// done apart from the database work. One failed hash does not stop the others.
void PasswordWork::run() {
  for (std::vector<Hash>* list : {&checks, &fresh}) {
    for (Hash& hash : *list) {
      try {
        hash.key = pbkdf2(hash.password, hash.salt, hash.iterations);
      } catch (const std::exception&) {
        // Left empty: the call computes it again itself and reports the failure.
        hash.key.clear();
      }
    }
  }
}

Accounts::Accounts(Store& store, AccountOptions options) : m_store(store), m_options(std::move(options)) {}

// A clock given in the options replaces the system time and must also return milliseconds since
// the epoch, as its results are compared with stored times.
qint64 Accounts::now() const { return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch(); }

// Two counts are asked, one for the account and one for the peer, each with its own number of free
// failures. The "@" after the line break marks the peer's key. An empty peer is skipped; otherwise
// all callers without a known address would share one count.
bool Accounts::held(const QString& what, const QString& account, const QString& peer, qint64 at) const {
  if (m_brake.holds(what + u'\n' + account, m_options.freeFailuresPerAccount, at)) return true;
  return !peer.isEmpty() && m_brake.holds(what + QStringLiteral("\n@") + peer, m_options.freeFailuresPerAddress, at);
}

// Must build the same keys as held and use the same limits, or failures would be counted where
// nobody looks for them.
void Accounts::failed(const QString& what, const QString& account, const QString& peer, qint64 at) {
  m_brake.failed(what + u'\n' + account, m_options.freeFailuresPerAccount, at);
  if (!peer.isEmpty()) m_brake.failed(what + QStringLiteral("\n@") + peer, m_options.freeFailuresPerAddress, at);
}

// 32 random bytes give 43 characters once the padding is dropped, from an alphabet that needs no
// escaping in a URL.
QString Accounts::randomToken() {
  return QString::fromLatin1(
      randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString Accounts::oneTimePassword(int length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kSize = int(sizeof(kAlphabet)) - 1;
  QString out;
  while (out.size() < length) {
    for (const char byte : randomBytes(length)) {
      // Bytes past the last whole run of the alphabet are dropped, so every character is equally likely.
      const int value = static_cast<unsigned char>(byte);
      // The alphabet has 62 characters and 256 % 62 is 8, so bytes from 248 up are dropped. Byte
      // 247 gives 61, the last character, and byte 62 gives 0, the first again. Dropped bytes
      // leave the text short, and the outer loop draws more.
      if (value >= 256 - 256 % kSize) continue;
      out += QLatin1Char(kAlphabet[value % kSize]);
      if (out.size() == length) break;
    }
  }
  return out;
}

// A prepared key is used only if password, salt and iterations all match. Should the account's
// password have changed between planning and the call, the salt no longer fits and the key is
// computed anew from the current row.
QByteArray Accounts::derive(const QString& password, const QByteArray& salt, int iterations) const {
  if (m_prepared) {
    for (const PasswordWork::Hash& hash : m_prepared->checks) {
      if (!hash.key.isEmpty() && hash.iterations == iterations && hash.salt == salt && hash.password == password) {
        return hash.key;
      }
    }
  }
  return pbkdf2(password, salt, iterations);
}

// Returns salt and key as a pair that must be stored together, along with passwordIterations. A
// prepared pair made with another iteration count is passed over, since the callers store the
// configured count beside the key.
std::pair<QByteArray, QByteArray> Accounts::freshHash(const QString& password) const {
  if (m_prepared) {
    for (const PasswordWork::Hash& hash : m_prepared->fresh) {
      if (!hash.key.isEmpty() && hash.iterations == m_options.passwordIterations && hash.password == password) {
        return {hash.salt, hash.key};
      }
    }
  }
  QByteArray salt = randomBytes(16);
  QByteArray key = pbkdf2(password, salt, m_options.passwordIterations);
  return {std::move(salt), std::move(key)};
}

// Gathers what login will have to hash, without deciding anything: login repeats the checks
// itself. A held caller gets an empty plan, so its attempt causes no hashing.
PasswordWork Accounts::planLogin(const QString& email, const QString& password, const QString& peer) const {
  PasswordWork work;
  const QString address = email.trimmed().toLower();
  if (held(QStringLiteral("login"), address, peer, now())) return work;
  // For an unknown address this keeps the same salt and iteration count that login passes to
  // derive, so the prepared key is found there and the work equals that for a known address.
  PasswordWork::Hash hash{password, QByteArray(16, '\0'), m_options.passwordIterations, {}};
  if (const auto row = m_store.firstRow(QStringLiteral("SELECT salt, iterations FROM accounts WHERE email = ?"), {address})) {
    hash.salt = (*row)[0].toByteArray();
    // The account's own count is used, not the configured one, so passwords set under an earlier
    // setting can still be checked.
    hash.iterations = (*row)[1].toInt();
  }
  work.checks.push_back(std::move(hash));
  return work;
}

// A password that fails the requirements will be refused by the call itself, so no hashing is
// spent on it.
PasswordWork Accounts::planNewPassword(const QString& password) const {
  PasswordWork work;
  if (meetsPasswordRequirements(password)) work.fresh.push_back({password, randomBytes(16), m_options.passwordIterations, {}});
  return work;
}

// The time limit matches finishRequest: a request expiring at this very millisecond is still open
// in both. It only looks, and leaves the token unspent.
bool Accounts::openRequest(const QString& kind, const QString& token) const {
  return m_store
      .firstRow(QStringLiteral("SELECT 1 FROM account_requests WHERE token_hash = ? AND kind = ? AND expires >= ?"),
                {sha256(token), kind, now()})
      .has_value();
}

PasswordWork Accounts::planRegistration(const QString& registrationToken, const QString& password) const {
  return openRequest(QStringLiteral("register"), registrationToken) ? planNewPassword(password) : PasswordWork();
}

PasswordWork Accounts::planPasswordReset(const QString& finishToken, const QString& password) const {
  return openRequest(QStringLiteral("reset"), finishToken) ? planNewPassword(password) : PasswordWork();
}

// Follows the refusals of changePassword: without a valid session, an acceptable new password or a
// free brake, there is nothing to hash. With no current password given, only the new one is
// prepared.
PasswordWork Accounts::planChange(const QByteArray& authorization, const std::optional<QString>& currentPassword,
                                  const QString& newPassword, const QString& peer) const {
  const auto caller = callerOf(authorization);
  if (!caller) return {};
  PasswordWork work = planNewPassword(newPassword);
  if (!currentPassword || work.empty()) return work;
  const auto row = m_store.firstRow(QStringLiteral("SELECT email, salt, iterations FROM accounts WHERE id = ?"),
                                    {caller->accountId});
  // A caller held for wrong passwords is refused before any hashing.
  if (!row || held(QStringLiteral("login"), (*row)[0].toString(), peer, now())) return {};
  work.checks.push_back({*currentPassword, (*row)[1].toByteArray(), (*row)[2].toInt(), {}});
  return work;
}

void Accounts::sweep() {
  const qint64 at = now();
  // A session whose refresh token has run out can never be used again.
  m_store.run(QStringLiteral("DELETE FROM sessions WHERE refresh_expires < ?"), {at});
  // A code typed a little after it ran out is answered "expired", not "invalid": the timer leaves an
  // expired request for an hour (the next request of anyone still clears it at once).
  constexpr qint64 kExpiredKept = 60 * 60 * 1000;
  m_store.run(QStringLiteral("DELETE FROM account_requests WHERE expires < ?"), {at - kExpiredKept});
  m_brake.forgetOld(at);
  m_codesSent.forgetOld(at);
}

bool Accounts::any() const { return m_store.run(QStringLiteral("SELECT 1 FROM accounts LIMIT 1")).next(); }

// Creates the account row and its AuthorProfile, then returns the profile's id, not the account's.
// The address is trimmed and lowercased before it is checked or stored; the other lookups do the
// same, so case never makes a second account.
QString Accounts::create(const QString& email, const QString& password, bool mustChangePassword) {
  const QString address = email.trimmed().toLower();
  if (address.isEmpty() || !address.contains(u'@')) throw CallError::badRequest(QStringLiteral("Invalid e-mail address"));
  if (m_store.run(QStringLiteral("SELECT 1 FROM accounts WHERE email = ?"), {address}).next()) {
    throw CallError::badRequest(QStringLiteral("An account with this e-mail address exists already"));
  }
  // Must be asked before the insert below, after which there is always an account. The first one
  // becomes support staff, so that a new server has somebody to run it.
  const bool first = !any();
  const auto [salt, hash] = freshHash(password);
  AuthorProfile profile;
  profile.authUserId = Uuid::mint();
  profile.penName = address.section(u'@', 0, 0);
  profile.mustChangePassword = mustChangePassword;
  profile.isSupportStaff = first || namedAdministrator(address);
  // Support staff are moderators as well; grantRoles keeps to the same rule.
  profile.isModerator = profile.isSupportStaff || namedModerator(address);
  // A new author meets the setup wizard from its first step, with the AI features off until the
  // author turns them on there or in the settings.
  profile.setupStep = 0;
  profile.aiEnabled = false;
  profile.createdAt = Timestamp::fromMillis(now());
  const QString accountId = Uuid::mint().toString();
  const QString profileId = profile.id.toString();
  m_store.run(QStringLiteral("INSERT INTO accounts(id, email, salt, hash, iterations, auth_user_id, profile_id,"
                             " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              {accountId, address, salt, hash, m_options.passwordIterations, profile.authUserId.toString(), profileId,
               now()});
  StoredRecord record;
  record.kind = QStringLiteral("AuthorProfile");
  record.id = profileId;
  // The profile is its own owner.
  record.owner = profileId;
  record.body = QString::fromUtf8(dumpJson(toJson(profile)));
  m_store.put(record);
  // Invitations to teams and books sent to this address before it had an account are now the author's.
  for (const QString& kind : {QStringLiteral("TeamMember"), QStringLiteral("BookCollaborator")}) {
    for (StoredRecord invitation : m_store.withField(kind, QStringLiteral("inviteEmail"), address)) {
      Json json = invitation.json();
      const auto invited = json.find("profileId");
      // An invitation that already names a profile is left alone, so it is not taken from whoever
      // holds it.
      if (invited != json.end() && invited->is_string() && !invited->get<std::string>().empty()) continue;
      json["profileId"] = profileId.toStdString();
      invitation.body = QString::fromUtf8(dumpJson(json));
      m_store.put(invitation);
    }
  }
  return profileId;
}

namespace {

// Only the configured entries are normalised here; the address must arrive trimmed and lowercased.
bool named(const std::vector<QString>& addresses, const QString& address) {
  return std::any_of(addresses.begin(), addresses.end(), [&](const QString& each) { return each.trimmed().toLower() == address; });
}

}  // namespace

bool Accounts::namedModerator(const QString& address) const { return named(m_options.moderators, address); }
bool Accounts::namedAdministrator(const QString& address) const { return named(m_options.administrators, address); }

// Gives the configured roles to accounts that exist already; create does so for new ones. It only
// adds: an address removed from the options keeps its roles. Running it again changes nothing.
void Accounts::grantRoles() {
  struct Grant {
    QString profileId;
    bool administers;
  };
  std::vector<Grant> grants;
  QSqlQuery first = m_store.run(QStringLiteral("SELECT profile_id FROM accounts ORDER BY created_at, id LIMIT 1"));
  // The oldest account administers, just as create gives that role to the first; the id settles a
  // tie between equal times.
  if (first.next()) grants.push_back({first.value(0).toString(), true});
  for (const auto& [emails, administers] : {std::pair{&m_options.administrators, true}, std::pair{&m_options.moderators, false}}) {
    for (const QString& email : *emails) {
      QSqlQuery q = m_store.run(QStringLiteral("SELECT profile_id FROM accounts WHERE email = ?"), {email.trimmed().toLower()});
      if (q.next()) grants.push_back({q.value(0).toString(), administers});
    }
  }
  for (const Grant& grant : grants) {
    // The record is read afresh for each grant. An account in both lists therefore keeps the
    // administrator role when its moderator grant comes up.
    auto row = m_store.record(QStringLiteral("AuthorProfile"), grant.profileId);
    if (!row) continue;
    const AuthorProfile profile = fromJson<AuthorProfile>(row->json());
    // Skips a profile that already has what the grant gives. A moderator named as administrator is
    // not skipped: isModerator is true, but isSupportStaff is false and administers is true, so
    // the record is written.
    if (profile.isModerator && (profile.isSupportStaff || !grant.administers)) continue;
    // Only the two roles change: what else the stored profile holds (the quests' time zone, which the
    // record does not know) stays as it is.
    Json stored = row->json();
    stored["isModerator"] = true;
    stored["isSupportStaff"] = profile.isSupportStaff || grant.administers;
    row->body = QString::fromUtf8(dumpJson(stored));
    m_store.put(*row);
  }
}

// Stores only the digests of the two tokens; the plain ones exist in the returned result alone and
// cannot be read back later. Password checks are up to the caller, as nothing but the account's
// existence is tested here.
Json Accounts::newSession(const QString& accountId) {
  QSqlQuery q = m_store.run(QStringLiteral("SELECT auth_user_id FROM accounts WHERE id = ?"), {accountId});
  if (!q.next()) throw CallError::unauthorized();
  const QString access = randomToken();
  const QString refresh = randomToken();
  const qint64 accessExpires = now() + qint64(m_options.accessLifetime.count()) * 1000;
  m_store.run(QStringLiteral("INSERT INTO sessions(id, account_id, access_hash, access_expires, refresh_hash,"
                             " refresh_expires) VALUES (?, ?, ?, ?, ?, ?)"),
              {Uuid::mint().toString(), accountId, sha256(access), accessExpires, sha256(refresh),
               now() + qint64(m_options.refreshLifetime.count()) * 1000});
  SignInResult result;
  result.authStrategy = QStringLiteral("jwt");
  result.token = access;
  result.tokenExpiresAt = Timestamp::fromMillis(accessExpires);
  result.refreshToken = refresh;
  result.authUserId = Uuid::parse(q.value(0).toString());
  return toJson(result);
}

Json Accounts::login(const QString& email, const QString& password, const QString& peer) {
  const QString address = email.trimmed().toLower();
  const QString what = QStringLiteral("login");
  const qint64 at = now();
  // Refused before any hashing: a held caller costs the server nothing.
  if (held(what, address, peer, at)) throw loginFailure("tooManyAttempts");
  QSqlQuery q = m_store.run(QStringLiteral("SELECT id, salt, hash, iterations FROM accounts WHERE email = ?"), {address});
  if (!q.next()) {
    // The same work and the same count as for a known address, so neither tells which addresses exist.
    derive(password, QByteArray(16, '\0'), m_options.passwordIterations);
    failed(what, address, peer, at);
    throw loginFailure();
  }
  // The key is derived with the salt and iterations from the account's row, then compared with the
  // stored one. A wrong password and an unknown address end in the same error.
  if (!sameBytes(derive(password, q.value(1).toByteArray(), q.value(3).toInt()), q.value(2).toByteArray())) {
    failed(what, address, peer, at);
    throw loginFailure();
  }
  // The address's count stays: one good account must not wipe out the guesses made at others.
  m_brake.clear(what + u'\n' + address);
  return newSession(q.value(0).toString());
}

// Exchanges a refresh token for a new pair. The old row is deleted before the new one is written,
// so the used token is not found a second time and the session id is free to be given to the new
// row.
Json Accounts::refresh(const QString& refreshToken) {
  if (refreshToken.isEmpty()) throw moduleFailure("authCore.RefreshTokenMalformedException");
  QSqlQuery q = m_store.run(QStringLiteral("SELECT id, account_id, refresh_expires FROM sessions WHERE refresh_hash = ?"),
                            {sha256(refreshToken)});
  if (!q.next()) throw moduleFailure("authCore.RefreshTokenNotFoundException");
  const QString sessionId = q.value(0).toString();
  const QString accountId = q.value(1).toString();
  // A refresh token is good once: the renewal replaces the whole session.
  m_store.run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId});
  if (q.value(2).toLongLong() < now()) throw moduleFailure("authCore.RefreshTokenExpiredException");
  Json result = newSession(accountId);
  // The renewed session keeps the device's identity, so what it wrote stays "its own".
  m_store.run(QStringLiteral("UPDATE sessions SET id = ? WHERE access_hash = ?"),
              {sessionId, sha256(QString::fromStdString(result["token"].get<std::string>()))});
  return result;
}

// Turns an Authorization header into the account behind it. A missing prefix, an empty token, an
// unknown one and an expired one all give nullopt, so the caller cannot tell them apart.
std::optional<Caller> Accounts::callerOf(const QByteArray& authorization) const {
  if (!authorization.startsWith("Bearer ")) return std::nullopt;
  const QString token = QString::fromUtf8(authorization.mid(7)).trimmed();
  if (token.isEmpty()) return std::nullopt;
  // Every call asks this: the statement is kept prepared.
  const auto row = m_store.firstRow(QStringLiteral("SELECT s.id, a.id, a.profile_id, a.auth_user_id, s.access_expires FROM"
                                                   " sessions s JOIN"
                                                   " accounts a ON a.id = s.account_id WHERE s.access_hash = ? AND"
                                                   " s.access_expires > ?"),
                                    {sha256(token), now()});
  if (!row) return std::nullopt;
  // The columns are not in the order of Caller's fields: the account id comes from column 1, and
  // the session id, column 0, goes in fourth.
  return Caller{(*row)[1].toString(), (*row)[2].toString(), (*row)[3].toString(), (*row)[0].toString(),
                (*row)[4].toLongLong(), std::nullopt};
}

// Access and refresh token live in the same row, so deleting it ends both at once. An unknown id
// deletes nothing and is no error.
void Accounts::signOut(const QString& sessionId) {
  m_store.run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId});
}

// Without a current password the old one is not checked at all; whether that is allowed must be
// settled before this is called. The caller's own session survives the change.
void Accounts::changePassword(const Caller& caller, const std::optional<QString>& currentPassword,
                              const QString& newPassword, const QString& peer) {
  QSqlQuery q = m_store.run(QStringLiteral("SELECT email, salt, hash, iterations FROM accounts WHERE id = ?"),
                            {caller.accountId});
  if (!q.next()) throw CallError::unauthorized();
  if (!meetsPasswordRequirements(newPassword)) throw CallError::badRequest(kPolicyText);
  if (currentPassword) {
    // Guesses at the current password through a session are held like guesses at the sign-in.
    const QString what = QStringLiteral("login");
    const QString address = q.value(0).toString();
    const qint64 at = now();
    if (held(what, address, peer, at)) {
      throw CallError::badRequest(QStringLiteral("Too many attempts with a wrong password. Please try again later."));
    }
    if (!sameBytes(derive(*currentPassword, q.value(1).toByteArray(), q.value(3).toInt()), q.value(2).toByteArray())) {
      // Counted under the "login" key, so wrong guesses made here and at the sign-in add up to one
      // total.
      failed(what, address, peer, at);
      throw CallError::badRequest(QStringLiteral("The current password is not correct."));
    }
  }
  setPassword(caller.accountId, newPassword);
  // Whoever else holds a session of the account signs in again, with the new password.
  m_store.run(QStringLiteral("DELETE FROM sessions WHERE account_id = ? AND id <> ?"), {caller.accountId, caller.sessionId});
}

// Salt, key and iterations change in one statement, since a key checked with another salt or count
// would lock the account. Sessions are left to the callers: a change keeps one, a reset none.
void Accounts::setPassword(const QString& accountId, const QString& password) {
  const auto [salt, hash] = freshHash(password);
  m_store.run(QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE id = ?"),
              {salt, hash, m_options.passwordIterations, accountId});
  // Whoever had the old password may have let a connector in with it: a new one ends connectors' access too.
  QSqlQuery q = m_store.run(QStringLiteral("SELECT profile_id FROM accounts WHERE id = ?"), {accountId});
  if (q.next()) ConnectorGrants::revokeAll(m_store, q.value(0).toString());
}

// Opens a request and returns its id, which the client hands back with the code. The cheap
// refusals come first, so a held or over-limit caller does not disturb a request already waiting
// for that address.
QString Accounts::startRequest(const QString& kind, const QString& email, const QString& peer) {
  const QString address = email.trimmed().toLower();
  if (!address.contains(u'@')) throw requestFailure(kind, "invalid");
  const qint64 at = now();
  if (held(kind, address, peer, at)) throw requestFailure(kind, "tooManyAttempts");
  std::vector<std::pair<QString, int>> counted{{kind + u'\n' + address, m_options.codesPerHourPerAccount}};
  if (!peer.isEmpty()) counted.emplace_back(kind + QStringLiteral("\n@") + peer, m_options.codesPerHourPerAddress);
  // The place is taken before it is known whether the address has an account, so the limit behaves
  // the same either way.
  if (!m_codesSent.take(counted, at)) throw requestFailure(kind, "tooManyAttempts");
  // Spent and expired requests go; so does an earlier one for the same address, so only one code at a
  // time can be guessed at.
  m_store.run(QStringLiteral("DELETE FROM account_requests WHERE expires < ? OR (kind = ? AND email = ?)"),
              {at, kind, address});
  // The upper bound is excluded, so codes run from 100000 to 999999 and always have six digits,
  // with no leading zero to lose.
  const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
  const QString id = Uuid::mint().toString();
  m_store.run(QStringLiteral("INSERT INTO account_requests(id, kind, email, code_hash, expires) VALUES (?, ?, ?, ?, ?)"),
              {id, kind, address, sha256(code), now() + qint64(m_options.requestLifetime.count()) * 1000});
  // A reset for an address without an account gets a request all the same, so the answer does not tell
  // which addresses have accounts; no code goes out for it.
  const bool known = m_store.run(QStringLiteral("SELECT 1 FROM accounts WHERE email = ?"), {address}).next();
  if (m_codeSink && (kind == u"register" || known)) m_codeSink(address, code);
  return id;
}

// Checks the code sent for a request and returns the token that finishRequest takes. The request
// keeps its original expiry, so the last step must also fall within that time.
QString Accounts::verifyRequest(const QString& kind, const QString& requestId, const QString& code, const QString& peer) {
  const qint64 at = now();
  // Only the peer can be checked at this point: the e-mail address is not known until the request
  // has been found.
  if (!peer.isEmpty() && m_brake.holds(kind + QStringLiteral("\n@") + peer, m_options.freeFailuresPerAddress, at)) {
    throw requestFailure(kind, "tooManyAttempts");
  }
  QSqlQuery q = m_store.run(QStringLiteral("SELECT code_hash, expires, attempts, email FROM account_requests WHERE id = ?"
                                           " AND kind = ?"),
                            {requestId, kind});
  if (!q.next()) {
    // With no request there is no address to count against, so trying out request ids counts
    // against the peer alone.
    if (!peer.isEmpty()) m_brake.failed(kind + QStringLiteral("\n@") + peer, m_options.freeFailuresPerAddress, at);
    throw requestFailure(kind, "invalid");
  }
  const QString address = q.value(3).toString();
  if (q.value(1).toLongLong() < at) throw requestFailure(kind, "expired");
  // Two limits apply: the attempts on this one code, and the brake, which lasts across requests,
  // so asking for a new code does not reset it. With maxCodeAttempts at 5, five wrong codes are
  // compared and a sixth try is refused even if right.
  if (q.value(2).toInt() >= m_options.maxCodeAttempts || held(kind, address, peer, at)) {
    throw requestFailure(kind, "tooManyAttempts");
  }
  if (!sameBytes(sha256(code.trimmed()), q.value(0).toByteArray())) {
    failed(kind, address, peer, at);
    // The count must outlive the failed call's rollback.
    LastingWrite attempt{QStringLiteral("UPDATE account_requests SET attempts = attempts + 1 WHERE id = ?"), {requestId}};
    m_store.run(attempt.sql, attempt.values);
    m_lasting.push_back(std::move(attempt));
    throw requestFailure(kind, "invalid");
  }
  const QString token = randomToken();
  // Only now does the request have a token digest, so finishRequest cannot find one whose code was
  // never entered correctly.
  m_store.run(QStringLiteral("UPDATE account_requests SET token_hash = ? WHERE id = ?"), {sha256(token), requestId});
  return token;
}

// Spends the token and returns the address it was issued for. Callers take the address from here,
// not from the client, so a token cannot be used for another account.
QString Accounts::finishRequest(const QString& kind, const QString& token) {
  QSqlQuery q = m_store.run(QStringLiteral("SELECT id, email, expires FROM account_requests WHERE token_hash = ? AND"
                                           " kind = ?"),
                            {sha256(token), kind});
  if (!q.next()) throw requestFailure(kind, "invalid");
  if (q.value(2).toLongLong() < now()) throw requestFailure(kind, "expired");
  // Deleting the row makes the token good for one use.
  m_store.run(QStringLiteral("DELETE FROM account_requests WHERE id = ?"), {q.value(0)});
  return q.value(1).toString();
}

QString Accounts::startRegistration(const QString& email, const QString& peer) {
  return startRequest(QStringLiteral("register"), email, peer);
}

QString Accounts::verifyRegistrationCode(const QString& requestId, const QString& code, const QString& peer) {
  return verifyRequest(QStringLiteral("register"), requestId, code, peer);
}

Json Accounts::finishRegistration(const QString& registrationToken, const QString& password) {
  const QString kind = QStringLiteral("register");
  // Tested before the token is spent, so the user can try again with a better password.
  if (!meetsPasswordRequirements(password)) throw requestFailure(kind, "policyViolation");
  const QString email = finishRequest(kind, registrationToken);
  // The account may have been created after the code was sent. Testing here answers with the
  // registration error instead of the general one that create throws.
  if (m_store.run(QStringLiteral("SELECT 1 FROM accounts WHERE email = ?"), {email}).next()) {
    throw requestFailure(kind, "invalid");
  }
  create(email, password, false);
  // Looked up again because create returns the profile id, while newSession needs the account id.
  QSqlQuery q = m_store.run(QStringLiteral("SELECT id FROM accounts WHERE email = ?"), {email});
  q.next();
  return newSession(q.value(0).toString());
}

QString Accounts::startPasswordReset(const QString& email, const QString& peer) {
  return startRequest(QStringLiteral("reset"), email, peer);
}

QString Accounts::verifyPasswordResetCode(const QString& requestId, const QString& code, const QString& peer) {
  return verifyRequest(QStringLiteral("reset"), requestId, code, peer);
}

// Sets the new password for the token's address and returns the ids of the sessions it ended, so
// the caller can act on them. Unlike registration it opens no new session: the user signs in with
// the new password.
std::vector<QString> Accounts::finishPasswordReset(const QString& finishToken, const QString& password) {
  const QString kind = QStringLiteral("reset");
  if (!meetsPasswordRequirements(password)) throw requestFailure(kind, "policyViolation");
  const QString email = finishRequest(kind, finishToken);
  QSqlQuery q = m_store.run(QStringLiteral("SELECT id FROM accounts WHERE email = ?"), {email});
  if (!q.next()) throw requestFailure(kind, "invalid");
  const QString accountId = q.value(0).toString();
  setPassword(accountId, password);
  // A new password ends every session of the account.
  std::vector<QString> ended;
  // The ids must be read before the delete below, after which they could no longer be found.
  QSqlQuery sessions = m_store.run(QStringLiteral("SELECT id FROM sessions WHERE account_id = ?"), {accountId});
  while (sessions.next()) ended.push_back(sessions.value(0).toString());
  m_store.run(QStringLiteral("DELETE FROM sessions WHERE account_id = ?"), {accountId});
  return ended;
}

}  // namespace qv::server
