#pragma once

// The manuscript's side records on the server: scene comments, scene tags, a book's matter pages and
// the review threads and revisions of a creative target. Online only: every write is a server call,
// then the invalidation of the lists it changed and, for comments and matter pages, an event.
// Nothing is patched into a cache or queued.

#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/definitions/scene_tag.h"
#include "export/format/book_matter_pages.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace qv {

// A creative target addresses one list by its value: two targets built separately with the same
// seven fields read and refresh the same entry.
bool operator==(const CreativeTarget& a, const CreativeTarget& b);
std::size_t qHash(const CreativeTarget& target, std::size_t seed = 0);
// The family key of a target: every field, so equal targets give equal keys and unequal ones differ.
QString familyKey(const CreativeTarget& target);

// A book's matter pages split by placement, each part in page order (the order of
// orderBookMatterPages, which the exports print in too).
using BookMatterSections = BookMatterPageSections;

extern const state::Family<state::FutureProvider<std::vector<SceneComment>>, Uuid> sceneCommentsProvider;
// A null scene gives an empty list without asking the server.
extern const state::Family<state::FutureProvider<std::vector<SceneTag>>, std::optional<Uuid>> sceneTagsProvider;
extern const state::Family<state::FutureProvider<std::vector<SceneTag>>, Uuid> projectTagsProvider;
// Front and back pages together, in page order.
extern const state::Family<state::FutureProvider<std::vector<FrontMatterPage>>, Uuid> frontMatterPagesProvider;
// Follows frontMatterPagesProvider of the book; empty while that loads for the first time or failed.
extern const state::Family<state::Provider<BookMatterSections>, Uuid> bookMatterSectionsProvider;
extern const state::Family<state::FutureProvider<std::vector<CreativeReviewThread>>, CreativeTarget>
    creativeThreadsProvider;
extern const state::Family<state::FutureProvider<std::vector<CreativeRevision>>, CreativeTarget>
    creativeRevisionsProvider;

class CommentActions {
 public:
  // Without a selection the comment has no anchor: index, length and quote all absent.
  static QCoro::Task<SceneComment> createComment(state::SharedRef ref, Uuid sceneId, std::optional<std::int64_t> anchorIndex,
                                                 std::optional<std::int64_t> anchorLength,
                                                 std::optional<QString> anchorQuote, QString body);
  static QCoro::Task<SceneComment> reply(state::SharedRef ref, Uuid parentId, QString body, Uuid sceneId);
  // The server's answer; only a true one refreshes and fires.
  static QCoro::Task<bool> deleteComment(state::SharedRef ref, SceneComment comment);
  static QCoro::Task<SceneComment> resolve(state::SharedRef ref, SceneComment comment);
  static QCoro::Task<SceneComment> unresolve(state::SharedRef ref, SceneComment comment);
};

class SceneTagActions {
 public:
  static QCoro::Task<void> addTagToScene(state::SharedRef ref, Uuid sceneId, Uuid tagId);
  // Creates the tag, then links it. When the link fails the tag exists unlinked: the project's tag
  // list is refreshed anyway so that a second try picks the tag instead of making another.
  static QCoro::Task<void> createAndLinkTag(state::SharedRef ref, Uuid projectId, Uuid sceneId, QString name);
  static QCoro::Task<void> removeTagFromScene(state::SharedRef ref, Uuid sceneId, Uuid tagId);
};

// The book title only words the events.
class FrontMatterActions {
 public:
  static QCoro::Task<FrontMatterPage> createPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle);
  static QCoro::Task<FrontMatterPage> updatePage(state::SharedRef ref, FrontMatterPage page, QString bookTitle);
  // The server's answer; only a true one refreshes and fires.
  static QCoro::Task<bool> deletePage(state::SharedRef ref, FrontMatterPage page, QString bookTitle);
};

class CreativeReviewActions {
 public:
  static QCoro::Task<CreativeReviewThread> createThread(state::SharedRef ref, QString body, CreativeTarget target);
  static QCoro::Task<CreativeReviewThread> reply(state::SharedRef ref, QString body, Uuid parentId,
                                                 CreativeTarget target);
  // True resolves the thread, false opens it again.
  static QCoro::Task<CreativeReviewThread> resolve(state::SharedRef ref, bool resolved, CreativeTarget target,
                                                   Uuid threadId);
  static QCoro::Task<CreativeRevision> createRevision(state::SharedRef ref, QString payload, CreativeTarget target,
                                                      QString title);
};

}  // namespace qv
