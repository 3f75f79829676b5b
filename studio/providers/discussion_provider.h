#pragma once

// The discussion board's state: the public feed with its filter, the author's own votes and posts,
// the comments of one post and the two moderation queues, with the votes and the moderators' verdicts.
// Every read and write is one server call made at once; nothing is cached or queued offline.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_vote.h"
#include "platform/state/family.h"
#include "platform/state/notifier.h"
#include "platform/state/provider.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The feed as the server lists it for the kept filter (first page only). The filter lives as long as
// the notifier: a reload keeps it.
class DiscussionFeedNotifier : public state::AsyncNotifier<std::vector<DiscussionPost>> {
 public:
  QCoro::Task<std::vector<DiscussionPost>> build(state::SharedRef ref) override;
  // An absent or empty tag and an empty search filter nothing; anything else is sent as it is
  // (blanks and capitals included). Reloads the feed.
  void filter(const QString& search, const std::optional<QString>& tag);
  // Reloads the feed with the kept filter.
  void refresh();
  const std::optional<QString>& tag() const { return m_tag; }
  const std::optional<QString>& search() const { return m_search; }

 private:
  std::optional<QString> m_tag;
  std::optional<QString> m_search;
};
extern const state::AsyncNotifierProvider<DiscussionFeedNotifier> discussionFeedProvider;

// The author's votes on posts and comments; empty without a profile.
class MyVotesNotifier : public state::AsyncNotifier<std::vector<DiscussionVote>> {
 public:
  QCoro::Task<std::vector<DiscussionVote>> build(state::SharedRef ref) override;
  // Sends the value (+1 or -1) as it is, then reloads the votes and the feed. Nothing without a
  // profile; a failed call reloads nothing and reaches the caller.
  QCoro::Task<void> votePost(Uuid postId, std::int64_t value);
  // The same for a comment; only the votes reload, so the comment's counts stay as loaded.
  QCoro::Task<void> voteComment(Uuid commentId, std::int64_t value);
};
extern const state::AsyncNotifierProvider<MyVotesNotifier> myVotesProvider;

// The author's own posts, whatever their review state; empty without a profile.
class MyPostsNotifier : public state::AsyncNotifier<std::vector<DiscussionPost>> {
 public:
  QCoro::Task<std::vector<DiscussionPost>> build(state::SharedRef ref) override;
  void refresh();
};
extern const state::AsyncNotifierProvider<MyPostsNotifier> myPostsProvider;

// Posts waiting for review: empty, with no call, unless the profile is a moderator's. A verdict is
// sent, the lists it touches reload and the event goes straight on the bus (no notification); a
// failed call stops there.
class PendingPostsNotifier : public state::AsyncNotifier<std::vector<DiscussionPost>> {
 public:
  QCoro::Task<std::vector<DiscussionPost>> build(state::SharedRef ref) override;
  // Needs the profile (the moderator); reloads the queue, the feed and the author's posts.
  QCoro::Task<void> approve(Uuid postId);
  // Reloads the queue only.
  QCoro::Task<void> reject(Uuid postId);
};
extern const state::AsyncNotifierProvider<PendingPostsNotifier> pendingPostsProvider;

// Comments waiting for review, as the posts' queue.
class PendingCommentsNotifier : public state::AsyncNotifier<std::vector<DiscussionComment>> {
 public:
  QCoro::Task<std::vector<DiscussionComment>> build(state::SharedRef ref) override;
  // Needs the profile; reloads the queue, the feed, the author's posts and every post's comments.
  QCoro::Task<void> approve(Uuid commentId);
  QCoro::Task<void> reject(Uuid commentId);
};
extern const state::AsyncNotifierProvider<PendingCommentsNotifier> pendingCommentsProvider;

// The comments of one post, kept only while a view watches them.
extern const state::Family<state::FutureProvider<std::vector<DiscussionComment>>, Uuid> postCommentsProvider;

// The author's vote (+1 or -1) on a post or comment: the first of `votes` for that id; none when
// there is none or the votes have not loaded.
std::optional<std::int64_t> discussionVoteOn(const state::AsyncValue<std::vector<DiscussionVote>>& votes, const Uuid& targetId);

// The profile the discussion board works for at this moment, read without watching it: the last
// profile loaded, none while none has loaded for the account in use.
std::optional<AuthorProfile> discussionProfile(state::Ref& ref);

}  // namespace qv
