#pragma once

// The server's side of the method streams: one websocket per studio, many streams on it by connection id.
// It answers opens, pings and closes, and pushes what the calls change: project updates to the project's
// other sessions (of a book's collaborator, those about that book), notifications to their author, an
// author's presence to the authors who share a team or a book with them, chat to the team. Nothing is
// pushed on the release-update stream: a local server has no releases to announce.
//
// A stream stays open only while its session does and its author may still read what it is about: that
// is asked again before every message it delivers or takes, from what the stream last learnt, which is
// forgotten whenever sign-in or sharing changes (accessChanged, sessionEnded). A stream lasts no longer than
// the access token it was opened with.

#include "server/local/accounts.h"

#include "platform/json/json_fwd.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QWebSocket;

namespace qv::server {

class Store;

class StreamHub : public QObject {
  Q_OBJECT
 public:
  StreamHub(Store& store, Accounts& accounts, QObject* parent = nullptr);
  ~StreamHub() override;

  void adopt(QWebSocket* socket);
  // Told "endpoint.connect status" for every stream a studio opens: 200, or 401, 403 and 400 as an HTTP
  // call refused for the same reason would be.
  void setOpenLog(std::function<void(const QString& stream, int status)> log) { m_openLog = std::move(log); }

  // A stored change of a project's entity; every projectUpdates stream of that project hears of it except
  // those of the session that made it.
  void projectChanged(const QString& projectId, const QString& entityType, const QString& entityId,
                      const QString& fromSession);
  // An AppNotification record (JSON) for its author's notification streams.
  void notify(const QString& profileId, const Json& notification);
  // A ChatMessage record (JSON) for the team's chat streams.
  void chatPosted(const QString& teamId, const Json& message);
  int openStreams() const;

  // Membership or sharing changed (a member removed, a team deleted, a share revoked or accepted): every
  // stream asks again what its author may see, and those that lost their subject are closed at once.
  void accessChanged();
  // The session signed out: its streams close now.
  void sessionEnded(const QString& sessionId);
  // Closes the streams whose access token has expired: the studio opens them again with a renewed one.
  void closeExpired();

  // The latest presence of every author that sent one, as AuthorPresence record JSON.
  std::vector<Json> presences() const;

 private:
  struct Stream {
    QString endpoint;
    QString cid;
    Caller caller;
    QString key;  // project id, team id or profile id the stream is about
    // Whether its author may still use it, once asked; forgotten when access changes.
    std::optional<bool> allowed;
    // A project stream of an author who collaborates on some of the project's books, without the whole
    // project: it hears only of what lies in those books.
    bool booksOnly = false;
    // The authors a presence stream hears of, as last told; to be learnt again once access changes.
    std::set<QString> associates;
    bool associatesFresh = false;
  };
  struct Peer {
    QPointer<QWebSocket> socket;
    std::map<QString, Stream> streams;  // by cid
  };
  void onText(Peer& peer, const QString& text);
  void open(Peer& peer, const Json& data);
  void incoming(Peer& peer, const Json& data);
  void send(Peer& peer, const char* type, const Json* data);
  void push(Peer& peer, const Stream& stream, const QString& className, const Json& value);
  void drop(QWebSocket* socket);
  bool mayStay(Stream& stream);
  bool sessionActive(const QString& sessionId) const;
  // The authors a presence stream hears of; when access changed since it last learnt them, the ones it
  // lost go offline for it and the ones it gained are told.
  const std::set<QString>& associates(Peer& peer, Stream& stream);
  // Ends a stream from the server's side.
  void closeStream(Peer& peer, QString cid);
  void recheck();
  void leftPresence(const QString& profileId);
  void setPresence(const QString& profileId, const QString& status, const std::optional<QString>& platform);
  void postChat(const Caller& caller, const QString& teamId, const QString& content);
  template <class Fn>
  void eachStream(const QString& endpoint, Fn fn);

  Store& m_store;
  Accounts& m_accounts;
  std::function<void(const QString&, int)> m_openLog;
  std::vector<std::unique_ptr<Peer>> m_peers;
  std::map<QString, Json> m_presence;  // by profile id
  bool m_recheckPending = false;
};

}  // namespace qv::server
