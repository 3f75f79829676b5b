#pragma once

// A container wired to a fake clock and to the board on the local server: the signed-in author (the
// server's moderator) and the other authors who write through their own accounts; every discussion call
// and the author's activity go to the server. The double only scripts a failure with expect() or
// failAlways(). The author profile is the one the test sets (none: the profile's load fails, so there is
// none).

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "server/local/store.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <optional>

namespace qvtest {

inline constexpr const char* kAuthorId = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kPostA = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaa1";
inline constexpr const char* kPostB = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaa2";
inline constexpr const char* kCommentA = "cccccccc-cccc-4ccc-8ccc-ccccccccccc1";

inline constexpr const char* kWriterId = "22222222-2222-4222-8222-222222222222";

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
  LocalBacking& backing = LocalBacking::of(server);

  explicit DiscussionFixture(std::optional<bool> moderator = false) {
    if (moderator) profile = discussionProfileOf(*moderator);
    backing.actAs(QString::fromLatin1(kAuthorId));
    for (const char* method : {"getPosts", "getMyVotes", "getMyPosts", "getPendingPosts", "getPendingComments", "getComments",
                               "createPost", "createComment", "votePost", "voteComment", "approvePost", "approveComment",
                               "rejectPost", "rejectComment"})
      backing.route(QStringLiteral("discussion"), QString::fromLatin1(method), {});
    backing.route(QStringLiteral("activityLog"), QStringLiteral("getActivitiesForAuthor"), {});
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


  // Another author with an account of their own, under the pen name they chose; their id.
  QString writer(const char* profileId = kWriterId, const char* penName = "Iris Vale") {
    const QString id = QString::fromLatin1(profileId);
    backing.addAuthor(id);
    EXPECT_TRUE(backing.callAs(id, QStringLiteral("author"), QStringLiteral("updateProfile"),
                               qv::Json{{"authorId", profileId}, {"penName", penName}, {"avatarUrl", nullptr}, {"bio", nullptr},
                                        {"websiteUrl", nullptr}, {"isPublic", false}}));
    return id;
  }
  // A post (or, given a post id, a comment) another author writes; it waits for a moderator. Its id.
  QString writes(const QString& authorId, const char* title, const QString& postId = {}) {
    qv::Json args{{"authorId", authorId.toStdString()}};
    if (postId.isEmpty()) {
      args["title"] = title;
      args["body"] = std::string("Body of ") + title;
      args["tags"] = qv::Json::array();
    } else {
      args["postId"] = postId.toStdString();
      args["body"] = title;
      args["parentCommentId"] = nullptr;
    }
    const auto made = backing.callAs(authorId, QStringLiteral("discussion"),
                                     QString::fromLatin1(postId.isEmpty() ? "createPost" : "createComment"), std::move(args));
    EXPECT_TRUE(made) << title;
    return made ? qv::jsonToQString(made->at("id").get<std::string>()) : QString();
  }
  // A verdict of the signed-in author, straight to the server: `method` is approvePost, approveComment,
  // rejectPost or rejectComment.
  QString judged(const char* method, const QString& id) {
    const char* key = QByteArray(method).endsWith("Post") ? "postId" : "commentId";
    EXPECT_TRUE(backing.call(QStringLiteral("discussion"), QString::fromLatin1(method),
                             qv::Json{{"moderatorId", kAuthorId}, {key, id.toStdString()}}))
        << method;
    return id;
  }
  // What the server holds: the status of a stored post or comment, and the signed-in author's votes
  // (target id to value).
  QString statusOf(const char* kind, const QString& id) {
    const auto row = backing.store().record(QString::fromLatin1(kind), id);
    return row ? qv::jsonToQString(row->json().value("status", std::string())) : QString();
  }
  std::map<QString, int> storedVotes() {
    std::map<QString, int> out;
    const auto votes = backing.call(QStringLiteral("discussion"), QStringLiteral("getMyVotes"), qv::Json{{"authorId", kAuthorId}});
    for (const qv::Json& v : votes.value_or(qv::Json::array()))
      out[qv::jsonToQString(v.at("targetId").get<std::string>())] = v.at("value").get<int>();
    return out;
  }
};

}  // namespace qvtest
