// The discussion board's providers against the local server: what the feed's filter sends, the order
// of a vote's and a verdict's reloads and what the server then holds, what a verdict posts on the bus,
// and the empty lists of an author without a profile or without the moderator's right.

#include "studio/providers/discussion_provider.h"

#include "platform/async/user_action.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/collaboration_events.h"
#include "studio/providers/author_activity_log_provider.h"
#include "tests/studio/providers/discussion_fixture.h"
#include "tests/support/qstring_print.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Records, in order, each time one of the board's lists starts loading again.
struct ReloadOrder {
  // Holds one name per notification that finds a list loading. The first loads can land here too,
  // so the tests let the lists settle and clear this before the step they measure.
  QStringList seen;
  std::vector<state::Subscription> subscriptions;
  template <class P>
  void track(state::Container& c, const P& provider, const char* name) {
    // The callback keeps `this` and the bare `name` pointer, so the recorder must stay where it
    // was built while it listens, and names must outlive it, as string literals do. A notification
    // with data or an error adds nothing.
    subscriptions.push_back(c.listen(provider, [this, name](const auto*, const auto& next) {
      if (next.isLoading()) seen << QString::fromLatin1(name);
    }));
  }
  // The comments of a single post are not tracked, since that provider takes a post id. The test
  // that needs them counts getComments calls instead.
  void trackAll(state::Container& c) {
    track(c, pendingPostsProvider, "pendingPosts");
    track(c, pendingCommentsProvider, "pendingComments");
    track(c, discussionFeedProvider, "feed");
    track(c, myVotesProvider, "votes");
    track(c, myPostsProvider, "myPosts");
    track(c, authorActivityLogProvider, "activity");
  }
};

// Reads the provider anew on each check and asks only whether it is loading. It does not tell data
// from an error, so a caller that dereferences the value afterwards relies on the load having
// succeeded.
template <class P>
bool settled(state::Container& c, const P& provider) {
  return pumpUntil([&] { return !c.ref().read(provider).isLoading(); });
}

// Each case sets a filter and inspects the arguments of the one request it causes, so the cases
// run in sequence on one feed and count calls relative to the previous ones.
TEST(DiscussionFeed, FilterSendsTagAndSearchAsTheyStandAndOnlyEmptyMeansNone) {
  struct Case {
    const char* name;
    QString search;
    std::optional<QString> tag;
    QJsonValue sentTag, sentSearch;
  };
  // An empty tag and an absent one must both travel as null. Blanks are not trimmed: three blanks
  // are sent as three blanks, and "  Fantasy" keeps its two leading ones.
  const std::vector<Case> cases{
      {"nothing", QString(), QString(), QJsonValue::Null, QJsonValue::Null},
      {"absent tag", QString(), std::nullopt, QJsonValue::Null, QJsonValue::Null},
      {"three blanks", QStringLiteral("   "), std::nullopt, QJsonValue::Null, QStringLiteral("   ")},
      {"tag as typed", QStringLiteral("map"), QStringLiteral("  Fantasy"), QStringLiteral("  Fantasy"), QStringLiteral("map")},
  };
  DiscussionFixture f;
  auto watch = f.container.listen(discussionFeedProvider, [](const auto*, const auto&) {});
  // The feed's own first request has to be counted before the loop starts. Otherwise it could be
  // taken for the request of the first case.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == 1; }));
  for (const Case& c : cases) {
    const int before = f.calls("getPosts");
    f.container.ref().notifier(discussionFeedProvider).filter(c.search, c.tag);
    ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == before + 1; })) << c.name;
    const QJsonObject sent = f.lastArguments("getPosts");
    EXPECT_EQ(sent.value("tag"), c.sentTag) << c.name;
    EXPECT_EQ(sent.value("search"), c.sentSearch) << c.name;
    // Offset 0 shows that a changed filter asks for the list from its start.
    EXPECT_EQ(sent.value("offset"), QJsonValue(0)) << c.name;
  }
  // A refresh keeps the filter last set.
  f.container.ref().notifier(discussionFeedProvider).refresh();
  // One first load, four cases and this refresh make six calls, hence the size plus 2.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getPosts") == int(cases.size()) + 2; }));
  EXPECT_EQ(f.lastArguments("getPosts").value("tag"), QJsonValue(QStringLiteral("  Fantasy")));
}

