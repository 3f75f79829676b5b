#include "tests/support/server_double/visual_book_server.h"

#include "tests/support/server_double/route_json.h"

#include "platform/core/timestamp.h"
#include "platform/json/json.h"

#include <map>
#include <optional>
#include <string_view>

namespace qvtest {

using qv::Json;

struct VisualBookServer::State {
  Json documents = Json::array();
  std::map<std::string, Json> spreads;
  Json assets = Json::array();
  std::map<QString, int> failures;
  std::int64_t saves = 0;

  Json* document(const Json& id) {
    for (Json& d : documents)
      if (d["id"] == id) return &d;
    return nullptr;
  }
};

namespace {

using Reply = FakeServer::Reply;
using namespace route_json;

std::optional<qv::Timestamp> updatedAtOf(const Json& document) {
  const auto it = document.find("updatedAt");
  if (it == document.end() || !it->is_string()) return std::nullopt;
  return qv::Timestamp::parseIso(std::string_view(it->get_ref<const std::string&>()));
}

}  // namespace

VisualBookServer::VisualBookServer(FakeServer& server) : m_state(std::make_shared<State>()) {
  const std::weak_ptr<State> weak = m_state;
  auto on = [&server, weak](const QString& endpoint, const char* method, std::function<Reply(State&, const Json&)> fn) {
    const QString name = QString::fromLatin1(method);
    server.handle(endpoint, name, [weak, name, fn](const FakeServer::Call& call) -> Reply {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      if (int& left = state->failures[name]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      return fn(*state, body(call));
    });
  };
  const QString C = QStringLiteral("comicBook");
  on(C, "getDocumentsForProject", [](State& s, const Json& a) {
    Json out = Json::array();
    for (const Json& d : s.documents)
      if (d["projectId"] == a.at("projectId")) out.push_back(d);
    return record(out);
  });
  on(C, "getDocument", [](State& s, const Json& a) {
    const Json* d = s.document(a.at("documentId"));
    return record(d ? *d : Json());
  });
  on(C, "getSpreads", [](State& s, const Json& a) {
    const auto it = s.spreads.find(text(a, "documentId"));
    return record(it == s.spreads.end() ? Json::array() : it->second);
  });
  on(C, "createDocument", [](State& s, const Json& a) {
    Json d = a.at("document");
    d["updatedAt"] = nullptr;
    s.documents.push_back(d);
    s.spreads[d["id"].get<std::string>()] = Json::array();
    return record(d);
  });
  on(C, "saveDocumentLayout", [](State& s, const Json& a) {
    const Json& sent = a.at("document");
    Json* stored = s.document(sent.at("id"));
    if (!stored) return notFound();
    if (updatedAtOf(sent) != updatedAtOf(*stored))
      return Reply::statusOnly(400, "\"This comic book was changed elsewhere\"");
    Json next = sent;
    // Each save is a little later than the last, so every stored version has its own mark.
    next["updatedAt"] = qv::Timestamp::fromMicros(now().micros() + ++s.saves * 1'000'000).toIsoStd();
    *stored = next;
    s.spreads[next["id"].get<std::string>()] = a.at("spreads");
    return record(next);
  });
  const QString P = QStringLiteral("pictureBook");
  on(P, "getAssetsForProject", [](State& s, const Json& a) {
    Json out = Json::array();
    for (const Json& asset : s.assets)
      if (asset["projectId"] == a.at("projectId")) out.push_back(asset);
    return record(out);
  });
  on(P, "updateAssetAltText", [](State& s, const Json& a) {
    for (Json& asset : s.assets)
      if (asset["id"] == a.at("assetId")) {
        asset["altText"] = a.at("altText");
        return record(asset);
      }
    return notFound();
  });
  on(P, "deleteAsset", [](State& s, const Json& a) {
    for (auto it = s.assets.begin(); it != s.assets.end(); ++it)
      if ((*it)["id"] == a.at("assetId")) {
        s.assets.erase(it);
        return record(Json(true));
      }
    return record(Json(false));
  });
}

VisualBookServer::~VisualBookServer() = default;

Json VisualBookServer::comicDocuments() const { return m_state->documents; }
void VisualBookServer::setComicDocuments(const Json& documents) { m_state->documents = documents; }
Json VisualBookServer::comicSpreads(const QString& documentId) const {
  const auto it = m_state->spreads.find(documentId.toStdString());
  return it == m_state->spreads.end() ? Json::array() : it->second;
}
void VisualBookServer::setComicSpreads(const QString& documentId, const Json& spreads) {
  m_state->spreads[documentId.toStdString()] = spreads;
}
Json VisualBookServer::assets() const { return m_state->assets; }
void VisualBookServer::setAssets(const Json& assets) { m_state->assets = assets; }
void VisualBookServer::removeComicDocument(const QString& documentId) {
  const std::string id = documentId.toStdString();
  for (auto it = m_state->documents.begin(); it != m_state->documents.end(); ++it)
    if ((*it)["id"] == id) {
      m_state->documents.erase(it);
      break;
    }
  m_state->spreads.erase(id);
}
void VisualBookServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

}  // namespace qvtest
