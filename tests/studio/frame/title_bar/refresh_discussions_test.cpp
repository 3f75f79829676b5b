// The title bar's refresh reloads the discussion board's lists beside everything else.

#include "studio/frame/title_bar/refresh_button.h"
#include "studio/providers/discussion_provider.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace qv;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// Recognises a reload from outside: a provider that held a value and then reports loading has been
// asked again. One listener per provider notes its name in a set, so repeated notifications do not
// matter.
TEST(RefreshButton, ReloadsTheFeedTheVotesTheOwnPostsAndBothQueues) {
  FrameFixture f;
  LocalBacking::of(f.server).actAs(QString::fromLatin1(kMeId));
  for (const char* method : {"getPosts", "getMyVotes", "getMyPosts", "getPendingPosts", "getPendingComments"})
    LocalBacking::of(f.server).route(QStringLiteral("discussion"), QString::fromLatin1(method), {});
  f.signIn(profileNamed(kMeId, "Me"));
  std::set<std::string> reloaded;
  // Keeps the subscriptions for the whole test, so that the listeners are still in place at the
  // click.
  std::vector<state::Subscription> subscriptions;
  const auto track = [&](const auto& provider, const char* name) {
    subscriptions.push_back(f.container.listen(provider, [&reloaded, name](const auto* previous, const auto& next) {
      if (previous && previous->hasValue() && next.isLoading()) reloaded.insert(name);
    }));
  };
  track(discussionFeedProvider, "feed");
  track(myVotesProvider, "votes");
  track(myPostsProvider, "own posts");
  track(pendingPostsProvider, "pending posts");
  track(pendingCommentsProvider, "pending comments");
  // The five providers need data before the click, because the listener ignores a first load.
  ASSERT_TRUE(pumpUntil([&] {
    return f.container.read(discussionFeedProvider).hasData() && f.container.read(myVotesProvider).hasData() &&
           f.container.read(myPostsProvider).hasData() && f.container.read(pendingPostsProvider).hasData() &&
           f.container.read(pendingCommentsProvider).hasData();
  }));

  QWidget window;
  auto* button = new RefreshButton(f.container.ref(), &window);
  window.show();
  button->click();
  // No events are pumped between the click and this check, so the reloads must start within the
  // click itself.
  EXPECT_EQ(reloaded, (std::set<std::string>{"feed", "votes", "own posts", "pending posts", "pending comments"}));
  ASSERT_TRUE(pumpUntil([&] {
    // Fake time moves only when told to, so each poll pushes it on by a second until the button is
    // no longer busy.
    f.clock.advance(1s);
    return !button->isBusy();
  }, 10s));
}

}  // namespace