TEST(DiscussionVotes, PostVoteSendsThenReloadsVotesThenFeedAndACommentVoteOnlyTheVotes) {
  DiscussionFixture f;
  const QString iris = f.writer();
  const QString maps = f.judged("approvePost", f.writes(iris, "Maps of the Salt Coast"));
  const QString tides = f.judged("approvePost", f.writes(iris, "Tide Tables"));
  const QString lovely = f.judged("approveComment", f.writes(iris, "Lovely", maps));
  // This vote goes straight to the server's side before any list is watched, so the first load of
  // the votes already brings +1 for this post.
  ASSERT_TRUE(f.backing.call(QStringLiteral("discussion"), QStringLiteral("votePost"),
                             Json{{"authorId", kAuthorId}, {"postId", maps.toStdString()}, {"value", 1}}));
  ReloadOrder order;
  order.trackAll(f.container);
  // Both lists a post vote reloads must be idle here. A first load still under way could add a
  // name to the record, or hide the start of the reload.
  ASSERT_TRUE(settled(f.container, myVotesProvider) && settled(f.container, discussionFeedProvider));
  EXPECT_EQ(discussionVoteOn(f.container.ref().read(myVotesProvider), Uuid::parse(maps)), 1);
  // A post without a vote gives no value at all, which differs from a vote of 0.
  EXPECT_EQ(discussionVoteOn(f.container.ref().read(myVotesProvider), Uuid::parse(tides)), std::nullopt);
  order.seen.clear();

  // The same arrow again sends +1 again: the client does not toggle, and the vote stays +1.
  await(f.container.ref().notifier(myVotesProvider).votePost(Uuid::parse(maps), 1));
  // Checked straight after the await, without pumping: both reloads have begun, votes first, by
  // the time the vote's task ends. None of the other four tracked lists may appear.
  EXPECT_EQ(order.seen, QStringList({"votes", "feed"}));
  const QJsonObject sent = f.lastArguments("votePost");
  EXPECT_EQ(sent.value("value"), QJsonValue(1));
  EXPECT_EQ(sent.value("authorId").toString(), QString::fromLatin1(kAuthorId));
  EXPECT_EQ(sent.value("postId").toString(), maps);
  // Still a single entry of 1: the repeated +1 neither added up to 2 nor took the vote back.
  EXPECT_EQ(f.storedVotes(), (std::map<QString, int>{{maps, 1}}));

  ASSERT_TRUE(settled(f.container, myVotesProvider) && settled(f.container, discussionFeedProvider));
  order.seen.clear();
  await(f.container.ref().notifier(myVotesProvider).voteComment(Uuid::parse(lovely), -1));
  // The feed is missing on purpose: a vote on a comment reloads the votes alone.
  EXPECT_EQ(order.seen, QStringList({"votes"}));
  EXPECT_EQ(f.lastArguments("voteComment").value("value"), QJsonValue(-1));
  // Votes on posts and comments share this map, keyed by the id of what was voted on, so the
  // earlier post vote must still stand beside the new -1.
  EXPECT_EQ(f.storedVotes(), (std::map<QString, int>{{maps, 1}, {lovely, -1}}));
  ASSERT_TRUE(settled(f.container, myVotesProvider));
  EXPECT_EQ(discussionVoteOn(f.container.ref().read(myVotesProvider), Uuid::parse(lovely)), -1);
}

TEST(DiscussionVotes, AFailingVoteReloadsNothingAndReachesTheCallerAndNoProfileSendsNothing) {
  DiscussionFixture f;
  ReloadOrder order;
  order.trackAll(f.container);
  ASSERT_TRUE(settled(f.container, myVotesProvider) && settled(f.container, discussionFeedProvider));
  order.seen.clear();
  // The prepared 500 makes the send fail, and the exception must pass through the awaited task.
  // The reloads come after the send, so the record has to stay empty.
  f.server.expect("discussion", "votePost", FakeServer::Reply::statusOnly(500, "votes are resting"));
  EXPECT_ANY_THROW(await(f.container.ref().notifier(myVotesProvider).votePost(Uuid::parse(kPostA), 1)));
  f.server.expect("discussion", "voteComment", FakeServer::Reply::statusOnly(500, "votes are resting"));
  EXPECT_ANY_THROW(await(f.container.ref().notifier(myVotesProvider).voteComment(Uuid::parse(kCommentA), 1)));
  EXPECT_TRUE(order.seen.isEmpty()) << order.seen.join(',').toStdString();

  // Without a profile the vote ends quietly: the await must not throw, and the call count shows
  // that no request left.
  DiscussionFixture nobody(std::nullopt);
  await(nobody.container.ref().notifier(myVotesProvider).votePost(Uuid::parse(kPostA), 1));
  EXPECT_EQ(nobody.calls("votePost"), 0);
}

