// Replies no sound server sends, injected: by MisbehavingServer (bodies without end, past the cap, dripping
// or declared gzip and broken) and by the server double (huge and split error bodies, out-of-range and
// deeply nested JSON, redirects, unreadable sign-in replies).

#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/client.h"
#include "client/protocol/client_call.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/misbehaving_server.h"
#include "tests/support/server_double/fake_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;
using Mode = MisbehavingServer::Mode;

// The failure a call ends with, as its class and message.
struct Outcome {
  QString kind, message;
  int status = 0;
};

// The bodies below are tens of megabytes; on a busy machine they take a while on loopback too.
template <class T>
Outcome outcomeOf(QCoro::Task<T> task) {
  try {
    await(std::move(task), std::chrono::seconds(120));
  } catch (const ReplyTooLargeError& e) {
    return {"too large", e.message()};
  } catch (const CallTimeoutError& e) {
    return {"timeout", e.message()};
  } catch (const RemoteCallException& e) {
    return {"remote", e.message(), e.statusCode()};
  } catch (const FormatError& e) {
    return {"format", e.message()};
  } catch (const Error& e) {
    return {"error", e.message()};
  } catch (const std::exception& e) {
    return {"foreign", QString::fromUtf8(e.what())};
  }
  return {"success", {}};
}

TEST(HostileReplies, BodiesPastTheCapStopThereWithReplyTooLarge) {
  struct Case {
    const char* name;
    Mode mode;
    qint64 size;
    int status;
  };
  const Case cases[] = {
      {"endless chunked body", Mode::endlessBody, 0, 200},
      {"declared 200 MB", Mode::hugeBody, 200ll * 1024 * 1024, 200},
      {"an error body of 200 MB", Mode::hugeStatus, 200ll * 1024 * 1024, 400},
  };
  // Every client starts with a 64 MB cap; the cases run against a smaller one so that a Debug build on
  // a busy machine does not push hundreds of megabytes through loopback to show the same stop.
  EXPECT_EQ(Client(QStringLiteral("http://127.0.0.1:1/")).replyLimits().maxBodyBytes, 64ll * 1024 * 1024);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MisbehavingServer server(c.mode, c.size, c.status);
    Client client(server.apiUrl().toString());
    client.setReplyLimits({.maxBodyBytes = 4 * 1024 * 1024});
    const Outcome outcome = outcomeOf(client.callRaw("projects", "getProjectsForAuthor", {}, true));
    EXPECT_EQ(outcome.kind, "too large");
    EXPECT_EQ(outcome.message, "Reply too large");
    // The server can send only what the studio reads (past the socket buffers of the system): an
    // HTTP thread that kept reading while this thread lagged let it send gigabytes here.
    EXPECT_LT(server.bodyBytesSent(), 64ll * 1024 * 1024);
  }

  // A body within the cap is read whole; the cap can be set per client.
  for (const qint64 cap : {4 * 1024 * 1024, 2 * 1024 * 1024}) {
    MisbehavingServer server(Mode::hugeBody, 3 * 1024 * 1024);
    Client client(server.apiUrl().toString());
    client.setReplyLimits({.maxBodyBytes = cap});
    const Outcome outcome = outcomeOf(client.callRaw("projects", "m", {}, true));
    EXPECT_EQ(outcome.kind, cap > 3 * 1024 * 1024 ? "success" : "too large") << cap;
  }
}

TEST(HostileReplies, ABodyThatDripsPastTheTimeLimitFails) {
  MisbehavingServer server(Mode::slowDrip, 1'000'000);
  FakeClock clock;
  Client client(server.apiUrl().toString(), &clock);
  client.setReplyLimits({.bodyTime = std::chrono::seconds(30)});
  auto task = client.callRaw("projects", "m", {}, true);
  // Time moves once the body has begun, a second per 20 ms, so that on a loaded machine the reply's head
  // still reaches the client long before its own limit (120 s, 2.4 s here); the body keeps coming,
  // slower than the limit allows.
  ASSERT_TRUE(pumpUntil([&] { return server.bodyBytesSent() > 0; }));
  QElapsedTimer sinceTick;
  sinceTick.start();
  ASSERT_TRUE(pumpUntil(
      [&] {
        if (sinceTick.elapsed() >= 20) {
          clock.advance(std::chrono::seconds(1));
          sinceTick.restart();
        }
        return task.isReady();
      },
      std::chrono::seconds(20)));
  const Outcome outcome = outcomeOf(std::move(task));
  EXPECT_EQ(outcome.kind, "timeout");
  EXPECT_EQ(outcome.message, "The server's reply did not finish within 30 seconds");
}

