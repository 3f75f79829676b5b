#pragma once

// A manuscript behind the server double: one current project with its books, drafts, parts, chapters and
// scenes and their texts, kept by the local server in memory (LocalBacking), which answers the "projects"
// and "bookPart" calls the studio's manuscript writes and loaders make. The double adds what a network
// does: being unreachable and failing a method on request.

#include "platform/json/json_fwd.h"
#include "tests/support/server_double/fake_server.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace qvtest {

class ProjectTreeServer {
 public:
  // Installs the handlers; `project` is the record JSON of the current project.
  ProjectTreeServer(FakeServer& server, const qv::Json& project);
  ~ProjectTreeServer();

  // The current project's record JSON as the server holds it.
  qv::Json project() const;
  // Replaces the project the server holds (record JSON, children nested).
  void setProject(const qv::Json& project);
  std::map<QString, QString> contents() const;  // scene id -> text
  // A save made elsewhere: new text, new stamp.
  void editElsewhere(const QString& sceneId, const QString& content);
  QString stampOf(const QString& sceneId) const;
  // While unreachable every call of the manuscript is dropped, as when the network is down.
  void setReachable(bool reachable);
  // Calls that fail with a 500 until cleared, by method name.
  void failMethod(const QString& method, int times = 1);
  // The server's answer to the next call of the method is held back this long, as a slow network would.
  void slowNext(const QString& method, int delayMs);
  int created() const;  // records made by create calls

  // Chapters and scenes as "chapter title[scene title: text, ...]" lines, draft by draft, from any
  // project tree (the server's or a cached one), with the given scene texts; ids first when asked.
  static QStringList outline(const qv::Json& project, const std::map<QString, QString>& contents,
                             bool withIds = true);

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace qvtest