TEST(DiscussionModeration, ApprovingAPostReloadsInOrderAndPostsTheEventOnTheBusWithoutTheHook) {
  DiscussionFixture f(true);
  const QString iris = f.writer();
  const QString maps = f.writes(iris, "Maps of the Salt Coast");
  const QString harbour = f.writes(iris, "Harbour Lights");
  std::vector<AppEventPtr> heard;
  // The subscription and the hook below both capture locals of this test by reference, so both are
  // undone at its end. The hook is set through a free function and would otherwise outlive its
  // counter.
  AppEventSubscription bus = appEventBus().subscribe([&](const AppEventPtr& e) { heard.push_back(e); });
  int hooked = 0;
  setAppEventHook([&](const AppEventPtr&) { ++hooked; });
  ReloadOrder order;
  order.trackAll(f.container);
  ASSERT_TRUE(settled(f.container, pendingPostsProvider) && settled(f.container, authorActivityLogProvider));
  order.seen.clear();

  // The queue must be loaded before the verdict, because the event takes the post's title from it.
  // The late post further down shows what happens when the queue lacks the entry.
  ASSERT_EQ(f.container.ref().read(pendingPostsProvider).value->size(), 2u);
  await(f.container.ref().notifier(pendingPostsProvider).approve(Uuid::parse(maps)));
  // The queue comes first, then the lists an approved post can change, then the activity log.
  // Votes and pending comments stay untouched.
  EXPECT_EQ(order.seen, QStringList({"pendingPosts", "feed", "myPosts", "activity"}));
  EXPECT_EQ(f.lastArguments("approvePost").value("moderatorId").toString(), QString::fromLatin1(kAuthorId));
  EXPECT_EQ(f.statusOf("DiscussionPost", maps), "approved");
  ASSERT_EQ(heard.size(), 1u);
  auto* approved = dynamic_cast<const DiscussionPostApprovedEvent*>(heard[0].get());
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->postTitle, "Maps of the Salt Coast");
  EXPECT_EQ(hooked, 0);

  // A post the loaded queue does not hold (written since it loaded) is still approved, under an empty
  // title; a rejection reloads the queue alone.
  ASSERT_TRUE(settled(f.container, pendingPostsProvider));
  // Written on the server after the queue settled, and nothing reloads the queue in between, so
  // the studio's copy does not know this post.
  const QString late = f.writes(iris, "Written Late");
  await(f.container.ref().notifier(pendingPostsProvider).approve(Uuid::parse(late)));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(dynamic_cast<const DiscussionPostApprovedEvent&>(*heard[1]).postTitle, QString());
  EXPECT_EQ(f.statusOf("DiscussionPost", late), "approved");
  ASSERT_TRUE(settled(f.container, pendingPostsProvider));
  order.seen.clear();
  await(f.container.ref().notifier(pendingPostsProvider).reject(Uuid::parse(harbour)));
  // The activity log reloads along with the queue, while the feed and the author's own posts do
  // not.
  EXPECT_EQ(order.seen, QStringList({"pendingPosts", "activity"}));
  EXPECT_EQ(f.statusOf("DiscussionPost", harbour), "rejected");
  ASSERT_TRUE(settled(f.container, pendingPostsProvider));
  // Two posts approved and one rejected leave nothing pending.
  EXPECT_TRUE(f.container.ref().read(pendingPostsProvider).value->empty());
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_TRUE(dynamic_cast<const DiscussionPostRejectedEvent*>(heard[2].get()));
  EXPECT_EQ(hooked, 0);
  bus.cancel();
  setAppEventHook({});
}

