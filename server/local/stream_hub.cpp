/*
 * Serves the method streams over adopted websockets: text frames come in through onText(), which
 * opens, feeds or closes a stream, and changes go out through push(), which wraps a record for one
 * stream. The calls that announce something walk the open streams with eachStream() and pick by
 * endpoint and key, asking mayStay() before they deliver. Two pieces of state tie this together:
 * the streams of each peer, with their remembered access answers, and m_presence, the last known
 * status of each author who sent one. accessChanged() clears the remembered answers, and recheck()
 * later closes what no longer holds. Streams are erased only outside a walk over them, and before
 * leftPresence() looks for those that remain.
 */
#include "server/local/stream_hub.h"

#include "server/local/access.h"
#include "server/local/call_context.h"
#include "server/local/call_error.h"
#include "server/local/store.h"

#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/chat_message.h"
#include "client/protocol/definitions/presence_message.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/record_codec.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QTimer>
#include <QWebSocket>

namespace qv::server {

namespace {

// 1024 * 1024 is 1,048,576 bytes, the largest message adopt() lets a socket take in; QWebSocket
// itself ends a connection that goes beyond it.
constexpr qint64 kMaxFrameBytes = 1024 * 1024;

// A chat message as the streams send it: with its writer's pen name and picture, looked up as it goes out
// so that a changed pen name shows on old messages too.
Json withAuthor(const Store& store, Json message) {
  // A message without a text "authorId", or whose author has no profile to show, goes out as it
  // is, with no "author" key added.
  const auto id = message.find("authorId");
  if (id == message.end() || !id->is_string()) return message;
  if (const auto author = Access::shownProfile(store, jsonToQString(id->get<std::string>()))) message["author"] = toJson(*author);
  return message;
}

// A key that is absent and one that holds something other than text both give an empty string, so
// callers need only one check for either.
QString textOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? jsonToQString(it->get<std::string>()) : QString();
}

bool validUuid(const QString& text) {
  Uuid out;
  return Uuid::tryParse(text, out);
}

Timestamp now() { return Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()); }

}  // namespace

// Only references are kept, so the store and the accounts must outlive the hub.
StreamHub::StreamHub(Store& store, Accounts& accounts, QObject* parent)
    : QObject(parent), m_store(store), m_accounts(accounts) {}

// The sockets are children of the hub and are deleted by QObject's destructor, after m_peers is
// gone. Cutting their signals here means no handler can run against a destroyed peer list.
StreamHub::~StreamHub() {
  for (auto& peer : m_peers) {
    if (peer->socket) peer->socket->disconnect(this);
  }
}

// Takes ownership of the socket. The peer lives on the heap, so the raw pointer held by the
// message handler stays good while m_peers grows and moves its elements; it ends when drop()
// erases the peer, which cuts the signals first.
void StreamHub::adopt(QWebSocket* socket) {
  socket->setParent(this);
  socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
  auto peer = std::make_unique<Peer>();
  peer->socket = socket;
  Peer* raw = peer.get();
  m_peers.push_back(std::move(peer));
  connect(socket, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { onText(*raw, text); });
  connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
}

void StreamHub::drop(QWebSocket* socket) {
  // The authors whose presence streams were on this socket...
  QStringList leaving;
  for (const auto& peer : m_peers) {
    if (peer->socket != socket) continue;
    for (const auto& [cid, stream] : peer->streams) {
      if (stream.endpoint == u"presence") leaving << stream.caller.profileId;
    }
  }
  // The signals go before the peer does, since the message handler points at it. The socket is
  // deleted later rather than here because this runs inside its own disconnected signal.
  socket->disconnect(this);
  std::erase_if(m_peers, [socket](const std::unique_ptr<Peer>& peer) { return peer->socket == socket; });
  socket->deleteLater();
  // Asked only now that the peer is gone, so its own streams do not count as the author still
  // being here. With two studios open, losing one leaves the author's status alone.
  for (const QString& profileId : leaving) leftPresence(profileId);
}

