// The client for local model servers, against a loopback fake.

#include "client/protocol/client.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "studio/services/local_llm_service.h"
#include "tests/studio/services/fake_local_model.h"
#include "tests/support/await_task.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;
using qvtest::FakeLocalModel;

TEST(LocalLlmService, NormalisesTheBaseUrl) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"http://h:1", "http://h:1"},       {" http://h:1/ ", "http://h:1"}, {"http://h:1/v1", "http://h:1"},
               {"http://h:1/v1//", "http://h:1"}, {"http://h:1/v1/v1", "http://h:1/v1"}};
  for (const auto& c : cases) EXPECT_EQ(LocalLlmService::normalizeBaseUrl(c.in), c.out) << c.in;
}

// JSON without a charset is read as UTF-8, and a charset in quotes is honoured. Another type, no
// type or an unknown charset falls back to Latin-1, where the two UTF-8 bytes of the accented
// letter become two characters and the four-letter word comes back as five.
TEST(LocalLlmService, DecodesBodiesByTheirCharset) {
  const QByteArray utf8 = QStringLiteral("caf\u00E9").toUtf8();
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "application/json"), QStringLiteral("caf\u00E9"));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "text/plain; charset=\"utf-8\""), QStringLiteral("caf\u00E9"));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "text/plain"), QString::fromLatin1(utf8));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, ""), QString::fromLatin1(utf8));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "application/json; charset=no-such-set"), QString::fromLatin1(utf8));
  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. Malformed UTF-8 throws and
  // does not fall back to Latin-1 as an unknown charset does.
  EXPECT_THROW(LocalLlmService::decodeBody(QByteArray("\xC3\x28"), "application/json"), FormatError);
}

TEST(LocalLlmService, SendsOneUserMessageAndReturnsTheFirstChoiceUnchanged) {
  FakeLocalModel model;
  FakeClock clock;
  model.reply = FakeLocalModel::completion(QStringLiteral("\nThe tide turned.\n"));
  for (const QString& suffix : {QStringLiteral(""), QStringLiteral("/"), QStringLiteral("/v1"), QStringLiteral("/v1/")}) {
    const QString text = await(LocalLlmService::generateText(model.baseUrl() + suffix, 2048, QString(), "Write", &clock));
    // The line breaks at both ends must survive: the answer is handed on untrimmed.
    EXPECT_EQ(text, "\nThe tide turned.\n");
  }
  ASSERT_EQ(model.requests.size(), 4u);
  for (const auto& r : model.requests) {
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_FALSE(r.hasAuthorization);
    EXPECT_EQ(r.contentType, "application/json");
  }
  // The body is compared byte for byte, so the order of the keys is pinned too. A null model name
  // is sent as an empty string, not left out.
  EXPECT_EQ(model.requests[0].body,
            R"({"model":"","max_tokens":2048,"stream":false,"messages":[{"role":"user","content":"Write"}]})");
}

