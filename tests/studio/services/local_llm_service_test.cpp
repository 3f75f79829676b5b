// The client for local model servers, against a loopback fake.

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "studio/services/local_llm_service.h"
#include "tests/studio/services/fake_local_model.h"
#include "tests/support/await_task.h"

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

TEST(LocalLlmService, DecodesBodiesByTheirCharset) {
  const QByteArray utf8 = QStringLiteral("caf\u00E9").toUtf8();
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "application/json"), QStringLiteral("caf\u00E9"));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "text/plain; charset=\"utf-8\""), QStringLiteral("caf\u00E9"));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "text/plain"), QString::fromLatin1(utf8));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, ""), QString::fromLatin1(utf8));
  EXPECT_EQ(LocalLlmService::decodeBody(utf8, "application/json; charset=no-such-set"), QString::fromLatin1(utf8));
  EXPECT_THROW(LocalLlmService::decodeBody(QByteArray("\xC3\x28"), "application/json"), FormatError);
}

TEST(LocalLlmService, SendsOneUserMessageAndReturnsTheFirstChoiceUnchanged) {
  FakeLocalModel model;
  FakeClock clock;
  model.reply = FakeLocalModel::completion(QStringLiteral("\nThe tide turned.\n"));
  for (const QString& suffix : {QStringLiteral(""), QStringLiteral("/"), QStringLiteral("/v1"), QStringLiteral("/v1/")}) {
    const QString text = await(LocalLlmService::generateText(model.baseUrl() + suffix, 2048, QString(), "Write", &clock));
    EXPECT_EQ(text, "\nThe tide turned.\n");
  }
  ASSERT_EQ(model.requests.size(), 4u);
  for (const auto& r : model.requests) {
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_FALSE(r.hasAuthorization);
    EXPECT_EQ(r.contentType, "application/json");
  }
  EXPECT_EQ(model.requests[0].body,
            R"({"model":"","max_tokens":2048,"stream":false,"messages":[{"role":"user","content":"Write"}]})");
}

TEST(LocalLlmService, FailsOnAnyStatusButTwoHundredAndOnUnexpectedReplies) {
  FakeLocalModel model;
  FakeClock clock;
  const auto failure = [&] {
    try {
      await(LocalLlmService::generateText(model.baseUrl(), 10, "m", "p", &clock));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  };
  model.status = 201;
  EXPECT_TRUE(failure().startsWith("Local model error 201: ")) << failure().toStdString();
  model.status = 500;
  model.mimeType = "text/plain";
  model.reply = "model not loaded";
  EXPECT_EQ(failure(), "Local model error 500: model not loaded");
  model.status = 200;
  model.mimeType = "application/json";
  for (const QByteArray& reply : {QByteArray(R"({"choices":[]})"), QByteArray("[]"), QByteArray("not json"),
                                 QByteArray(R"({"choices":[{"message":{"content":7}}]})")}) {
    model.reply = reply;
    EXPECT_FALSE(failure().isEmpty()) << reply.toStdString();
  }
  EXPECT_THROW(await(LocalLlmService::generateText("not a url", 10, "m", "p", &clock)), ArgumentError);
}

}  // namespace
}  // namespace qv::test
