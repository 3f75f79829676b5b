#pragma once

// One method stream as its subscriber sees it: values the server pushes, then one end (after an
// error or not). The subscriber owns it; deleting it or calling cancel() closes the stream.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <exception>
#include <memory>
#include <vector>

#include "platform/core/errors.h"

namespace qv {

class MethodStreamManager;

// A stream failure worded by the stream transport ("Method stream connection idle timeout", ...).
class MethodStreamError : public Error {
 public:
  using Error::Error;
};

class MethodStream : public QObject {
  Q_OBJECT
 public:
  ~MethodStream() override;

  const QString& endpoint() const { return m_endpoint; }
  const QString& method() const { return m_method; }
  bool isEnded() const { return m_ended; }
  void cancel();

  // The input stream "incoming". Values sent before the server accepted the open are held and go
  // out in order right after its answer.
  void sendText(const QString& text);
  // {"className": ..., "data": ...} as compact JSON text.
  void sendEnvelope(QByteArray envelope);
  void closeIncoming();
  void failIncoming(std::exception_ptr error);

 signals:
  void received(const std::any& value);
  // Always followed by ended().
  void failed(const std::exception_ptr& error);
  void ended();

 private:
  friend class MethodStreamManager;
  MethodStream(MethodStreamManager& manager, QString endpoint, QString method);

  enum class Incoming { open, done, failed, cancelled };
  QPointer<MethodStreamManager> m_manager;
  QString m_endpoint;
  QString m_method;
  QString m_key;  // "<cid>:<endpoint>:<method>" once the open is sent
  bool m_accepted = false;
  bool m_ended = false;
  std::vector<QByteArray> m_held;
  Incoming m_incoming = Incoming::open;
  std::exception_ptr m_incomingError;
};

// A method stream whose values are records of one type. Values of another type are passed over.
template <class T>
class TypedStream {
 public:
  explicit TypedStream(MethodStream* stream) : m_stream(stream) {}
  MethodStream& raw() const { return *m_stream; }
  MethodStream* release() { return m_stream.release(); }
  template <class Fn>
  QMetaObject::Connection onValue(QObject* context, Fn fn) {
    return QObject::connect(m_stream.get(), &MethodStream::received, context, [fn](const std::any& value) {
      if (const T* typed = std::any_cast<T>(&value)) fn(*typed);
    });
  }

 private:
  std::unique_ptr<MethodStream> m_stream;
};

}  // namespace qv