// The stream that ended must already be erased, or it would be found here and keep its author
// online. An author who never sent a status has no entry in m_presence, and nothing is announced
// for them.
void StreamHub::leftPresence(const QString& profileId) {
  // An author is offline once none of their studios holds a presence stream open.
  bool stillHere = false;
  eachStream(QStringLiteral("presence"), [&](Peer&, const Stream& s) { stillHere = stillHere || s.caller.profileId == profileId; });
  if (!stillHere && m_presence.count(profileId)) setPresence(profileId, QStringLiteral("offline"), std::nullopt);
}

int StreamHub::openStreams() const {
  int count = 0;
  for (const auto& peer : m_peers) count += int(peer->streams.size());
  return count;
}

// A null `data` sends a frame of the type alone, as for "pong". The socket pointer is a QPointer,
// which turns null when the socket is deleted, and then nothing is sent.
void StreamHub::send(Peer& peer, const char* type, const Json* data) {
  if (!peer.socket) return;
  Json frame = Json::object();
  frame["type"] = type;
  if (data) frame["data"] = *data;
  peer.socket->sendTextMessage(QString::fromUtf8(dumpJson(frame)));
}

// A chat message goes out as
// {"type":"msm","data":{"en":"chat","m":"connect","cid":"...","o":{"className":"ChatMessage","data":{...}}}}:
// the cid tells the studio which stream it is for, and className how to read the record.
void StreamHub::push(Peer& peer, const Stream& stream, const QString& className, const Json& value) {
  Json data = Json::object();
  data["en"] = stream.endpoint.toStdString();
  data["m"] = "connect";
  data["cid"] = stream.cid.toStdString();
  Json envelope = Json::object();
  envelope["className"] = className.toStdString();
  envelope["data"] = value;
  data["o"] = std::move(envelope);
  send(peer, "msm", &data);
}

// `fn` may change a stream but must not add or erase one: the loops hold iterators into the peers
// and their maps. Code that closes streams collects them first for this reason.
template <class Fn>
void StreamHub::eachStream(const QString& endpoint, Fn fn) {
  for (auto& peer : m_peers) {
    for (auto& [cid, stream] : peer->streams) {
      if (stream.endpoint == endpoint) fn(*peer, stream);
    }
  }
}

void StreamHub::onText(Peer& peer, const QString& text) {
  Json frame;
  try {
    frame = parseJson(text.toUtf8());
  } catch (const std::exception&) {
    // Text that is not JSON becomes a null value, which has no type and so ends in the "brm"
    // answer below like any unknown frame.
    frame = Json();
  }
  const QString type = frame.is_object() ? textOf(frame, "type") : QString();
  const auto dataIt = frame.is_object() ? frame.find("data") : frame.end();
  const bool hasData = frame.is_object() && dataIt != frame.end() && dataIt->is_object();
  if (type == u"ping") {
    send(peer, "pong", nullptr);
  } else if (type == u"pong") {
  } else if (type == u"omsc" && hasData) {
    open(peer, *dataIt);
  } else if (type == u"msm" && hasData) {
    incoming(peer, *dataIt);
  } else if ((type == u"cmsc" || type == u"msse") && hasData) {
    // A whole stream closes only without "p"; the end of an input stream leaves it open.
    const auto it = dataIt->contains("p") ? peer.streams.end() : peer.streams.find(textOf(*dataIt, "cid"));
    if (it != peer.streams.end()) {
      // Both values are copied out before the erase destroys the stream they come from.
      const bool presence = it->second.endpoint == u"presence";
      const QString profileId = it->second.caller.profileId;
      peer.streams.erase(it);
      if (presence) leftPresence(profileId);
    }
  } else {
    Json data = Json::object();
    // Sends back at most the first 4096 characters of what was not understood, so a large bad
    // message does not cause an equally large answer.
    data["req"] = text.left(4096).toStdString();
    send(peer, "brm", &data);
  }
}

