#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "client/protocol/client_call.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

constexpr const char* kUser = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";

QByteArray signInJson(const char* token, const char* refresh, std::optional<qv::Timestamp> expires) {
  QByteArray out = QByteArray(R"({"__className__":"authCore.SignInResult","authStrategy":"jwt","token":")") + token + '"';
  if (expires) out += R"(,"tokenExpiresAt":")" + expires->toIso().toUtf8() + '"';
  if (refresh) out += QByteArray(R"(,"refreshToken":")") + refresh + '"';
  return out + R"(,"authUserId":")" + kUser + R"(","scopeNames":[]})";
}

struct Fixture {
  FakeServer server;
  FakeClock clock;
  MemorySecureStore store;
  Client client{server.apiUrl().toString(), &clock};
  SignInManager manager{store, clock};
  Fixture() { manager.attach(client); }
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
  EXPECT_EQ(await(f.manager.refresh(true)), RefreshResult::skipped);
  EXPECT_TRUE(f.server.calls().isEmpty());
}

TEST(TokenRefresh, CallsNeedingANewTokenShareOneRenewal) {
  Fixture f;
  f.signIn("old", "r1", 10);  // expires within the 30 s margin
  Reply renewed = Reply::json(signInJson("new", "r2", Timestamp::fromMicros(f.clock.now().micros() + 3'600'000'000)));
  renewed.delayMs = 50;
  f.server.expect("jwtRefresh", "refreshAccessToken", renewed);
  auto first = f.client.call<void>("projects", "a", {});
  auto second = f.client.call<void>("projects", "b", {});
  await(std::move(first));
  await(std::move(second));
  const auto renewals = f.server.callsOf("jwtRefresh", "refreshAccessToken");
  ASSERT_EQ(renewals.size(), 1);
  EXPECT_EQ(renewals[0].raw, R"({"refreshToken":"r1","method":"refreshAccessToken"})");
  EXPECT_FALSE(renewals[0].authorization.has_value());
  EXPECT_EQ(f.server.callsOf("projects", "a")[0].authorization, QByteArray("Bearer new"));
  EXPECT_EQ(f.server.callsOf("projects", "b")[0].authorization, QByteArray("Bearer new"));
  EXPECT_TRUE(f.store.values.value(SignInManager::storageKey()).contains("\"new\""));
}

TEST(TokenRefresh, A401OnAFreshTokenIsNotRetried) {
  Fixture f;
  f.signIn("good", "r1", 3600);
  f.server.expect("projects", "m", Reply::statusOnly(401));
  EXPECT_THROW(await(f.client.call<void>("projects", "m", {})), RemoteCallException);
  EXPECT_EQ(f.server.calls().size(), 1);
}

TEST(TokenRefresh, A401AfterAFailedRenewalRenewsOnceAndRepeatsTheCall) {
  Fixture f;
  f.signIn("old", "r1", 10);
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(503));
  f.server.expect("projects", "m", Reply::statusOnly(401));
  f.server.expect("jwtRefresh", "refreshAccessToken",
                  Reply::json(signInJson("new", "r2", Timestamp::fromMicros(f.clock.now().micros() + 3'600'000'000))));
  f.server.expect("projects", "m", Reply::json("5"));
  EXPECT_EQ(await(f.client.call<std::int64_t>("projects", "m", {})), 5);
  QStringList order;
  for (const auto& c : f.server.calls()) order << c.endpoint + '.' + c.method;
  EXPECT_EQ(order, (QStringList{"jwtRefresh.refreshAccessToken", "projects.m", "jwtRefresh.refreshAccessToken",
                                "projects.m"}));
  EXPECT_EQ(f.server.calls().last().authorization, QByteArray("Bearer new"));
}

TEST(TokenRefresh, ARefusedRefreshTokenSignsTheDeviceOut) {
  Fixture f;
  f.signIn("old", "r1", 10);
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(503));
  f.server.expect("projects", "m", Reply::statusOnly(401));
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::envelope(400, "authCore.RefreshTokenExpiredException", "{}"));
  f.server.expect("authCore.status", "signOutDevice", Reply::statusOnly(500));
  EXPECT_THROW(await(f.client.call<void>("projects", "m", {})), RemoteCallException);
  EXPECT_FALSE(f.manager.current());
  EXPECT_FALSE(f.store.values.contains(SignInManager::storageKey()));
  EXPECT_EQ(f.server.callsOf("authCore.status", "signOutDevice").size(), 1);
  EXPECT_EQ(f.server.callsOf("authCore.status", "signOutDevice")[0].raw, R"({"method":"signOutDevice"})");
}

TEST(StartupCheck, OnlyAnExplicitRefusalSignsOut) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> script;
    bool signedIn;
  };
  const auto renewed = [](Fixture& f) {
    return Reply::json(signInJson("new", "r2", Timestamp::fromMicros(f.clock.now().micros() + 3'600'000'000)));
  };
  const Case cases[] = {
      {"confirmed",
       [&](Fixture& f) {
         f.server.expect("jwtRefresh", "refreshAccessToken", renewed(f));
         f.server.expect("authCore.status", "isSignedIn", Reply::json("true"));
       },
       true},
      {"session ended on the server",
       [&](Fixture& f) {
         f.server.expect("jwtRefresh", "refreshAccessToken", renewed(f));
         f.server.expect("authCore.status", "isSignedIn", Reply::json("false"));
       },
       false},
      {"refresh token refused",
       [&](Fixture& f) {
         f.server.expect("jwtRefresh", "refreshAccessToken",
                         Reply::envelope(401, "authCore.RefreshTokenNotFoundException", "{}"));
       },
       false},
      {"server unreachable",
       [&](Fixture& f) {
         f.server.handle("jwtRefresh", "refreshAccessToken", [](const auto&) { return Reply::dropped(); });
         f.server.handle("authCore.status", "isSignedIn", [](const auto&) { return Reply::dropped(); });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.signIn("old", "r1", 3600);
    c.script(f);
    await(f.manager.checkAtStartup());
    EXPECT_EQ(f.manager.current().has_value(), c.signedIn);
    EXPECT_EQ(f.store.values.contains(SignInManager::storageKey()), c.signedIn);
  }
}

TEST(StartupCheck, ASlowServerKeepsTheSignInAfterTwoSeconds) {
  Fixture f;
  f.signIn("old", "r1", 3600);
  f.server.expect("jwtRefresh", "refreshAccessToken", Reply::hanging());
  auto check = f.manager.checkAtStartup();
  ASSERT_TRUE(pumpUntil([&] { return f.server.calls().size() == 1; }));
  f.clock.advance(std::chrono::seconds(2));
  await(std::move(check));
  EXPECT_TRUE(f.manager.current());
}

TEST(SignInSecrets, NothingSecretReachesTheLog) {
  static QStringList logged;
  logged.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    logged << message;
  });
  {
    Fixture f;
    f.signIn("secret-token", "secret-refresh", 10);
    f.server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(500, "secret-refresh"));
    f.server.expect("emailIdp", "login", Reply::statusOnly(400, "no"));
    EXPECT_THROW(await(f.client.emailIdp.login("a@b.c", "secret-password")), RemoteCallException);
  }
  qInstallMessageHandler(previous);
  for (const QString& line : logged) {
    EXPECT_FALSE(line.contains("secret")) << line.toStdString();
  }
}

}  // namespace
}  // namespace qvtest
