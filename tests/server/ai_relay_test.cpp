// AI text calls go to the model server the operator named, and say plainly that they are not available
// when none is named.

#include "tests/server/server_fixture.h"
#include "tests/support/server_double/fake_server.h"

#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"
#include "client/protocol/definitions/ai_chat_message.h"

namespace qvtest {
namespace {

using namespace qv;

struct ModelServer {
  FakeServer model;
};

server::LocalServerOptions withModel(const QUrl& model) {
  auto options = memoryServerOptions();
  options.ai.endpoint = model.resolved(QUrl(QStringLiteral("v1")));
  options.ai.model = QStringLiteral("story-small");
  return options;
}

class AiCalls : public ModelServer, public LocalServerTest {
 protected:
  AiCalls() : LocalServerTest(withModel(model.apiUrl())) {}
};

TEST_F(AiCalls, WritingHelpAndNamesComeFromTheModelServer) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) {
    return FakeServer::Reply::json(R"({"choices":[{"message":{"role":"assistant","content":"1. Mara Vell\n2. Tobin Reed\n"}}]})");
  });
  const auto names = await(ada->client->nameGenerator.generateNames(QStringLiteral("character"), QStringLiteral("fantasy"),
                                                                    QStringLiteral("harbour town"), QStringLiteral("any"), 2,
                                                                    std::nullopt));
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Mara Vell"), QStringLiteral("Tobin Reed")}));
  const auto calls = model.callsOf(QStringLiteral("v1/chat/completions"), QString());
  ASSERT_EQ(calls.size(), 1);
  const Json sent = parseJson(calls.front().raw);
  EXPECT_EQ(sent["model"], "story-small");
  EXPECT_EQ(sent["messages"].size(), 2u);

  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) {
    return FakeServer::Reply::json(R"({"choices":[{"message":{"role":"assistant","content":"  The tide turned.  "}}]})");
  });
  std::vector<AiChatMessage> history{{QStringLiteral("user"), QStringLiteral("What happens next?")}};
  EXPECT_EQ(await(ada->client->aiChat.chat(history, std::nullopt, std::nullopt, std::nullopt)), "The tide turned.");
}

TEST_F(AiCalls, AModelServerThatFailsIsReportedInPlainWords) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(),
               [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(500); });
  try {
    await(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hello")}}, std::nullopt, std::nullopt, std::nullopt));
    FAIL() << "answered";
  } catch (const RemoteCallException& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Bad request: The AI server did not answer"))) << e.message().toStdString();
  }
}

class NoModel : public LocalServerTest {};

TEST_F(NoModel, AiTextIsNotAvailableWithoutAModelServer) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  try {
    await(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hello")}}, std::nullopt, std::nullopt, std::nullopt));
    FAIL() << "answered";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.message(), "Bad request: AI chat is not available on this server");
  }
}

}  // namespace
}  // namespace qvtest
