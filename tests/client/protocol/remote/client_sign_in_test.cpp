// The sign-in manager's renewals and start-up check. What they make of the server's answers runs against
// the local server (ClientOverLocalServer); the double stays for what that server does not do on request:
// it injects a failed renewal (503), a refused renewal after one, a hanging or dropped answer, a 500 that
// echoes a secret, and records that a stored sign-in alone sends nothing.

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "client/protocol/client_call.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/client/protocol/client_over_local_server.h"
#include "tests/support/server_double/fake_server.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

constexpr const char* kUser = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";

// Builds the record by hand so that a missing expiry or refresh token leaves its key out
// altogether instead of writing null. The strings go in unescaped, so a token holding a quote or
// backslash would break the JSON.
QByteArray signInJson(const char* token, const char* refresh, std::optional<qv::Timestamp> expires) {
  QByteArray out = QByteArray(R"({"__className__":"authCore.SignInResult","authStrategy":"jwt","token":")") + token + '"';
  if (expires) out += R"(,"tokenExpiresAt":")" + expires->toIso().toUtf8() + '"';
  if (refresh) out += QByteArray(R"(,"refreshToken":")") + refresh + '"';
  return out + R"(,"authUserId":")" + kUser + R"(","scopeNames":[]})";
}

// Injects failed, refused, hanging and dropped renewals and a secret-echoing 500; records every call.
struct Fixture {
  // Members are built in this order: client takes the server's address and the clock, and manager
  // takes the store and the clock, so those three must stay declared above them.
  FakeServer server;
  FakeClock clock;
  MemorySecureStore store;
  Client client{server.apiUrl().toString(), &clock};
  SignInManager manager{store, clock};
  Fixture() { manager.attach(client); }
  // Plants a serialized sign-in in the store and lets the manager restore it, so no login request
  // is needed. The expiry counts from the fake clock: 10 becomes now plus 10,000,000 microseconds,
  // and nullopt leaves it out.
  void signIn(const char* token, const char* refresh, std::optional<std::int64_t> expiresInSeconds) {
    std::optional<Timestamp> expires;
    if (expiresInSeconds) expires = Timestamp::fromMicros(clock.now().micros() + *expiresInSeconds * 1'000'000);
    store.values.insert(SignInManager::storageKey(), QString::fromUtf8(signInJson(token, refresh, expires)));
    await(manager.restore());
  }
};

TEST(SignInRecords, ResultWithoutExpiryOrRefreshTokenReadsWithThoseAbsent) {
  Fixture f;
  f.signIn("t1", nullptr, std::nullopt);
  ASSERT_TRUE(f.manager.current());
  EXPECT_EQ(f.manager.current()->token, "t1");
  EXPECT_FALSE(f.manager.current()->tokenExpiresAt);
  EXPECT_FALSE(f.manager.current()->refreshToken);
  // Never renewed without being forced, and not even then without a refresh token.
  EXPECT_EQ(await(f.manager.refresh(false)), RefreshResult::skipped);
  // Forcing overrides the question of whether a renewal is due, but with no refresh token there is
  // nothing to send, so the result is still skipped.
  EXPECT_EQ(await(f.manager.refresh(true)), RefreshResult::skipped);
  // Covers the restore in signIn as well as both refresh calls.
  EXPECT_TRUE(f.server.calls().isEmpty());
}

