#pragma once

// The server's tasks, notes and planning folders behind the server double, kept and answered by the local
// server (LocalBacking): its ids, stamps, orders and access checks, and the author's teams and autosave
// delay the planning views read and write beside them. Records are seeded through the server's own create
// calls. Faults only, which the server cannot give on request: 500s on demand, slow answers, and a switch
// that drops every call as a dead network would.

#include "client/protocol/record.h"
#include "client/protocol/record_codec.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qvtest {

class PlanningServer {
 public:
  std::map<QString, int> failures;  // method -> calls still failing with a 500
  bool reachable = true;
  std::map<QString, int> slowNext;  // method -> real milliseconds the next answer is held back

  // The server answers as the author of `profileId` (the profile the studio is signed in as); notes and
  // folders are read back from the project of `projectId`.
  PlanningServer(FakeServer& server, const qv::Uuid& profileId, const qv::Uuid& projectId)
      : m_backing(LocalBacking::of(server)), m_projectId(projectId) {
    m_backing.actAs(profileId.toString());
    using Reply = FakeServer::Reply;
    auto on = [this](const char* endpoint, const char* method, LocalBacking::Rewrite rewrite = {}) {
      const QString name = QString::fromLatin1(method);
      m_backing.route(
          QString::fromLatin1(endpoint), name,
          [this, name](const FakeServer::Call&) -> std::optional<Reply> {
            if (!reachable) return Reply::dropped();
            if (int& left = failures[name]; left > 0) {
              --left;
              return Reply::envelope(500, "ServerException", R"({"message":"server trouble"})");
            }
            return std::nullopt;
          },
          std::move(rewrite), {},
          [this, name] { return std::exchange(slowNext[name], 0); });
    };
    // Tasks on whichever team the test names, as one the author owns.
    on("task", "getTasks");
    on("task", "getTeamTasks", [this](qv::Json& args) { ensureTeam(args.value("teamId", std::string())); });
    on("task", "createTask", [this](qv::Json& args) { ensureTeamOf(args["task"]); });
    on("task", "updateTask");
    // Notes and folders of the project the test works in.
    on("note", "getNotesForProject", [this](qv::Json& args) { ensureProjectOf(args); });
    on("note", "createNote", [this](qv::Json& args) { ensureProjectOf(args["note"]); });
    on("note", "updateNote");
    on("note", "deleteNote");
    on("planningFolder", "getFoldersForProject", [this](qv::Json& args) { ensureProjectOf(args); });
    on("planningFolder", "createFolder", [this](qv::Json& args) { ensureProjectOf(args["folder"]); });
    on("planningFolder", "updateFolder");
    on("planningFolder", "deleteFolder");
    // The teams a task can go to, and the autosave delay the note editor keeps.
    on("team", "getTeamsIOwnWithMembers");
    on("team", "getMyTeamMemberships");
    on("author", "setAutoSaveDelay");
  }

  template <class T>
  static qv::Json json(const T& record) {
    return qv::toJson(record);
  }

  // What the server holds, as it answers its lists: the author's tasks, the project's notes and folders.
  std::vector<qv::Json> tasks() {
    qv::Json args = qv::Json::object();
    args["authorProfileId"] = m_backing.authorId().toStdString();
    return listed("task", "getTasks", args);
  }
  std::vector<qv::Json> notes() { return listed("note", "getNotesForProject", projectArgs(m_projectId)); }
  std::vector<qv::Json> folders() { return listed("planningFolder", "getFoldersForProject", projectArgs(m_projectId)); }

  // In place of what the server held: each record made by the server's create call, in order.
  void setTasks(const std::vector<qv::Json>& tasks) {
    m_backing.removeKind(QStringLiteral("Task"));
    for (qv::Json task : tasks) {
      ensureTeamOf(task);
      create("task", "createTask", "task", task);
    }
  }
  void setNotes(const std::vector<qv::Json>& notes) {
    m_backing.removeKind(QStringLiteral("Note"));
    for (qv::Json note : notes) {
      ensureProjectOf(note);
      create("note", "createNote", "note", note);
    }
  }
  void setFolders(const std::vector<qv::Json>& folders) {
    m_backing.removeKind(QStringLiteral("PlanningFolder"));
    for (qv::Json folder : folders) {
      ensureProjectOf(folder);
      create("planningFolder", "createFolder", "folder", folder);
    }
  }

 private:
  static qv::Json projectArgs(const qv::Uuid& projectId) {
    qv::Json args = qv::Json::object();
    args["projectId"] = projectId.toString().toStdString();
    return args;
  }
  std::vector<qv::Json> listed(const char* endpoint, const char* method, const qv::Json& args) {
    const auto answer = m_backing.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), args);
    std::vector<qv::Json> out;
    if (answer && answer->is_array())
      for (const qv::Json& item : *answer) out.push_back(item);
    return out;
  }
  void create(const char* endpoint, const char* method, const char* key, const qv::Json& record) {
    qv::Json args = qv::Json::object();
    args[key] = record;
    const bool made = m_backing.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), args).has_value();
    EXPECT_TRUE(made) << endpoint << '.' << method << " refused " << qv::dumpJson(record).toStdString();
  }
  void ensureProjectOf(const qv::Json& record) {
    if (record.contains("projectId") && record["projectId"].is_string())
      m_backing.ensureProject(qv::jsonToQString(record["projectId"].get<std::string>()));
  }
  void ensureTeamOf(const qv::Json& task) {
    if (task.contains("teamId") && task["teamId"].is_string()) ensureTeam(task["teamId"].get<std::string>());
  }
  void ensureTeam(const std::string& teamId) { m_backing.ensureTeam(qv::jsonToQString(teamId)); }

  LocalBacking& m_backing;
  qv::Uuid m_projectId;
};

}  // namespace qvtest
