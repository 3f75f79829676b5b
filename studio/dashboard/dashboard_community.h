#pragma once

// What the dashboard reads of the discussion board: the author's own posts and, for moderators, the
// sizes of the two review queues, from the discussion providers; a provider without a value counts
// as empty.

#include "client/protocol/definitions/discussion_post.h"
#include "platform/state/provider.h"

#include <cstdint>
#include <vector>

namespace qv {

struct DashboardCommunity {
  std::vector<DiscussionPost> myPosts;  // empty without a value
  std::int64_t pendingPosts = 0;        // 0 without a value
  std::int64_t pendingComments = 0;
  bool postsLoading = false;            // a reload counts as loading
  bool pendingLoading = false;          // either review queue
};

extern const state::Provider<DashboardCommunity> dashboardCommunityProvider;

}  // namespace qv
