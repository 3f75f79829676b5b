#include "tests/support/server_double/visual_book_server.h"

#include "tests/support/server_double/route_json.h"

#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <map>
#include <optional>
#include <string_view>

namespace qvtest {

using qv::Json;

// The documents of one kind of book and their spreads, keyed by document id.
struct BookStore {
  Json documents = Json::array();
  std::map<std::string, Json> spreads;

  Json* document(const Json& id) {
    for (Json& d : documents)
      if (d["id"] == id) return &d;
    return nullptr;
  }
  Json spreadsOf(const std::string& id) const {
    const auto it = spreads.find(id);
    return it == spreads.end() ? Json::array() : it->second;
  }
  void remove(const std::string& id) {
    for (auto it = documents.begin(); it != documents.end(); ++it)
      if ((*it)["id"] == id) {
        documents.erase(it);
        break;
      }
    spreads.erase(id);
  }
};

struct VisualBookServer::State {
  BookStore comics;
  BookStore pictureBooks;
  Json assets = Json::array();
  std::map<QString, int> failures;
  std::int64_t saves = 0;
  std::int64_t uploads = 0;
  Json sheets = Json::array();
  Json bibles = Json::array();
  std::string candidateBase = "http://127.0.0.1:9/art";
  double cost = 0.04;
  std::optional<int> perGeneration;
  std::int64_t candidates = 0;

