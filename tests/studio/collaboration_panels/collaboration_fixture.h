#pragma once

// A container wired to the server double and a fake clock, with an author profile the test sets. The
// lists and writes a test checks go on to the local server through LocalBacking; the double keeps the
// method streams it scripts message by message (chat, presence, pushed notifications: the replay
// threshold and the statuses are the studio's own clock's and choice) and the faults a test scripts.

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/fake_clock.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/server_client_provider.h"
#include "client/protocol/definitions/chat_message.h"
#include "platform/json/json.h"
#include "server/local/store.h"
#include "tests/server/server_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <optional>

namespace qvtest {

class TestProfileNotifier : public qv::state::Notifier<qv::state::AsyncValue<qv::AuthorProfile>> {
 public:
  qv::state::AsyncValue<qv::AuthorProfile> build(qv::state::Ref&) override {
    return qv::state::AsyncValue<qv::AuthorProfile>::loading();
  }
  void set(qv::state::AsyncValue<qv::AuthorProfile> value) { setState(std::move(value)); }
};
inline const qv::state::NotifierProvider<TestProfileNotifier> testProfileProvider;

class StaticConnectivity : public qv::ConnectivitySource {
 public:
  std::optional<QStringList> result;
  std::optional<QStringList> check() override { return result; }
  void report(const QStringList& kinds) {
    result = kinds;
    emit changed(kinds);
  }
};

inline qv::AuthorProfile profileNamed(const char* id, const char* penName) {
  qv::AuthorProfile p;
  p.id = qv::Uuid::parse(QString::fromLatin1(id));
  p.authUserId = qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000001"));
  p.penName = QString::fromLatin1(penName);
  return p;
}

inline constexpr const char* kMeId = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kOtherId = "22222222-2222-4222-8222-222222222222";
inline constexpr const char* kTeamId = "33333333-3333-4333-8333-333333333333";

struct CollaborationFixture {
  FakeServer server;
  qv::FakeClock clock;
  qv::Client client{server.apiUrl().toString(), &clock};
  std::shared_ptr<StaticConnectivity> connectivity = std::make_shared<StaticConnectivity>();
  std::optional<qv::AuthorProfile> appContextAuthor;
  qv::state::Container container{{
      qv::serverClientProvider.overrideWithValue(&client),
      qv::clockProvider.overrideWithValue(&clock),
      qv::sessionAuthorProvider.overrideWith([](qv::state::Ref& ref) { return ref.watch(testProfileProvider); }),
      qv::appContextAuthorReaderProvider.overrideWithValue([this] { return appContextAuthor; }),
      qv::connectivitySourceProvider.overrideWithValue(std::shared_ptr<qv::ConnectivitySource>(connectivity)),
  }};

  void signIn(const qv::AuthorProfile& profile) {
    appContextAuthor = profile;
    container.notifier(testProfileProvider).set(qv::state::AsyncValue<qv::AuthorProfile>::data(profile));
  }
  // The stream opens the double has seen for one endpoint.
  QList<FakeServer::Open> opensOf(const QString& endpoint) const {
    QList<FakeServer::Open> out;
    for (const auto& open : server.opens())
      if (open.en == endpoint) out << open;
    return out;
  }
  // The values the studio sent on its outgoing channels ("msm" frames).
  QStringList sentValues() const { return server.receivedOfType("msm"); }
  // The author's own team (kTeamId) on the local server, which answers the chat's calls (the unread
  // count, marking it read); the chat stream the studio opens stays the double's, scripted message by
  // message.
  LocalBacking& teamOnLocalServer() {
    LocalBacking& backing = LocalBacking::of(server);
    backing.actAs(QString::fromLatin1(kMeId));
    backing.ensureTeam(QString::fromLatin1(kTeamId));
    for (const char* method : {"getUnreadCount", "markRead"}) backing.route(QStringLiteral("chat"), QString::fromLatin1(method), {});
    return backing;
  }
  // The other author joins that team and writes these messages on a chat stream of their own with the
  // local server, which keeps them, unread by the author; true once it has them all.
  bool otherWritesInChat(const QStringList& texts) {
    LocalBacking& backing = teamOnLocalServer();
    const QString other = QString::fromLatin1(kOtherId);
    const QString email = backing.addAuthor(other);
    const auto invited = backing.call(QStringLiteral("team"), QStringLiteral("inviteMember"),
                                      qv::Json{{"teamId", kTeamId}, {"identifier", email.toStdString()}, {"role", "member"}});
    if (!invited || !backing.callAs(other, QStringLiteral("team"), QStringLiteral("acceptInvite"), qv::Json{{"memberId", invited->at("id")}}))
      return false;
    qv::server::LocalServer& local = backing.server();
    auto writer = signInTo(local, email, QString::fromLatin1(LocalBacking::kPassword));
    const qv::Uuid team = qv::Uuid::parse(QString::fromLatin1(kTeamId));
    qv::TypedStream<qv::ChatMessage> chat = writer->client->chat.connect<qv::ChatMessage>(team);
    if (!pumpUntil([&] { return local.hub().openStreams() >= 1; })) return false;
    for (const QString& text : texts) chat.raw().sendText(text);
    return pumpUntil([&] {
      return qsizetype(backing.store().children(QStringLiteral("ChatMessage"), QString::fromLatin1(kTeamId)).size()) == texts.size();
    });
  }
  // Lets time pass, running queued stream work before and after the timers fire.
  void advance(std::chrono::milliseconds by) {
    flushEvents();
    clock.advance(by);
    flushEvents();
  }
};

}  // namespace qvtest
