#pragma once

// The tool screens over the local server in this process, which passes the AI calls on to a small model
// server on the loopback address (up before the local server that is pointed at it).

#include "platform/json/json.h"
#include "tests/studio/project/studio_over_local_server.h"
#include "tests/studio/services/fake_local_model.h"

#include <QLabel>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace qvtest {

struct ModelStub {
  std::optional<FakeLocalModel> model{std::in_place};
  QString modelBase = model->baseUrl();
  // "endpoint.method" of every call the local server answered, in order.
  std::shared_ptr<QStringList> served = std::make_shared<QStringList>();
  // The model server stops answering: its port is closed.
  void stop() { model.reset(); }
  int callsServed(const char* call) const { return int(served->count(QString::fromLatin1(call))); }
  // The chat completions the model server was asked, in order.
  std::vector<FakeLocalModel::Request> chatCalls() const {
    std::vector<FakeLocalModel::Request> out;
    if (model)
      for (const auto& r : model->requests)
        if (r.path == QStringLiteral("/v1/chat/completions")) out.push_back(r);
    return out;
  }
};

// Server options that note the calls the server answered in `served`.
inline qv::server::LocalServerOptions loggingTo(std::shared_ptr<QStringList> served) {
  auto options = memoryServerOptions();
  if (served) options.callLog = [served](const QString& call, int) { served->append(call); };
  return options;
}

inline qv::server::LocalServerOptions relayingTo(const QString& base, std::shared_ptr<QStringList> served = {}) {
  auto options = loggingTo(std::move(served));
  options.ai.endpoint = QUrl(base + QStringLiteral("/v1"));
  options.ai.model = QStringLiteral("harbour-small");
  options.ai.answerTimeoutMs = 5000;
  options.ai.checkTimeoutMs = 5000;
  return options;
}

// No model of the server's own; the hosted platforms whose keys authors bring are all one stub of their
// OpenAI-compatible interface at `base`, which checks a key by its model list and answers completions.
inline qv::server::LocalServerOptions hostingPlatformsAt(const QString& base, std::shared_ptr<QStringList> served = {}) {
  auto options = loggingTo(std::move(served));
  for (const char* platform : {"anthropic", "openAi", "googleGemini"})
    options.ai.hostedPlatforms[QString::fromLatin1(platform)] = {QUrl(base + QStringLiteral("/v1")), QStringLiteral("harbour-large")};
  options.ai.answerTimeoutMs = 5000;
  options.ai.checkTimeoutMs = 5000;
  return options;
}

// Every label text under `root` that is not hidden on purpose, itself or a parent below `root` (a label
// just added to a shown layout appears once the event loop runs).
inline QStringList shownTexts(QWidget* root) {
  const auto shown = [root](QWidget* w) {
    for (; w && w != root; w = w->parentWidget())
      if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
  };
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>())
    if (!l->text().isEmpty() && shown(l)) out << l->text();
  return out;
}

inline QString lastUserMessage(const FakeLocalModel::Request& request) {
  const qv::Json sent = qv::parseJson(request.body);
  return QString::fromStdString(sent["messages"].back()["content"].get<std::string>());
}

// An image model server, up before the local server that is pointed at it.
struct ImageStub {
  FakeLocalModel painter;
  size_t imageCalls() const {
    return size_t(std::count_if(painter.requests.begin(), painter.requests.end(),
                                [](const auto& r) { return r.path == QStringLiteral("/v1/images/generations"); }));
  }
};

inline qv::server::LocalServerOptions paintingWith(const QString& base) {
  auto options = memoryServerOptions();
  options.images.endpoint = QUrl(base + QStringLiteral("/v1"));
  options.images.model = QStringLiteral("harbour-paint");
  options.images.answerTimeoutMs = 5000;
  return options;
}

// A signed-in studio over a server whose own model is the stub.
class ToolsOverLocalServer : public ModelStub, public StudioOverLocalServer {
 protected:
  ToolsOverLocalServer() : StudioOverLocalServer(relayingTo(modelBase, served)) {}
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
  }
};

}  // namespace qvtest
