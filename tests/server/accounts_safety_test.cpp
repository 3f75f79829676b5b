// What stands between a stranger and an account: changing a password takes the current one and follows
// the studio's password rules, guessing at passwords and codes is slowed down per account and per
// address (and stays slowed down across a restart), codes expire and old requests go, and stored hashes
// keep verifying. Hashing keeps off the server's thread, sessions past renewal are removed, and a stream
// ends with the access token it was opened with.

#include "tests/server/server_fixture.h"
#include "tests/support/qstring_print.h"

#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/call_arguments.h"
#include "client/protocol/client_call.h"
#include "client/protocol/remote_call_exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include <functional>
#include <memory>

namespace qvtest {
namespace {

using namespace qv;
using namespace std::chrono_literals;

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;

const QString kAda = QStringLiteral("ada@example.test");
const QString kAdaPassword = QStringLiteral("Quiet#Harbour7");

// The server's clock, moved by the test.
server::LocalServerOptions clockedOptions(const std::shared_ptr<qint64>& now, std::chrono::milliseconds sweepEvery = 20ms) {
  auto options = memoryServerOptions();
  options.accounts.clock = [now] { return *now; };
  // Often, so that tests see what runs out go soon after they move the clock.
  options.housekeepingInterval = sweepEvery;
  return options;
}

// What the author is told when the call fails; none when it succeeds.
std::optional<QString> failureText(const std::function<void()>& call) {
  try {
    call();
  } catch (const RemoteCallException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return signInFailureText(e);
  }
  return std::nullopt;
}

const QString kTooManyLogins = QStringLiteral("Too many failed login attempts. Please try again later.");
const QString kWrongLogin = QStringLiteral("Invalid email or password. Please check your credentials and try again.");
const QString kTooManyResets = QStringLiteral("Too many failed password reset attempts. Please try again later.");
const QString kTooManyRegistrations = QStringLiteral("Too many failed registration attempts. Please try again later.");

class AccountSafety : public LocalServerTest {
 protected:
  explicit AccountSafety(std::shared_ptr<qint64> clock = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch()),
                         std::chrono::milliseconds sweepEvery = 20ms)
      : LocalServerTest(clockedOptions(clock, sweepEvery)), now(std::move(clock)) {
    server.accounts().setCodeSink([this](const QString& email, const QString& code) { codes[email] = code; });
  }

  std::optional<QString> login(const QString& email, const QString& password) {
    return failureText([&] { await(bare.emailIdp.login(email, password)); });
  }

  std::optional<QString> setPassword(StudioSession& s, const QString& newPassword,
                                     const std::optional<QString>& current = std::nullopt) {
    CallArguments args;
    args.add("newPassword", newPassword);
    if (current) args.add("currentPassword", *current);
    return failureText([&] { await(s.client->call<void>(QStringLiteral("author"), QStringLiteral("setMyPassword"), args)); });
  }

  bool signedIn(StudioSession& s) { return await(s.client->modules.authCore.status.isSignedIn()); }

  void makeForcedAccount(const QString& email, const QString& password) {
    server.store().begin();
    server.accounts().create(email, password, true);
    server.store().commit();
  }

  int requestRows(const QString& id) {
    QSqlQuery q = server.store().run(QStringLiteral("SELECT COUNT(*) FROM account_requests WHERE id = ?"), {id});
    q.next();
    return q.value(0).toInt();
  }

