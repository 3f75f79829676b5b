#include "tests/support/server_double/project_tree_server.h"

#include "tests/support/server_double/route_json.h"

#include "client/protocol/definitions/all_records.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

namespace qvtest {

using qv::Json;

struct ProjectTreeServer::State {
  Json project;
  std::map<QString, QString> contents;
  std::map<QString, std::int64_t> stamps;  // seconds after the base time
  std::int64_t tick = 0;
  std::map<QString, int> failures;
  int created = 0;
  bool reachable = true;

  QString stampText(const QString& sceneId) const {
    auto it = stamps.find(sceneId);
    if (it == stamps.end()) return {};
    // The server's own form: a space between date and time, no zone.
    return qv::Timestamp::fromMicros(1772359200000000LL + it->second * 1000000LL)
        .toIso()
        .replace(QLatin1Char('T'), QLatin1Char(' '))
        .chopped(1);
  }
  void touch(const QString& sceneId) { stamps[sceneId] = ++tick; }

  static Json* find(Json& node, const std::string& id) {
    if (node.is_object()) {
      if (node.contains("id") && node["id"] == id) return &node;
      for (auto& [k, v] : node.items())
        if (Json* hit = find(v, id)) return hit;
    } else if (node.is_array()) {
      for (Json& e : node)
        if (Json* hit = find(e, id)) return hit;
    }
    return nullptr;
  }
  static bool remove(Json& node, const std::string& id) {
    if (node.is_object()) {
      for (auto& [k, v] : node.items())
        if (remove(v, id)) return true;
    } else if (node.is_array()) {
      for (auto it = node.begin(); it != node.end(); ++it) {
        if (it->is_object() && it->contains("id") && (*it)["id"] == id) {
          node.erase(it);
          return true;
        }
        if (remove(*it, id)) return true;
      }
    }
    return false;
  }
};

namespace {

using Reply = FakeServer::Reply;
using namespace route_json;

}  // namespace

ProjectTreeServer::ProjectTreeServer(FakeServer& server, const Json& project) : m_state(std::make_shared<State>()) {
  m_state->project = project;
  const std::weak_ptr<State> weak = m_state;
  auto on = [&server, weak](const QString& endpoint, const QString& method,
                            std::function<Reply(State&, const Json&)> fn) {
    server.handle(endpoint, method, [weak, method, fn](const FakeServer::Call& call) -> Reply {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      if (!state->reachable) return Reply::dropped();
      if (int& left = state->failures[method]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      return fn(*state, body(call));
    });
  };
  const QString P = QStringLiteral("projects");
  on(P, "getAuthorCurrentProject", [](State& s, const Json&) { return record(s.project); });
  on(P, "createChapter", [](State& s, const Json& a) {
    const Json& req = a.at("req");
    Json* draft = State::find(s.project, text(req, "draftId"));
    if (!draft) return notFound();
    qv::Chapter chapter{};
    chapter.draftId = qv::Uuid::parse(text(req, "draftId"));
    chapter.title = qv::jsonToQString(text(req, "title"));
    if (req.contains("partId") && !req["partId"].is_null()) chapter.partId = qv::Uuid::parse(text(req, "partId"));
    chapter.chapterNumber = 1;
    chapter.sortOrder = std::int64_t((*draft)["chapters"].size());
    chapter.wordCount = 0;
    chapter.createdAt = now();
    chapter.scenes = std::vector<qv::Scene>{};
    const Json node = qv::toJson(chapter);
    (*draft)["chapters"].push_back(node);
    ++s.created;
    return record(node);
  });
  on(P, "createScene", [](State& s, const Json& a) {
    const Json& req = a.at("req");
    Json* chapter = State::find(s.project, text(req, "chapterId"));
    if (!chapter) return notFound();
    qv::Scene scene{};
    scene.chapterId = qv::Uuid::parse(text(req, "chapterId"));
    scene.contentId = qv::Uuid::mint();
    scene.title = qv::jsonToQString(text(req, "name"));
    scene.sceneNumber = 1;
    scene.sortOrder = std::int64_t((*chapter)["scenes"].size());
    scene.status = QStringLiteral("draft");
    scene.wordCount = 0;
    if (req.contains("notes") && req["notes"].is_string()) scene.notes = qv::jsonToQString(text(req, "notes"));
    scene.createdAt = now();
    const Json node = qv::toJson(scene);
    (*chapter)["scenes"].push_back(node);
    s.touch(qv::jsonToQString(node["id"].get<std::string>()));
    ++s.created;
    return record(node);
  });
  auto rename = [](const char* idKey, const char* field, const char* nameKey) {
    return [=](State& s, const Json& a) {
      Json* node = State::find(s.project, text(a, idKey));
      if (!node) return notFound();
      (*node)[field] = a.at(nameKey);
      return record(*node);
    };
  };
  on(P, "renameChapter", rename("chapterId", "title", "newTitle"));
  on(P, "renameScene", rename("sceneId", "title", "newName"));
  on(P, "renameDraft", rename("draftId", "name", "newTitle"));
  on(P, "renameBook", rename("bookId", "title", "newTitle"));
  auto remove = [](const char* idKey) {
    return [=](State& s, const Json& a) {
      if (!State::remove(s.project, text(a, idKey))) return notFound();
      return Reply::json("null");
    };
  };
  on(P, "deleteChapter", remove("chapterId"));
  on(P, "deleteScene", remove("sceneId"));
  on(P, "deleteDraft", remove("draftId"));
  on(P, "deleteBook", remove("bookId"));
  on(P, "saveSceneContent", [](State& s, const Json& a) {
    const QString id = qv::jsonToQString(text(a, "sceneId"));
    if (!State::find(s.project, id.toStdString())) return notFound();
    s.contents[id] = qv::jsonToQString(text(a, "content"));
    s.touch(id);
    return Reply::json(QByteArray("\"") + qv::Timestamp::fromMicros(1772359200000000LL + s.stamps[id] * 1000000LL)
                                              .toIso()
                                              .toUtf8() +
                       "\"");
  });
  on(P, "getSceneContent", [](State& s, const Json& a) {
    auto it = s.contents.find(qv::jsonToQString(text(a, "sceneId")));
    if (it == s.contents.end()) return Reply::json("null");
    return record(Json(it->second.toStdString()));
  });
  on(P, "getSceneLastUpdated", [](State& s, const Json& a) {
    const QString stamp = s.stampText(qv::jsonToQString(text(a, "sceneId")));
    if (stamp.isEmpty()) return Reply::json("null");
    return record(Json(stamp.toStdString()));
  });
  on(P, "createBook", [](State& s, const Json& a) {
    const Json& req = a.at("req");
    if (req.at("project").at("id") != s.project["id"]) return notFound();
    qv::Book book{};
    book.projectId = qv::Uuid::parse(s.project["id"].get<std::string>());
    book.title = qv::jsonToQString(text(req, "title"));
    if (req.contains("subtitle") && req["subtitle"].is_string()) book.subtitle = qv::jsonToQString(text(req, "subtitle"));
    if (req.contains("genre") && req["genre"].is_string()) book.genre = qv::jsonToQString(text(req, "genre"));
    book.status = QStringLiteral("draft");
    book.sortOrder = std::int64_t(s.project["books"].size());
    book.createdAt = now();
    book.drafts = std::vector<qv::Draft>{};
    const Json node = qv::toJson(book);
    s.project["books"].push_back(node);
    ++s.created;
    return record(node);
  });
  on(P, "createDraft", [](State& s, const Json& a) {
    const Json& req = a.at("req");
    Json* book = State::find(s.project, text(req, "bookId"));
    if (!book) return notFound();
    qv::Draft draft{};
    draft.bookId = qv::Uuid::parse(text(req, "bookId"));
    draft.name = qv::jsonToQString(text(req, "name"));
    if (req.contains("sourceDraftId") && req["sourceDraftId"].is_string())
      draft.baseDraftId = qv::Uuid::parse(text(req, "sourceDraftId"));
    draft.version = 1;
    draft.status = QStringLiteral("draft");
    draft.isActive = false;
    draft.isLocked = false;
    draft.wordCount = 0;
    draft.createdAt = now();
    draft.chapters = std::vector<qv::Chapter>{};
    const Json node = qv::toJson(draft);
    (*book)["drafts"].push_back(node);
    ++s.created;
    return record(node);
  });
  on(QStringLiteral("bookPart"), "createPart", [](State& s, const Json& a) {
    Json* draft = State::find(s.project, text(a, "draftId"));
    if (!draft) return notFound();
    qv::BookPart part{};
    part.draftId = qv::Uuid::parse(text(a, "draftId"));
    part.title = qv::jsonToQString(text(a, "title"));
    part.sortOrder = std::int64_t((*draft)["parts"].size() + 1);
    part.createdAt = now();
    const Json node = qv::toJson(part);
    (*draft)["parts"].push_back(node);
    ++s.created;
    return record(node);
  });
  on(QStringLiteral("bookPart"), "renamePart", [](State& s, const Json& a) {
    Json* part = State::find(s.project, text(a, "partId"));
    if (!part) return notFound();
    (*part)["title"] = a.at("title");
    if (a.contains("subtitle") && a["subtitle"].is_string()) (*part)["subtitle"] = a["subtitle"];
    else part->erase("subtitle");
    return record(*part);
  });
  on(QStringLiteral("bookPart"), "assignChapterToPart", [](State& s, const Json& a) {
    Json* chapter = State::find(s.project, text(a, "chapterId"));
    if (!chapter) return notFound();
    if (a.contains("partId") && a["partId"].is_string()) (*chapter)["partId"] = a["partId"];
    else chapter->erase("partId");
    return record(*chapter);
  });
  on(P, "getBooksForProject", [](State& s, const Json& a) {
    if (a.at("projectId") != s.project["id"]) return record(Json::array());
    Json books = s.project.contains("books") ? s.project["books"] : Json::array();
    for (Json& book : books) book.erase("drafts");  // the list carries the books only
    return record(books);
  });
  on(P, "getDraftsForBook", [](State& s, const Json& a) {
    Json* book = State::find(s.project, text(a, "bookId"));
    if (!book) return notFound();
    Json drafts = book->contains("drafts") ? (*book)["drafts"] : Json::array();
    for (Json& draft : drafts) draft.erase("chapters");  // the list carries the drafts only
    return record(drafts);
  });
  on(P, "getChaptersAndScenesForDraft", [](State& s, const Json& a) {
    Json* draft = State::find(s.project, text(a, "draftId"));
    if (!draft) return notFound();
    return record(draft->contains("chapters") ? (*draft)["chapters"] : Json::array());
  });
}

ProjectTreeServer::~ProjectTreeServer() = default;

Json ProjectTreeServer::project() const { return m_state->project; }
std::map<QString, QString> ProjectTreeServer::contents() const { return m_state->contents; }
QString ProjectTreeServer::stampOf(const QString& sceneId) const { return m_state->stampText(sceneId); }
int ProjectTreeServer::created() const { return m_state->created; }

void ProjectTreeServer::editElsewhere(const QString& sceneId, const QString& content) {
  m_state->contents[sceneId] = content;
  m_state->touch(sceneId);
}

void ProjectTreeServer::setReachable(bool reachable) { m_state->reachable = reachable; }

void ProjectTreeServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

QStringList ProjectTreeServer::outline(const Json& project, const std::map<QString, QString>& contents,
                                       bool withIds) {
  QStringList lines;
  auto list = [](const Json& node, const char* key) {
    return node.contains(key) && node[key].is_array() ? node[key] : Json::array();
  };
  for (const Json& book : list(project, "books")) {
    for (const Json& draft : list(book, "drafts")) {
      for (const Json& chapter : list(draft, "chapters")) {
        QStringList scenes;
        for (const Json& scene : list(chapter, "scenes")) {
          const QString id = qv::jsonToQString(scene["id"].get<std::string>());
          auto text = contents.find(id);
          scenes << (withIds ? id + " " : QString()) + qv::jsonToQString(scene["title"].get<std::string>()) + ": " +
                        (text == contents.end() ? QString() : text->second);
        }
        lines << (withIds ? qv::jsonToQString(chapter["id"].get<std::string>()) + " " : QString()) +
                     qv::jsonToQString(chapter["title"].get<std::string>()) + "[" + scenes.join(", ") + "]";
      }
    }
  }
  return lines;
}

}  // namespace qvtest
