#pragma once

// The local server's own routes behind the server double: a server in memory (listening on a loopback
// port only once a stand-in asks, for its uploads and relays) with one author (and any others a test
// adds), to which the double hands chosen calls as that author. The double's stateful stand-ins get the
// server's semantics (orders, counts, cascades, initial content) from the one implementation of them and
// keep what only the double does: being unreachable, failing a method on request, recording the wire.
// One backing serves every stand-in of a double, so a plot and the manuscript it copies into share it.
// Its image model is the double itself: "v1/images/generations" answers small gradients (as the tools'
// image stub paints them) unless a test scripts a fault for it.

#include "platform/json/json_fwd.h"
#include "tests/support/server_double/fake_server.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qv::server {
class LocalServer;
class Store;
}  // namespace qv::server

namespace qvtest {

class LocalBacking : public QObject {
  Q_OBJECT
 public:
  // The backing of this double, made on first use and kept as long as the double.
  static LocalBacking& of(FakeServer& server);
  // Puts the double in front of a running local server instead: every call the double has no scripted
  // reply or handler for goes to `server` as it came, with the caller's own authorization, so a studio
  // signed in over the double gets the server's answers except for the faults a test scripts. The
  // double's streams stay its own (the server's never reach the studio).
  static void passThrough(FakeServer& server, qv::server::LocalServer& behind);
  // passThrough over the listening server's address, as the studio's calls reach it: the calls that wait
  // for another server (AI text, pictures, a backup run) are answered when it has.
  static void passThroughOverFront(FakeServer& server, qv::server::LocalServer& behind);
  ~LocalBacking() override;

  // The password of every account of the backing: its author's and those addAuthor() makes.
  static constexpr const char* kPassword = "Backing#Quay42";

  qv::server::Store& store();
  // The server itself, listening on its loopback port, for a client of its own (another author's
  // streams, which the double does not relay).
  qv::server::LocalServer& server();
  QString authorId() const;  // the author profile every handed-over call is made as
  // Makes the author's profile the one of this id (the profile the test signed the studio in as), with
  // everything the author already owns, so the server's answers name the same author the studio does.
  void actAs(const QString& profileId);

  // Gives the author (or, with `profileId`, an author addAuthor() made) this pen name through the server's
  // own profile call, so the server stamps and shows it as it would for an author who chose it (the call
  // sets the whole public profile: no picture, bio or website, not public). False when the server refused it.
  bool setPenName(const QString& penName, const QString& profileId = {});

  // Another author, with an account of their own whose profile has this id; their calls are made with
  // callAs(). The answer is the account's e-mail address (what an invitation names): `email` when given.
  QString addAuthor(const QString& profileId, const QString& email = {});
  // One call as an author addAuthor() made; the answer's JSON, or nothing when the server refused it.
  std::optional<qv::Json> callAs(const QString& profileId, const QString& endpoint, const QString& method, qv::Json args);

  // Stores the project (its record JSON, with books, drafts, parts, chapters and scenes nested) as the
  // author's current project, replacing what was stored under its id.
  void putProjectTree(const qv::Json& project);
  // Makes sure a project of this id exists and belongs to the author.
  void ensureProject(const QString& projectId);
  // Stores the plots (record JSON, books, parts, chapters and scenes nested) of a project in place of its
  // plots.
  void putPlots(const QString& projectId, const qv::Json& plots);

  // Stores records of one kind of a project in place of those it held: each under the id its `parentKey`
  // names, or under the project when it names none.
  void putRecords(const QString& kind, const QString& projectId, const qv::Json& records, const char* parentKey);

  // Stores one record of a kind (its record JSON, id and all) of the author's, under `parentId` in the project.
  void putRecordUnder(const QString& kind, const QString& projectId, const QString& parentId, const qv::Json& record);

  // Drops every record of one kind, whoever's.
  void removeKind(const QString& kind);
  // Makes sure a team of this id exists and is the author's own.
  void ensureTeam(const QString& teamId);

  // A sign-in of the author of its own, as on a second device: its token, for a studio whose calls the
  // double hands on with routeAsCaller().
  QString signInAgain();
  // endpoint.method of the double goes to the server with the caller's own authorization, so that what
  // the call does to the caller's session (signing it out) the server does to that session.
  void routeAsCaller(const QString& endpoint, const QString& method);

  // One call as the author; the answer's JSON, or nothing when the server refused it.
  std::optional<qv::Json> call(const QString& endpoint, const QString& method, qv::Json args);

  // What a stand-in says before a call reaches the server: a reply of its own, or nothing to go on.
  using Gate = std::function<std::optional<FakeServer::Reply>(const FakeServer::Call&)>;
  // Arguments as the server should see them (the double answers for any author the test signed in as).
  using Rewrite = std::function<void(qv::Json& args)>;
  // Told the status of every answer the server gave.
  using Seen = std::function<void(int status)>;
  // How long the answer is held back, as a slow network would hold it.
  using Delay = std::function<int()>;
  // endpoint.method of the double is answered by the server, after the gate; `delayMs` holds the answer
  // back that long.
  void route(const QString& endpoint, const QString& method, Gate gate, Rewrite rewrite = {}, Seen seen = {},
             Delay delayMs = {});
  // Every call of the double that finds no scripted reply or handler goes to the server as the author, so
  // what a test does not fail on purpose is answered as the local server answers it.
  void routeTheRest();
  // endpoint.method of the double goes, after the gate, to the server's listening front as the studio's
  // calls go there, so the calls that wait for another server (the image relay's) are answered when it
  // has; a call the front cannot answer is dropped.
  void routeOverFront(const QString& endpoint, const QString& method, Gate gate);
  // The server listens on a loopback port of its own, so the uploads it names can be fetched.
  void listen();

 private:
  explicit LocalBacking(FakeServer& server);
  // Gives the profile `from` (and everything its author owns) the id `to`.
  void settleProfile(const QString& profileId);
  void moveProfile(const QString& from, const QString& to);
  std::optional<qv::Json> callWith(const QByteArray& authorization, const QString& endpoint, const QString& method,
                                   qv::Json args);

  FakeServer& m_double;
  std::unique_ptr<qv::server::LocalServer> m_server;
  QNetworkAccessManager* m_network = nullptr;  // made when the first call goes to the front
  bool m_listening = false;
  QByteArray m_authorization;
  QString m_authorId;
  QHash<QString, QByteArray> m_others;  // the authorization of each other author, by profile id
  QHash<QString, QString> m_emails;     // the e-mail address of each other author, by profile id
};

}  // namespace qvtest