  std::shared_ptr<qint64> now;
  Client bare{server.apiUrl().toString()};
  std::map<QString, QString> codes;
};

TEST_F(AccountSafety, AChangedPasswordNeedsTheCurrentOneAndEndsTheOtherSessions) {
  auto desk = signUp(kAda, kAdaPassword);
  auto laptop = signIn(kAda, kAdaPassword);
  const QString next = QStringLiteral("Tidal#Lantern88");

  // A session alone (say, a token left on a shared computer) does not change the password.
  EXPECT_TRUE(setPassword(*desk, next).has_value());
  EXPECT_EQ(setPassword(*desk, next, QStringLiteral("Wrong#Guess123")), QStringLiteral("Bad request: The current password is not correct."));
  EXPECT_EQ(login(kAda, next), kWrongLogin);

  EXPECT_EQ(setPassword(*desk, next, kAdaPassword), std::nullopt);
  EXPECT_TRUE(signedIn(*desk));
  EXPECT_FALSE(signedIn(*laptop));
  EXPECT_EQ(login(kAda, kAdaPassword), kWrongLogin);
  EXPECT_EQ(login(kAda, next), std::nullopt);
}

TEST_F(AccountSafety, AForcedChangeGoesWithoutTheCurrentPasswordButEndsTheOtherSessions) {
  const QString oneTime = QStringLiteral("printedOnce4711");
  makeForcedAccount(QStringLiteral("first@example.test"), oneTime);
  auto desk = signIn(QStringLiteral("first@example.test"), oneTime);
  auto laptop = signIn(QStringLiteral("first@example.test"), oneTime);
  EXPECT_EQ(setPassword(*desk, QStringLiteral("Tidal#Lantern88")), std::nullopt);
  EXPECT_FALSE(signedIn(*laptop));
  // Once changed, the next change takes the current password.
  EXPECT_TRUE(setPassword(*desk, QStringLiteral("Other#Lantern99")).has_value());
}

TEST_F(AccountSafety, TheServerAppliesTheStudiosPasswordRules) {
  const QString policy =
      QStringLiteral("Bad request: The password does not meet the requirements. Please choose a different password.");
  const QString oneTime = QStringLiteral("printedOnce4711");
  makeForcedAccount(QStringLiteral("first@example.test"), oneTime);
  auto first = signIn(QStringLiteral("first@example.test"), oneTime);
  struct Case {
    const char* password;
    bool accepted;
  };
  for (const Case& c : {Case{"Short#Pass1", false},        // 11 characters
                        Case{"alllower#case1", false},     // no capital
                        Case{"ALLUPPER#CASE1", false},     // no small letter
                        Case{"NoDigits#Here", false},      // no digit
                        Case{"NoSpecialChar12", false},    // no special character
                        Case{"Long enough 42", false},     // eight characters were once enough
                        Case{"Twelve#Chars", false},       // twelve, but no digit
                        Case{"Twelve#Char5", true}}) {     // twelve, every rule met
    EXPECT_EQ(setPassword(*first, QString::fromLatin1(c.password)), c.accepted ? std::nullopt : std::optional(policy))
        << c.password;
  }
  // Registration and reset apply the same rules.
  const Uuid request = await(bare.emailIdp.startRegistration(QStringLiteral("wren@example.test")));
  const QString token = await(bare.emailIdp.verifyRegistrationCode(request, codes[QStringLiteral("wren@example.test")]));
  try {
    await(bare.emailIdp.finishRegistration(token, QStringLiteral("Long enough 42")));
    ADD_FAILURE() << "a weak password was taken at registration";
  } catch (const RecordException<EmailAccountRequestException>& e) {
    EXPECT_EQ(e.record().reason, EmailAccountRequestFailureReason::policyViolation);
  }
}

TEST_F(AccountSafety, WrongPasswordsShutTheAccountOutForLongerAndLonger) {
  signUp(kAda, kAdaPassword);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(login(kAda, QStringLiteral("guess-%1").arg(i)), kWrongLogin);
  // Even the right password is refused while the account is shut out.
  EXPECT_EQ(login(kAda, kAdaPassword), kTooManyLogins);
  *now += kSecond + 1;
  EXPECT_EQ(login(kAda, QStringLiteral("guess-again")), kWrongLogin);
  // The next shut-out is twice as long.
  *now += kSecond + 1;
  EXPECT_EQ(login(kAda, kAdaPassword), kTooManyLogins);
  *now += kSecond;
  EXPECT_EQ(login(kAda, kAdaPassword), std::nullopt);
  // A good sign-in clears the account's count.
  EXPECT_EQ(login(kAda, QStringLiteral("one-slip")), kWrongLogin);
  EXPECT_EQ(login(kAda, kAdaPassword), std::nullopt);
  // An address without an account is held the same way, so the answers do not tell which exist.
  for (int i = 0; i < 6; ++i) login(QStringLiteral("nobody@example.test"), QStringLiteral("guess"));
  EXPECT_EQ(login(QStringLiteral("nobody@example.test"), QStringLiteral("guess")), kTooManyLogins);
}

TEST_F(AccountSafety, GuessesSpreadOverManyAccountsShutTheAddressOut) {
  signUp(kAda, kAdaPassword);
  // Four guesses each at six accounts: no account is held, the address is.
  for (int account = 0; account < 6; ++account) {
    for (int i = 0; i < 4; ++i) login(QStringLiteral("author%1@example.test").arg(account), QStringLiteral("guess"));
  }
  EXPECT_EQ(login(kAda, kAdaPassword), kTooManyLogins);
  *now += kHour;
  EXPECT_EQ(login(kAda, kAdaPassword), std::nullopt);
}

TEST_F(AccountSafety, OnlyAFewCodesGoOutPerHour) {
  struct Kind {
    std::function<void(const QString&)> start;
    QString tooMany;
  };
  const std::vector<Kind> kinds{
      {[&](const QString& email) { await(bare.emailIdp.startPasswordReset(email)); }, kTooManyResets},
      {[&](const QString& email) { await(bare.emailIdp.startRegistration(email)); }, kTooManyRegistrations}};
  for (const Kind& kind : kinds) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(failureText([&] { kind.start(kAda); }), std::nullopt);
    EXPECT_EQ(failureText([&] { kind.start(kAda); }), kind.tooMany);
    // One address asking for many accounts' codes runs out too.
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(failureText([&] { kind.start(QStringLiteral("other%1@example.test").arg(i)); }), std::nullopt);
    }
    EXPECT_EQ(failureText([&] { kind.start(QStringLiteral("fresh@example.test")); }), kind.tooMany);
    *now += kHour;
    EXPECT_EQ(failureText([&] { kind.start(kAda); }), std::nullopt);
  }
}