TEST(LocalLlmService, FailsOnAnyStatusButTwoHundredAndOnUnexpectedReplies) {
  FakeLocalModel model;
  FakeClock clock;
  // Gives the text of the exception, or a null string when the call succeeds, so an empty result
  // below means that nothing failed.
  const auto failure = [&] {
    try {
      await(LocalLlmService::generateText(model.baseUrl(), 10, "m", "p", &clock));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  };
  // 201 counts as success in HTTP but is refused here: only 200 carries an answer. The fake still
  // holds its default reply, so just the start of the message is checked.
  model.status = 201;
  EXPECT_TRUE(failure().startsWith("Local model error 201: ")) << failure().toStdString();
  model.status = 500;
  model.mimeType = "text/plain";
  model.reply = "model not loaded";
  EXPECT_EQ(failure(), "Local model error 500: model not loaded");
  model.status = 200;
  model.mimeType = "application/json";
  // Each reply breaks one step of the reading: no first choice, no object at the top, no JSON at
  // all, and content that is a number. The wording is left open; only the failure is required.
  for (const QByteArray& reply : {QByteArray(R"({"choices":[]})"), QByteArray("[]"), QByteArray("not json"),
                                 QByteArray(R"({"choices":[{"message":{"content":7}}]})")}) {
    model.reply = reply;
    EXPECT_FALSE(failure().isEmpty()) << reply.toStdString();
  }
  EXPECT_THROW(await(LocalLlmService::generateText("not a url", 10, "m", "p", &clock)), ArgumentError);
}


// Accepts connections and never answers.
struct SilentServer {
  QTcpServer tcp;
  // Not owned: Qt makes a pending connection a child of its server, so tcp deletes the sockets.
  // Their number tells a test that a client has connected.
  std::vector<QTcpSocket*> sockets;
  SilentServer() {
    // With no port given the system picks a free one, which baseUrl() reads back.
    tcp.listen(QHostAddress::LocalHost);
    QObject::connect(&tcp, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = tcp.nextPendingConnection()) sockets.push_back(s);
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(tcp.serverPort()); }
};

TEST(LocalLlmService, ListsTheModelsOfOllamaAndOfTheOthers) {
  FakeLocalModel model;
  FakeClock clock;
  // Entries whose name is empty or absent are skipped without failing the list, so four entries
  // give two names in their order.
  model.listReply = R"({"models":[{"name":"tiny"},{"name":""},{"size":3},{"name":"small"}]})";
  // The "/v1/" on the base URL must be gone before the path is added, because this list lives at
  // "/api/tags" and not below "/v1".
  EXPECT_EQ(await(LocalLlmService::listModels(AiPlatform::ollama, model.baseUrl() + "/v1/", std::nullopt, &clock)),
            (QStringList{"tiny", "small"}));
  model.listReply = R"({"data":[{"id":"studio-7b"},{"id":""}]})";
  EXPECT_EQ(await(LocalLlmService::listModels(AiPlatform::lmStudio, model.baseUrl() + "/", QStringLiteral("  k1  "), &clock)),
            QStringList{"studio-7b"});
  EXPECT_EQ(await(LocalLlmService::listModels(AiPlatform::lmStudio, model.baseUrl(), QStringLiteral("   "), &clock)),
            QStringList{"studio-7b"});
  ASSERT_EQ(model.requests.size(), 3u);
  EXPECT_EQ(model.requests[0].path, "/api/tags");
  EXPECT_FALSE(model.requests[0].hasAuthorization);
  EXPECT_EQ(model.requests[1].path, "/v1/models");
  EXPECT_EQ(model.requests[1].authorization, "Bearer k1");
  EXPECT_FALSE(model.requests[2].hasAuthorization);  // a key of blanks is no key

  EXPECT_TRUE(LocalLlmService::_authHeaders(std::nullopt).empty());
  EXPECT_TRUE(LocalLlmService::_authHeaders(QStringLiteral(" \t")).empty());
}

// Where listModels() throws, connect() returns: a failure sets error, clears ok and leaves models
// empty, so its caller needs no try block.
TEST(LocalLlmService, ConnectReportsEveryFailureAsItsText) {
  FakeLocalModel model;
  FakeClock clock;
  model.listReply = R"({"other":1})";  // no "models": an empty list, and fine
  LocalLlmConnection c = await(LocalLlmService::connect(AiPlatform::ollama, model.baseUrl(), std::nullopt, &clock));
  EXPECT_TRUE(c.ok);
  EXPECT_TRUE(c.models.isEmpty());
  EXPECT_FALSE(c.error);

  const struct {
    int status;
    const char* body;
    const char* error;  // exact when not empty
  } failures[] = {{201, R"({"models":[]})", R"(HTTP 201: {"models":[]})"},
                  {500, "broken", "HTTP 500: broken"},
                  {200, "[1]", ""},
                  {200, "not json", ""}};
  for (const auto& f : failures) {
    model.listStatus = f.status;
    model.listReply = f.body;
    c = await(LocalLlmService::connect(AiPlatform::ollama, model.baseUrl(), std::nullopt, &clock));
    EXPECT_FALSE(c.ok) << f.body;
    EXPECT_TRUE(c.models.isEmpty());
    ASSERT_TRUE(c.error) << f.body;
    // The last two rows leave the text open, as it depends on how the reply failed to parse. The
    // first two must quote the status and the body exactly.
    if (*f.error) {
      EXPECT_EQ(*c.error, f.error);
    }
  }
  c = await(LocalLlmService::connect(AiPlatform::ollama, "", std::nullopt, &clock));
  EXPECT_FALSE(c.ok);
  EXPECT_TRUE(c.error && c.error->startsWith("Invalid local model address"));
}

TEST(LocalLlmService, RefusesToSendAKeyInTheClearToAnotherComputer) {
  FakeClock clock;
  const QString key = QStringLiteral("sk-test-not-real");
  const LocalLlmConnection c =
      await(LocalLlmService::connect(AiPlatform::lmStudio, "http://192.168.1.40:1234/v1", key, &clock));
  EXPECT_FALSE(c.ok);
  ASSERT_TRUE(c.error);
  EXPECT_TRUE(c.error->contains("https://")) << c.error->toStdString();
  // The refusal may name the remedy but must not quote the key.
  EXPECT_FALSE(c.error->contains(key));
  // Loopback names and addresses may carry it over plain http://.
  FakeLocalModel model;
  model.listReply = R"({"data":[{"id":"m"}]})";
  // Takes what follows the last colon, so the base URL has to end in its port.
  const QString port = model.baseUrl().section(':', -1);
  for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
    EXPECT_TRUE(await(LocalLlmService::connect(AiPlatform::lmStudio, "http://" + host + ":" + port, key, &clock)).ok) << host.toStdString();
  }
}

