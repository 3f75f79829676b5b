/*
 * Signs the user in to a cloud storage provider through the browser and a one-request listener on
 * the loopback interface. connect makes the secrets, starts listening, asks the server for the
 * sign-in address, opens it and suspends until the listener has an outcome: the redirect's
 * parameters or closed. It then checks the parameters, lets the server exchange the code and
 * answers the waiting browser tab with the result. The listener's first outcome is final, and its
 * sockets, timers and the deadline all lead to it. The override at the end puts this flow behind
 * the sign-in provider.
 */
#include "studio/services/cloud_backup_oauth.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/providers/backup_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/services/url_opener.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <coroutine>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace cloud_backup_oauth {
namespace {

using Params = std::map<QString, QString>;

struct RedirectOutcome {
  bool closed = false;  // the listener closed before a request arrived
  Params params;
};

// The query of a request target, decoded as a form is ("+" is a blank). A name given twice keeps
// its first value.
Params queryOf(const QByteArray& target) {
  Params params;
  const qsizetype mark = target.indexOf('?');
  if (mark < 0) return params;
  QByteArray query = target.mid(mark + 1);
  if (const qsizetype hash = query.indexOf('#'); hash >= 0) query.truncate(hash);
  for (const QByteArray& pair : query.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype eq = pair.indexOf('=');
    auto decode = [](QByteArray part) {
      // Must come before the percent decoding, or an encoded plus would turn into a blank:
      // "a%2Bb+c" becomes "a%2Bb c" and then "a+b c".
      part.replace('+', ' ');
      return QUrl::fromPercentEncoding(part);
    };
    const QString name = decode(eq < 0 ? pair : pair.left(eq));
    const QString value = eq < 0 ? QString() : decode(pair.mid(eq + 1));
    params.emplace(name, value);
  }
  return params;
}

QString htmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// Inserts both texts as they are, so callers escape what is not their own. Passing them in one arg
// call keeps a "%1" inside the heading or paragraph from being replaced.
QByteArray pageHtml(const QString& heading, const QString& paragraph) {
  const QString html =
      QStringLiteral(
          "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quorvanta</title>"
          "<style>html,body{height:100%;margin:0}"
          "body{display:flex;align-items:center;justify-content:center;text-align:center;"
          "font-family:system-ui,-apple-system,sans-serif;background:#faf7f2;color:#2b2b2b}</style>"
          "</head><body><div><h1>%1</h1><p>%2</p></div></body></html>\n")
          .arg(heading, paragraph);
  return html.toUtf8();
}

QByteArray connectedPage() {
  return pageHtml(QStringLiteral("You're connected \U0001F389"),
                  QStringLiteral("You can close this tab and return to Quorvanta."));
}

// The reason can carry text from the redirect or from an exception, so it is escaped; the line
// break is added afterwards to remain markup.
QByteArray unfinishedPage(const QString& reason) {
  return pageHtml(QStringLiteral("Sign-in did not finish"),
                  htmlEscaped(reason) + QStringLiteral("<br>You can close this tab and return to Quorvanta."));
}

// The one-request HTTP listener of a sign-in. A connection counts as the redirect only once its whole
// request head has arrived; pre-connects that stay silent and oversized heads are dropped while the
// wait goes on. After the redirect nothing else is served. Request lines are never logged: they carry
// the code and the state.
class RedirectListener {
 public:
  explicit RedirectListener(Clock& clock) : m_clock(clock), m_server(std::make_unique<QTcpServer>()) {}
  ~RedirectListener() { close(); }
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  void listen(quint16 port) {
    if (!m_server->listen(QHostAddress::LocalHost, port))
      throw Error(QStringLiteral("Could not listen for the browser on port %1: %2")
                      .arg(port)
                      .arg(m_server->errorString()));
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { acceptPending(); });
    QObject::connect(m_server.get(), &QTcpServer::acceptError, m_server.get(), [this] { close(); });
  }
  quint16 port() const { return m_server->serverPort(); }

  // Stops listening and drops every connection, the unanswered redirect's too; a wait still running
  // ends as closed.
  void close() {
    m_server->close();
    for (auto& pending : m_pending) drop(pending->socket);
    m_pending.clear();
    drop(m_redirect);
    finish(RedirectOutcome{.closed = true, .params = {}});
  }

  // Answers the redirect once and lets its connection close after the page has gone out.
  void answer(const QByteArray& html) {
    QPointer<QTcpSocket> socket = m_redirect;
    // Cleared so that a second answer does nothing and a later close() does not abort the
    // connection while the page is still going out.
    m_redirect = nullptr;
    if (!socket) return;
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                       "Connection: close\r\nContent-Length: " +
                       QByteArray::number(html.size()) + "\r\n\r\n" + html;
    closeAfterWriting(socket, reply);
  }