TEST_F(AccountSafety, WrongCodesAtOneAccountAreHeldAcrossNewCodes) {
  signUp(kAda, kAdaPassword);
  const auto verify = [&](const Uuid& request, const QString& code) {
    return failureText([&] { await(bare.emailIdp.verifyPasswordResetCode(request, code)); });
  };
  const Uuid first = await(bare.emailIdp.startPasswordReset(kAda));
  for (int i = 0; i < 5; ++i) verify(first, QStringLiteral("00000%1").arg(i));
  EXPECT_EQ(verify(first, codes[kAda]), kTooManyResets);
  // A new code does not bring back a fresh count of guesses.
  const Uuid second = await(bare.emailIdp.startPasswordReset(kAda));
  EXPECT_EQ(verify(second, QStringLiteral("000009")), QStringLiteral("Invalid verification code. Please check and try again."));
  EXPECT_EQ(verify(second, codes[kAda]), kTooManyResets);
  *now += kSecond + 1;
  EXPECT_EQ(verify(second, codes[kAda]), std::nullopt);
}

// With no sweep between the clock's move and the next call: a sweep would remove the expired request
// first, and its code would then be answered as unknown rather than as expired.
class AccountSafetyUnswept : public AccountSafety {
 protected:
  AccountSafetyUnswept() : AccountSafety(std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch()), std::chrono::hours(1)) {}
};

TEST_F(AccountSafetyUnswept, CodesExpireAndOldRequestsAreRemoved) {
  signUp(kAda, kAdaPassword);
  const Uuid replaced = await(bare.emailIdp.startPasswordReset(kAda));
  const QString replacedCode = codes[kAda];
  const Uuid request = await(bare.emailIdp.startPasswordReset(kAda));
  // Only the newest code of an address can be used.
  EXPECT_EQ(requestRows(replaced.toString()), 0);
  if (replacedCode != codes[kAda]) {
    EXPECT_TRUE(failureText([&] { await(bare.emailIdp.verifyPasswordResetCode(replaced, replacedCode)); }).has_value());
  }
  *now += 15 * kMinute + kSecond;
  EXPECT_EQ(failureText([&] { await(bare.emailIdp.verifyPasswordResetCode(request, codes[kAda])); }),
            QStringLiteral("The password reset code has expired. Please request a new one."));
  // The next request of anyone clears the expired ones away.
  await(bare.emailIdp.startRegistration(QStringLiteral("wren@example.test")));
  EXPECT_EQ(requestRows(request.toString()), 0);
}

