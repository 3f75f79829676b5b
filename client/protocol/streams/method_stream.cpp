/*
 * Keeps the subscriber's side of a stream: outgoing envelopes and the state of the input go to the
 * manager once the server has accepted the open, and wait in the stream until then. Ending goes
 * through the manager, which also tells the server.
 */
#include "client/protocol/streams/method_stream.h"

#include "client/protocol/streams/method_stream_manager.h"
#include "platform/json/json.h"

namespace qv {

MethodStream::MethodStream(MethodStreamManager& manager, QString endpoint, QString method)
    : m_manager(&manager), m_endpoint(std::move(endpoint)), m_method(std::move(method)) {}

MethodStream::~MethodStream() {
  if (!m_ended && m_manager) m_manager->streamCancelled(*this, false);
}

void MethodStream::cancel() {
  if (m_ended) return;
  if (m_manager) {
    m_manager->streamCancelled(*this, true);
  } else {
    // A stream still waiting for a connection has no entry in the manager's table, so the
    // manager's destructor does not end it. It ends here instead.
    m_ended = true;
    emit ended();
  }
}

void MethodStream::sendText(const QString& text) {
  Json envelope = Json::object();
  envelope["className"] = "String";
  envelope["data"] = text.toStdString();
  sendEnvelope(dumpJson(envelope));
}

void MethodStream::sendEnvelope(QByteArray envelope) {
  if (m_ended || m_incoming != Incoming::open) return;
  if (m_accepted && m_manager) {
    m_manager->sendMessage(*this, envelope);
  } else {
    m_held.push_back(std::move(envelope));
  }
}

void MethodStream::closeIncoming() {
  if (m_ended || m_incoming != Incoming::open) return;
  m_incoming = Incoming::done;
  if (m_accepted && m_manager) m_manager->sendIncoming(*this);
}

void MethodStream::failIncoming(std::exception_ptr error) {
  if (m_ended || m_incoming != Incoming::open) return;
  m_incoming = Incoming::failed;
  m_incomingError = std::move(error);
  if (m_accepted && m_manager) m_manager->sendIncoming(*this);
}

}  // namespace qv
