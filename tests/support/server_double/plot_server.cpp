#include "tests/support/server_double/plot_server.h"

#include "tests/support/server_double/route_json.h"

#include "client/protocol/definitions/all_records.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <map>

namespace qvtest {

using qv::Json;

struct PlotServer::State {
  std::string projectId;
  Json plots = Json::array();
  Json threads = Json::array();
  Json cells = Json::array();
  bool reachable = true;
  std::map<QString, int> failures;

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
  // Replaces the record with the same id in place, keeping the children the update does not carry.
  bool replace(const Json& record, const char* childKey) {
    Json* node = find(plots, record.at("id").get<std::string>());
    if (!node) return false;
    Json next = record;
    if (childKey && node->contains(childKey) && !next.contains(childKey)) next[childKey] = (*node)[childKey];
    *node = next;
    return true;
  }
};

namespace {

using Reply = FakeServer::Reply;
using namespace route_json;

bool has(const Json& j, const char* key) { return j.contains(key) && !j[key].is_null(); }
std::optional<QString> optText(const Json& j, const char* key) {
  return has(j, key) ? std::optional<QString>(qv::jsonToQString(text(j, key))) : std::nullopt;
}
std::optional<qv::Uuid> optId(const Json& j, const char* key) {
  return has(j, key) ? std::optional<qv::Uuid>(qv::Uuid::parse(text(j, key))) : std::nullopt;
}

}  // namespace

PlotServer::PlotServer(FakeServer& server, const QString& projectId) : m_state(std::make_shared<State>()) {
  m_state->projectId = projectId.toStdString();
  const std::weak_ptr<State> weak = m_state;
  auto on = [&server, weak](const QString& endpoint, const char* method, std::function<Reply(State&, const Json&)> fn) {
    const QString name = QString::fromLatin1(method);
    server.handle(endpoint, name, [weak, name, fn](const FakeServer::Call& call) -> Reply {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      if (!state->reachable) return Reply::dropped();
      if (int& left = state->failures[name]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      return fn(*state, body(call));
    });
  };
  const QString P = QStringLiteral("plot");
  on(P, "getPlotsForProject", [](State& s, const Json& a) {
    Json out = Json::array();
    for (const Json& plot : s.plots)
      if (plot["projectId"] == a.at("projectId") && !plot.value("isArchived", false)) out.push_back(plot);
    return record(out);
  });
  on(P, "getPlotsForBook", [](State& s, const Json& a) {
    Json out = Json::array();
    for (const Json& plot : s.plots)
      if (plot.contains("bookId") && plot["bookId"] == a.at("bookId")) out.push_back(plot);
    return record(out);
  });
  on(P, "getPlot", [](State& s, const Json& a) {
    for (const Json& plot : s.plots)
      if (plot["id"] == a.at("plotId")) return record(plot);
    return record(Json());
  });
  on(P, "createPlotFromRequest", [](State& s, const Json& a) {
    const Json& req = a.at("request");
    qv::Plot plot{};
    plot.projectId = qv::Uuid::parse(text(req, "projectId"));
    plot.name = qv::jsonToQString(text(req, "name"));
    plot.bookId = optId(req, "bookId");
    plot.description = optText(req, "description");
    plot.structureTemplate = optText(req, "structureTemplate");
    plot.color = optText(req, "color");
    plot.createdAt = now();
    plot.chapters = std::vector<qv::PlotChapter>{};
    plot.books = std::vector<qv::PlotBook>{};
    plot.parts = std::vector<qv::PlotPart>{};
    const Json node = qv::toJson(plot);
    s.plots.push_back(node);
    return record(node);
  });
  on(P, "updatePlot", [](State& s, const Json& a) {
    const Json& plot = a.at("plot");
    for (Json& stored : s.plots)
      if (stored["id"] == plot.at("id")) {
        stored = plot;
        return record(stored);
      }
    return notFound();
  });
  auto deleted = [](const char* key) {
    return [key](State& s, const Json& a) { return record(Json(State::remove(s.plots, text(a, key)))); };
  };
  on(P, "deletePlot", deleted("plotId"));
  on(P, "deletePlotBook", deleted("bookId"));
  on(P, "deletePlotPart", [](State& s, const Json& a) {
    const std::string id = text(a, "partId");
    // Its chapters stay, ungrouped.
    std::function<void(Json&)> clear = [&](Json& node) {
      if (node.is_object()) {
        if (node.contains("plotPartId") && node["plotPartId"] == id) node.erase("plotPartId");
        for (auto& [k, v] : node.items()) clear(v);
      } else if (node.is_array()) {
        for (Json& e : node) clear(e);
      }
    };
    clear(s.plots);
    return record(Json(State::remove(s.plots, id)));
  });
  on(P, "deletePlotChapter", deleted("chapterId"));
  on(P, "deletePlotScene", deleted("sceneId"));
  on(P, "createPlotBookFromRequest", [](State& s, const Json& a) {
    const Json& req = a.at("request");
    Json* plot = State::find(s.plots, text(req, "plotId"));
    if (!plot) return notFound();
    qv::PlotBook book{};
    book.plotId = qv::Uuid::parse(text(req, "plotId"));
    book.title = qv::jsonToQString(text(req, "title"));
    book.bookNumber = has(req, "bookNumber") ? req["bookNumber"].get<std::int64_t>() : 1;
    book.sortOrder = std::int64_t((*plot)["books"].size());
    book.createdAt = now();
    book.chapters = std::vector<qv::PlotChapter>{};
    const Json node = qv::toJson(book);
    (*plot)["books"].push_back(node);
    return record(node);
  });
  on(P, "createPlotPartFromRequest", [](State& s, const Json& a) {
    const Json& req = a.at("request");
    Json* plot = State::find(s.plots, text(req, "plotId"));
    if (!plot) return notFound();
    qv::PlotPart part{};
    part.plotId = qv::Uuid::parse(text(req, "plotId"));
    part.plotBookId = optId(req, "plotBookId");
    part.title = qv::jsonToQString(text(req, "title"));
    part.subtitle = optText(req, "subtitle");
    part.sortOrder = std::int64_t((*plot)["parts"].size());
    part.createdAt = now();
    const Json node = qv::toJson(part);
    (*plot)["parts"].push_back(node);
    return record(node);
  });
  on(P, "createPlotChapterFromRequest", [](State& s, const Json& a) {
    const Json& req = a.at("request");
    Json* owner = State::find(s.plots, has(req, "plotBookId") ? text(req, "plotBookId") : text(req, "plotId"));
    if (!owner) return notFound();
    qv::PlotChapter chapter{};
    chapter.plotId = qv::Uuid::parse(text(req, "plotId"));
    chapter.plotBookId = optId(req, "plotBookId");
    chapter.plotPartId = optId(req, "plotPartId");
    chapter.title = qv::jsonToQString(text(req, "title"));
    chapter.summary = optText(req, "summary");
    chapter.actLabel = optText(req, "actLabel");
    chapter.chapterNumber = std::int64_t((*owner)["chapters"].size()) + 1;
    chapter.sortOrder = std::int64_t((*owner)["chapters"].size());
    chapter.createdAt = now();
    chapter.scenes = std::vector<qv::PlotScene>{};
    const Json node = qv::toJson(chapter);
    (*owner)["chapters"].push_back(node);
    return record(node);
  });
  on(P, "createPlotSceneFromRequest", [](State& s, const Json& a) {
    const Json& req = a.at("request");
    Json* chapter = State::find(s.plots, text(req, "plotChapterId"));
    if (!chapter) return notFound();
    qv::PlotScene scene{};
    scene.plotChapterId = qv::Uuid::parse(text(req, "plotChapterId"));
    scene.title = qv::jsonToQString(text(req, "title"));
    scene.summary = optText(req, "summary");
    scene.sceneNumber = std::int64_t((*chapter)["scenes"].size()) + 1;
    scene.sortOrder = std::int64_t((*chapter)["scenes"].size());
    scene.status = QStringLiteral("outlined");
    scene.createdAt = now();
    const Json node = qv::toJson(scene);
    (*chapter)["scenes"].push_back(node);
    return record(node);
  });
  auto updated = [](const char* key, const char* childKey) {
    return [key, childKey](State& s, const Json& a) {
      const Json& rec = a.at(key);
      return s.replace(rec, childKey) ? record(rec) : notFound();
    };
  };
  on(P, "updatePlotBook", updated("book", "chapters"));
  on(P, "updatePlotPart", updated("part", nullptr));
  on(P, "updatePlotChapter", updated("chapter", "scenes"));
  on(P, "updatePlotScene", updated("scene", nullptr));
  on(P, "assignChapterToPart", [](State& s, const Json& a) {
    Json* chapter = State::find(s.plots, text(a, "chapterId"));
    if (!chapter) return notFound();
    if (has(a, "partId")) {
      (*chapter)["plotPartId"] = a["partId"];
    } else {
      chapter->erase("plotPartId");
    }
    return record(*chapter);
  });

  const QString T = QStringLiteral("plotThread");
  on(T, "listThreads", [](State& s, const Json&) { return record(s.threads); });
  on(T, "getCells", [](State& s, const Json&) { return record(s.cells); });
  on(T, "createThread", [](State& s, const Json& a) {
    qv::PlotThread thread{};
    thread.projectId = qv::Uuid::parse(text(a, "projectId"));
    thread.name = qv::jsonToQString(text(a, "name"));
    thread.color = optText(a, "color");
    thread.sortOrder = std::int64_t(s.threads.size());
    thread.createdAt = now();
    const Json node = qv::toJson(thread);
    s.threads.push_back(node);
    return record(node);
  });
  on(T, "updateThread", [](State& s, const Json& a) {
    const Json& thread = a.at("thread");
    for (Json& stored : s.threads)
      if (stored["id"] == thread.at("id")) {
        stored = thread;
        return record(stored);
      }
    return notFound();
  });
  on(T, "deleteThread", [](State& s, const Json& a) {
    const Json id = a.at("threadId");
    State::remove(s.threads, id.get<std::string>());
    Json kept = Json::array();
    for (const Json& cell : s.cells)
      if (cell["threadId"] != id) kept.push_back(cell);
    s.cells = kept;
    return record(Json());
  });
  on(T, "setCell", [](State& s, const Json& a) {
    for (Json& cell : s.cells)
      if (cell["threadId"] == a.at("threadId") && cell["sceneId"] == a.at("sceneId")) {
        cell["note"] = a.at("note");
        return record(cell);
      }
    qv::PlotThreadCell cell{};
    cell.threadId = qv::Uuid::parse(text(a, "threadId"));
    cell.sceneId = qv::Uuid::parse(text(a, "sceneId"));
    cell.note = qv::jsonToQString(text(a, "note"));
    cell.createdAt = now();
    const Json node = qv::toJson(cell);
    s.cells.push_back(node);
    return record(node);
  });
}

PlotServer::~PlotServer() = default;

Json PlotServer::plots() const { return m_state->plots; }
void PlotServer::setPlots(const Json& plots) { m_state->plots = plots; }
Json PlotServer::threads() const { return m_state->threads; }
void PlotServer::setThreads(const Json& threads) { m_state->threads = threads; }
Json PlotServer::cells() const { return m_state->cells; }
void PlotServer::setCells(const Json& cells) { m_state->cells = cells; }
void PlotServer::setReachable(bool reachable) { m_state->reachable = reachable; }
void PlotServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

}  // namespace qvtest
