#include "tests/support/server_double/plot_server.h"

#include "tests/support/server_double/local_backing.h"
#include "tests/support/server_double/route_json.h"

#include "client/protocol/definitions/all_records.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <map>

namespace qvtest {

using qv::Json;

struct PlotServer::State {
  std::string projectId;
  LocalBacking* backing = nullptr;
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
};

namespace {

using Reply = FakeServer::Reply;
using namespace route_json;

bool has(const Json& j, const char* key) { return j.contains(key) && !j[key].is_null(); }
std::optional<QString> optText(const Json& j, const char* key) {
  return has(j, key) ? std::optional<QString>(qv::jsonToQString(text(j, key))) : std::nullopt;
}

// The plot calls the studio's plot store makes.
constexpr const char* kPlotCalls[] = {
    "getPlotsForProject",         "getPlotsForBook",          "getPlot",
    "createPlotFromRequest",      "updatePlot",               "deletePlot",
    "deletePlotBook",             "deletePlotPart",           "deletePlotChapter",
    "deletePlotScene",            "createPlotBookFromRequest", "createPlotPartFromRequest",
    "createPlotChapterFromRequest", "createPlotSceneFromRequest", "updatePlotBook",
    "updatePlotPart",             "updatePlotChapter",        "updatePlotScene",
    "assignChapterToPart"};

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
  // The plots themselves are the local server's: the same trees, orders and cascades.
  LocalBacking& backing = LocalBacking::of(server);
  backing.ensureProject(projectId);
  m_state->backing = &backing;
  for (const char* method : kPlotCalls) {
    const QString name = QString::fromLatin1(method);
    backing.route(QStringLiteral("plot"), name, [weak, name](const FakeServer::Call&) -> std::optional<Reply> {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      if (!state->reachable) return Reply::dropped();
      if (int& left = state->failures[name]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      return std::nullopt;
    });
  }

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

Json PlotServer::plots() const {
  Json args = Json::object();
  args["projectId"] = m_state->projectId;
  args["includeArchived"] = true;
  return m_state->backing->call(QStringLiteral("plot"), QStringLiteral("getPlotsForProject"), args).value_or(Json::array());
}
void PlotServer::setPlots(const Json& plots) {
  m_state->backing->putPlots(QString::fromStdString(m_state->projectId), plots);
}
Json PlotServer::threads() const { return m_state->threads; }
void PlotServer::setThreads(const Json& threads) { m_state->threads = threads; }
Json PlotServer::cells() const { return m_state->cells; }
void PlotServer::setCells(const Json& cells) { m_state->cells = cells; }
void PlotServer::setReachable(bool reachable) { m_state->reachable = reachable; }
void PlotServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

}  // namespace qvtest