TEST(DiscussionModeration, ApprovingACommentReloadsEveryPostsCommentsAndAFailedVerdictStops) {
  DiscussionFixture f(true);
  const QString iris = f.writer();
  const QString maps = f.judged("approvePost", f.writes(iris, "Maps of the Salt Coast"));
  const QString lovely = f.writes(iris, "Lovely", maps);
  std::vector<AppEventPtr> heard;
  AppEventSubscription bus = appEventBus().subscribe([&](const AppEventPtr& e) { heard.push_back(e); });
  ReloadOrder order;
  order.trackAll(f.container);
  const auto& onMaps = postCommentsProvider(Uuid::parse(maps));
  // The callback does nothing. Listening keeps this post's comment list in use, so that the
  // approval has a loaded list to refresh.
  auto comments = f.container.listen(onMaps, [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getComments") == 1; }));
  ASSERT_TRUE(settled(f.container, pendingCommentsProvider) && settled(f.container, onMaps));
  // The comment exists on the server but is still pending, so readers of the post do not get it
  // yet.
  EXPECT_TRUE(f.container.ref().read(onMaps).value->empty());
  order.seen.clear();

  await(f.container.ref().notifier(pendingCommentsProvider).approve(Uuid::parse(lovely)));
  EXPECT_EQ(order.seen, QStringList({"pendingComments", "feed", "myPosts", "activity"}));
  // The second getComments call is the sign that the approval also reached the list of this one
  // post, which the recorder does not follow.
  EXPECT_TRUE(pumpUntil([&] { return f.calls("getComments") == 2; }));
  EXPECT_EQ(f.statusOf("DiscussionComment", lovely), "approved");
  ASSERT_TRUE(settled(f.container, onMaps));
  ASSERT_EQ(f.container.ref().read(onMaps).value->size(), 1u);
  EXPECT_EQ(f.container.ref().read(onMaps).value->front().body, "Lovely");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(dynamic_cast<const DiscussionCommentApprovedEvent*>(heard[0].get()));

  order.seen.clear();
  // From here all four verdicts fail. The comment and the post are already approved, so a
  // rejection that slipped through would show in their status below.
  for (const char* method : {"approveComment", "rejectComment", "approvePost", "rejectPost"})
    f.server.expect("discussion", method, FakeServer::Reply::statusOnly(500, "moderation is resting"));
  auto& posts = f.container.ref().notifier(pendingPostsProvider);
  auto& pendingComments = f.container.ref().notifier(pendingCommentsProvider);
  EXPECT_ANY_THROW(await(pendingComments.approve(Uuid::parse(lovely))));
  EXPECT_ANY_THROW(await(pendingComments.reject(Uuid::parse(lovely))));
  EXPECT_ANY_THROW(await(posts.approve(Uuid::parse(maps))));
  EXPECT_ANY_THROW(await(posts.reject(Uuid::parse(maps))));
  // A failed verdict must stop before both its reloads and its event: no name is recorded, and the
  // bus still holds only the one event from the successful approval.
  EXPECT_TRUE(order.seen.isEmpty()) << order.seen.join(',').toStdString();
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(f.statusOf("DiscussionComment", lovely), "approved");
  EXPECT_EQ(f.statusOf("DiscussionPost", maps), "approved");
  bus.cancel();
}

TEST(DiscussionModeration, QueuesAreEmptyWithoutACallUnlessTheAuthorModeratesAndSignOutEmptiesTheLists) {
  // The profile the studio loaded says the author does not moderate, though the server has made them a
  // moderator since.
  DiscussionFixture f(false);
  const auto mine = f.backing.call(QStringLiteral("discussion"), QStringLiteral("createPost"),
                                   Json{{"authorId", kAuthorId}, {"title", "Harbour Lights"}, {"body", "Lamps"}, {"tags", Json::array()}});
  ASSERT_TRUE(mine);
  const QString harbour = jsonToQString(mine->at("id").get<std::string>());
  ASSERT_TRUE(f.backing.call(QStringLiteral("discussion"), QStringLiteral("votePost"),
                             Json{{"authorId", kAuthorId}, {"postId", harbour.toStdString()}, {"value", 1}}));
  ReloadOrder order;
  order.trackAll(f.container);
  ASSERT_TRUE(settled(f.container, pendingPostsProvider) && settled(f.container, pendingCommentsProvider) &&
              settled(f.container, myPostsProvider) && settled(f.container, myVotesProvider));
  EXPECT_TRUE(f.container.ref().read(pendingPostsProvider).value->empty());
  EXPECT_TRUE(f.container.ref().read(pendingCommentsProvider).value->empty());
  // The empty queues are answered in the studio: neither list may ask the server when the profile
  // lacks the moderator's flag.
  EXPECT_EQ(f.calls("getPendingPosts") + f.calls("getPendingComments"), 0);
  EXPECT_EQ(f.container.ref().read(myPostsProvider).value->size(), 1u);
  // An approval needs a profile, not the moderator's flag: who may approve is the server's rule.
  await(f.container.ref().notifier(pendingPostsProvider).approve(Uuid::parse(harbour)));
  EXPECT_EQ(f.calls("approvePost"), 1);
  EXPECT_EQ(f.statusOf("DiscussionPost", harbour), "approved");
  // The approval reloads the author's posts.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("getMyPosts") == 2; }));
  ASSERT_TRUE(settled(f.container, myPostsProvider));
  EXPECT_EQ(f.container.ref().read(myPostsProvider).value->front().status, DiscussionStatus::approved);
  EXPECT_EQ(f.container.ref().read(myVotesProvider).value->size(), 1u);

  // The profile is cleared inside the callback, as part of the account reset, so the lists that
  // load again find no author.
  f.container.ref().resetAccountData([&] { f.profile.reset(); });
  ASSERT_TRUE(settled(f.container, myPostsProvider) && settled(f.container, myVotesProvider));
  EXPECT_TRUE(f.container.ref().read(myPostsProvider).value->empty());
  EXPECT_TRUE(f.container.ref().read(myVotesProvider).value->empty());
  // Lets queued work run before counting, so a request sent late would still be noticed.
  flushEvents();
  ASSERT_TRUE(settled(f.container, myPostsProvider) && settled(f.container, myVotesProvider));
  // Two calls are the first load and the reload after the approval. The votes had only their first
  // load, since an approval does not reload them. Signing out adds to neither.
  EXPECT_EQ(f.calls("getMyPosts"), 2);
  EXPECT_EQ(f.calls("getMyVotes"), 1);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {
using namespace qv;
using namespace std::chrono_literals;

// The board's providers try a failed load again. Here the load fails before it reaches the server
// (the client cannot be had), so each try happens exactly when its wait ends.
struct RetryFixture {
  // The two kinds differ in the exception thrown: `busy` throws the studio's Error, which is
  // retried, and `programming` throws std::logic_error, which is not.
  enum class Failure { busy, programming };
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  // Used up from the front, one per lookup of the client. Once it is empty, the lookup hands out
  // the real client and the load can reach the server.
  std::vector<Failure> failures;
  int tries = 0;
  // Declared after the client, clock, failures and counter that its overrides point to, so it is
  // destroyed before them. The feed's subscription comes later still and goes first.
  state::Container container{{
      serverClientProvider.overrideWith([this](state::Ref&) -> Client* {
        ++tries;
        if (failures.empty()) return &client;
        const Failure next = failures.front();
        failures.erase(failures.begin());
        if (next == Failure::programming) throw std::logic_error("the feed was asked for before the client existed");
        throw Error(QStringLiteral("The server is busy"));
      }),
      clockProvider.overrideWithValue(&clock),
      authorProfileProvider.overrideWith([](state::Ref&) { return loadTestProfile(discussionProfileOf(false)); }),
  }};
  std::vector<state::AsyncValue<std::vector<DiscussionPost>>::Phase> seen;
  state::Subscription feed;

  // The board on the local server holds one approved post.
  RetryFixture() {
    LocalBacking& backing = LocalBacking::of(server);
    backing.actAs(QString::fromLatin1(kAuthorId));
    backing.route(QStringLiteral("discussion"), QStringLiteral("getPosts"), {});
    const auto made = backing.call(QStringLiteral("discussion"), QStringLiteral("createPost"),
                                   Json{{"authorId", kAuthorId}, {"title", "Found at last"}, {"body", "At last"}, {"tags", Json::array()}});
    // `made &&` keeps a failed creation from being dereferenced. EXPECT is used because ASSERT
    // returns from the function, which a constructor does not allow.
    EXPECT_TRUE(made && backing.call(QStringLiteral("discussion"), QStringLiteral("approvePost"),
                                     Json{{"moderatorId", kAuthorId}, {"postId", made->at("id")}}));
  }
  void watch() {
    // Kept apart from the constructor because listening starts the first try at once, and a test
    // must fill `failures` before that.
    feed = container.listen(discussionFeedProvider, [this](const auto*, const auto& next) { seen.push_back(next.phase); });
  }
  const state::AsyncValue<std::vector<DiscussionPost>>& value() { return container.read(discussionFeedProvider); }
  // The client is looked up afresh on the next try.
  void waitFor(std::chrono::milliseconds wait) {
    // Without this the container could answer from the lookup it already made, and `tries` would
    // not count the retry.
    container.invalidate(serverClientProvider);
    const int before = tries;
    // Stops one millisecond short, then takes the last step: for 200 ms it advances 199, expects
    // no try, advances 1 and expects exactly one.
    clock.advance(wait - 1ms);
    EXPECT_EQ(tries, before) << "tried before its wait of " << wait.count() << " ms ended";
    clock.advance(1ms);
    EXPECT_EQ(tries, before + 1) << "not tried when its wait of " << wait.count() << " ms ended";
  }
  // Searches every phase seen since `watch`, so an error shown briefly between two tries is found
  // even when the current value is loading again.
  bool sawError() const {
    return std::find(seen.begin(), seen.end(), state::AsyncValue<std::vector<DiscussionPost>>::Phase::Error) != seen.end();
  }
};

TEST(DiscussionRetry, ThreeFailuresThenDataStayLoadingUntilTheDataArrives) {
  RetryFixture f;
  f.failures = {RetryFixture::Failure::busy, RetryFixture::Failure::busy, RetryFixture::Failure::busy};
  f.watch();
  EXPECT_EQ(f.tries, 1);
  // Each wait doubles the one before. The try after 800 ms is the fourth and gets the client, yet
  // the feed is still loading then because the server's answer has not been pumped in.
  for (auto wait : {200ms, 400ms, 800ms}) {
    f.waitFor(wait);
    EXPECT_TRUE(f.value().isLoading());
  }
  ASSERT_TRUE(pumpUntil([&] { return f.value().hasData(); }));
  EXPECT_EQ(f.value().value->front().title, "Found at last");
  EXPECT_FALSE(f.sawError());
}

TEST(DiscussionRetry, ElevenFailuresShowTheErrorAfterTheTenthRetryAndTryNoMore) {
  RetryFixture f;
  // Eleven failures cover the first try and ten retries. The wait doubles from 200 to 6400 ms and
  // then stays there, so the error appears after 38.2 seconds of the fake clock.
  f.failures.assign(11, RetryFixture::Failure::busy);
  f.watch();
  for (auto wait : {200ms, 400ms, 800ms, 1600ms, 3200ms, 6400ms, 6400ms, 6400ms, 6400ms}) {
    f.waitFor(wait);
    EXPECT_TRUE(f.value().isLoading());
  }
  EXPECT_FALSE(f.sawError());
  f.waitFor(6400ms);  // the tenth retry
  ASSERT_TRUE(f.value().hasError());
  EXPECT_EQ(describeException(f.value().error), "The server is busy");
  // A minute is far longer than the longest wait of 6400 ms, so an eleventh retry would have
  // happened by now.
  f.clock.advance(60s);
  EXPECT_EQ(f.tries, 11);
  // No lookup ever handed out a client, so no request could reach the server.
  EXPECT_EQ(f.server.callsOf("discussion", "getPosts").size(), 0);
}

TEST(DiscussionRetry, AProgrammingErrorFailsAtOnce) {
  RetryFixture f;
  f.failures = {RetryFixture::Failure::programming};
  f.watch();
  ASSERT_TRUE(f.value().hasError());
  // Makes a later lookup count again. Otherwise an unwanted retry could reuse the earlier result
  // and leave `tries` at 1 unnoticed.
  f.container.invalidate(serverClientProvider);
  f.clock.advance(60s);
  EXPECT_EQ(f.tries, 1);
}

TEST(DiscussionRetry, AnInvalidationDuringAWaitStartsTheCountAfresh) {
  RetryFixture f;
  f.failures = {RetryFixture::Failure::busy, RetryFixture::Failure::busy, RetryFixture::Failure::busy};
  f.watch();
  f.waitFor(200ms);  // the second try fails: the next wait would be 400 ms
  // The filter's reload must look the client up again to meet the third prepared failure.
  f.container.invalidate(serverClientProvider);
  f.container.ref().notifier(discussionFeedProvider).filter(QStringLiteral("tide"), std::nullopt);
  EXPECT_EQ(f.tries, 3);  // the reload tries at once, and fails
  f.waitFor(200ms);       // counted afresh: 200 ms, not 800
  ASSERT_TRUE(pumpUntil([&] { return f.value().hasData(); }));
  // The request that finally got through came from a retry, and it still carries the filter set
  // during the wait.
  EXPECT_EQ(QJsonDocument::fromJson(f.server.callsOf("discussion", "getPosts").last().raw).object().value("search"),
            QJsonValue("tide"));
  EXPECT_FALSE(f.sawError());
}

}  // namespace
}  // namespace qvtest
