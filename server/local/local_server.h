#pragma once

// The local server: the studio's server for one computer (or a small team on one network), answering
// every remote call and method stream the studio makes from one SQLite database.
//
// Threads, on a SQLite file in WAL mode (one writer, readers beside it):
// - The server's thread takes every request (HTTP, websockets, streams), parses it and runs every call
//   that writes, one at a time, each in a transaction of the one writing connection. The calls that
//   arrive while a commit waits for the disk wait too, and then run together in one transaction (each in
//   a savepoint of its own) that shares one wait for the disk: a write is answered once it is on disk.
// - A thread of the store's commits, so that the wait for the disk holds up no other call.
// - The calls that only read run on a thread of their own with a connection of their own, which never
//   writes (query_only): they are answered while the writer works or waits, and take the second core.
//   Their answers go back to the server's thread, which alone touches the network and the streams. What
//   the two connections share is the count of what changed (Store::generation, under a lock), by which
//   each keeps its own derived values; a reader keeps one only under the counts from before its
//   snapshot, so none outlives a change it did not see. A read begun after a write was answered sees it.
// - Password hashes are computed on a pool of threads before the call that needs them runs.
// A timer removes what has run out (sessions, requests, counts) and closes the streams of expired tokens.
// A database in memory or on PostgreSQL runs every call on the server's thread. On any database, a call
// registered as one that only reads (Router::reads) is refused every statement that would change it.
//
// Calls that look like reads but stay with the writer, for what they write on the way: a connector's
// consent page (it records who decides), a hosted AI key's check (it stamps the result), the backup
// runner's due schedules (each moves on to its next time), and a connector's decision (marked answered).
// Any call registered with Router::on writes, or may.

#include "server/local/accounts.h"
#include "server/local/ai_relay.h"
#include "server/local/backup_runner.h"
#include "server/local/image_relay.h"
#include "server/local/call_context.h"
#include "server/local/http_front.h"
#include "server/local/link_previews.h"
#include "server/local/quest_routes.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;
class QTimer;

namespace qv::server {

class Store;
class StreamHub;
class Uploads;

struct LocalServerOptions {
  QString databasePath;  // empty: in memory, gone when the server ends; or a "postgresql://" URL
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8080;  // 0 picks a free one
  AccountOptions accounts;
  HttpLimits limits;
  QString uploadsPath;  // empty: "uploads" beside a SQLite file, else a temporary folder
  qint64 maxUploadBytes = 20ll * 1024 * 1024;
  AiOptions ai;
  ImageOptions images;
  QuestOptions quests;
  LinkPreviewOptions linkPreviews;
  // Where backups go; its folder empty: "backups" beside a SQLite file, else a temporary folder.
  BackupOptions backups;
  // The application's font assets, for the fonts of PDF exports; empty: looked up beside the working
  // folder and the program.
  QString fontsPath;
  // PEM files; both given, the server speaks HTTPS and WSS.
  QString tlsCertificatePath;
  QString tlsKeyPath;
  // Told "endpoint.method status" after every call (AI calls and calls refused from their size included)
  // and every stream opened; never arguments or answers, and a name the server does not serve only as
  // "endpoint." (or "?." when it is no plain name).
  std::function<void(const QString& call, int status)> callLog;
  // Threads that hash passwords; 0: one per core.
  int hashingThreads = 0;
  // How often what has run out is removed: sessions past renewal, old requests and counts, and the open
  // streams of tokens that have expired.
  std::chrono::milliseconds housekeepingInterval{60'000};
};

class LocalServer : public QObject {
  Q_OBJECT
 public:
  explicit LocalServer(LocalServerOptions options, QObject* parent = nullptr);
  ~LocalServer() override;

  // Starts listening; false (with errorString) when the address is taken.
  bool listen();
  QString errorString() const;
  quint16 port() const;
  QUrl apiUrl() const;

  Store& store() { return *m_store; }
  const HttpFront& front() const { return *m_front; }
  Accounts& accounts() { return *m_accounts; }
  StreamHub& hub() { return *m_hub; }
  BackupRunner& backups() { return *m_backups; }
  const Router& router() const { return m_router; }

