/*
 * Runs the chat of one team: it seeds the unread count from the server, then opens a reconnecting
 * stream whose messages are added to the state. build waits for the session author to settle
 * before it queues the seeding, and the stream opens even when the seeding failed. Seeding comes
 * first because it overwrites the count that incoming messages then raise. m_alive stands for one
 * build: callbacks hold it weakly and stop once _cleanup has reset it.
 */
#include "studio/providers/chat_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

#include <QCoreApplication>
#include <QDebug>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// The two callbacks use the notifier, so they run only while alive has not expired, which is
// checked again after the wait. A profile error takes the same path as a failed count call: it is
// logged, the count stays, and connect still runs.
QCoro::Task<void> seedUnreadCount(std::weak_ptr<bool> alive, Client* client, Uuid teamId,
                                  std::exception_ptr profileError, std::function<void(std::int64_t)> seeded,
                                  std::function<void()> connect) {
  try {
    if (profileError) std::rethrow_exception(profileError);
    QCoro::Task<std::int64_t> unread = client->chat.getUnreadCount(teamId);
    const std::int64_t count = co_await std::move(unread);
    if (alive.expired()) co_return;
    seeded(count);
  } catch (...) {
    if (alive.expired()) co_return;
    qDebug().noquote() << QStringLiteral("ChatNotifier: failed to seed unread count: ") +
                              describeException(std::current_exception());
  }
  // Outside the try block, so an error from connecting is not logged as a failed seeding.
  connect();
}

// Works without the notifier, so it may finish after that is gone. On a failure the local count
// stays at zero.
QCoro::Task<void> markReadOnServer(Client* client, Uuid teamId) {
  try {
    QCoro::Task<> read = client->chat.markRead(teamId);
    co_await std::move(read);
  } catch (...) {
    qDebug().noquote() << QStringLiteral("ChatNotifier: markRead failed: ") +
                              describeException(std::current_exception());
  }
}

}  // namespace

ChatNotifier::ChatNotifier(Uuid teamId) : m_teamId(std::move(teamId)) {}

ChatNotifier::~ChatNotifier() { _cleanup(); }

ChatState ChatNotifier::build(state::Ref& ref) {
  // A rebuild after an invalidation starts over as a fresh notifier would.
  _cleanup();
  // The _cleanup above has just set this flag, so it has to be cleared for the new build.
  m_disposed = false;
  // A fresh token: callbacks left from the previous build hold the old one and stay expired.
  m_alive = std::make_shared<bool>(true);
  m_receivedIds.clear();
  m_authorId.reset();
  m_initialised = false;
  ref.onDispose([this, alive = std::weak_ptr<bool>(m_alive)] {
    // A hook left from an earlier build finds its token expired and does not tear down the current
    // stream.
    if (!alive.expired()) _cleanup();
  });
  m_client = ref.read(serverClientProvider);
  m_clock = ref.read(clockProvider);
  // Messages sent up to this moment are history, left to the seeded count; only later ones raise
  // it.
  _liveThreshold = m_clock->now();
  ref.listen(
      sessionAuthorProvider,
      [this, alive = std::weak_ptr<bool>(m_alive)](const auto*, const state::AsyncValue<AuthorProfile>& profile) {
        // Acts once per build, on the first profile that is no longer loading. An error settles it
        // too: the chat then runs without a known author, and the author's own new messages count
        // as unread.
        if (alive.expired() || m_initialised || profile.isLoading()) return;
        m_initialised = true;
        if (profile.hasData()) m_authorId = profile.value->id;
        // Run after the build has published its first state.
        QMetaObject::invokeMethod(
            qApp, [this, alive, error = profile.hasData() ? nullptr : profile.error] {
              // Checked again, since the notifier can be torn down between queueing and running.
              if (alive.expired()) return;
              seedUnreadCount(
                  alive, m_client, m_teamId, error,
                  [this](std::int64_t count) {
                    ChatState next = _next();
                    next.unreadCount = count;
                    setState(std::move(next));
                  },
                  [this] { _connect(); });
            },
            Qt::QueuedConnection);
      },
      true);
  return ChatState{};
}