TEST(TokenRefresh, A401AfterAFailedRenewalRenewsOnceAndRepeatsTheCall) {
  Fixture f;
  // Ten seconds is close enough to the end that the next call tries a renewal before it goes out.
  f.signIn("old", "r1", 10);
  // The two answers for the same method are used up in the order queued: the renewal before the
  // call gets the 503, the one after the 401 gets the new token.
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(503));
  f.server.expect("projects", "m", Reply::statusOnly(401));
  f.server.expect("jwtRefresh", "refreshAccessToken",
                  Reply::json(signInJson("new", "r2", Timestamp::fromMicros(f.clock.now().micros() + 3'600'000'000))));
  f.server.expect("projects", "m", Reply::json("5"));
  // The caller sees just the final 5; neither the 503 nor the 401 surfaces.
  EXPECT_EQ(await(f.client.call<std::int64_t>("projects", "m", {})), 5);
  QStringList order;
  for (const auto& c : f.server.calls()) order << c.endpoint + '.' + c.method;
  // The full sequence is compared, so an extra renewal or a third attempt at the call would fail
  // here too.
  EXPECT_EQ(order, (QStringList{"jwtRefresh.refreshAccessToken", "projects.m", "jwtRefresh.refreshAccessToken",
                                "projects.m"}));
  EXPECT_EQ(f.server.calls().last().authorization, QByteArray("Bearer new"));
}

TEST(TokenRefresh, ARefusalAfterAFailedRenewalSignsTheDeviceOut) {
  Fixture f;
  f.signIn("old", "r1", 10);
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(503));
  f.server.expect("projects", "m", Reply::statusOnly(401));
  // A typed 400 is the server's refusal, unlike the 503 before it, which left the sign-in in place
  // and let the call go out with the old token.
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::envelope(400, "authCore.RefreshTokenExpiredException", "{}"));
  // Telling the server about the sign-out fails here, and the checks below still require the
  // sign-in to be gone from memory and from the store.
  f.server.expect("authCore.status", "signOutDevice", Reply::statusOnly(500));
  EXPECT_THROW(await(f.client.call<void>("projects", "m", {})), RemoteCallException);
  EXPECT_FALSE(f.manager.current());
  EXPECT_FALSE(f.store.values.contains(SignInManager::storageKey()));
  EXPECT_EQ(f.server.callsOf("authCore.status", "signOutDevice").size(), 1);
  // The body carries the method name alone, with no arguments and no token.
  EXPECT_EQ(f.server.callsOf("authCore.status", "signOutDevice")[0].raw, R"({"method":"signOutDevice"})");
}

TEST(StartupCheck, ASlowServerKeepsTheSignInAfterTwoSeconds) {
  Fixture f;
  // An hour is left on this token, yet the start-up check sends a renewal all the same.
  f.signIn("old", "r1", 3600);
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::hanging());
  auto check = f.manager.checkAtStartup();
  // Waits until the renewal request has reached the server before moving the clock, so that the
  // two seconds pass while the check is waiting for its answer.
  ASSERT_TRUE(pumpUntil([&] { return f.server.calls().size() == 1; }));
  f.clock.advance(std::chrono::seconds(2));
  // The server never answers, so this returns because the check gives up on the fake clock's time,
  // not because of a reply.
  await(std::move(check));
  EXPECT_TRUE(f.manager.current());
}