TEST_F(AccountSafety, AStoredHashStillVerifies) {
  // A hash as stored before: Qt's PBKDF2-HMAC-SHA256, with the iteration count kept in its row.
  const QString email = QStringLiteral("archive@example.test");
  const QString password = QStringLiteral("Kept#Since2025");
  const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  const int iterations = 1500;
  const QByteArray hash =
      QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
  // And one pinned by value: the published PBKDF2-HMAC-SHA256 result for "passwd", "salt", one round.
  EXPECT_EQ(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "passwd", "salt", 1, 32).toHex(),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  server.store().begin();
  server.accounts().create(email, QStringLiteral("Placeholder#01"), false);
  server.store().run(QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE email = ?"),
                     {salt, hash, iterations, email});
  server.store().commit();
  EXPECT_EQ(login(email, password), std::nullopt);

  server.store().begin();
  server.store().run(QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = 1 WHERE email = ?"),
                     {QByteArray("salt"), QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"),
                      email});
  server.store().commit();
  EXPECT_EQ(login(email, QStringLiteral("passwd")), std::nullopt);
}

// The studio's clock at the server's time (moved by the test), with real timers.
class ServerTimeClock final : public Clock {
 public:
  explicit ServerTimeClock(std::shared_ptr<qint64> now) : m_now(std::move(now)) {}
  Timestamp now() const override { return Timestamp::fromMillis(*m_now); }
  std::int64_t monotonicMillis() const override { return m_timers.monotonicMillis(); }
  std::unique_ptr<TimerHandle> singleShot(Duration delay, std::function<void()> fn) override {
    return m_timers.singleShot(delay, std::move(fn));
  }
  std::unique_ptr<TimerHandle> repeating(Duration interval, std::function<void()> fn) override {
    return m_timers.repeating(interval, std::move(fn));
  }

 private:
  std::shared_ptr<qint64> m_now;
  QtClock m_timers;
};

TEST_F(AccountSafety, AStreamEndsWithItsAccessTokenAndTheStudioOpensItAgainWithARenewedOne) {
  const Uuid profileId = signUp(kAda, kAdaPassword)->profile.id;
  ServerTimeClock clock(now);
  MemorySecureStore secrets;
  Client client(server.apiUrl().toString(), &clock);
  SignInManager keys(secrets, clock);
  keys.attach(client);
  await(keys.storeSignIn(await(client.emailIdp.login(kAda, kAdaPassword))));
  const QByteArray oldToken = "Bearer " + keys.current()->token.toUtf8();
  auto first = client.notificationUpdates.connect<AppNotification>(profileId);
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));

  // Not yet: a second before the token's end the stream stays.
  *now += kHour - kSecond;
  server.hub().closeExpired();
  EXPECT_EQ(server.hub().openStreams(), 1);

  *now += 2 * kSecond;
  ASSERT_TRUE(pumpUntil([&] { return first.raw().isEnded(); }));
  EXPECT_EQ(server.hub().openStreams(), 0);
  EXPECT_FALSE(server.accounts().callerOf(oldToken).has_value());

  // The studio opens it again as it was: with a renewed sign-in.
  auto again = client.notificationUpdates.connect<AppNotification>(profileId);
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));
  EXPECT_FALSE(again.raw().isEnded());
  EXPECT_NE("Bearer " + keys.current()->token.toUtf8(), oldToken);
}

// Notes the name of a call in `order` once it is answered (with " failed" when it failed).
template <class T>
QCoro::Task<> whenAnswered(QCoro::Task<T> call, std::shared_ptr<std::vector<QString>> order, QString name) {
  try {
    co_await std::move(call);
  } catch (const std::exception&) {
    name += QStringLiteral(" failed");
  }
  order->push_back(name);
}