  // Lets one coroutine wait at a time, as there is a single m_waiting. The listener is already
  // open while connect asks for the address, so an outcome may exist before the wait; await_ready
  // then skips the suspension.
  struct Awaiter {
    RedirectListener* listener;
    bool await_ready() const noexcept { return listener->m_outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) { listener->m_waiting = waiting; }
    RedirectOutcome await_resume() const { return *listener->m_outcome; }
  };
  // The first complete request's query parameters, or closed.
  Awaiter next() { return Awaiter{this}; }

 private:
  struct Pending {
    QPointer<QTcpSocket> socket;
    QByteArray head;
    std::unique_ptr<TimerHandle> silence;
  };

  void acceptPending() {
    // Loops because one signal may stand for several queued connections.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
      if (m_outcome) {
        drop(socket);
        continue;
      }
      auto pending = std::make_unique<Pending>();
      pending->socket = socket;
      // Stays valid while the vector grows, since the vector holds pointers and the Pending itself
      // does not move.
      Pending* raw = pending.get();
      m_pending.push_back(std::move(pending));
      armSilence(raw);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, raw] { onReadable(raw); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, raw] { forget(raw); });
    }
  }

  // Runs on accept and again after each read that leaves the head incomplete; the new handle takes
  // the old one's place.
  void armSilence(Pending* pending) {
    pending->silence = m_clock.singleShot(
        std::chrono::duration_cast<Clock::Duration>(CloudBackupOAuth::kSilentConnectionLimit),
        [this, pending] { forget(pending); });
  }

  // Sends the last bytes of a connection and lets it close once they are out; off the listener, so
  // that closing the listener does not cut them short.
  static void closeAfterWriting(QTcpSocket* socket, const QByteArray& bytes) {
    socket->disconnect();
    socket->write(bytes);
    socket->flush();
    socket->setParent(nullptr);
    // Connected before the disconnect call, which may finish at once. The state check below covers
    // a socket that was already unconnected and will not signal again.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
  }

  void onReadable(Pending* pending) {
    if (!pending->socket) return;
    pending->head += pending->socket->readAll();
    const qsizetype end = pending->head.indexOf("\r\n\r\n");
    // The limit includes the four bytes of the blank line: a complete head of exactly
    // kRequestHeadLimit bytes passes, one byte more is refused. An unfinished head is refused once
    // it exceeds the limit.
    const bool tooLong = end < 0 ? pending->head.size() > CloudBackupOAuth::kRequestHeadLimit
                                 : end + 4 > CloudBackupOAuth::kRequestHeadLimit;
    if (tooLong) {
      QTcpSocket* socket = pending->socket;
      // Taken out first, so that forget erases the entry without aborting the socket that still
      // has to carry the 431 reply.
      pending->socket = nullptr;
      forget(pending);
      closeAfterWriting(
          socket, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    if (end < 0) {
      armSilence(pending);
      return;
    }
    const QByteArray requestLine = pending->head.left(pending->head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    // "GET /?code=abc&state=xyz HTTP/1.1" splits into three parts, the second being the target. A
    // line without a target gives no parameters, which connect refuses at its state check.
    Params params = parts.size() >= 2 ? queryOf(parts.at(1)) : Params{};
    m_redirect = pending->socket;
    pending->socket = nullptr;
    m_redirect->disconnect();  // its handlers name `pending`, which goes below
    m_server->close();
    for (auto& other : m_pending) drop(other->socket);
    m_pending.clear();  // `pending` is gone from here on
    finish(RedirectOutcome{.closed = false, .params = std::move(params)});
  }

  void forget(Pending* pending) {
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
      // Only addresses are compared, so a pointer whose entry has already been erased is not
      // followed and nothing happens.
      if (it->get() != pending) continue;
      drop((*it)->socket);
      m_pending.erase(it);  // may run inside the pending's own timer: the handle allows that
      return;
    }
  }

  static void drop(QPointer<QTcpSocket>& socket) {
    if (!socket) return;
    QTcpSocket* s = socket;
    socket = nullptr;
    drop(s);
  }
  static void drop(QTcpSocket* socket) {
    // Handlers go first because abort can emit disconnected at once, and forget would then erase
    // from m_pending while close() walks it. Deletion is deferred, as this may run inside the
    // socket's own signal.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
  }

  // Resumes the waiting sign-in from the event loop, never from inside a socket's or timer's own
  // callback, which the resumed code may tear down.
  void finish(RedirectOutcome outcome) {
    // The first outcome wins: a close() after the redirect still drops sockets but leaves the
    // parameters as they were.
    if (m_outcome) return;
    m_outcome = std::move(outcome);
    // The exchange makes a second resume impossible. Queued on m_server, the call is discarded if
    // the listener is destroyed before it runs.
    if (auto waiting = std::exchange(m_waiting, {}))
      QMetaObject::invokeMethod(m_server.get(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }

  Clock& m_clock;
  std::unique_ptr<QTcpServer> m_server;
  std::vector<std::unique_ptr<Pending>> m_pending;
  QPointer<QTcpSocket> m_redirect;
  std::optional<RedirectOutcome> m_outcome;
  std::coroutine_handle<> m_waiting;
};

}  // namespace
}  // namespace cloud_backup_oauth

// Rounds up to whole 32-bit words and copies only the bytes asked for: 5 bytes draw 2 words and
// use 5 of their 8 bytes. Without padding, 64 bytes give 86 characters and 24 give 32.
QString CloudBackupOAuth::_randomUrlToken(int byteCount) {
  std::vector<quint32> words((byteCount + 3) / 4);
  QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
  QByteArray bytes(byteCount, Qt::Uninitialized);
  std::memcpy(bytes.data(), words.data(), size_t(byteCount));
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The S256 challenge of PKCE: the hash's 32 bytes become 43 characters. The challenge goes out at
// the start and the verifier only with the code, which ties the exchange to whoever began the
// sign-in.
QString CloudBackupOAuth::_codeChallenge(const QString& verifier) {
  const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<CloudStorageConnectionStatus> CloudBackupOAuth::connect(CloudStorageProvider provider, Context context) {
  using cloud_backup_oauth::RedirectListener;
  const QString verifier = _randomUrlToken(64);
  const QString challenge = _codeChallenge(verifier);
  const QString state = _randomUrlToken(24);

  RedirectListener listener(*context.clock);
  listener.listen(context.port);  // a failure here leaves nothing open
  // Read back from the server, because with port 0 the system picks the port. The host matches the
  // IPv4 loopback address that listen binds.
  const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(listener.port());

  const QString address = co_await context.client->cloudStorage.startOAuth(provider, redirectUri, state, challenge);
  // Strict parsing rejects a malformed address instead of repairing it; this and the next check
  // come before anything is opened.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) throw CloudSignInError(QStringLiteral("The sign-in address from the server could not be read."));
  if (!isWebUrl(url)) throw CloudSignInError(QStringLiteral("The sign-in address from the server is not a web address."));
  if (!context.opener->openUrl(url)) throw CloudSignInError(QStringLiteral("Could not open the browser to sign in."));

  bool timedOut = false;
  auto deadline = context.clock->singleShot(std::chrono::duration_cast<Clock::Duration>(kAuthorizationWait),
                                            [&listener, &timedOut] {
                                              timedOut = true;
                                              listener.close();
                                            });
  const cloud_backup_oauth::RedirectOutcome redirect = co_await listener.next();
  // Ends the time limit with the wait. Firing later, it would close the listener during the
  // exchange and drop the browser's connection before its page was sent.
  deadline.reset();
  if (redirect.closed)
    throw CloudSignInError(timedOut ? QStringLiteral("Timed out waiting for authorization.")
                                    : QStringLiteral("The sign-in window closed before finishing."));

  // The browser learns the outcome too, but only a redirect that passed every check (and whose
  // exchange the server accepted) reads as connected.
  auto refuse = [&listener](const QString& message) {
    listener.answer(cloud_backup_oauth::unfinishedPage(message));
    return CloudSignInError(message);
  };
  const auto& params = redirect.params;
  if (auto error = params.find(QStringLiteral("error")); error != params.end())
    throw refuse(QStringLiteral("Authorization was denied (") + error->second + QStringLiteral(")."));
  // Ties the redirect to this sign-in: a missing state is refused like a wrong one, before the
  // code is looked at.
  const auto returnedState = params.find(QStringLiteral("state"));
  if (returnedState == params.end() || returnedState->second != state)
    throw refuse(QStringLiteral("Security check failed (state mismatch)."));
  const auto code = params.find(QStringLiteral("code"));
  if (code == params.end() || code->second.isEmpty()) throw refuse(QStringLiteral("No authorization code was returned."));

  std::optional<CloudStorageConnectionStatus> status;
  try {
    // Repeats the redirect address given at the start, since OAuth expects both to match, and
    // reveals the verifier for the first time.
    status = co_await context.client->cloudStorage.completeOAuth(provider, code->second, verifier, redirectUri);
  } catch (...) {
    listener.answer(cloud_backup_oauth::unfinishedPage(describeException(std::current_exception())));
    throw;
  }
  listener.answer(cloud_backup_oauth::connectedPage());
  listener.close();
  co_return std::move(*status);
}

state::Override cloudStorageSignInOverride() {
  // Captured by the function below, which keeps the opener alive behind the raw pointer in
  // Context. The client and the clock are read anew at each sign-in.
  auto opener = std::make_shared<DesktopUrlOpener>();
  return cloudStorageSignInProvider.overrideWithValue(
      CloudStorageSignIn([opener](state::SharedRef ref, CloudStorageProvider provider) {
        return CloudBackupOAuth::connect(provider, CloudBackupOAuth::Context{.client = ref->read(serverClientProvider),
                                                                              .opener = opener.get(),
                                                                              .clock = ref->read(clockProvider)});
      }));
}

}  // namespace qv