// The checks run in order and the first to fail names the result: endpoint and method, then the
// token, then the arguments, then the right to the subject. A bad token with a malformed cid is
// thus "authenticationFailed". Each outcome is answered with "omsr"; only a success leaves a
// stream behind.
void StreamHub::open(Peer& peer, const Json& data) {
  Stream stream;
  stream.endpoint = textOf(data, "en");
  stream.cid = textOf(data, "cid");
  const QString method = textOf(data, "m");
  Json args = Json::object();
  try {
    // "args" is JSON text inside the JSON frame, so it is parsed a second time. A failure leaves
    // null, which the is_object() check below turns into "invalidArguments".
    args = parseJson(textOf(data, "args").toUtf8());
  } catch (const std::exception&) {
    args = Json();
  }
  QString res = QStringLiteral("success");
  const auto caller = m_accounts.callerOf(textOf(data, "auth").toUtf8());
  static const QStringList kStreams{QStringLiteral("projectUpdates"), QStringLiteral("notificationUpdates"),
                                    QStringLiteral("presence"), QStringLiteral("chat"), QStringLiteral("releaseUpdates")};
  if (!kStreams.contains(stream.endpoint) || method != u"connect") {
    res = QStringLiteral("endpointNotFound");
  } else if (!caller) {
    res = QStringLiteral("authenticationFailed");
  } else if (!args.is_object() || !validUuid(stream.cid)) {
    res = QStringLiteral("invalidArguments");
  } else {
    stream.caller = *caller;
    // Presence and release streams have no key and need no more than a valid caller. A
    // notification stream must name the caller's own profile.
    if (stream.endpoint == u"projectUpdates") {
      stream.key = textOf(args, "projectId");
      if (!Access::maySeeProject(m_store, caller->profileId, stream.key)) res = QStringLiteral("authorizationDeclined");
    } else if (stream.endpoint == u"chat") {
      stream.key = textOf(args, "teamId");
      if (!Access::isTeamMember(m_store, caller->profileId, stream.key)) res = QStringLiteral("authorizationDeclined");
    } else if (stream.endpoint == u"notificationUpdates") {
      stream.key = textOf(args, "authorProfileId");
      if (stream.key != caller->profileId) res = QStringLiteral("authorizationDeclined");
    }
  }
  Json answer = Json::object();
  answer["cid"] = stream.cid.toStdString();
  answer["res"] = res.toStdString();
  answer["en"] = stream.endpoint.toStdString();
  answer["m"] = method.toStdString();
  // The answer goes out before anything is pushed, so the studio knows the stream is open when its
  // first records arrive.
  send(peer, "omsr", &answer);
  if (m_openLog) {
    // An unknown endpoint and bad arguments both end up as 400.
    const int status = res == u"success"                 ? 200
                       : res == u"authenticationFailed"  ? 401
                       : res == u"authorizationDeclined" ? 403
                                                         : 400;
    m_openLog(stream.endpoint + u'.' + method, status);
  }
  if (res != u"success") return;
  // Copied because the stream is moved from two lines below. A cid already open on this socket has
  // its stream replaced.
  const QString cid = stream.cid;
  const bool presence = stream.endpoint == u"presence";
  peer.streams[cid] = std::move(stream);
  Stream& opened = peer.streams[cid];
  // The checks above have just been passed, so mayStay() looks only at the token's expiry until
  // accessChanged() forgets this answer.
  opened.allowed = true;
  if (opened.endpoint == u"projectUpdates") {
    // maySeeProject() let the caller in; if they still may not read the project as a whole, they
    // hear only of records they may read one by one.
    opened.booksOnly = !Access::mayUseProject(m_store, opened.caller.profileId, opened.key, Need::read);
  }
  // A new presence stream learns at once where the authors who share a team or a book with its author
  // are; a chat stream gets the team's recent messages again.
  if (presence) {
    const auto found = Access::associatesOf(m_store, opened.caller.profileId);
    opened.associates = {found.begin(), found.end()};
    // The list is marked as learnt before the statuses are sent, so associates() will not compare
    // and send them again until access changes.
    opened.associatesFresh = true;
    for (const QString& profileId : opened.associates) {
      if (const auto it = m_presence.find(profileId); it != m_presence.end()) {
        push(peer, opened, QStringLiteral("AuthorPresence"), it->second);
      }
    }
  } else if (opened.endpoint == u"chat") {
    auto messages = m_store.children(QStringLiteral("ChatMessage"), opened.key);
    // With 250 messages this starts at 150 and sends 150 to 249; with 40 it starts at 0. They go
    // out oldest first, because children() sorts by the sending time that postChat() stores as
    // sort order.
    const std::size_t from = messages.size() > 100 ? messages.size() - 100 : 0;
    for (std::size_t i = from; i < messages.size(); ++i) {
      push(peer, opened, QStringLiteral("ChatMessage"), withAuthor(m_store, messages[i].json()));
    }
  }
}