TEST(SignInHashing, OtherCallsAreAnsweredWhileTwentySignInsHash) {
  auto options = memoryServerOptions();
  // About a tenth of a second a hash, two at a time: twenty sign-ins take a second or more.
  options.accounts.passwordIterations = 300000;
  options.hashingThreads = 2;
  server::LocalServer server(options);
  ASSERT_TRUE(server.listen());
  server.store().begin();
  server.accounts().create(kAda, kAdaPassword, false);
  server.store().commit();
  auto ada = signInTo(server, kAda, kAdaPassword);

  auto order = std::make_shared<std::vector<QString>>();
  std::vector<std::unique_ptr<Client>> studios;
  std::vector<QCoro::Task<>> calls;
  for (int i = 0; i < 20; ++i) {
    studios.push_back(std::make_unique<Client>(server.apiUrl().toString()));
    calls.push_back(whenAnswered(studios.back()->emailIdp.login(kAda, kAdaPassword), order, QStringLiteral("sign-in")));
  }
  // Asked last, answered long before the last sign-in.
  calls.push_back(whenAnswered(ada->client->modules.authCore.status.isSignedIn(), order, QStringLiteral("check")));
  ASSERT_TRUE(pumpUntil([&] { return order->size() == 21; }, 60s));
  const auto check = std::find(order->begin(), order->end(), QStringLiteral("check"));
  ASSERT_NE(check, order->end());
  EXPECT_LT(check - order->begin(), 10);
  EXPECT_EQ(std::count(order->begin(), order->end(), QStringLiteral("sign-in")), 20);
  QSqlQuery sessions = server.store().run(QStringLiteral("SELECT COUNT(*) FROM sessions"));
  ASSERT_TRUE(sessions.next());
  EXPECT_EQ(sessions.value(0).toInt(), 21);
}

