// Accounts through the studio's sign-in calls: failures as the sign-in module's records, sign-up with a
// code the server hands over instead of e-mailing it, token renewal, sign-out, and secrets kept only as
// hashes.

#include "tests/server/server_fixture.h"

#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/client_call.h"
#include "client/protocol/remote_call_exception.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <set>

namespace qvtest {
namespace {

using namespace qv;

// Drives account handling end to end: a test calls the client, the call reaches a local server,
// and the test checks the returned record, the renewed session or the stored rows. The fixture's
// constructor routes outgoing codes into a map keyed by address, so a test must start a
// registration or reset before it reads a code there. Both flows run in three steps, each feeding
// the next: start gives a request id, verifying the code gives a token, and finishing spends that
// token. A second fixture shortens token life to exercise renewal.
class Accounts : public LocalServerTest {
 protected:
  Accounts() {
    server.accounts().setCodeSink([this](const QString& email, const QString& code) { codes[email] = code; });
  }
  std::map<QString, QString> codes;
};

TEST_F(Accounts, AWrongPasswordOrAnUnknownAddressFailsTheSameWay) {
  signUp(QStringLiteral("ada@example.test"));
  Client client(server.apiUrl().toString());
  // Ada has an account and nobody does not, yet both must give the same reason and the same text,
  // so a caller cannot learn from the failure which addresses are registered.
  for (const auto& [email, password] : {std::pair{"ada@example.test", "not-her-password"}, std::pair{"nobody@example.test", "x"}}) {
    try {
      await(client.emailIdp.login(QString::fromLatin1(email), QString::fromLatin1(password)));
      ADD_FAILURE() << email << " signed in";
    } catch (const RecordException<EmailLoginException>& e) {
      EXPECT_EQ(e.record().reason, EmailLoginFailureReason::invalidCredentials);
      EXPECT_EQ(signInFailureText(e), "Invalid email or password. Please check your credentials and try again.");
    }
  }
}

TEST_F(Accounts, ANewAuthorSignsUpWithTheCodeAndGetsAProfile) {
  Client client(server.apiUrl().toString());
  const QString email = QStringLiteral("wren@example.test");
  const Uuid request = await(client.emailIdp.startRegistration(email));
  ASSERT_TRUE(codes.count(email));
  // Turns a call's outcome into a value: nullopt if it returned, otherwise the reason in the
  // record. Only EmailAccountRequestException is caught, so an exception of another type escapes
  // and fails the test instead of passing as a reason.
  auto failureOf = [](auto call) -> std::optional<EmailAccountRequestFailureReason> {
    try {
      call();
    } catch (const RecordException<EmailAccountRequestException>& e) {
      return e.record().reason;
    }
    return std::nullopt;
  };
  // One wrong code must not use up the request, since the same request id is verified with the
  // right code next.
  EXPECT_EQ(failureOf([&] { await(client.emailIdp.verifyRegistrationCode(request, QStringLiteral("000000x"))); }),
            EmailAccountRequestFailureReason::invalid);
  const QString token = await(client.emailIdp.verifyRegistrationCode(request, codes[email]));
  // A password refused by the policy leaves the token unspent: the same token completes the
  // registration with a longer password below.
  EXPECT_EQ(failureOf([&] { await(client.emailIdp.finishRegistration(token, QStringLiteral("short"))); }),
            EmailAccountRequestFailureReason::policyViolation);
  const SignInResult result = await(client.emailIdp.finishRegistration(token, QStringLiteral("Long#Enough42")));
  // The token is good once.
  EXPECT_EQ(failureOf([&] { await(client.emailIdp.finishRegistration(token, QStringLiteral("Long#Enough42"))); }),
            EmailAccountRequestFailureReason::invalid);

  auto wren = signIn(email, QStringLiteral("Long#Enough42"));
  EXPECT_EQ(wren->profile.authUserId, result.authUserId);
  EXPECT_EQ(wren->profile.penName, "wren");
  EXPECT_FALSE(wren->profile.mustChangePassword);
}

TEST_F(Accounts, TooManyWrongCodesEndTheRequest) {
  Client client(server.apiUrl().toString());
  // The start call returns a request id even for an unknown address, so its answer does not show
  // whether an account exists.
  const Uuid request = await(client.emailIdp.startPasswordReset(QStringLiteral("nobody@example.test")));
  EXPECT_TRUE(codes.empty());  // no code goes out for an address without an account
  std::optional<EmailPasswordResetFailureReason> last;
  // Each failure overwrites last, so only the final reason counts. The test requires the limit to
  // be in force by the sixth try, without fixing the try at which it first applies.
  for (int i = 0; i < 6; ++i) {
    try {
      await(client.emailIdp.verifyPasswordResetCode(request, QStringLiteral("123456")));
    } catch (const RecordException<EmailPasswordResetException>& e) {
      last = e.record().reason;
    }
  }
  EXPECT_EQ(last, EmailPasswordResetFailureReason::tooManyAttempts);
}

TEST_F(Accounts, APasswordResetEndsTheOldSessionsAndTheNewPasswordSignsIn) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  Client client(server.apiUrl().toString());
  const Uuid request = await(client.emailIdp.startPasswordReset(QStringLiteral("ada@example.test")));
  const QString finish = await(client.emailIdp.verifyPasswordResetCode(request, codes[QStringLiteral("ada@example.test")]));
  await(client.emailIdp.finishPasswordReset(finish, QStringLiteral("Brand#New#Tide9")));
  try {
    // Ada's client still holds the keys from her sign-up. Any call that needs a signed-in author
    // would do here, and it must be refused with 401 because the reset ended that session.
    await(ada->client->call<void>(QStringLiteral("author"), QStringLiteral("setSetupStep"),
                                  CallArguments().add("authorId", ada->profile.id).add("step", std::int64_t(4))));
    ADD_FAILURE() << "the old session still works";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 401);
  }
  EXPECT_NO_THROW(signIn(QStringLiteral("ada@example.test"), QStringLiteral("Brand#New#Tide9")));
}