TEST(SignInSecrets, NothingSecretReachesTheLog) {
  // Static because the handler must be a plain function pointer, so its lambda cannot capture a
  // local. Static contents outlive one run of the test, hence the clear.
  static QStringList logged;
  logged.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    logged << message;
  });
  {
    // Lives in an inner block so that anything logged while the fixture is torn down is still
    // collected.
    Fixture f;
    f.signIn("secret-token", "secret-refresh", 10);
    f.server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(500, "secret-refresh"));
    f.server.expect("emailIdp", "login", Reply::statusOnly(400, "no"));
    EXPECT_THROW(await(f.client.emailIdp.login("a@b.c", "secret-password")), RemoteCallException);
  }
  // The handler is process-wide; left in place, it would go on collecting the messages of later
  // tests.
  qInstallMessageHandler(previous);
  for (const QString& line : logged) {
    // The token, the refresh token and the password used above all begin with "secret", so one
    // search covers the three.
    EXPECT_FALSE(line.contains("secret")) << line.toStdString();
  }
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {
using namespace qv;

class SignInOverLocalServer : public ClientOverLocalServer {
 protected:
  void SetUp() override { makeAccount(QStringLiteral("ada@example.test")); }
  // The test's clock a little before the studio's token ends: inside the renewal margin, and the
  // server still takes the token.
  void nearTheEndOf(const SignInResult& result) {
    // A failed ASSERT leaves this helper but not the test that called it, which carries on with
    // the clock unmoved.
    ASSERT_TRUE(result.tokenExpiresAt.has_value());
    clock.setNow(Timestamp::fromMicros(result.tokenExpiresAt->micros() - 10'000'000));
    ASSERT_TRUE(serverTakes(result.token));
  }
  // Reads the row straight from the server's store, so the check does not depend on the client
  // under test. EXPECT is used because ASSERT cannot return from a function with a result; a
  // missing row fails the test and yields a default profile.
  AuthorProfile storedProfile(const Uuid& id) {
    const auto row = server.store().record(QStringLiteral("AuthorProfile"), id.toString());
    EXPECT_TRUE(row.has_value());
    return row ? fromJson<AuthorProfile>(row->json()) : AuthorProfile{};
  }
};

TEST_F(SignInOverLocalServer, CallsNeedingANewTokenShareOneRenewalAndOnlyTheNewTokenIsTaken) {
  auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
  // A copy, because the renewal below replaces what current() holds.
  const SignInResult first = *ada->keys->current();
  nearTheEndOf(first);
  // Both calls are started before either is awaited, so the second meets the renewal the first one
  // set going. Awaiting them one by one would not test the sharing.
  auto step = ada->client->author.setSetupStep(ada->profile.id, 2);
  auto goal = ada->client->author.updateDailyWordGoal(ada->profile.id, 750);
  await(std::move(step));
  await(std::move(goal));

  EXPECT_EQ(servedOf(QStringLiteral("jwtRefresh.refreshAccessToken")), QStringList{"jwtRefresh.refreshAccessToken 200"});
  const SignInResult renewed = *ada->keys->current();
  EXPECT_NE(renewed.token, first.token);
  EXPECT_NE(renewed.refreshToken, first.refreshToken);
  EXPECT_TRUE(serverTakes(renewed.token));
  EXPECT_FALSE(serverTakes(first.token)) << "the renewal replaces the session";
  // The stored record must follow the one in memory, or a restart would come back with the spent
  // token.
  EXPECT_TRUE(ada->secrets.values.value(SignInManager::storageKey()).contains(renewed.token));
  // Each call went out once, under the new token, and wrote.
  EXPECT_EQ(servedOf(QStringLiteral("author.setSetupStep")), QStringList{"author.setSetupStep 200"});
  EXPECT_EQ(servedOf(QStringLiteral("author.updateDailyWordGoal")), QStringList{"author.updateDailyWordGoal 200"});
  const AuthorProfile stored = storedProfile(ada->profile.id);
  EXPECT_EQ(stored.setupStep, 2);
  EXPECT_EQ(stored.dailyWordGoal, 750);
  // The old refresh token is spent.
  Client bare(server.apiUrl().toString());
  // This client has no sign-in manager attached, so the server's refusal arrives as the typed
  // exception with no renewal or sign-out around it.
  EXPECT_THROW(await(bare.jwtRefresh.refreshAccessToken(*first.refreshToken)),
               RecordException<RefreshTokenNotFoundException>);
}

TEST_F(SignInOverLocalServer, A401OnAFreshTokenReachesTheCallerWithoutARenewal) {
  auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
  // Ends the session on the server only; the client still holds a token that by its own clock is
  // far from its end.
  server.accounts().signOut(sessionOf(ada->keys->current()->token));
  try {
    await(ada->client->author.setSetupStep(ada->profile.id, 3));
    ADD_FAILURE() << "written without a session";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 401);
    EXPECT_EQ(e.message(), "Unauthorized");
  }
  // A single entry shows that the call was not repeated after the 401.
  EXPECT_EQ(servedOf(QStringLiteral("author.setSetupStep")), QStringList{"author.setSetupStep 401"});
  EXPECT_TRUE(servedOf(QStringLiteral("jwtRefresh.refreshAccessToken")).isEmpty());
  EXPECT_NE(storedProfile(ada->profile.id).setupStep, 3);
}

TEST_F(SignInOverLocalServer, ARefreshTokenTheServerNoLongerKnowsSignsTheDeviceOut) {
  auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
  const SignInResult first = *ada->keys->current();
  // Signed out elsewhere (the session is gone with its refresh token), and the token near its end.
  nearTheEndOf(first);
  // Must come after nearTheEndOf, which asserts that the server still takes the token.
  server.accounts().signOut(sessionOf(first.token));
  // Stays empty if the call does not throw, so the comparison with 401 fails in that case as well.
  std::optional<int> status;
  try {
    await(ada->client->author.setSetupStep(ada->profile.id, 3));
  } catch (const RemoteCallException& e) {
    status = e.statusCode();
  }
  EXPECT_EQ(status, 401);
  EXPECT_FALSE(ada->keys->current().has_value());
  EXPECT_FALSE(ada->secrets.values.contains(SignInManager::storageKey()));
  EXPECT_EQ(servedOf(QStringLiteral("jwtRefresh.refreshAccessToken")).size(), 1) << "a refused token is not tried again";
  EXPECT_EQ(servedOf(QStringLiteral("authCore.status.signOutDevice")), QStringList{"authCore.status.signOutDevice 200"});
  EXPECT_NE(storedProfile(ada->profile.id).setupStep, 3);
}