void StreamHub::incoming(Peer& peer, const Json& data) {
  const auto it = peer.streams.find(textOf(data, "cid"));
  if (it == peer.streams.end()) {
    Json close = Json::object();
    close["en"] = data.value("en", "");
    close["m"] = data.value("m", "");
    close["cid"] = data.value("cid", "");
    close["cr"] = "error";
    send(peer, "cmsc", &close);
    return;
  }
  // The right is asked again for what comes in, not only for what goes out. closeStream() erases
  // the entry, so `it` must not be used after it.
  if (!mayStay(it->second)) {
    closeStream(peer, it->first);
    return;
  }
  // A copy, so the references handed on to postChat() and setPresence() do not point into the map.
  const Stream stream = it->second;
  const auto envelope = data.find("o");
  if (envelope == data.end() || !envelope->is_object()) return;
  const QString className = textOf(*envelope, "className");
  const Json value = envelope->value("data", Json());
  if (stream.endpoint == u"chat" && className == u"String" && value.is_string()) {
    // An empty text keeps the stream alive; anything else is a message to the team.
    const QString content = jsonToQString(value.get<std::string>()).trimmed();
    if (content.isEmpty()) return;
    // A message meets the caps of a call's texts. One that does not is answered on the stream with the
    // reason, as a text beside the team's messages, and the stream stays open for the next.
    try {
      Json texts = Json::object();
      // The text is checked as it was sent, before trimming, under the name of a call's argument;
      // what is stored is the trimmed content.
      texts["message"] = value;
      checkArgumentTexts(texts);
    } catch (const CallError& e) {
      push(peer, stream, QStringLiteral("String"), Json(e.message().toStdString()));
      return;
    }
    postChat(stream.caller, stream.key, content);
  } else if (stream.endpoint == u"presence" && className == u"PresenceMessage") {
    PresenceMessage message;
    try {
      message = fromJson<PresenceMessage>(value);
    } catch (const std::exception&) {
      // A presence message that cannot be decoded is dropped without an answer, and the stream
      // stays open.
      return;
    }
    // "ping" only keeps the stream alive.
    if (message.status != u"ping") setPresence(stream.caller.profileId, message.status, message.platform);
  }
}

void StreamHub::setPresence(const QString& profileId, const QString& status, const std::optional<QString>& platform) {
  AuthorPresence presence;
  presence.authorId = Uuid::parse(profileId);
  presence.status = status;
  presence.platform = platform;
  presence.updatedAt = now();
  if (const auto profile = m_store.record(QStringLiteral("AuthorProfile"), profileId)) {
    const Json json = profile->json();
    // The pen name is taken as it stands now and kept in m_presence with the status, so a later
    // change of name shows with the author's next status.
    if (json.contains("penName") && json["penName"].is_string()) presence.penName = jsonToQString(json["penName"].get<std::string>());
  }
  const Json value = toJson(presence);
  // Stored before the walk, because associates() may send a newly gained author's status from
  // m_presence and must find this one there.
  m_presence[profileId] = value;
  eachStream(QStringLiteral("presence"), [&](Peer& other, Stream& s) {
    // The author's own streams are skipped. associates() comes last since it can itself push to
    // the stream, which must first have passed mayStay().
    if (s.caller.profileId == profileId || !mayStay(s) || !associates(other, s).count(profileId)) return;
    push(other, s, QStringLiteral("AuthorPresence"), value);
  });
}

// Stores the message, then tells the team; when storing fails nobody hears of it, so no stream
// shows a message that a later open would not find.
void StreamHub::postChat(const Caller& caller, const QString& teamId, const QString& content) {
  ChatMessage message;
  message.teamId = Uuid::parse(teamId);
  message.authorId = Uuid::parse(caller.profileId);
  message.content = content;
  message.sentAt = now();
  StoredRecord record;
  record.kind = QStringLiteral("ChatMessage");
  record.id = message.id.toString();
  record.parent = teamId;
  record.owner = caller.profileId;
  // The sending time in milliseconds is the sort order, which gives children() the messages in the
  // order they were sent.
  record.sort = message.sentAt.millis();
  const Json value = toJson(message);
  record.body = QString::fromUtf8(dumpJson(value));
  try {
    m_store.put(record);
  } catch (const std::exception& e) {
    qWarning("Could not store a chat message: %s", e.what());
    return;
  }
  // The writer's name and picture are added only to what is sent; the stored body keeps just the
  // author's id.
  chatPosted(teamId, withAuthor(m_store, value));
}

