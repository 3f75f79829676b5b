#pragma once

// A container wired to the server double and a fake clock, with the discussion board's records as
// JSON and an author profile the test sets (none: the profile's load fails, so there is none).

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace qvtest {

inline constexpr const char* kAuthorId = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kPostA = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaa1";
inline constexpr const char* kPostB = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaa2";
inline constexpr const char* kCommentA = "cccccccc-cccc-4ccc-8ccc-ccccccccccc1";

inline QByteArray discussionAuthorJson(const char* penName) {
  QByteArray out = QByteArray("{\"id\":\"22222222-2222-4222-8222-222222222222\",\"authUserId\":"
                              "\"00000000-0000-4000-8000-000000000002\"");
  if (penName) out += QByteArray(",\"penName\":\"") + penName + "\"";
  return out + "}";
}

// A post; `extra` adds fields ("\"upvotes\":3").
inline QByteArray postJson(const char* id, const QByteArray& title, const QByteArray& tags = "[]",
                           const QByteArray& extra = {}) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"authorId\":\"22222222-2222-4222-8222-222222222222\",\"title\":\"" +
                   title + "\",\"body\":\"Body of " + title + "\",\"tags\":" + tags;
  if (!extra.isEmpty()) out += "," + extra;
  return out + "}";
}

inline QByteArray commentJson(const char* id, const QByteArray& body, const QByteArray& extra = {}) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"postId\":\"" + kPostA +
                   "\",\"authorId\":\"22222222-2222-4222-8222-222222222222\",\"body\":\"" + body + "\"";
  if (!extra.isEmpty()) out += "," + extra;
  return out + "}";
}

inline QByteArray voteJson(const char* targetId, int value) {
  return QByteArray("{\"id\":\"dddddddd-dddd-4ddd-8ddd-ddddddddddd1\",\"authorId\":\"") + kAuthorId +
         "\",\"targetId\":\"" + targetId + "\",\"targetType\":\"post\",\"value\":" + QByteArray::number(value) + "}";
}

inline qv::AuthorProfile discussionProfileOf(bool moderator) {
  qv::AuthorProfile p;
  p.id = qv::Uuid::parse(QString::fromLatin1(kAuthorId));
  p.authUserId = qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000001"));
  p.penName = QStringLiteral("Wren Alder");
  p.isModerator = moderator;
  return p;
}

inline QCoro::Task<qv::AuthorProfile> loadTestProfile(std::optional<qv::AuthorProfile> profile) {
  if (!profile) throw qv::Error(QStringLiteral("Nobody is signed in."));
  co_return *profile;
}

struct DiscussionFixture {
  FakeServer server;
  qv::FakeClock clock;
  qv::Client client{server.apiUrl().toString(), &clock};
  std::optional<qv::AuthorProfile> profile;
  qv::state::Container container{{
      qv::serverClientProvider.overrideWithValue(&client),
      qv::clockProvider.overrideWithValue(&clock),
      qv::authorProfileProvider.overrideWith([this](qv::state::Ref&) { return loadTestProfile(profile); }),
  }};
  // What the lists answer; each handler reads these when a call arrives.
  QByteArray feed = "[]", votes = "[]", myPosts = "[]", pendingPosts = "[]", pendingComments = "[]", comments = "[]";

  explicit DiscussionFixture(std::optional<bool> moderator = false) {
    if (moderator) profile = discussionProfileOf(*moderator);
    serve("getPosts", &DiscussionFixture::feed);
    serve("getMyVotes", &DiscussionFixture::votes);
    serve("getMyPosts", &DiscussionFixture::myPosts);
    serve("getPendingPosts", &DiscussionFixture::pendingPosts);
    serve("getPendingComments", &DiscussionFixture::pendingComments);
    serve("getComments", &DiscussionFixture::comments);
    server.handle("activityLog", "getActivitiesForAuthor", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
    // The profile loads before anything reads it, as it does at sign-in.
    container.ref().read(qv::authorProfileProvider);
    pumpUntil([&] { return !container.ref().read(qv::authorProfileProvider).isLoading(); });
  }
  int calls(const char* method) const {
    return int(server.callsOf(QStringLiteral("discussion"), QString::fromLatin1(method)).size());
  }
  // Runs the clock through a failing load's retries until `done` holds. The fake clock runs twenty
  // times as fast as the real one, so the waits (38.2 s in all) pass in about two seconds while a
  // reply in flight stays far from its two-minute limit, however busy the machine.
  bool runClockUntil(const std::function<bool()>& done) {
    QElapsedTimer real;
    real.start();
    qint64 last = 0;
    return pumpUntil(
        [&] {
          if (done()) return true;
          const qint64 now = real.elapsed();
          if (now > last) clock.advance(std::chrono::milliseconds(20 * (now - last)));
          last = now;
          return false;
        },
        std::chrono::seconds(30));
  }
  // Every call of the method fails with `reply` from now on.
  void failAlways(const char* method, const FakeServer::Reply& reply) {
    server.handle(QStringLiteral("discussion"), QString::fromLatin1(method), [reply](const FakeServer::Call&) { return reply; });
  }
  // The arguments of the last call of a method.
  QJsonObject lastArguments(const char* method) const {
    const auto list = server.callsOf(QStringLiteral("discussion"), QString::fromLatin1(method));
    return list.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(list.last().raw).object();
  }

 private:
  void serve(const char* method, QByteArray DiscussionFixture::*answer) {
    server.handle(QStringLiteral("discussion"), QString::fromLatin1(method),
                  [this, answer](const FakeServer::Call&) { return FakeServer::Reply::json(this->*answer); });
  }
};

}  // namespace qvtest