TEST_F(SignInOverLocalServer, AtStartupOnlyTheServersRefusalSignsOut) {
  QTcpServer closed;
  // Port 0 lets the system pick a free port. Its number is read before the close, after which
  // nothing listens there and a connection is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
  closed.close();
  enum class Before { nothing, sessionEnded, keptWithoutRefreshTokenAndEnded, serverGone };
  struct Case {
    const char* name;
    Before before;
    bool signedIn;
  };
  const Case cases[] = {
      {"the session goes on", Before::nothing, true},
      {"the session ended on the server", Before::sessionEnded, false},
      {"a sign-in kept without a refresh token whose session ended", Before::keptWithoutRefreshTokenAndEnded, false},
      {"the server cannot be reached", Before::serverGone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round signs in afresh, so a session ended in one case does not affect the next.
    auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
    SignInResult kept = *ada->keys->current();
    if (c.before == Before::keptWithoutRefreshTokenAndEnded) kept.refreshToken.reset();
    if (c.before == Before::sessionEnded || c.before == Before::keptWithoutRefreshTokenAndEnded)
      server.accounts().signOut(sessionOf(kept.token));
    // The studio starts again with what it kept.
    ClockedStudio restarted;
    // The restarted studio has its own client, manager and secret store; all it shares with the
    // first is the clock and the kept sign-in handed over below.
    restarted.client = std::make_unique<Client>(c.before == Before::serverGone ? nowhere : server.apiUrl().toString(), &clock);
    restarted.keys = std::make_unique<SignInManager>(restarted.secrets, clock);
    restarted.keys->attach(*restarted.client);
    await(restarted.keys->storeSignIn(kept));
    await(restarted.keys->checkAtStartup());

    // Memory and store must agree: a refusal clears both, while an unreachable server leaves both
    // as they were.
    EXPECT_EQ(restarted.keys->current().has_value(), c.signedIn);
    EXPECT_EQ(restarted.secrets.values.contains(SignInManager::storageKey()), c.signedIn);
    if (c.before == Before::nothing) {
      EXPECT_NE(restarted.keys->current()->token, kept.token) << "the start renews the token";
      EXPECT_TRUE(serverTakes(restarted.keys->current()->token));
    }
  }
}

TEST_F(SignInOverLocalServer, NothingSecretOfASignInRenewalOrFailureReachesTheLog) {
  static QStringList logged;
  logged.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    logged << message;
  });
  QStringList secrets{QStringLiteral("Quiet#Harbour7"), QStringLiteral("Wrong#Harbour8")};
  {
    auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
    // Adds the first token at index 2 and its refresh token at index 3, after the two passwords.
    // They are taken now because the renewal below replaces them.
    secrets << ada->keys->current()->token << *ada->keys->current()->refreshToken;
    nearTheEndOf(*ada->keys->current());
    // With the clock near the token's end, this call brings about the renewal whose new secrets
    // are added next.
    await(ada->client->author.setSetupStep(ada->profile.id, 2));
    secrets << ada->keys->current()->token << *ada->keys->current()->refreshToken;
    Client bare(server.apiUrl().toString());
    EXPECT_THROW(await(bare.emailIdp.login(QStringLiteral("ada@example.test"), QStringLiteral("Wrong#Harbour8"))),
                 RecordException<EmailLoginException>);
    // Index 3 is the first refresh token, already spent by the renewal, so the server refuses it
    // and the failure path is logged under the handler too.
    EXPECT_THROW(await(bare.jwtRefresh.refreshAccessToken(secrets[3])), RecordException<RefreshTokenNotFoundException>);
  }
  qInstallMessageHandler(previous);
  for (const QString& line : logged)
    for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

}  // namespace
}  // namespace qvtest
