/*
 * Combines the author's posts and the two review queues into one value, which the dashboard
 * watches instead of three providers.
 */
#include "studio/dashboard/dashboard_community.h"

#include "platform/state/ref.h"
#include "studio/providers/discussion_provider.h"

namespace qv {

const state::Provider<DashboardCommunity> dashboardCommunityProvider(
    [](state::Ref& ref) {
      DashboardCommunity community;
      const auto& posts = ref.watch(myPostsProvider);
      // The posts are copied into the result, so it does not refer to the provider's own list.
      if (posts.value) community.myPosts = *posts.value;
      community.postsLoading = posts.isLoading();
      // Both queues are empty, without a call, unless the author is a moderator.
      const auto& pendingPosts = ref.watch(pendingPostsProvider);
      const auto& pendingComments = ref.watch(pendingCommentsProvider);
      community.pendingPosts = pendingPosts.value ? std::int64_t(pendingPosts.value->size()) : 0;
      community.pendingComments = pendingComments.value ? std::int64_t(pendingComments.value->size()) : 0;
      // Independent of the counts above: during a reload a queue can have a size and be loading.
      community.pendingLoading = pendingPosts.isLoading() || pendingComments.isLoading();
      return community;
    },
    {.name = QStringLiteral("dashboardCommunityProvider")});

}  // namespace qv