TEST(HostileReplies, ErrorBodiesAreQuotedShortAndWhole) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  const QByteArray emoji = "\xF0\x9F\x98\x80";
  struct Case {
    const char* name;
    QByteArray body;
    QString message;
  };
  const Case cases[] = {
      {"short", "no such chapter", "Bad request: no such chapter"},
      {"exactly 500", QByteArray(500, 'a'), "Bad request: " + QString(500, 'a')},
      {"long", QByteArray(2'000'000, 'b'), "Bad request: " + QString(500, 'b') + QChar(0x2026)},
      // A pair split by the cut would leave half a character: the whole pair goes.
      {"pair at the cut", QByteArray(499, 'c') + emoji + "tail", "Bad request: " + QString(499, 'c') + QChar(0x2026)},
      {"pair before the cut", QByteArray(498, 'd') + emoji + "tail",
       "Bad request: " + QString(498, 'd') + QString::fromUtf8(emoji) + QChar(0x2026)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.expect("projects", "m", Reply::statusOnly(400, c.body));
    const Outcome outcome = outcomeOf(client.call<void>("projects", "m", {}));
    EXPECT_EQ(outcome.kind, "remote");
    EXPECT_EQ(outcome.status, 400);
    EXPECT_EQ(outcome.message, c.message);
  }
  server.expect("projects", "m", Reply::statusOnly(502, QByteArray(100000, 'e')));
  EXPECT_EQ(outcomeOf(client.call<void>("projects", "m", {})).message,
            "Unknown error, data: " + QString(500, 'e') + QChar(0x2026));
}

TEST(HostileReplies, ReadersRefuseWhatTheyCannotHoldWithTheStudiosOwnTexts) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  struct Case {
    const char* name;
    Reply reply;
    QString kind, message;
  };
  const Case cases[] = {
      {"a number out of range", Reply::json("1e400"), "format", "Invalid JSON: a number is out of range"},
      {"nested 100,000 deep", Reply::json(QByteArray(100000, '[') + QByteArray(100000, ']')), "format",
       "Invalid JSON: nested deeper than 512 levels"},
      {"a redirect without a body", Reply::statusOnly(301), "remote", "Unknown error, data: "},
      {"a redirect with a body", Reply::statusOnly(307, "over there"), "remote", "Unknown error, data: over there"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reply.status / 100 == 3) c.reply.location = "http://127.0.0.1:1/elsewhere";
    server.expect("projects", "m", c.reply);
    const Outcome outcome = outcomeOf(client.call<double>("projects", "m", {}));
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message, c.message);
  }
  EXPECT_EQ(server.calls().size(), std::size(cases));
}

TEST(HostileReplies, ATransferFailureIsReportedAsSuchNotAsABadBody) {
  MisbehavingServer server(Mode::brokenGzip);
  Client client(server.apiUrl().toString());
  const Outcome outcome = outcomeOf(client.call<double>("projects", "m", {}));
  EXPECT_EQ(outcome.kind, "error");
  EXPECT_TRUE(outcome.message.startsWith("The server's reply could not be received: ")) << outcome.message.toStdString();
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

TEST(HostileReplies, AnUnreadableSignInReplyIsNotQuotedOnScreen) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  const QByteArray replies[] = {
      "<html>proxy login for secret-token-4711</html>",
      R"({"__className__":"authCore.AuthSuccess","token":"secret-token-4711","authUserId":[1]})",
      R"({"secret-token-4711":)" + QByteArray(100000, '['),
  };
  for (const QByteArray& body : replies) {
    SCOPED_TRACE(body.left(60).toStdString());
    server.expect("emailIdp", "login", FakeServer::Reply::json(body));
    QString shown;
    try {
      await(client.emailIdp.login("writer@example.test", "pw"));
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      shown = qv::signInFailureText(e);
    }
    EXPECT_EQ(shown, "The server's reply could not be read. Please try again later.");
  }
}

}  // namespace
}  // namespace qvtest