  // A stored upload, by its name.
  HttpReply upload(const QString& name) const;
  // One call as the HTTP side hands it over: the endpoint name, the body and the "authorization" value.
  HttpReply call(const QString& endpoint, const QByteArray& body, const QByteArray& authorization);
  // The same, answered once what it wrote is on disk: at once, or later from this thread's event loop.
  void callThen(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                std::function<void(HttpReply)> answer, const QString& peer = {});

 private:
  std::optional<QSslConfiguration> tlsConfiguration() const;
  // A body a request may not send, refused from its headers: larger than a caller who is not signed in
  // sends, or than its route takes.
  std::optional<HttpFront::Refusal> bodyRefusal(const HttpRequest& head, qint64 length);
  std::optional<HttpFront::Refusal> sizeRefusal(const HttpRequest& head, qint64 length);
  // How the call log names a call: "endpoint.method", or "endpoint." for a call the server does not serve.
  QString loggedCall(const QString& endpoint, const QString& method) const;
  void handle(const HttpRequest& request, std::function<void(HttpReply)> answer);
  // A link card's page, read for a signed-in caller without holding up other calls; false when the
  // request is another call.
  bool previewLink(const QString& endpoint, const HttpRequest& request, std::function<void(HttpReply)>& answer);
  // A caller without a valid token sends sign-in and registration steps: well under 1 KB each.
  static constexpr qint64 kMostBodyBytesSignedOut = 64 * 1024;
  // Any call but an upload: a scene's text at its cap (text_caps::kContent characters) is at most 15 MB
  // of JSON, twice that with every character escaped.
  static constexpr qint64 kMostCallBodyBytes = 32ll * 1024 * 1024;
  // A call whose route is known.
  struct TakenCall;
  static constexpr std::size_t kMostCallsPerCommit = 32;
  // Runs calls in one transaction of `store` and answers each once it is on disk; then the calls that
  // waited for the writer, unless they ran on the readers' thread.
  void runOn(Store& store, Accounts& accounts, std::vector<TakenCall> calls, bool onReadThread = false);
  // Runs the calls that waited for a commit, in the order they came, until their own commit is under way.
  void runWaitingCalls();
  // A call read and routed: its password hashes computed on the hashing threads first when `hashAside`
  // (the server's thread goes on answering other calls meanwhile), else where the call runs.
  void startCall(const QString& endpoint, const QByteArray& body, const QByteArray& authorization,
                 std::function<void(HttpReply)> answer, const QString& peer, bool hashAside);
  // Runs a call whose hashes, if any, are ready: on the reader, at once or after the commit under way.
  void dispatch(TakenCall call);
  // Removes what has run out and closes the streams of expired tokens.
  void keepHouse();

  LocalServerOptions m_options;
  std::unique_ptr<Store> m_store;
  std::unique_ptr<Accounts> m_accounts;
  // For the calls that only read, on a SQLite file: a connection of their own, so that they are answered
  // while a write waits for the disk.
  std::unique_ptr<Store> m_reader;
  std::unique_ptr<Accounts> m_readerAccounts;
  // The thread of the calls that only read, with its own reading connection; none without m_reader.
  struct ReadThread;
  std::unique_ptr<ReadThread> m_readThread;
  void startReadThread();
  void stopReadThread();
  // Calls that need the writer while its commit waits for the disk: they run once it is done, and reads
  // are answered meanwhile.
  std::vector<TakenCall> m_waiting;
  bool m_runningWaiting = false;
  StreamHub* m_hub;
  std::unique_ptr<Uploads> m_uploads;
  AiRelay* m_ai;
  ImageRelay* m_images;
  LinkPreviews* m_previews;
  BackupRunner* m_backups;
  Router m_router;
  HttpFront* m_front;
  QString m_uploadsUrl;
  std::unique_ptr<QThreadPool> m_hashing;
  QTimer* m_housekeeping;
};

}  // namespace qv::server
