#pragma once

// The server's tasks, notes and planning folders behind the server double: lists it answers, records
// it stores (creates get the server's own id), failures on demand and a switch that drops every call
// as a dead network would.

#include "client/protocol/record.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/route_json.h"

#include <map>
#include <memory>
#include <vector>

namespace qvtest {

class PlanningServer {
 public:
  std::vector<qv::Json> tasks, notes, folders;
  std::map<QString, int> failures;  // method -> calls still failing with a 500
  bool reachable = true;
  bool updateReturnsNothing = false;
  int created = 0;

  explicit PlanningServer(FakeServer& server) {
    using Reply = FakeServer::Reply;
    auto on = [this, &server](const char* endpoint, const char* method,
                              std::function<Reply(const qv::Json&)> fn) {
      const QString name = QString::fromLatin1(method);
      server.handle(QString::fromLatin1(endpoint), name, [this, name, fn](const FakeServer::Call& call) -> Reply {
        if (!reachable) return Reply::dropped();
        if (int& left = failures[name]; left > 0) {
          --left;
          return Reply::envelope(500, "ServerException", R"({"message":"server trouble"})");
        }
        return fn(qv::parseJson(call.raw));
      });
    };
    on("task", "getTasks", [this](const qv::Json&) { return list(tasks); });
    on("task", "getTeamTasks", [this](const qv::Json& a) {
      std::vector<qv::Json> team;
      for (const qv::Json& t : tasks)
        if (t.value("teamId", std::string()) == a.at("teamId").get<std::string>()) team.push_back(t);
      return list(team);
    });
    on("task", "createTask", [this](const qv::Json& a) { return store(tasks, a.at("task")); });
    on("task", "updateTask", [this](const qv::Json& a) {
      if (updateReturnsNothing) return Reply::json("null");
      qv::Json task = a.at("task");
      task["updatedAt"] = route_json::now().toIsoStd();  // the server stamps each update
      return replace(tasks, task);
    });
    on("note", "getNotesForProject", [this](const qv::Json&) { return list(notes); });
    on("note", "createNote", [this](const qv::Json& a) { return store(notes, a.at("note")); });
    on("note", "updateNote", [this](const qv::Json& a) { return replace(notes, a.at("note")); });
    on("note", "deleteNote", [this](const qv::Json& a) { return remove(notes, a.at("noteId")); });
    on("planningFolder", "getFoldersForProject", [this](const qv::Json&) { return list(folders); });
    on("planningFolder", "createFolder", [this](const qv::Json& a) { return store(folders, a.at("folder")); });
    on("planningFolder", "updateFolder", [this](const qv::Json& a) { return replace(folders, a.at("folder")); });
    on("planningFolder", "deleteFolder", [this](const qv::Json& a) { return remove(folders, a.at("folderId")); });
  }

  template <class T>
  static qv::Json json(const T& record) {
    return qv::toJson(record);
  }

 private:
  using Reply = FakeServer::Reply;
  static Reply body(const qv::Json& json) {
    return Reply::json(QByteArray::fromStdString(qv::dumpJson(json).toStdString()));
  }
  static Reply list(const std::vector<qv::Json>& items) {
    qv::Json out = qv::Json::array();
    for (const qv::Json& item : items) out.push_back(item);
    return body(out);
  }
  // A create keeps nothing of the client's id: the server mints its own.
  Reply store(std::vector<qv::Json>& items, qv::Json record) {
    ++created;
    record["id"] = qv::Uuid::mint().toString().toStdString();
    items.push_back(record);
    return body(record);
  }
  static Reply replace(std::vector<qv::Json>& items, const qv::Json& record) {
    for (qv::Json& item : items)
      if (item.value("id", std::string()) == record.value("id", std::string())) item = record;
    return body(record);
  }
  static Reply remove(std::vector<qv::Json>& items, const qv::Json& id) {
    std::erase_if(items, [&](const qv::Json& item) { return item.value("id", std::string()) == id.get<std::string>(); });
    return body(qv::Json(true));
  }
};

}  // namespace qvtest
