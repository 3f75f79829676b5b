#pragma once

// One team's live chat: the conversation, whether the stream is up, and the unread count the title
// bar's chat button shows.

#include "client/protocol/definitions/chat_message.h"
#include "platform/state/family.h"
#include "platform/state/notifier.h"

#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qv {

class Client;
class Clock;
class ReconnectingStream;

struct ChatState {
  std::vector<ChatMessage> messages;  // in order of arrival
  bool connected = false;             // a message arrived on the current connection
  std::optional<QString> error;       // the last stream failure; any later change clears it
  std::int64_t unreadCount = 0;
};

class ChatNotifier : public state::Notifier<ChatState> {
 public:
  explicit ChatNotifier(Uuid teamId);
  ~ChatNotifier() override;

  ChatState build(state::Ref& ref) override;

  // Puts the trimmed text on the outgoing channel. False when nothing was sent: an empty text, or
  // no open channel (the caller keeps the text so the author can send it again).
  bool send(const QString& text);
  void markRead();

  const Uuid& teamId() const { return m_teamId; }
  Timestamp liveThreshold() const { return _liveThreshold; }

 private:
  void _initialise();
  void _connect();
  void _onMessage(const ChatMessage& message);
  void _onDisconnected(const std::exception_ptr& error);
  void _cleanup();
  ChatState _next() const;  // the current state with the error cleared

  Uuid m_teamId;
  Client* m_client = nullptr;
  Clock* m_clock = nullptr;
  Timestamp _liveThreshold;
  std::optional<Uuid> m_authorId;
  std::set<QString> m_receivedIds;
  std::unique_ptr<ReconnectingStream> m_stream;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  bool m_initialised = false;
  bool m_disposed = false;
};

// One notifier per team while something watches it.
extern const state::Family<state::NotifierProvider<ChatNotifier>, Uuid> chatProvider;

}  // namespace qv