void StreamHub::projectChanged(const QString& projectId, const QString& entityType, const QString& entityId,
                               const QString& fromSession) {
  ProjectEntityUpdate update;
  update.entityType = entityType;
  update.entityId = Uuid::parse(entityId);
  update.projectId = Uuid::parse(projectId);
  update.updatedAt = now();
  const Json value = toJson(update);
  // The changed record, looked up once for the streams that hear only of some books; a record that is
  // gone is not told to them.
  std::optional<std::optional<StoredRecord>> changed;
  auto inSharedBook = [&](const Stream& s) {
    // Turns the entity type into the store's kind by raising its first letter: "chapter" becomes
    // "Chapter".
    if (!changed) changed = m_store.record(entityType.left(1).toUpper() + entityType.mid(1), entityId);
    return *changed && (*changed)->project == projectId &&
           Access::mayUseRecord(m_store, s.caller.profileId, **changed, Need::read);
  };
  eachStream(QStringLiteral("projectUpdates"), [&](Peer& peer, Stream& s) {
    // mayStay() must run before booksOnly is read below, because it works that flag out afresh
    // when access has changed.
    if (s.key != projectId || s.caller.sessionId == fromSession || !mayStay(s)) return;
    if (s.booksOnly && !inSharedBook(s)) return;
    push(peer, s, QStringLiteral("ProjectEntityUpdate"), value);
  });
}

void StreamHub::notify(const QString& profileId, const Json& notification) {
  eachStream(QStringLiteral("notificationUpdates"), [&](Peer& peer, Stream& s) {
    if (s.key == profileId && mayStay(s)) push(peer, s, QStringLiteral("AppNotification"), notification);
  });
}

// Unlike projectChanged(), this leaves out no session: the writer's own chat streams receive the
// message too.
void StreamHub::chatPosted(const QString& teamId, const Json& message) {
  eachStream(QStringLiteral("chat"), [&](Peer& peer, Stream& s) {
    if (s.key == teamId && mayStay(s)) push(peer, s, QStringLiteral("ChatMessage"), message);
  });
}

bool StreamHub::sessionActive(const QString& sessionId) const {
  // Sign-out and a new password delete the session's row; a renewed token keeps its id.
  return m_store.firstRow(QStringLiteral("SELECT 1 FROM sessions WHERE id = ?"), {sessionId}).has_value();
}

// The expiry is compared on each call, as time passes without anyone calling accessChanged(); the
// rest is worked out once and remembered. A token that expires at 1000 still serves at 999 and no
// longer at 1000.
bool StreamHub::mayStay(Stream& stream) {
  if (stream.caller.accessExpires <= m_accounts.now()) return false;
  if (!stream.allowed) {
    bool allowed = sessionActive(stream.caller.sessionId);
    if (allowed && stream.endpoint == u"projectUpdates") {
      // A project stream can widen or narrow without closing: whole-project reading clears
      // booksOnly, while losing it leaves the stream open, for some books, as long as
      // maySeeProject() agrees.
      stream.booksOnly = !Access::mayUseProject(m_store, stream.caller.profileId, stream.key, Need::read);
      allowed = !stream.booksOnly || Access::maySeeProject(m_store, stream.caller.profileId, stream.key);
    } else if (allowed && stream.endpoint == u"chat") {
      allowed = Access::isTeamMember(m_store, stream.caller.profileId, stream.key);
    }
    stream.allowed = allowed;
  }
  return *stream.allowed;
}