// The start of each state change here: a copy of the current state without its error, so an error
// text lasts only until the next change.
ChatState ChatNotifier::_next() const {
  ChatState next = state();
  next.error.reset();
  return next;
}

void ChatNotifier::_connect() {
  if (m_disposed) return;
  m_stream.reset();
  // Copied to locals so that the factory, which the stream can call again to reconnect, does not
  // depend on the notifier.
  Client* client = m_client;
  const Uuid teamId = m_teamId;
  m_stream = std::make_unique<ReconnectingStream>(
      *m_clock, [client, teamId] { return std::unique_ptr<MethodStream>(client->chat.connect<ChatMessage>(teamId).release()); },
      // An empty text keeps the chat channel open without posting anything.
      [](MethodStream& stream) { stream.sendText(QString()); });
  // The stream is its own context object, so both connections end when it is destroyed. Values
  // that are not a ChatMessage are ignored.
  QObject::connect(m_stream.get(), &ReconnectingStream::received, m_stream.get(), [this](const std::any& value) {
    if (const auto* message = std::any_cast<ChatMessage>(&value)) _onMessage(*message);
  });
  QObject::connect(m_stream.get(), &ReconnectingStream::disconnected, m_stream.get(),
                   [this](const std::exception_ptr& error) { _onDisconnected(error); });
  m_stream->start();
}

void ChatNotifier::_onMessage(const ChatMessage& message) {
  if (m_disposed) return;
  ChatState next = _next();
  next.connected = true;
  // An id seen before adds nothing, so a message delivered again only marks the chat connected.
  // With a threshold of 10:00 and 3 unread, another author's message of 10:05 makes it 4; one of
  // 9:58, or the author's own, is added without counting.
  if (m_receivedIds.insert(message.id.toString()).second) {
    const bool live = message.sentAt > _liveThreshold;
    const bool own = m_authorId && message.authorId && *message.authorId == *m_authorId;
    next.messages.push_back(message);
    if (live && !own) ++next.unreadCount;
  }
  setState(std::move(next));
}

void ChatNotifier::_onDisconnected(const std::exception_ptr& error) {
  if (m_disposed) return;
  ChatState next = _next();
  next.connected = false;
  // A disconnect without an error only clears the connected mark and shows no text.
  if (error) {
    const QString text = describeException(error);
    qDebug().noquote() << QStringLiteral("ChatNotifier error: ") + text;
    next.error = text;
  }
  setState(std::move(next));
}

// True means the text was handed to an open channel, not that the server accepted it. Nothing is
// added to the messages here; that happens only in _onMessage.
bool ChatNotifier::send(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || m_disposed || !m_stream) return false;
  MethodStream* channel = m_stream->current();
  // Without an open channel the text is refused and not queued, so the caller has to keep it.
  if (!channel || channel->isEnded()) return false;
  channel->sendText(trimmed);
  return true;
}

void ChatNotifier::markRead() {
  if (m_disposed) return;
  ChatState next = _next();
  next.unreadCount = 0;
  setState(std::move(next));
  // Started but not awaited: the count is already zero on screen, and the task handles its own
  // errors.
  markReadOnServer(m_client, m_teamId);
}

// May run more than once. The flag and the token go before the stream, so a callback set off by
// destroying the stream already finds the notifier closed.
void ChatNotifier::_cleanup() {
  m_disposed = true;
  m_alive.reset();
  m_stream.reset();
}

const state::Family<state::NotifierProvider<ChatNotifier>, Uuid> chatProvider(
    [](Uuid teamId) { return std::make_unique<ChatNotifier>(teamId); },
    {.name = QStringLiteral("chatProvider"), .autoDispose = true, .accountData = true});

}  // namespace qv