  // New draft assets of the project, kept in the library and answered as a generation result.
  Json generated(const Json& projectId, std::int64_t count) {
    Json made = Json::array();
    for (std::int64_t i = 0; i < count; ++i) {
      const std::string name = "candidate-" + std::to_string(++candidates) + ".png";
      Json asset = {{"id", qv::Uuid::mint().toString().toStdString()},
                    {"projectId", projectId},
                    {"storagePath", candidateBase + "/" + name},
                    {"originalFileName", name},
                    {"mimeType", "image/png"},
                    {"byteSize", 512},
                    {"pixelWidth", 6},
                    {"pixelHeight", 4},
                    {"status", "draft"},
                    {"createdAt", route_json::now().toIsoStd()}};
      assets.push_back(asset);
      made.push_back(asset);
    }
    return {{"generationId", qv::Uuid::mint().toString().toStdString()},
            {"assets", made},
            {"totalCostEstimateUsd", cost},
            {"basesCredited", false}};
  }
  Json* asset(const Json& id) {
    for (Json& a : assets)
      if (a["id"] == id) return &a;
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
  // The same document calls on both endpoints, each over its own store.
  for (const bool comic : {true, false}) {
    const QString E = comic ? QStringLiteral("comicBook") : QStringLiteral("pictureBook");
    auto store = [comic](State& s) -> BookStore& { return comic ? s.comics : s.pictureBooks; };
    const char* stale = comic ? "\"This comic book was changed elsewhere\"" : "\"This picture book was Changed Elsewhere\"";
    on(E, "getDocumentsForProject", [store](State& s, const Json& a) {
      Json out = Json::array();
      for (const Json& d : store(s).documents)
        if (d["projectId"] == a.at("projectId")) out.push_back(d);
      return record(out);
    });
    on(E, "getDocument", [store](State& s, const Json& a) {
      const Json* d = store(s).document(a.at("documentId"));
      return record(d ? *d : Json());
    });
    on(E, "getSpreads", [store](State& s, const Json& a) { return record(store(s).spreadsOf(text(a, "documentId"))); });
    on(E, "createDocument", [store](State& s, const Json& a) {
      Json d = a.at("document");
      d["updatedAt"] = nullptr;
      store(s).documents.push_back(d);
      store(s).spreads[d["id"].get<std::string>()] = Json::array();
      return record(d);
    });
    on(E, "saveDocumentLayout", [store, stale](State& s, const Json& a) {
      const Json& sent = a.at("document");
      Json* stored = store(s).document(sent.at("id"));
      if (!stored) return notFound();
      if (updatedAtOf(sent) != updatedAtOf(*stored)) return Reply::statusOnly(400, stale);
      Json next = sent;
      // Each save is a little later than the last, so every stored version has its own mark.
      next["updatedAt"] = qv::Timestamp::fromMicros(now().micros() + ++s.saves * 1'000'000).toIsoStd();
      *stored = next;
      store(s).spreads[next["id"].get<std::string>()] = a.at("spreads");
      // The answer carries the spreads it saved; a read of the document does not.
      next["spreads"] = a.at("spreads");
      return record(next);
    });
  }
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
  on(QStringLiteral("fileUpload"), "uploadPictureBookIllustration", [](State& s, const Json& a) {
    const std::string name = text(a, "fileName");
    Json asset = {{"id", qv::Uuid::mint().toString().toStdString()},
                  {"projectId", a.at("projectId")},
                  {"storagePath", "illustrations/upload-" + std::to_string(++s.uploads) + "-" + name},
                  {"originalFileName", name},
                  {"mimeType", "image/png"},
                  {"byteSize", 1024},
                  {"pixelWidth", 640},
                  {"pixelHeight", 480},
                  {"createdAt", now().toIsoStd()}};
    s.assets.push_back(asset);
    return record(asset);
  });
  const QString I = QStringLiteral("illustration");
  on(I, "generate", [](State& s, const Json& a) {
    const std::int64_t count = s.perGeneration ? *s.perGeneration : a.at("count").get<std::int64_t>();
    return record(s.generated(a.at("projectId"), count));
  });
  on(I, "variant", [](State& s, const Json& a) {
    if (!s.asset(a.at("assetId"))) return notFound();
    return record(s.generated(a.at("projectId"), s.perGeneration.value_or(1)));
  });
  on(I, "approveAsset", [](State& s, const Json& a) {
    Json* asset = s.asset(a.at("assetId"));
    if (!asset) return notFound();
    (*asset)["status"] = "approved";
    return record(*asset);
  });
  on(I, "rejectAsset", [](State& s, const Json& a) {
    Json* asset = s.asset(a.at("assetId"));
    if (!asset) return notFound();
    (*asset)["status"] = "rejected";
    return record(Json());
  });
  // Sheets and bibles: listed per project, saved over the one with the same id, deleted by id.
  struct Kind {
    Json State::*list;
    const char* listName;
    const char* saveName;
    const char* deleteName;
    const char* argument;
    const char* idArgument;
  };
  for (const Kind& kind : {Kind{&State::sheets, "listCharacterSheets", "saveCharacterSheet", "deleteCharacterSheet",
                                "sheet", "sheetId"},
                           Kind{&State::bibles, "listStyleBibles", "saveStyleBible", "deleteStyleBible", "bible",
                                "bibleId"}}) {
    on(I, kind.listName, [kind](State& s, const Json& a) {
      Json out = Json::array();
      for (const Json& r : s.*kind.list)
        if (r["projectId"] == a.at("projectId")) out.push_back(r);
      return record(out);
    });
    on(I, kind.saveName, [kind](State& s, const Json& a) {
      Json saved = a.at(kind.argument);
      if (a.contains("traits")) saved["traits"] = a.at("traits");
      saved["updatedAt"] = now().toIsoStd();
      Json& list = s.*kind.list;
      for (Json& r : list)
        if (r["id"] == saved["id"]) {
          r = saved;
          return record(saved);
        }
      list.push_back(saved);
      return record(saved);
    });
    on(I, kind.deleteName, [kind](State& s, const Json& a) {
      Json& list = s.*kind.list;
      for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)["id"] == a.at(kind.idArgument)) {
          list.erase(it);
          break;
        }
      return record(Json());
    });
  }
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

Json VisualBookServer::comicDocuments() const { return m_state->comics.documents; }
void VisualBookServer::setComicDocuments(const Json& documents) { m_state->comics.documents = documents; }
Json VisualBookServer::comicSpreads(const QString& documentId) const {
  return m_state->comics.spreadsOf(documentId.toStdString());
}
void VisualBookServer::setComicSpreads(const QString& documentId, const Json& spreads) {
  m_state->comics.spreads[documentId.toStdString()] = spreads;
}
void VisualBookServer::removeComicDocument(const QString& documentId) { m_state->comics.remove(documentId.toStdString()); }
Json VisualBookServer::pictureBooks() const { return m_state->pictureBooks.documents; }
void VisualBookServer::setPictureBooks(const Json& documents) { m_state->pictureBooks.documents = documents; }
Json VisualBookServer::pictureBookSpreads(const QString& documentId) const {
  return m_state->pictureBooks.spreadsOf(documentId.toStdString());
}
void VisualBookServer::setPictureBookSpreads(const QString& documentId, const Json& spreads) {
  m_state->pictureBooks.spreads[documentId.toStdString()] = spreads;
}
void VisualBookServer::removePictureBook(const QString& documentId) {
  m_state->pictureBooks.remove(documentId.toStdString());
}
Json VisualBookServer::assets() const { return m_state->assets; }
void VisualBookServer::setAssets(const Json& assets) { m_state->assets = assets; }
Json VisualBookServer::characterSheets() const { return m_state->sheets; }
void VisualBookServer::setCharacterSheets(const Json& sheets) { m_state->sheets = sheets; }
Json VisualBookServer::styleBibles() const { return m_state->bibles; }
void VisualBookServer::setStyleBibles(const Json& bibles) { m_state->bibles = bibles; }
void VisualBookServer::setCandidateImageBase(const QString& base) { m_state->candidateBase = base.toStdString(); }
void VisualBookServer::setGenerationCost(double usd) { m_state->cost = usd; }
void VisualBookServer::setCandidatesPerGeneration(std::optional<int> count) { m_state->perGeneration = count; }
void VisualBookServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

}  // namespace qvtest
