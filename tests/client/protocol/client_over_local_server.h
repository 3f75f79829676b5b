#pragma once

// The client's own calls and streams answered by the local server in memory: what a test checks the
// client makes of an answer is what the server answers, and what a call writes is read back from the
// server's store. The server's accounts keep the time of the test's clock, so a test moves both a
// token's age on the server and the client's view of it; the server's call log ("endpoint.method
// status" of every call and stream open, never what they carry) tells how often a call went out.

#include "tests/server/server_fixture.h"

#include "platform/async/fake_clock.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace qvtest {

struct HeldClockAndCallLog {
  qv::FakeClock clock{qv::Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch())};
  std::shared_ptr<QStringList> callLog = std::make_shared<QStringList>();
};

inline qv::server::LocalServerOptions clockedServerOptions(HeldClockAndCallLog& held) {
  qv::server::LocalServerOptions options = memoryServerOptions();
  options.accounts.clock = [clock = &held.clock] { return clock->now().millis(); };
  options.callLog = [log = held.callLog](const QString& call, int status) {
    *log << call + u' ' + QString::number(status);
  };
  return options;
}

// A studio on the test's clock: its secure store, client and sign-in manager.
struct ClockedStudio {
  MemorySecureStore secrets;
  std::unique_ptr<qv::Client> client;
  std::unique_ptr<qv::SignInManager> keys;
  qv::AuthorProfile profile;
};

class ClientOverLocalServer : public HeldClockAndCallLog, public LocalServerTest {
 protected:
  ClientOverLocalServer() : LocalServerTest(clockedServerOptions(*this)) {}

  // How often the server logged this call with this status ("jwtRefresh.refreshAccessToken 200").
  qsizetype served(const QString& callAndStatus) const { return callLog->count(callAndStatus); }
  // The logged calls of one "endpoint.method", with their statuses.
  QStringList servedOf(const QString& call) const {
    QStringList out;
    for (const QString& line : *callLog)
      if (line.startsWith(call + u' ')) out << line;
    return out;
  }

  void makeAccount(const QString& email, const QString& password = QStringLiteral("Quiet#Harbour7")) {
    server.store().begin();
    server.accounts().create(email, password, false);
    server.store().commit();
  }

  // A studio on the test's clock signed in through its own sign-in call, its result stored as the
  // studio keeps it.
  std::unique_ptr<ClockedStudio> clockedSignIn(const QString& email,
                                              const QString& password = QStringLiteral("Quiet#Harbour7")) {
    auto s = std::make_unique<ClockedStudio>();
    s->client = std::make_unique<qv::Client>(server.apiUrl().toString(), &clock);
    s->keys = std::make_unique<qv::SignInManager>(s->secrets, clock);
    s->keys->attach(*s->client);
    const qv::SignInResult result = await(s->client->emailIdp.login(email, password));
    await(s->keys->storeSignIn(result));
    if (const auto profile = await(s->client->author.getAuthorProfile(result.authUserId))) s->profile = *profile;
    return s;
  }

  // Whether the server takes this access token now.
  bool serverTakes(const QString& token) {
    return server.accounts().callerOf(QByteArray("Bearer ") + token.toUtf8()).has_value();
  }
  // The session an access token belongs to on the server, or empty.
  QString sessionOf(const QString& token) {
    const auto caller = server.accounts().callerOf(QByteArray("Bearer ") + token.toUtf8());
    return caller ? caller->sessionId : QString();
  }
};

}  // namespace qvtest