TEST(SignInHashing, RegistrationsResetsAndPasswordChangesLeaveOtherCallsAnsweredToo) {
  auto options = memoryServerOptions();
  options.accounts.passwordIterations = 300000;
  options.hashingThreads = 1;
  server::LocalServer server(options);
  ASSERT_TRUE(server.listen());
  std::map<QString, QString> codes;
  server.accounts().setCodeSink([&codes](const QString& email, const QString& code) { codes[email] = code; });
  const auto makeAccount = [&](const QString& email) {
    server.store().begin();
    server.accounts().create(email, kAdaPassword, false);
    server.store().commit();
  };
  makeAccount(kAda);
  auto ada = signInTo(server, kAda, kAdaPassword);
  Client bare(server.apiUrl().toString());
  const QString next = QStringLiteral("Tidal#Lantern88");
  std::vector<std::unique_ptr<StudioSession>> changing;

  using Launch = std::function<QCoro::Task<void>()>;
  struct Case {
    const char* name;
    // Gets six calls that hash ready, each to start when called.
    std::function<std::vector<Launch>()> prepare;
  };
  const std::vector<Case> cases{
      {"registrations",
       [&] {
         std::vector<Launch> out;
         for (int i = 0; i < 6; ++i) {
           const QString email = QStringLiteral("new%1@example.test").arg(i);
           const Uuid request = await(bare.emailIdp.startRegistration(email));
           const QString token = await(bare.emailIdp.verifyRegistrationCode(request, codes[email]));
           out.push_back([&bare, token, next] { return ended(bare.emailIdp.finishRegistration(token, next)); });
         }
         return out;
       }},
      {"password resets",
       [&] {
         std::vector<Launch> out;
         for (int i = 0; i < 6; ++i) {
           const QString email = QStringLiteral("reset%1@example.test").arg(i);
           makeAccount(email);
           const Uuid request = await(bare.emailIdp.startPasswordReset(email));
           const QString token = await(bare.emailIdp.verifyPasswordResetCode(request, codes[email]));
           out.push_back([&bare, token, next] { return bare.emailIdp.finishPasswordReset(token, next); });
         }
         return out;
       }},
      {"password changes",
       [&] {
         std::vector<Launch> out;
         for (int i = 0; i < 6; ++i) {
           const QString email = QStringLiteral("change%1@example.test").arg(i);
           makeAccount(email);
           changing.push_back(signInTo(server, email, kAdaPassword));
           Client* client = changing.back()->client.get();
           out.push_back([client, next] {
             CallArguments args;
             args.add("newPassword", next);
             args.add("currentPassword", kAdaPassword);
             return client->call<void>(QStringLiteral("author"), QStringLiteral("setMyPassword"), args);
           });
         }
         return out;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Launch> launches = c.prepare();
    auto order = std::make_shared<std::vector<QString>>();
    std::vector<QCoro::Task<>> calls;
    for (const Launch& launch : launches) calls.push_back(whenAnswered(launch(), order, QStringLiteral("hashing")));
    // Once one is answered the others have reached the server; the check comes after them.
    ASSERT_TRUE(pumpUntil([&] { return !order->empty(); }, 60s));
    calls.push_back(whenAnswered(ada->client->modules.authCore.status.isSignedIn(), order, QStringLiteral("check")));
    ASSERT_TRUE(pumpUntil([&] { return order->size() == launches.size() + 1; }, 60s));
    const auto check = std::find(order->begin(), order->end(), QStringLiteral("check"));
    EXPECT_LT(check - order->begin(), 4);
    EXPECT_EQ(std::count(order->begin(), order->end(), QStringLiteral("hashing")), 6);
  }
  // Each finished with the new password.
  EXPECT_EQ(failureText([&] { await(bare.emailIdp.login(QStringLiteral("new5@example.test"), next)); }), std::nullopt);
  EXPECT_EQ(failureText([&] { await(bare.emailIdp.login(QStringLiteral("reset5@example.test"), next)); }), std::nullopt);
  EXPECT_EQ(failureText([&] { await(bare.emailIdp.login(QStringLiteral("change5@example.test"), next)); }), std::nullopt);
}

// A server on a database file, stopped and started again on it, with the clock the test moves.
class AccountsAcrossRestarts : public ::testing::Test {
 protected:
  AccountsAcrossRestarts() { restart(); }

  void restart() {
    bare.reset();
    server.reset();
    auto options = clockedOptions(now);
    options.housekeepingInterval = sweepEvery;
    options.databasePath = dir.filePath(QStringLiteral("accounts.db"));
    server = std::make_unique<server::LocalServer>(options);
    ASSERT_TRUE(server->listen());
    server->accounts().setCodeSink([this](const QString& email, const QString& code) { codes[email] = code; });
    bare = std::make_unique<Client>(server->apiUrl().toString());
  }

  void makeAccount(const QString& email) {
    server->store().begin();
    server->accounts().create(email, kAdaPassword, false);
    server->store().commit();
  }

  std::optional<QString> login(const QString& email, const QString& password) {
    return failureText([&] { await(bare->emailIdp.login(email, password)); });
  }
  std::optional<QString> startReset(const QString& email) {
    return failureText([&] { await(bare->emailIdp.startPasswordReset(email)); });
  }
  std::optional<QString> verifyReset(const Uuid& request, const QString& code) {
    return failureText([&] { await(bare->emailIdp.verifyPasswordResetCode(request, code)); });
  }

  int rows(const char* table) {
    QSqlQuery q = server->store().run(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    return q.next() ? q.value(0).toInt() : -1;
  }

  std::shared_ptr<qint64> now = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
  // How often a running server sweeps; a test of what the start alone removes sets it past the test.
  std::chrono::milliseconds sweepEvery = 20ms;
  QTemporaryDir dir;
  std::unique_ptr<server::LocalServer> server;
  std::unique_ptr<Client> bare;
  std::map<QString, QString> codes;
};

TEST_F(AccountsAcrossRestarts, TheBrakesStillHoldAfterARestart) {
  struct Case {
    const char* name;
    QString email;
    std::function<void(const QString& email)> provoke;
    // The call the brake refuses, then lets through once its time is over.
    std::function<std::optional<QString>(const QString& email)> attempt;
    QString refused;
  };
  const std::vector<Case> cases{
      {"wrong passwords", QStringLiteral("ada@example.test"),
       [&](const QString& email) {
         for (int i = 0; i < 6; ++i) EXPECT_EQ(login(email, QStringLiteral("guess-%1").arg(i)), kWrongLogin);
       },
       [&](const QString& email) { return login(email, kAdaPassword); }, kTooManyLogins},
      {"codes asked for", QStringLiteral("wren@example.test"),
       [&](const QString& email) {
         for (int i = 0; i < 5; ++i) EXPECT_EQ(startReset(email), std::nullopt);
       },
       [&](const QString& email) { return startReset(email); }, kTooManyResets},
      {"wrong codes", QStringLiteral("cole@example.test"),
       [&](const QString& email) {
         const Uuid first = await(bare->emailIdp.startPasswordReset(email));
         for (int i = 0; i < 5; ++i) EXPECT_TRUE(verifyReset(first, QStringLiteral("00000%1").arg(i)).has_value());
         const Uuid second = await(bare->emailIdp.startPasswordReset(email));
         EXPECT_EQ(verifyReset(second, QStringLiteral("000009")),
                   QStringLiteral("Invalid verification code. Please check and try again."));
       },
       [&](const QString& email) { return startReset(email); }, kTooManyResets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeAccount(c.email);
    c.provoke(c.email);
    EXPECT_EQ(c.attempt(c.email), c.refused);
    restart();
    EXPECT_EQ(c.attempt(c.email), c.refused);
    *now += kHour + kSecond;
    EXPECT_EQ(c.attempt(c.email), std::nullopt);
  }
}

TEST_F(AccountsAcrossRestarts, WhatRanOutIsRemovedOnStartAndWhileTheServerRuns) {
  // Only the start sweeps at first: the running server's sweep would race the counts below.
  sweepEvery = std::chrono::hours(24);
  restart();
  makeAccount(kAda);
  EXPECT_EQ(login(kAda, kAdaPassword), std::nullopt);
  EXPECT_EQ(startReset(kAda), std::nullopt);
  EXPECT_EQ(login(kAda, QStringLiteral("one-slip")), kWrongLogin);
  // Past the refresh token's thirty days, and a new session begun just now.
  *now += 30 * 24 * kHour + kMinute;
  EXPECT_EQ(login(kAda, kAdaPassword), std::nullopt);
  ASSERT_EQ(rows("sessions"), 2);
  restart();
  EXPECT_EQ(rows("sessions"), 1);
  EXPECT_EQ(rows("account_requests"), 0);
  EXPECT_EQ(rows("codes_sent"), 0);
  EXPECT_EQ(rows("sign_in_brakes"), 0);

  // The one left runs out while the server runs.
  sweepEvery = 20ms;
  restart();
  *now += 30 * 24 * kHour + kMinute;
  EXPECT_TRUE(pumpUntil([&] { return rows("sessions") == 0; }));
}

TEST_F(AccountsAcrossRestarts, ADatabaseOfTheSchemaBeforeKeepsItsAccountsAndGainsTheBrakes) {
  makeAccount(kAda);
  // As an older server left it: no tables for the brakes, nor those of later steps.
  server->store().run(QStringLiteral("DROP TABLE connector_requests"));
  server->store().run(QStringLiteral("DROP TABLE connector_tokens"));
  server->store().run(QStringLiteral("DROP TABLE sign_in_brakes"));
  server->store().run(QStringLiteral("DROP TABLE codes_sent"));
  server->store().run(QStringLiteral("DROP INDEX sessions_by_refresh_expiry"));
  server->store().run(QStringLiteral("UPDATE schema_version SET version = 2"));
  restart();
  EXPECT_EQ(server->store().schemaVersion(), server::Store::latestSchemaVersion());
  EXPECT_EQ(login(kAda, kAdaPassword), std::nullopt);
  for (int i = 0; i < 6; ++i) login(kAda, QStringLiteral("guess"));
  EXPECT_EQ(login(kAda, kAdaPassword), kTooManyLogins);
}

}  // namespace
}  // namespace qvtest
