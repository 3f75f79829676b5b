/*
 * Seeds LocalBacking with a project tree and routes the manuscript calls through it, adding faults
 * and delays on the way. Each route gets a gate that may drop or fail the call, a delay, and for
 * some methods an argument rewrite or an observer that counts creations. These hooks read the
 * shared State at call time, so a test can change faults between calls. Scene texts are read and
 * edited directly in the backing's store, while the tree itself is read back through a server
 * call.
 */
#include "tests/support/server_double/project_tree_server.h"

#include "tests/support/server_double/local_backing.h"

#include "server/local/store.h"

#include "client/protocol/record.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace qvtest {

using qv::Json;

struct ProjectTreeServer::State {
  LocalBacking* backing = nullptr;
  QString projectId;
  std::map<QString, int> failures;
  // An entry serves one answer and is then set back to 0.
  std::map<QString, int> slow;  // method -> milliseconds the next answer is held back
  int created = 0;
  bool reachable = true;
};

namespace {

using Reply = FakeServer::Reply;

// The calls of the manuscript the studio's writes and loaders make.
constexpr const char* kProjectCalls[] = {
    "getAuthorCurrentProject", "createChapter",  "createScene",     "renameChapter",   "renameScene",
    "renameDraft",             "renameBook",     "deleteChapter",   "deleteScene",     "deleteDraft",
    "deleteBook",              "saveSceneContent", "getSceneContent", "getSceneLastUpdated", "createBook",
    "createDraft",             "getBooksForProject", "getDraftsForBook", "getChaptersAndScenesForDraft"};
constexpr const char* kPartCalls[] = {"createPart", "renamePart", "assignChapterToPart"};

}  // namespace

ProjectTreeServer::ProjectTreeServer(FakeServer& server, const Json& project) : m_state(std::make_shared<State>()) {
  m_state->backing = &LocalBacking::of(server);
  // The project must carry a string "id"; at() and get throw otherwise, before anything is stored
  // or routed.
  m_state->projectId = qv::jsonToQString(project.at("id").get<std::string>());
  m_state->backing->putProjectTree(project);
  const std::weak_ptr<State> weak = m_state;
  auto on = [&](const QString& endpoint, const QString& method) {
    auto gate = [weak, method](const FakeServer::Call&) -> std::optional<Reply> {
      auto state = weak.lock();
      if (!state) return Reply::statusOnly(500);
      if (!state->reachable) return Reply::dropped();
      // Reached only when the server is reachable, so dropped calls leave the count alone. With a
      // count of 2, two calls get a 500 and the third goes on to the backing.
      if (int& left = state->failures[method]; left > 0) {
        --left;
        return Reply::statusOnly(500, "{\"message\":\"server trouble\"}");
      }
      return std::nullopt;
    };
    LocalBacking::Seen seen;
    // The prefix picks createChapter, createScene, createBook, createDraft and createPart; other
    // methods keep an empty observer. A new route whose name starts this way is counted too.
    if (method.startsWith(QLatin1String("create"))) {
      seen = [weak](int status) {
        if (auto state = weak.lock(); state && status == 200) ++state->created;
      };
    }
    LocalBacking::Rewrite rewrite;
    // The author id is asked for on each call rather than captured here, so a sign-in after
    // construction is followed.
    if (method == QLatin1String("getAuthorCurrentProject")) {
      // The current project of whichever author the test signed in as.
      rewrite = [backing = m_state->backing](Json& args) { args["profileId"] = backing->authorId().toStdString(); };
    }
    auto delay = [weak, method] {
      auto state = weak.lock();
      // Taking the delay also clears it: after slowNext("saveSceneContent", 300) the first answer
      // waits 300 ms and the next 0.
      return state ? std::exchange(state->slow[method], 0) : 0;
    };
    m_state->backing->route(endpoint, method, gate, rewrite, seen, delay);
  };
  for (const char* method : kProjectCalls) on(QStringLiteral("projects"), QString::fromLatin1(method));
  for (const char* method : kPartCalls) on(QStringLiteral("bookPart"), QString::fromLatin1(method));
}

ProjectTreeServer::~ProjectTreeServer() = default;

Json ProjectTreeServer::project() const {
  Json args = Json::object();
  args["profileId"] = m_state->backing->authorId().toStdString();
  // A refused call gives a null value, not an empty object, so callers should not index into it
  // blindly.
  return m_state->backing->call(QStringLiteral("projects"), QStringLiteral("getAuthorCurrentProject"), args)
      .value_or(Json());
}

void ProjectTreeServer::setProject(const Json& project) {
  // The id moves along with the tree, because contents() uses it to choose whose scenes to list.
  m_state->projectId = qv::jsonToQString(project.at("id").get<std::string>());
  m_state->backing->putProjectTree(project);
}

std::map<QString, QString> ProjectTreeServer::contents() const {
  std::map<QString, QString> out;
  qv::server::Store& store = m_state->backing->store();
  for (const qv::server::StoredRecord& scene : store.ofProject(QStringLiteral("Scene"), m_state->projectId)) {
    // A scene made empty has no text yet, as one never written.
    const auto text = store.sceneText(scene.id);
    if (text && !text->content.isEmpty()) out[scene.id] = text->content;
  }
  return out;
}

// A scene with no stored text gives an empty string.
QString ProjectTreeServer::stampOf(const QString& sceneId) const {
  const auto text = m_state->backing->store().sceneText(sceneId);
  return text ? text->updatedAt : QString();
}

int ProjectTreeServer::created() const { return m_state->created; }

void ProjectTreeServer::editElsewhere(const QString& sceneId, const QString& content) {
  qv::server::Store& store = m_state->backing->store();
  // Always later than the last save, even within the same millisecond.
  qint64 at = QDateTime::currentMSecsSinceEpoch();
  // The stamp is the larger of the clock and the last stamp plus one. With a last stamp of 5000, a
  // clock of 5000 gives 5001 and a clock of 7000 gives 7000; a last stamp of 9000 ahead of that
  // clock gives 9001.
  if (const auto before = store.sceneText(sceneId); before && !before->updatedAt.isEmpty()) {
    at = std::max<qint64>(at, qv::Timestamp::parseIso(before->updatedAt).millis() + 1);
  }
  store.putSceneText(sceneId, content, qv::Timestamp::fromMillis(at).toIso());
}

void ProjectTreeServer::setReachable(bool reachable) { m_state->reachable = reachable; }

void ProjectTreeServer::slowNext(const QString& method, int delayMs) { m_state->slow[method] = delayMs; }

void ProjectTreeServer::failMethod(const QString& method, int times) { m_state->failures[method] = times; }

QStringList ProjectTreeServer::outline(const Json& project, const std::map<QString, QString>& contents,
                                       bool withIds) {
  QStringList lines;
  // A missing or non-array key counts as an empty list, so partial trees work. The result is a
  // copy, which each range-for below keeps alive for the whole loop.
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
          // A scene absent from the map shows an empty text. Chapter c1 "One" with scene s1 "Dawn"
          // holding "Hi" becomes "c1 One[s1 Dawn: Hi]", or "One[Dawn: Hi]" without ids; a chapter
          // with no scenes ends in "[]".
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
