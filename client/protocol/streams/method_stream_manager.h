#pragma once

// All method streams of the process share one websocket: opened with the first stream, closed when
// the last one ends. Runs on the UI thread.

#include "client/protocol/call_arguments.h"
#include "platform/async/task_fwd.h"
#include "platform/json/json_fwd.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtGlobal>

#include <chrono>
#include <memory>

class QWebSocket;

namespace qv {

class Clock;
class KeyProvider;
class MethodStream;
class TimerHandle;

struct MethodStreamTimings {
  std::chrono::milliseconds connectAttempt{5000};
  std::chrono::milliseconds keepAlive{20000};
  std::chrono::milliseconds idle{40000};
  // An open the server never answers fails after this instead of pending forever.
  std::chrono::milliseconds openAnswer{30000};
  // The largest message the server may send; a larger one ends the connection.
  qint64 maxMessageBytes = 16ll * 1024 * 1024;
};

class MethodStreamManager : public QObject {
  Q_OBJECT
 public:
  MethodStreamManager(QUrl apiUrl, Clock& clock, QObject* parent = nullptr);
  ~MethodStreamManager() override;

  // http -> ws, https -> wss, path "/v1/websocket"; the rest of the API URL stays.
  static QUrl streamUrl(const QUrl& apiUrl);

  void setKeyProvider(KeyProvider* provider) { m_keyProvider = provider; }
  void setTimings(const MethodStreamTimings& timings) { m_timings = timings; }

  // Returns at once; connecting and opening go on afterwards and a failure arrives on the stream.
  std::unique_ptr<MethodStream> open(QString endpoint, QString method, CallArguments arguments);

  bool isConnected() const;

 signals:
  void connectAttemptFinished(const QString& error);  // empty when connected

 private:
  friend class MethodStream;
  enum class State { absent, connecting, open };
  struct Entry {
    QPointer<MethodStream> stream;
    QString endpoint, method, cid;
    QByteArray argsText;
    bool retried = false;
    bool sent = false;     // the open went out
    bool pending = true;   // no answer yet
    std::unique_ptr<TimerHandle> answerTimer;
  };

  QCoro::Task<void> runOpen(QPointer<MethodStream> stream, QByteArray argsText, bool retried);
  QCoro::Task<void> refreshAndReopen(QPointer<MethodStream> stream, QByteArray argsText);
  QString keyOf(const QString& cid, const QString& endpoint, const QString& method) const;
  QCoro::Task<QString> connectIfNeeded();
  void startConnecting();
  void onTextMessage(const QString& text);
  void handleMessage(const QString& type, const Json& data);
  // Ends the one stream a message that could not be handled names (answered with "cmsc" "error"); a
  // message naming no open stream is only logged.
  void failNamedStream(const Json& data, const QString& failure);
  void onAnswer(const QString& key, const QString& res);
  void startAttemptTimer();
  void onAttemptTimeout();
  void onIdleCheck();
  void sendFrame(const char* type, const Json* data);
  void sendIncoming(MethodStream& stream);  // held values and the input's end, once accepted
  void sendMessage(MethodStream& stream, const QByteArray& envelope);
  void streamCancelled(MethodStream& stream, bool notify);
  void endStream(MethodStream* stream, std::exception_ptr error, bool notify = true);
  void sendClose(const Entry& entry, const char* reason);
  void onAnswerTimeout(const QString& key);
  void closeIfUnused();
  void closeConnection(const QString& failure);

  QUrl m_url;
  Clock& m_clock;
  KeyProvider* m_keyProvider = nullptr;
  MethodStreamTimings m_timings;
  State m_state = State::absent;
  QWebSocket* m_socket = nullptr;
  std::unique_ptr<TimerHandle> m_attemptTimer, m_pingTimer, m_idleTimer;
  std::int64_t m_lastReceived = 0;
  QHash<QString, std::shared_ptr<Entry>> m_entries;  // by "<cid>:<endpoint>:<method>"
  bool m_attemptPending = false;
};

}  // namespace qv
