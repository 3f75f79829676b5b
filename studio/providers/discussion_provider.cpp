/*
 * Serves the discussion board from the server client and reloads the loaded lists after each
 * successful write. The notifiers' build methods fetch with the profile read at that moment, and
 * fall back to an empty list where a profile or a moderator is needed and there is none. Votes and
 * verdicts run in free coroutines on the root ref: they await the server call, then invalidate the
 * lists concerned, and verdicts also post an event. Since the invalidations follow the await, a
 * call that throws skips them and the event.
 */
#include "studio/providers/discussion_provider.h"

#include "client/protocol/client.h"
#include "platform/state/shared_ref.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/collaboration_events.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

namespace {

EndpointDiscussion& discussionOf(state::Ref& ref) { return ref.read(serverClientProvider)->discussion; }

// The build methods are plain functions that hand on the task of the server call. Their empty case
// therefore needs a task of its own, which this coroutine supplies without contacting the server.
template <class T>
QCoro::Task<std::vector<T>> noItems() {
  co_return std::vector<T>{};
}

// Whom the queues are loaded for: the profile, when it is a moderator's.
std::optional<AuthorProfile> moderator(state::Ref& ref) {
  // A missing profile and one without the moderator flag give the same result, so callers need a
  // single check before they use the id.
  std::optional<AuthorProfile> profile = discussionProfile(ref);
  if (!profile || !profile->isModerator) return std::nullopt;
  return profile;
}

// The title of a queued post as the loaded queue holds it; "" when it is not there.
QString pendingTitle(state::Ref& ref, const Uuid& postId) {
  // Searches only what is loaded now and starts no request of its own for the title. A verdict on
  // a post outside the loaded queue still goes through, just with an empty title in its event.
  const auto& queue = ref.read(pendingPostsProvider);
  if (!queue.value) return {};
  for (const DiscussionPost& post : *queue.value)
    if (post.id == postId) return post.title;
  return {};
}

// What follows every verdict: the event straight on the bus (the activity logger and the quest
// tracker hear it; no notification is made), then the activity log reloads.
void announceVerdict(state::Ref& ref, AppEventPtr event) {
  appEventBus().post(event);
  ref.invalidate(authorActivityLogProvider);
}

QCoro::Task<void> voteOnPost(state::SharedRef ref, Uuid postId, std::int64_t value) {
  const std::optional<AuthorProfile> profile = discussionProfile(*ref);
  // Without a profile the task completes normally, so a caller cannot tell from the outcome that
  // no vote was sent.
  if (!profile) co_return;
  co_await discussionOf(*ref).votePost(profile->id, postId, value);
  // Both lists are marked only after the server has taken the vote; marking them earlier could
  // fetch the state from before it.
  ref->invalidate(myVotesProvider);
  ref->invalidate(discussionFeedProvider);
}

QCoro::Task<void> voteOnComment(state::SharedRef ref, Uuid commentId, std::int64_t value) {
  const std::optional<AuthorProfile> profile = discussionProfile(*ref);
  if (!profile) co_return;
  co_await discussionOf(*ref).voteComment(profile->id, commentId, value);
  ref->invalidate(myVotesProvider);
}

QCoro::Task<void> approvePost(state::SharedRef ref, Uuid postId) {
  const std::optional<AuthorProfile> profile = discussionProfile(*ref);
  if (!profile) co_return;
  // The title has to be taken before the call: once the post is approved and the queue reloads,
  // the post may no longer be found there.
  const QString title = pendingTitle(*ref, postId);
  co_await discussionOf(*ref).approvePost(postId, profile->id);
  ref->invalidate(pendingPostsProvider);
  ref->invalidate(discussionFeedProvider);
  ref->invalidate(myPostsProvider);
  // Posted last, after the three lists are marked, with the title saved above. For a queued post
  // called "Fog" the event carries "Fog", even if the queue has changed meanwhile.
  announceVerdict(*ref, std::make_shared<const DiscussionPostApprovedEvent>(title));
}

QCoro::Task<void> rejectPost(state::SharedRef ref, Uuid postId) {
  // Read ahead of the call for the same reason as in approvePost. No profile is looked up here,
  // because the server's reject call takes the post id alone.
  const QString title = pendingTitle(*ref, postId);
  co_await discussionOf(*ref).rejectPost(postId);
  ref->invalidate(pendingPostsProvider);
  announceVerdict(*ref, std::make_shared<const DiscussionPostRejectedEvent>(title));
}

QCoro::Task<void> approveComment(state::SharedRef ref, Uuid commentId) {
  const std::optional<AuthorProfile> profile = discussionProfile(*ref);
  if (!profile) co_return;
  co_await discussionOf(*ref).approveComment(commentId, profile->id);
  ref->invalidate(pendingCommentsProvider);
  ref->invalidate(discussionFeedProvider);
  ref->invalidate(myPostsProvider);
  // Invalidates the whole family rather than one member, since only the comment's id is known here
  // and not the post it belongs to.
  ref->invalidate(postCommentsProvider);
  announceVerdict(*ref, std::make_shared<const DiscussionCommentApprovedEvent>());
}

QCoro::Task<void> rejectComment(state::SharedRef ref, Uuid commentId) {
  co_await discussionOf(*ref).rejectComment(commentId);
  ref->invalidate(pendingCommentsProvider);
  announceVerdict(*ref, std::make_shared<const DiscussionCommentRejectedEvent>());
}

}  // namespace

std::optional<AuthorProfile> discussionProfile(state::Ref& ref) {
  // The last loaded profile, also while it reloads (a refresh of everything reloads it beside these
  // lists); a change of account drops it altogether.
  return ref.read(authorProfileProvider).value;
}