TEST_F(Accounts, PasswordsAndTokensAreKeptOnlyAsHashes) {
  // The password is spelled out so that the stored bytes can be searched for exactly this text.
  auto ada = signUp(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  QSqlQuery accounts = server.store().run(QStringLiteral("SELECT hash, salt FROM accounts"));
  ASSERT_TRUE(accounts.next());
  EXPECT_FALSE(accounts.value(0).toByteArray().contains("Quiet#Harbour7"));
  // The salt column is 16 raw bytes.
  EXPECT_EQ(accounts.value(1).toByteArray().size(), 16);
  const QString token = ada->keys->current()->token;
  QSqlQuery sessions = server.store().run(QStringLiteral("SELECT access_hash, refresh_hash FROM sessions"));
  ASSERT_TRUE(sessions.next());
  // The token is compared as UTF-8 bytes, which would reveal it if the column held it as plain
  // text.
  EXPECT_FALSE(sessions.value(0).toByteArray().contains(token.toUtf8()));
  EXPECT_EQ(sessions.value(0).toByteArray().size(), 32);
}

TEST_F(Accounts, SigningOutEndsTheDevicesSessionOnly) {
  auto desk = signUp(QStringLiteral("ada@example.test"));
  // A second sign-in to the same account opens a separate session, so two devices are signed in at
  // once.
  auto laptop = signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  EXPECT_TRUE(await(desk->client->modules.authCore.status.isSignedIn()));
  await(desk->client->modules.authCore.status.signOutDevice());
  EXPECT_FALSE(await(desk->client->modules.authCore.status.isSignedIn()));
  // The laptop must stay signed in: sign-out ends the calling session, not all sessions of the
  // account.
  EXPECT_TRUE(await(laptop->client->modules.authCore.status.isSignedIn()));
}

TEST_F(Accounts, AForcedPasswordChangeIsDoneOnce) {
  // The account is created directly on the server, not through a client call, so the test opens
  // and commits the transaction itself. The last argument, true, marks the password as one that
  // must be changed.
  server.store().begin();
  server.accounts().create(QStringLiteral("first@example.test"), QStringLiteral("one-time-secret"), true);
  server.store().commit();
  auto first = signIn(QStringLiteral("first@example.test"), QStringLiteral("one-time-secret"));
  EXPECT_TRUE(first->profile.mustChangePassword);
  await(first->client->author.setMyPassword(QStringLiteral("My#Own#Harbour3")));
  // The profile is fetched again from the server, because the one from sign-in was read before the
  // change.
  EXPECT_FALSE(await(first->client->author.getAuthorProfile(first->profile.authUserId))->mustChangePassword);
  EXPECT_NO_THROW(signIn(QStringLiteral("first@example.test"), QStringLiteral("My#Own#Harbour3")));
}

// The first author's password is printed to be typed into the studio's sign-in form, whose password field
// takes letters, digits and a few punctuation marks but no "-" or "_" (which a URL-safe token holds).
TEST(OneTimePassword, HoldsOnlyLettersAndDigitsAndIsNeverTheSameTwice) {
  // The anchors make the pattern cover the whole password, so it checks the default length of 16
  // as well as the alphabet.
  const QRegularExpression typeable(QStringLiteral("^[A-Za-z0-9]{16}$"));
  std::set<QString> seen;
  for (int i = 0; i < 500; ++i) {
    const QString password = server::Accounts::oneTimePassword();
    ASSERT_TRUE(typeable.match(password).hasMatch()) << password.toStdString();
    seen.insert(password);
  }
  // A set drops duplicates, so it holds 500 entries only if all 500 passwords differ.
  EXPECT_EQ(seen.size(), 500u);
  EXPECT_EQ(server::Accounts::oneTimePassword(40).size(), 40);
}

// A fresh token has at most 10 s left, already less than the 30 s margin, so renewal is triggered
// without a sleep or a changed clock.
server::LocalServerOptions shortLivedTokens() {
  auto options = memoryServerOptions();
  // Within the client's 30 s renewal margin: every call renews the token first.
  options.accounts.accessLifetime = std::chrono::seconds(10);
  return options;
}

class ShortTokens : public LocalServerTest {
 protected:
  ShortTokens() : LocalServerTest(shortLivedTokens()) {}
};

TEST_F(ShortTokens, TheClientRenewsItsTokenAndAnOldRefreshTokenIsRefused) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Both tokens are copied before the next call, since a renewal replaces the current keys.
  const QString firstRefresh = *ada->keys->current()->refreshToken;
  const QString firstToken = ada->keys->current()->token;
  // Creating the project makes calls, which renew the token on the way. The project must still
  // arrive complete, and the token must differ from the first one.
  const Project project = projectWithBook(*ada);
  EXPECT_EQ(project.books->size(), 1u);
  EXPECT_NE(ada->keys->current()->token, firstToken);
  // This client has no session, so the old refresh token passed in is all that the server has to
  // judge. Renewal has already replaced it, so it is reported as not found.
  Client bare(server.apiUrl().toString());
  EXPECT_THROW(await(bare.jwtRefresh.refreshAccessToken(firstRefresh)), RecordException<RefreshTokenNotFoundException>);
}

}  // namespace
}  // namespace qvtest