// Compares the old list with the current one and sends only the difference. If it held A and B and
// now holds B and C, A is sent as offline, C with its stored status, and B not at all. Authors
// without a stored status are passed over both ways.
const std::set<QString>& StreamHub::associates(Peer& peer, Stream& stream) {
  if (stream.associatesFresh) return stream.associates;
  const auto found = Access::associatesOf(m_store, stream.caller.profileId);
  std::set<QString> current(found.begin(), found.end());
  for (const QString& gone : stream.associates) {
    if (current.count(gone) || !m_presence.count(gone)) continue;
    // Nothing more of them, not even their pen name: only that they left this author's view.
    AuthorPresence offline;
    offline.authorId = Uuid::parse(gone);
    offline.status = QStringLiteral("offline");
    offline.updatedAt = now();
    push(peer, stream, QStringLiteral("AuthorPresence"), toJson(offline));
  }
  for (const QString& added : current) {
    if (stream.associates.count(added)) continue;
    if (const auto it = m_presence.find(added); it != m_presence.end()) push(peer, stream, QStringLiteral("AuthorPresence"), it->second);
  }
  // Replaced only after both loops, which need the old list to tell who left and who came.
  stream.associates = std::move(current);
  stream.associatesFresh = true;
  return stream.associates;
}

// Does nothing when the cid is not open. The profile id is copied and the stream erased before
// leftPresence(), which would otherwise count the closing stream as the author's presence.
void StreamHub::closeStream(Peer& peer, QString cid) {
  const auto it = peer.streams.find(cid);
  if (it == peer.streams.end()) return;
  Json data = Json::object();
  data["en"] = it->second.endpoint.toStdString();
  data["m"] = "connect";
  data["cid"] = cid.toStdString();
  data["cr"] = "error";
  send(peer, "cmsc", &data);
  const bool presence = it->second.endpoint == u"presence";
  const QString profileId = it->second.caller.profileId;
  peer.streams.erase(it);
  if (presence) leftPresence(profileId);
}

// Forgetting is immediate, so a delivery made before the recheck already asks afresh. The zero
// timer runs once control is back in the event loop, and several changes before then share one
// recheck.
void StreamHub::accessChanged() {
  for (auto& peer : m_peers) {
    for (auto& [cid, stream] : peer->streams) {
      stream.allowed.reset();
      stream.associatesFresh = false;
    }
  }
  // Asked once the call that changed access is done, so that what it kept is what counts.
  if (m_recheckPending) return;
  m_recheckPending = true;
  QTimer::singleShot(0, this, [this] {
    m_recheckPending = false;
    recheck();
  });
}

void StreamHub::recheck() {
  // Closing tells the others of an author gone offline, which asks their streams in turn: collect first.
  std::vector<std::pair<Peer*, QString>> closing;
  for (auto& peer : m_peers) {
    for (auto& [cid, stream] : peer->streams) {
      if (!mayStay(stream)) closing.emplace_back(peer.get(), cid);
    }
  }
  for (const auto& [peer, cid] : closing) closeStream(*peer, cid);
  // Runs after the closings, so the presence streams that remain learn their new associates now
  // instead of at the next status someone sends.
  for (auto& peer : m_peers) {
    for (auto& [cid, stream] : peer->streams) {
      if (stream.endpoint == u"presence") associates(*peer, stream);
    }
  }
}

void StreamHub::sessionEnded(const QString& sessionId) {
  // Collected first, because closeStream() erases from the maps being walked. The match is on the
  // session id alone, without asking the store.
  std::vector<std::pair<Peer*, QString>> closing;
  for (auto& peer : m_peers) {
    for (auto& [cid, stream] : peer->streams) {
      if (stream.caller.sessionId == sessionId) closing.emplace_back(peer.get(), cid);
    }
  }
  for (const auto& [peer, cid] : closing) closeStream(*peer, cid);
}

// mayStay() notices an expired token only when a stream is asked about, so this pass finds the
// quiet ones. It uses the same comparison, against one reading of the clock.
void StreamHub::closeExpired() {
  const qint64 now = m_accounts.now();
  std::vector<std::pair<Peer*, QString>> closing;
  for (auto& peer : m_peers) {
    for (auto& [cid, stream] : peer->streams) {
      if (stream.caller.accessExpires <= now) closing.emplace_back(peer.get(), cid);
    }
  }
  for (const auto& [peer, cid] : closing) closeStream(*peer, cid);
}

// Includes authors who are offline: leftPresence() stores that status like any other, and entries
// are not removed from m_presence.
std::vector<Json> StreamHub::presences() const {
  std::vector<Json> out;
  for (const auto& [id, value] : m_presence) out.push_back(value);
  return out;
}

}  // namespace qv::server