TEST(LocalLlmService, GivesUpOnASilentServerAfterItsTimeOut) {
  SilentServer silent;
  FakeClock clock;
  const struct {
    bool list;
    std::chrono::seconds timeout;
  } cases[] = {{true, LocalLlmService::kListTimeout}, {false, LocalLlmService::kGenerateTimeout}};
  // The loop takes its limits from these constants and would follow any change to them, so their
  // values are pinned here.
  EXPECT_EQ(LocalLlmService::kListTimeout, std::chrono::seconds(10));
  EXPECT_EQ(LocalLlmService::kGenerateTimeout, std::chrono::seconds(120));
  for (const auto& c : cases) {
    // The second case must wait for its own connection; the socket of the first is still in the
    // list.
    const std::size_t before = silent.sockets.size();
    // The two calls return different types. ended() brings them to one, which the conditional
    // needs, and the failure is then read from outcome->error.
    const auto outcome =
        c.list ? qvtest::startTask(qvtest::ended(
                     LocalLlmService::listModels(AiPlatform::ollama, silent.baseUrl(), std::nullopt, &clock)))
               : qvtest::startTask(qvtest::ended(LocalLlmService::generateText(silent.baseUrl(), 10, "m", "p", &clock)));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return silent.sockets.size() > before; }));
    // One second short of the limit, 9 of 10 or 119 of 120, the call must still be waiting.
    // Flushing the events lets a failure that came too early show itself before the check.
    clock.advance(c.timeout - std::chrono::seconds(1));
    qvtest::flushEvents();
    EXPECT_FALSE(outcome->done);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return outcome->done; }));
    std::optional<QString> failure;
    // Only an Error is caught: any other exception fails the test, and no exception leaves failure
    // empty for the assertion below.
    try {
      if (outcome->error) std::rethrow_exception(outcome->error);
    } catch (const Error& e) {
      failure = e.message();
    }
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QString::number(c.timeout.count()) + " seconds")) << failure->toStdString();
  }
}

TEST(LocalLlmService, ACallOfAToolThatDropsItClosesTheConnectionAndFailsAsCancelled) {
  FakeLocalModel model;
  FakeClock clock;
  // Two ways to drop a call: cancel() leaves the group usable, while reset() destroys it with the
  // call still under way.
  const struct {
    const char* name;
    std::function<void(std::optional<CallGroup>&)> drop;
  } drops[] = {{"cancelled", [](std::optional<CallGroup>& g) { g->cancel(); }},
               {"gone", [](std::optional<CallGroup>& g) { g.reset(); }}};
  for (const auto& d : drops) {
    model.hang = true;
    std::optional<CallGroup> group(std::in_place);
    const std::size_t before = model.requests.size();
    // The call gets a bare pointer to the group, which dangles once the "gone" row has reset it,
    // so the call must end without touching the group again.
    const auto outcome = qvtest::startTask(LocalLlmService::generateText(model.baseUrl(), 10, "m", "p", &clock, &*group));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return model.requests.size() > before; })) << d.name;
    // Counted once the request has arrived and before the drop, so that only connections closed
    // from here on satisfy the last wait.
    const int closed = model.closedConnections();
    d.drop(group);
    // Long before any time-out: the clock never moves.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return outcome->done; })) << d.name;
    EXPECT_THROW(std::rethrow_exception(outcome->error), CallCancelledError) << d.name;
    EXPECT_TRUE(qvtest::pumpUntil([&] { return model.closedConnections() > closed; })) << d.name;

    // A group that cancelled takes new calls, which run to their answer.
    if (group) {
      model.hang = false;
      model.reply = FakeLocalModel::completion(QStringLiteral("The bell rang."));
      EXPECT_EQ(await(LocalLlmService::generateText(model.baseUrl(), 10, "m", "p", &clock, &*group)), "The bell rang.");
    }
  }
}

TEST(LocalLlmService, RefusesAReplyLargerThanItsBound) {
  FakeLocalModel model;
  FakeClock clock;
  model.mimeType = "text/plain";
  model.status = 500;  // quoted in the failure whatever it holds
  const auto failure = [&] {
    try {
      await(LocalLlmService::generateText(model.baseUrl(), 10, "m", "p", &clock), std::chrono::seconds(30));
    } catch (const Error& e) {
      return e.message();
    }
    return QString();
  };
  // One byte over the bound is enough, and the size is then reported in place of the status 500.
  model.reply = QByteArray(LocalLlmService::kMaxReplyBytes + 1, 'x');
  EXPECT_EQ(failure(), "The local model's reply is too large");
  model.reply = QByteArray(1024 * 1024, 'y');
  const QString read = failure();
  EXPECT_TRUE(read.startsWith("Local model error 500: yyy")) << read.left(80).toStdString();
  // A reply of one mebibyte is within the bound and is quoted whole: 23 characters of prefix and
  // 1,048,576 of body.
  EXPECT_EQ(read.size(), QStringLiteral("Local model error 500: ").size() + 1024 * 1024);
}

}  // namespace
}  // namespace qv::test