std::optional<std::int64_t> discussionVoteOn(const state::AsyncValue<std::vector<DiscussionVote>>& votes,
                                             const Uuid& targetId) {
  if (!votes.value) return std::nullopt;
  // Votes on posts and on comments share this list, and only the target id is compared. The scan
  // ends at the first match, so a later duplicate has no effect.
  for (const DiscussionVote& vote : *votes.value)
    if (vote.targetId == targetId) return vote.value;
  return std::nullopt;
}

QCoro::Task<std::vector<DiscussionPost>> DiscussionFeedNotifier::build(state::SharedRef ref) {
  // The filter is read when build runs, so a change to the fields reaches the server only with the
  // next build.
  return discussionOf(*ref).getPosts(m_tag, m_search);
}

void DiscussionFeedNotifier::filter(const QString& search, const std::optional<QString>& tag) {
  // Empty input is stored as no value, so the server call sees one form of "no filter". For
  // example, the search "fog" with an empty tag keeps "fog" and no tag. Both fields must be set
  // before refresh, because the reload reads them.
  m_tag = tag && !tag->isEmpty() ? tag : std::nullopt;
  m_search = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
  refresh();
}

void DiscussionFeedNotifier::refresh() { ref().root()->invalidate(discussionFeedProvider); }

const state::AsyncNotifierProvider<DiscussionFeedNotifier> discussionFeedProvider(
    [] { return std::make_unique<DiscussionFeedNotifier>(); },
    {.name = QStringLiteral("discussionFeedProvider"), .accountData = true, .retry = true});

QCoro::Task<std::vector<DiscussionVote>> MyVotesNotifier::build(state::SharedRef ref) {
  const std::optional<AuthorProfile> profile = discussionProfile(*ref);
  if (!profile) return noItems<DiscussionVote>();
  return discussionOf(*ref).getMyVotes(profile->id);
}

QCoro::Task<void> MyVotesNotifier::votePost(Uuid postId, std::int64_t value) {
  // The coroutine gets the root ref and copies of the arguments but not this notifier, so it
  // touches no member of it while the reload it causes takes place. The other votes and verdicts
  // are passed on the same way.
  return voteOnPost(ref().root(), postId, value);
}

QCoro::Task<void> MyVotesNotifier::voteComment(Uuid commentId, std::int64_t value) {
  return voteOnComment(ref().root(), commentId, value);
}

const state::AsyncNotifierProvider<MyVotesNotifier> myVotesProvider(
    [] { return std::make_unique<MyVotesNotifier>(); }, {.name = QStringLiteral("myVotesProvider"), .accountData = true, .retry = true});

QCoro::Task<std::vector<DiscussionPost>> MyPostsNotifier::build(state::SharedRef ref) {
  const std::optional<AuthorProfile> profile = discussionProfile(*ref);
  if (!profile) return noItems<DiscussionPost>();
  return discussionOf(*ref).getMyPosts(profile->id);
}

void MyPostsNotifier::refresh() { ref().root()->invalidate(myPostsProvider); }

const state::AsyncNotifierProvider<MyPostsNotifier> myPostsProvider(
    [] { return std::make_unique<MyPostsNotifier>(); }, {.name = QStringLiteral("myPostsProvider"), .accountData = true, .retry = true});

QCoro::Task<std::vector<DiscussionPost>> PendingPostsNotifier::build(state::SharedRef ref) {
  const std::optional<AuthorProfile> profile = moderator(*ref);
  // An ordinary author gets an empty queue instead of an error, so a view can watch this provider
  // without checking the role first.
  if (!profile) return noItems<DiscussionPost>();
  return discussionOf(*ref).getPendingPosts(profile->id);
}

QCoro::Task<void> PendingPostsNotifier::approve(Uuid postId) { return approvePost(ref().root(), postId); }

QCoro::Task<void> PendingPostsNotifier::reject(Uuid postId) { return rejectPost(ref().root(), postId); }

const state::AsyncNotifierProvider<PendingPostsNotifier> pendingPostsProvider(
    [] { return std::make_unique<PendingPostsNotifier>(); },
    {.name = QStringLiteral("pendingPostsProvider"), .accountData = true, .retry = true});

QCoro::Task<std::vector<DiscussionComment>> PendingCommentsNotifier::build(state::SharedRef ref) {
  const std::optional<AuthorProfile> profile = moderator(*ref);
  if (!profile) return noItems<DiscussionComment>();
  return discussionOf(*ref).getPendingComments(profile->id);
}

QCoro::Task<void> PendingCommentsNotifier::approve(Uuid commentId) { return approveComment(ref().root(), commentId); }

QCoro::Task<void> PendingCommentsNotifier::reject(Uuid commentId) { return rejectComment(ref().root(), commentId); }

const state::AsyncNotifierProvider<PendingCommentsNotifier> pendingCommentsProvider(
    [] { return std::make_unique<PendingCommentsNotifier>(); },
    {.name = QStringLiteral("pendingCommentsProvider"), .accountData = true, .retry = true});

// Each post id has its own member, so opening another post loads its comments without disturbing
// those already loaded.
const state::Family<state::FutureProvider<std::vector<DiscussionComment>>, Uuid> postCommentsProvider(
    [](state::Ref& ref, Uuid postId) { return discussionOf(ref).getComments(postId); },
    {.name = QStringLiteral("postCommentsProvider"), .autoDispose = true, .accountData = true, .retry = true});

}  // namespace qv
