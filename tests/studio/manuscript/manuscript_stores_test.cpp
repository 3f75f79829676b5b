// The online stores of comments, scene tags, matter pages and creative review, and the scene
// snapshot actions, over the local server behind the double. Faults only: failed calls, and deletes
// answered false, which the local server never sends (it deletes or refuses), to show what each store
// makes of such an answer.

#include "client/protocol/remote_call_exception.h"
#include "studio/events/app_event_bus.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/project_update_rules.h"
#include "studio/providers/scene_revision_actions.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "client/protocol/definitions/project_entity_update.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// One id stands for a comment, a review thread and a snapshot in different cases. Each test or
// table case builds its own fixture, so the uses do not meet on one server.
const Uuid kCommentId = fixedId("c0000000-0000-4000-8000-00000000000c");
const Uuid kTagId = fixedId("7a000000-0000-4000-8000-00000000007a");
const Uuid kOtherScene = fixedId("eeeeeeee-0000-4000-8000-0000000000e2");

// Builds a new value on each call, so the tests that pass it to a provider depend on targets being
// compared by content. revisionToken stays unset, and the target comparison test relies on that
// when it sets the field.
CreativeTarget target() {
  CreativeTarget t{};
  t.projectId = kProjectId;
  t.assetType = CreativeAssetType::screenplay;
  t.assetId = kBookId;
  t.nodeType = CreativeNodeType::scene;
  t.nodeId = kSceneId;
  t.anchorJson = QStringLiteral("{\"line\":3}");
  return t;
}

// An open comment: resolvedAt is left unset, and the unresolve case sets it on its own copy. The
// fixed creation time keeps the seeded record the same in each run.
SceneComment comment() {
  SceneComment c{};
  c.id = kCommentId;
  c.sceneId = kSceneId;
  c.authorProfileId = kProfileId;
  c.authorPenName = QStringLiteral("Mira Quell");
  c.body = QStringLiteral("Tighten this.");
  c.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return c;
}

// Takes the values that decide page order (placement, sortOrder, createdMillis, id) as arguments,
// so that the ordering cases can vary one at a time. Without a title, the delete event names the
// page by its type instead, here "dedication".
FrontMatterPage page(BookMatterPlacement placement, std::int64_t sortOrder, std::int64_t createdMillis,
                     const char* id, std::optional<QString> title = std::nullopt,
                     FrontMatterPageType type = FrontMatterPageType::dedication) {
  FrontMatterPage p{};
  p.id = fixedId(id);
  p.bookId = kBookId;
  p.placement = placement;
  p.pageType = type;
  p.title = std::move(title);
  p.sortOrder = sortOrder;
  p.createdAt = Timestamp::fromMillis(createdMillis);
  return p;
}

// A tag of the project that is not on any scene yet; putting it on one is a separate link call.
SceneTag tag() {
  SceneTag t{};
  t.id = kTagId;
  t.projectId = kProjectId;
  t.name = QStringLiteral("Flashback");
  t.createdAt = Timestamp::fromMillis(1);
  return t;
}

// Every list the stores keep, answered by the local server (empty at first); their reloads, the events
// and the debug lines are written into one log in the order they happen.
struct StoreRecorder {
  // Declared before the subscriptions so that it is destroyed after them, since their callbacks
  // append to it.
  QStringList log;
  std::vector<state::Subscription> subs;
  AppEventSubscription events;
  // The message handler that was active before this recorder; the destructor puts it back.
  QtMessageHandler previous = nullptr;
  // A Qt message handler is a plain function pointer and cannot capture, so it finds the recorder
  // through this static slot. The slot holds one recorder, so two must not be alive at once. It
  // returns a reference so that the constructor and destructor can assign to it.
  static StoreRecorder*& current() {
    static StoreRecorder* r = nullptr;
    return r;
  }

  // The order matters: route the list calls, watch the lists, wait for the first loads, clear the
  // log, and then start to record events and debug lines. What remains in the log is therefore
  // what the write under test caused. The callbacks hold this pointer, so a recorder must stay
  // where it was built.
  explicit StoreRecorder(ManuscriptFixture& f) {
    // These routes are in place before the watches below, so the first loads already have the
    // local server to answer them.
    for (const auto& [endpoint, method] : std::vector<std::pair<QString, QString>>{
             {"comment", "getCommentsForScene"},
             {"sceneTags", "getTagsForScene"},
             {"sceneTags", "getAllTags"},
             {"frontMatter", "getPagesForBook"},
             {"creativeReview", "listThreads"},
             {"creativeReview", "listRevisions"},
             {"sceneRevisions", "getRevisionsForScene"}})
      qvtest::LocalBacking::of(f.server).route(endpoint, method, {});
    // The names given here are the words that follow "reload " in the expected logs, so renaming
    // one means changing the table below too.
    watch(f, "comments", sceneCommentsProvider(kSceneId));
    watch(f, "sceneTags", sceneTagsProvider(kSceneId));
    watch(f, "projectTags", projectTagsProvider(kProjectId));
    watch(f, "pages", frontMatterPagesProvider(kBookId));
    watch(f, "threads", creativeThreadsProvider(target()));
    watch(f, "revisions", creativeRevisionsProvider(target()));
    watch(f, "snapshots", sceneRevisionsProvider(kSceneId));
    watch(f, "initialLoad", initialLoadProvider);
    // Waits until none of the eight providers is loading. A first load still under way would
    // otherwise write or swallow a reload line during the write. The test is for the end of
    // loading, not for data, so a list that failed would also let it pass.
    EXPECT_TRUE(qvtest::pumpUntil([&] {
      return !f.c().read(sceneCommentsProvider(kSceneId)).isLoading() &&
             !f.c().read(sceneTagsProvider(kSceneId)).isLoading() &&
             !f.c().read(projectTagsProvider(kProjectId)).isLoading() &&
             !f.c().read(frontMatterPagesProvider(kBookId)).isLoading() &&
             !f.c().read(creativeThreadsProvider(target())).isLoading() &&
             !f.c().read(creativeRevisionsProvider(target())).isLoading() &&
             !f.c().read(sceneRevisionsProvider(kSceneId)).isLoading() &&
             !f.c().read(initialLoadProvider).isLoading();
    }));
    // Drops the reload lines of the first loads.
    log.clear();
    events = appEventBus().subscribe([this](const AppEventPtr& e) { log << "event " + e->text(); });
    // Set before the handler is installed, so that a message arriving straight afterwards already
    // has a log to go to.
    current() = this;
    // While this handler is installed, Qt messages go into the log and are not passed on to the
    // previous handler. The message type is ignored, so a warning and a debug line look alike in
    // the log.
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (StoreRecorder* r = current()) r->log << "log " + text;
    });
  }
  // Undoes the constructor: the event callback, which holds this pointer, is cancelled first, and
  // the old handler is back in place before the static slot is cleared.
  ~StoreRecorder() {
    events.cancel();
    qInstallMessageHandler(previous);
    current() = nullptr;
  }
  // Writes a line when a provider's new state is loading; the arrival of data or of an error adds
  // nothing. A refresh is thus visible by its start, without waiting for its answer. The name is
  // captured by value because the callback outlives this call.
  template <class P>
  void watch(ManuscriptFixture& f, const QString& name, const P& provider) {
    // The subscription is kept in subs, so the watch lasts as long as the recorder does.
    subs.push_back(f.c().listen(provider, [this, name](const auto*, const auto& next) {
      if (next.isLoading()) log << "reload " + name;
    }));
  }
};

// Runs a task to its end and turns its outcome into text: nullopt for success, otherwise the error
// message. A failed server call gets the prefix "remote ", so a 500 reads "remote Internal server
// error", while another Error gives its bare message. Exceptions of other types pass through and
// fail the test.
template <class T>
std::optional<QString> failureOf(QCoro::Task<T> task) {
  try {
    await(std::move(task));
  } catch (const RemoteCallException& e) {
    return "remote " + e.message();
  } catch (const Error& e) {
    return e.message();
  }
  return std::nullopt;
}

// Gives actions with different result types the one type that Case::run needs. The task is taken
// by value and so lives in this coroutine's frame until it is done. An exception passes through
// the co_await to the caller, so failures are still seen.
template <class T>
QCoro::Task<void> dropResult(QCoro::Task<T> task) {
  co_await std::move(task);
}

// Runs each write action against its own server and compares four things: the ordered log, the
// number of requests, parts of the request body, and what the server holds afterwards.
TEST(ManuscriptStores, WritesCallTheServerThenRefreshTheirListsFireAndLogFailures) {
  using qvtest::LocalBacking;
  // One write and its expected effects. The members with a default may be left out at the end of
  // an entry, so the failure cases stop after their expected log.
  struct Case {
    const char* name;
    // The endpoint and method name the request to be answered and counted; the test demands
    // exactly one such call for each case.
    const char* endpoint;
    const char* method;
    // A reply the local server never gives (a failure, or a delete answered false); none: the local server
    // behind the double answers.
    std::optional<Reply> scripted;
    // A function and not a ready task, because the action needs the Ref of a fixture that is built
    // later, inside the loop.
    std::function<QCoro::Task<void>(state::Ref&)> run;
    QStringList expected;  // the log in order; a failure ends with "throws <error>"
    QStringList bodyHas{};  // fragments of the request body
    std::function<void(LocalBacking&)> seed{};    // what the server holds before the write
    std::function<void(LocalBacking&)> stored{};  // checks what it holds after
  };
  // The client turns this status into the message "Internal server error", which the expected logs
  // repeat.
  const Reply fails = Reply::statusOnly(500);
  const QString sceneText = "\"sceneId\":\"" + kSceneId.toString() + "\"";
  const char* pageId = "90000000-0000-4000-8000-000000000001";
  const QString project = kProjectId.toString();
  // Records are filed under the project and then under the parent they are listed by: the scene
  // for a comment, the book for a page.
  const auto seedComment = [project](LocalBacking& b) {
    b.putRecordUnder(QStringLiteral("SceneComment"), project, kSceneId.toString(), toJson(comment()));
  };
  // Filed under the project, not the scene. The scene's own tag list therefore stays empty until a
  // link call adds the tag.
  const auto seedTag = [project](LocalBacking& b) {
    b.putRecordUnder(QStringLiteral("SceneTag"), project, project, toJson(tag()));
  };
  // The same back page, with the same id and no title, that the delete cases pass to the action.
  const auto seedPage = [project, pageId](LocalBacking& b) {
    b.putRecordUnder(QStringLiteral("FrontMatterPage"), project, kBookId.toString(),
                     toJson(page(BookMatterPlacement::back, 0, 1, pageId)));
  };
  // The thread is filed under the book, which is the asset id of target(). The braces fill its
  // members by position, so a member inserted in the struct would shift the values after it.
  const auto seedThread = [project](LocalBacking& b) {
    b.putRecordUnder(QStringLiteral("CreativeReviewThread"), project, kBookId.toString(),
                     toJson(CreativeReviewThread{kCommentId, target(), kProfileId, {}, {}, "Slow start", {},
                                                 Timestamp::fromMillis(1)}));
  };
  // Asks the local server directly, not through the stores under test, so a stale list in the
  // client cannot hide what was really stored. A call that gives no value reads as an empty array.
  const auto listed = [](LocalBacking& b, const char* endpoint, const char* method, Json args) {
    return b.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args)).value_or(Json::array());
  };
  const auto comments = [listed](LocalBacking& b) {
    return listed(b, "comment", "getCommentsForScene", Json{{"sceneId", kSceneId.toString().toStdString()}});
  };
  const auto sceneTags = [listed](LocalBacking& b) {
    return listed(b, "sceneTags", "getTagsForScene", Json{{"sceneId", kSceneId.toString().toStdString()}});
  };
  const auto pages = [listed](LocalBacking& b) {
    return listed(b, "frontMatter", "getPagesForBook", Json{{"bookId", kBookId.toString().toStdString()}});
  };
  // Threads are looked up by the whole target, not by a single id as the other lists are.
  const auto threads = [listed](LocalBacking& b) {
    return listed(b, "creativeReview", "listThreads", Json{{"target", toJson(target())}});
  };
  // Collects the bodies in list order. An item without a body gives an empty string instead of
  // throwing, so the comparison shows the gap.
  const auto bodies = [](const Json& list) {
    QStringList out;
    for (const Json& item : list) out << QString::fromStdString(item.value("body", std::string()));
    return out;
  };
  // The expected logs fix the order of effects as well as their presence. Comment and page writes
  // start the reload before they fire the event, while a snapshot delete fires first and reloads
  // second. An empty list means no reload, no event, no log line and no error, as when a comment
  // delete is answered false. A snapshot delete answered false still fires and reloads.
  const std::vector<Case> cases = {
      {"create comment", "comment", "createComment", std::nullopt,
       [](state::Ref& r) { return dropResult(CommentActions::createComment(r, kSceneId, 4, 6, "quiet", "Why?")); },
       {"reload comments", "event Added a comment"},
       {"\"authorProfileId\":\"" + kProfileId.toString() + "\"", "\"anchorIndex\":4", "\"anchorLength\":6",
        "\"anchorQuote\":\"quiet\"", "\"body\":\"Why?\"", sceneText},
       {},
       [=](LocalBacking& b) {
         const Json stored = comments(b);
         // A failed ASSERT inside these lambdas leaves the lambda only, not the test. It still
         // keeps the lines below from indexing an empty list.
         ASSERT_EQ(bodies(stored), QStringList{"Why?"});
         EXPECT_EQ(stored[0]["anchorQuote"], "quiet");
         EXPECT_EQ(stored[0]["anchorIndex"], 4);
       }},
      {"create comment fails", "comment", "createComment", fails,
       [](state::Ref& r) { return dropResult(CommentActions::createComment(r, kSceneId, 0, 1, "q", "b")); },
       {"log Error creating comment: Internal server error\n<no stack>", "throws remote Internal server error"}},
      {"reply", "comment", "replyToComment", std::nullopt,
       [](state::Ref& r) { return dropResult(CommentActions::reply(r, kCommentId, "Agreed", kSceneId)); },
       {"reload comments", "event Added a comment"},
       {"\"parentId\":\"" + kCommentId.toString() + "\"", "\"authorProfileId\":\"" + kProfileId.toString() + "\""},
       seedComment,
       [=](LocalBacking& b) {
         const Json stored = comments(b);
         // The seeded comment comes first and the reply second, so index 1 below is the new one.
         ASSERT_EQ(bodies(stored), (QStringList{"Tighten this.", "Agreed"}));
         EXPECT_EQ(stored[1]["parentId"], kCommentId.toString().toStdString());
       }},
      {"delete comment", "comment", "deleteComment", std::nullopt,
       [](state::Ref& r) { return dropResult(CommentActions::deleteComment(r, comment())); },
       {"reload comments", "event Deleted a comment"},
       {"\"commentId\":\"" + kCommentId.toString() + "\""},
       seedComment,
       [=](LocalBacking& b) { EXPECT_TRUE(comments(b).empty()); }},
      {"delete comment answered false", "comment", "deleteComment", Reply::json("false"),
       [](state::Ref& r) { return dropResult(CommentActions::deleteComment(r, comment())); },
       {}},
      {"delete comment fails", "comment", "deleteComment", fails,
       [](state::Ref& r) { return dropResult(CommentActions::deleteComment(r, comment())); },
       {"log Error deleting comment: Internal server error\n<no stack>", "throws remote Internal server error"}},
      {"resolve", "comment", "resolveComment", std::nullopt,
       [](state::Ref& r) { return dropResult(CommentActions::resolve(r, comment())); },
       {"reload comments", "event Resolved a comment"},
       {},
       seedComment,
       [=](LocalBacking& b) {
         const Json stored = comments(b);
         ASSERT_EQ(stored.size(), 1u);
         // The key is looked up before it is read, because operator[] on a const Json must not be
         // given a missing key. A stored null does not count as resolved.
         EXPECT_TRUE(stored[0].contains("resolvedAt") && stored[0]["resolvedAt"].is_string());
       }},
      {"unresolve fires nothing", "comment", "unresolveComment", std::nullopt,
       [](state::Ref& r) { return dropResult(CommentActions::unresolve(r, comment())); },
       {"reload comments"},
       {},
       [project](LocalBacking& b) {
         // The server holds a copy resolved 100 seconds after it was written (1'700'000'100'000
         // against 1'700'000'000'000 ms), while the action is handed the open comment(). The
         // change checked below is thus the server's own.
         SceneComment resolved = comment();
         resolved.resolvedAt = Timestamp::fromMillis(1'700'000'100'000);
         b.putRecordUnder(QStringLiteral("SceneComment"), project, kSceneId.toString(), toJson(resolved));
       },
       [=](LocalBacking& b) {
         const Json stored = comments(b);
         ASSERT_EQ(stored.size(), 1u);
         // Accepts either form of an open comment: the key missing, or present with something
         // other than a string.
         EXPECT_FALSE(stored[0].contains("resolvedAt") && stored[0]["resolvedAt"].is_string());
       }},
      {"unresolve fails", "comment", "unresolveComment", fails,
       [](state::Ref& r) { return dropResult(CommentActions::unresolve(r, comment())); },
       {"log Error unresolving comment: Internal server error\n<no stack>", "throws remote Internal server error"}},
      {"add tag", "sceneTags", "linkTagToScene", std::nullopt,
       [](state::Ref& r) { return SceneTagActions::addTagToScene(r, kSceneId, kTagId); },
       {"reload sceneTags", "reload initialLoad"},
       {sceneText, "\"tagId\":\"" + kTagId.toString() + "\""},
       seedTag,
       [=](LocalBacking& b) {
         // The seed put the tag in the project alone, so finding it here shows that the link was
         // stored.
         const Json stored = sceneTags(b);
         ASSERT_EQ(stored.size(), 1u);
         EXPECT_EQ(stored[0]["id"], kTagId.toString().toStdString());
       }},
      {"add tag fails without a log line", "sceneTags", "linkTagToScene", fails,
       [](state::Ref& r) { return SceneTagActions::addTagToScene(r, kSceneId, kTagId); },
       {"throws remote Internal server error"}},
      {"remove a tag the scene never had still refreshes", "sceneTags", "unlinkTagFromScene", std::nullopt,
       [](state::Ref& r) { return SceneTagActions::removeTagFromScene(r, kSceneId, kTagId); },
       {"reload sceneTags", "reload initialLoad"},
       {},
       seedTag,
       [=](LocalBacking& b) { EXPECT_TRUE(sceneTags(b).empty()); }},
      {"create page", "frontMatter", "createPage", std::nullopt,
       [pageId](state::Ref& r) {
         // The page's title and the book title given beside it both end up in the event text.
         return dropResult(FrontMatterActions::createPage(r, page(BookMatterPlacement::front, 0, 1, pageId, "For R."),
                                                          "Salt Road"));
       },
       {"reload pages", "event Created front matter page \"For R.\" in \"Salt Road\""},
       {},
       {},
       [=](LocalBacking& b) {
         const Json stored = pages(b);
         ASSERT_EQ(stored.size(), 1u);
         EXPECT_EQ(stored[0]["title"], "For R.");
         EXPECT_EQ(stored[0]["placement"], "front");
       }},
      {"update page fails", "frontMatter", "updatePage", fails,
       [pageId](state::Ref& r) {
         // The log line of this action joins message and stack with a comma, where the comment
         // actions use a line break; the expected text keeps that difference.
         return dropResult(
             FrontMatterActions::updatePage(r, page(BookMatterPlacement::front, 0, 1, pageId), "Salt Road"));
       },
       {"log Error updating front matter page: Internal server error, <no stack>",
        "throws remote Internal server error"}},
      {"delete untitled page names its type", "frontMatter", "deletePage", std::nullopt,
       [pageId](state::Ref& r) {
         // This page has no title, so the event falls back on the page type.
         return dropResult(
             FrontMatterActions::deletePage(r, page(BookMatterPlacement::back, 0, 1, pageId), "Salt Road"));
       },
       {"reload pages", "event Deleted front matter page \"dedication\" from \"Salt Road\""},
       {"\"pageId\":\"90000000-0000-4000-8000-000000000001\""},
       seedPage,
       [=](LocalBacking& b) { EXPECT_TRUE(pages(b).empty()); }},
      {"delete page answered false", "frontMatter", "deletePage", Reply::json("false"),
       [pageId](state::Ref& r) {
         // The scripted false takes the place of the local server, so the seeded page is still
         // there afterwards and the store neither reloads nor fires.
         return dropResult(
             FrontMatterActions::deletePage(r, page(BookMatterPlacement::back, 0, 1, pageId), "Salt Road"));
       },
       {},
       {},
       seedPage,
       [=](LocalBacking& b) { EXPECT_EQ(pages(b).size(), 1u); }},
      {"create thread", "creativeReview", "createThread", std::nullopt,
       [](state::Ref& r) { return dropResult(CreativeReviewActions::createThread(r, "Slow start", target())); },
       {"reload threads"},
       {"\"draft\":{", "\"body\":\"Slow start\"", "\"authorProfileId\":\"" + kProfileId.toString() + "\""},
       {},
       [=](LocalBacking& b) { EXPECT_EQ(bodies(threads(b)), QStringList{"Slow start"}); }},
      {"create thread fails without a log line", "creativeReview", "createThread", fails,
       [](state::Ref& r) { return dropResult(CreativeReviewActions::createThread(r, "Slow start", target())); },
       {"throws remote Internal server error"}},
      {"reopen thread", "creativeReview", "resolve", std::nullopt,
       [](state::Ref& r) { return dropResult(CreativeReviewActions::resolve(r, false, target(), kCommentId)); },
       {"reload threads"},
       {"\"threadId\":\"" + kCommentId.toString() + "\"", "\"resolved\":false"},
       seedThread,
       [=](LocalBacking& b) {
         // The request body is checked for "resolved":false in the entry above; here the stored
         // thread must carry no resolution time.
         const Json stored = threads(b);
         ASSERT_EQ(stored.size(), 1u);
         EXPECT_FALSE(stored[0].contains("resolvedAt") && stored[0]["resolvedAt"].is_string());
       }},
      {"create revision fails", "creativeReview", "createRevision", fails,
       [](state::Ref& r) { return dropResult(CreativeReviewActions::createRevision(r, "{}", target(), "Act one")); },
       {"log Error creating creative revision: Internal server error\n<no stack>",
        "throws remote Internal server error"}},
      {"delete snapshot answered false", "sceneRevisions", "deleteRevision", Reply::json("false"),
       [](state::Ref& r) { return SceneRevisionActions::deleteRevision(r, kCommentId, kSceneId, "Before the storm"); },
       {"event Deleted scene snapshot \"Before the storm\"", "reload snapshots"}},
      {"delete snapshot fails", "sceneRevisions", "deleteRevision", fails,
       [](state::Ref& r) { return SceneRevisionActions::deleteRevision(r, kCommentId, kSceneId, "Before the storm"); },
       {"throws remote Internal server error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so that records, cached lists and counted calls do not carry
    // over to the next.
    ManuscriptFixture f;
    LocalBacking& backing = LocalBacking::of(f.server);
    // The local server acts as the same profile that the bodies name as the author.
    backing.actAs(kProfileId.toString());
    // Seeded before the project and the lists are loaded, so the first loads already contain the
    // record and the write starts from a settled state.
    if (c.seed) c.seed(backing);
    f.loadProject();
    // Built after the fixture and therefore destroyed before it, which ends its subscriptions
    // while the providers still exist.
    StoreRecorder recorder(f);
    // The write is answered either by the scripted reply or by the local server. With a scripted
    // reply the server's records stay as seeded.
    if (c.scripted)
      f.server.expect(c.endpoint, c.method, *c.scripted);
    else
      backing.route(QString::fromLatin1(c.endpoint), QString::fromLatin1(c.method), {});
    const auto failure = failureOf(c.run(f.ref()));
    // Copied as soon as the action has ended, so a reload or event counts only if it happened by
    // then. The failure text is appended afterwards and is therefore the last entry.
    QStringList log = recorder.log;
    if (failure) log << "throws " + *failure;
    // Joining the lines compares text, order and number at once, and a mismatch prints both logs
    // in full. An extra reload fails the case just as a missing one does.
    EXPECT_EQ(log.join(" | ").toStdString(), c.expected.join(" | ").toStdString());
    const auto calls = f.server.callsOf(c.endpoint, c.method);
    // Holds for the failing cases too: a 500 is reported and the write is not sent again.
    ASSERT_EQ(calls.size(), 1);
    for (const QString& fragment : c.bodyHas)
      EXPECT_TRUE(calls[0].raw.contains(fragment.toUtf8())) << fragment.toStdString() << " in "
                                                             << calls[0].raw.toStdString();
    // Runs last, once the log has been copied and the calls have been read.
    if (c.stored) c.stored(backing);
  }
}

// Without an author the three actions must fail on the client side, before a request goes out. The
// reply also writes a log line, and the other two fail silently.
TEST(ManuscriptStores, WritesThatNeedAnAuthorFailBeforeAnyCallAndOnlyTheReplyLogsIt) {
  ManuscriptFixture f;
  // The context is taken away before the restart, so the actions below run without a signed-in
  // author.
  f.appContext.reset();
  f.restart();
  QStringList lines;
  // Static for the same reason as the recorder's slot: the handler cannot capture. It points to a
  // local list and so has to be cleared before the test ends.
  static QStringList* sink = nullptr;
  sink = &lines;
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    if (sink) *sink << text;
  });
  EXPECT_TRUE(failureOf(CommentActions::createComment(f.ref(), kSceneId, 0, 1, "q", "b")).has_value());
  EXPECT_TRUE(failureOf(CreativeReviewActions::createThread(f.ref(), "b", target())).has_value());
  // Checked before the reply runs, because the reply is the one that adds a line.
  EXPECT_TRUE(lines.isEmpty()) << lines.join("|").toStdString();
  EXPECT_TRUE(failureOf(CommentActions::reply(f.ref(), kCommentId, "b", kSceneId)).has_value());
  // The old handler is restored before any check that could leave the test early, so this one is
  // not left installed with a pointer to a dead list.
  qInstallMessageHandler(previous);
  sink = nullptr;
  ASSERT_EQ(lines.size(), 1);
  // Only the start of the line is fixed; the error text after it may change.
  EXPECT_TRUE(lines[0].startsWith("Error replying to comment: "));
  EXPECT_TRUE(f.server.callsOf("comment", "createComment").isEmpty());
  EXPECT_TRUE(f.server.callsOf("comment", "replyToComment").isEmpty());
  EXPECT_TRUE(f.server.callsOf("creativeReview", "createThread").isEmpty());
}

// The action makes two calls, createTag and then linkTagToScene. When the second fails the tag
// already exists, so the project's list has to be refreshed although the action as a whole fails.
TEST(ManuscriptStores, CreateAndLinkTagRefreshesTheProjectTagsEvenWhenTheLinkFails) {
  for (const bool linkFails : {false, true}) {
    SCOPED_TRACE(linkFails ? "link fails" : "link succeeds");
    ManuscriptFixture f;
    f.loadProject();
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    backing.actAs(kProfileId.toString());
    StoreRecorder recorder(f);
    backing.route(QStringLiteral("sceneTags"), QStringLiteral("createTag"), {});
    // The failure is placed on the link alone; creating the tag reaches the local server in both
    // runs.
    if (linkFails)
      f.server.expect("sceneTags", "linkTagToScene", Reply::statusOnly(500));
    else
      backing.route(QStringLiteral("sceneTags"), QStringLiteral("linkTagToScene"), {});
    // The spaces around the name show that it is sent and stored untrimmed.
    const auto failure = failureOf(SceneTagActions::createAndLinkTag(f.ref(), kProjectId, kSceneId, " Flashback "));
    EXPECT_EQ(failure.has_value(), linkFails);
    const auto created = f.server.callsOf("sceneTags", "createTag");
    ASSERT_EQ(created.size(), 1);
    EXPECT_TRUE(created[0].raw.contains("\"name\":\" Flashback \""));  // the name as given
    EXPECT_TRUE(created[0].raw.contains(("\"projectId\":\"" + kProjectId.toString()).toUtf8()));
    const Json tags = backing.call(QStringLiteral("sceneTags"), QStringLiteral("getAllTags"),
                                   Json{{"projectId", kProjectId.toString().toStdString()}})
                          .value_or(Json::array());
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]["name"], " Flashback ");
    // The id does not come from the test, so it is read back from the server to check what the
    // link call sent.
    const std::string tagId = tags[0]["id"].get<std::string>();
    const auto linked = f.server.callsOf("sceneTags", "linkTagToScene");
    ASSERT_EQ(linked.size(), 1);
    EXPECT_TRUE(linked[0].raw.contains(("\"tagId\":\"" + tagId).c_str()));  // the server's tag
    const Json onScene = backing.call(QStringLiteral("sceneTags"), QStringLiteral("getTagsForScene"),
                                      Json{{"sceneId", kSceneId.toString().toStdString()}})
                             .value_or(Json::array());
    // After a failed link the tag is in the project but not on the scene: one project tag, no
    // scene tag.
    EXPECT_EQ(onScene.size(), linkFails ? 0u : 1u);
    EXPECT_TRUE(recorder.log.contains("reload projectTags"));
    // The scene's tags and the initial load depend on the link, so they are refreshed only when it
    // succeeds. These checks look for the presence of each line, not its order.
    EXPECT_EQ(recorder.log.contains("reload sceneTags"), !linkFails);
    EXPECT_EQ(recorder.log.contains("reload initialLoad"), !linkFails);
  }
}

// The sort keys apply in turn, each one deciding only when those before it are equal: placement
// with front first, then sortOrder, then creation time, then the id as text.
TEST(ManuscriptStores, MatterPagesAreOrderedByPlacementSortOrderTimeAndId) {
  using P = BookMatterPlacement;
  struct Case {
    const char* name;
    std::vector<FrontMatterPage> pages;
    std::vector<const char*> expectedIds;
  };
  // The three ids differ in their last digit alone, so as text they sort a, b, c.
  const char* a = "00000000-0000-4000-8000-00000000000a";
  const char* b = "00000000-0000-4000-8000-00000000000b";
  const char* c = "00000000-0000-4000-8000-00000000000c";
  // In each case the input order differs from the expected one, so returning the pages unsorted
  // would fail. In the last case page a has order 2 and time 1, page b order 1 and time 99: b
  // comes first, because time counts only between equal orders.
  const std::vector<Case> cases = {
      {"back with order 0 after every front page", {page(P::back, 0, 1, a), page(P::front, 9, 5, b)}, {b, a}},
      {"same order: earlier first", {page(P::front, 1, 20, a), page(P::front, 1, 10, b)}, {b, a}},
      {"same order and time: id text", {page(P::front, 1, 10, c), page(P::front, 1, 10, a), page(P::front, 1, 10, b)},
       {a, b, c}},
      {"sort order before time", {page(P::front, 2, 1, a), page(P::front, 1, 99, b)}, {b, a}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::vector<FrontMatterPage> input = tc.pages;
    const auto ordered = orderBookMatterPages(input);
    // Stops before the loop below could read past the end of a shorter list.
    ASSERT_EQ(ordered.size(), tc.expectedIds.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) EXPECT_EQ(ordered[i].id, fixedId(tc.expectedIds[i]));
    EXPECT_EQ(input[0].id, tc.pages[0].id);  // the input is left alone
  }
}

// The sections are derived from the page list provider, so one test covers both the split of a
// loaded list and the result when that list fails.
TEST(ManuscriptStores, BookSectionsSplitTheOrderedPagesAndAreEmptyWhenTheListFails) {
  ManuscriptFixture f;
  using P = BookMatterPlacement;
  // Stored as back, front 2, front 1. The expected front section is therefore pages[2] and then
  // pages[1], the reverse of the stored order.
  std::vector<FrontMatterPage> pages = {page(P::back, 0, 1, "00000000-0000-4000-8000-00000000000a"),
                                        page(P::front, 2, 1, "00000000-0000-4000-8000-00000000000b"),
                                        page(P::front, 1, 1, "00000000-0000-4000-8000-00000000000c")};
  pages[1].isEnabled = false;  // disabled pages stay listed
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  for (const FrontMatterPage& p : pages)
    backing.putRecordUnder(QStringLiteral("FrontMatterPage"), kProjectId.toString(), kBookId.toString(), toJson(p));
  backing.route(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"), {});
  auto sub = f.c().listen(bookMatterSectionsProvider(kBookId), [](const auto*, const auto&) {});
  // The sections are read as a plain value with no loading state here, so the test waits for the
  // two front pages to appear.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.c().read(bookMatterSectionsProvider(kBookId)).front.size() == 2; }));
  const BookMatterSections& sections = f.c().read(bookMatterSectionsProvider(kBookId));
  EXPECT_EQ(sections.front[0].id, pages[2].id);
  EXPECT_EQ(sections.front[1].id, pages[1].id);
  ASSERT_EQ(sections.back.size(), 1u);

  // A book whose list fails to load has two empty sections.
  f.server.expect("frontMatter", "getPagesForBook", Reply::statusOnly(500));
  // Forces a second load, which takes the scripted 500 set just above.
  f.ref().invalidate(frontMatterPagesProvider(kBookId));
  // Waits for the error on the page list itself; reading the sections earlier could still show the
  // pages of the first load.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.c().read(frontMatterPagesProvider(kBookId)).hasError(); }));
  EXPECT_TRUE(f.c().read(bookMatterSectionsProvider(kBookId)).front.empty());
  EXPECT_TRUE(f.c().read(bookMatterSectionsProvider(kBookId)).back.empty());
}

// Provider families are keyed by value: no scene gives an empty list without a request, and two
// equal targets lead to the same cached list.
TEST(ManuscriptStores, NullSceneTagsNeedNoCallAndEqualTargetsShareOneList) {
  ManuscriptFixture f;
  const auto& tags = await(f.ref().future(sceneTagsProvider(std::nullopt)));
  EXPECT_TRUE(tags.empty());
  EXPECT_TRUE(f.server.callsOf("sceneTags", "getTagsForScene").isEmpty());

  qvtest::LocalBacking::of(f.server).route(QStringLiteral("creativeReview"), QStringLiteral("listThreads"), {});
  const CreativeTarget first = target();
  const CreativeTarget second = target();  // built separately
  EXPECT_TRUE(first == second);
  // Equal values must also have equal hashes, or a lookup by hash would miss the existing entry.
  EXPECT_EQ(qHash(first), qHash(second));
  await(f.ref().future(creativeThreadsProvider(first)));
  await(f.ref().future(creativeThreadsProvider(second)));
  // The second future was answered from the list the first one loaded, so a single request went
  // out.
  EXPECT_EQ(f.server.callsOf("creativeReview", "listThreads").size(), 1);

  // Each field tells targets apart.
  std::vector<CreativeTarget> others(7, target());
  others[0].projectId = kBookId;
  others[1].assetType = CreativeAssetType::manuscript;
  others[2].assetId = kProjectId;
  others[3].nodeType = CreativeNodeType::page;
  others[4].nodeId.reset();
  others[5].anchorJson = QStringLiteral("{\"line\":4}");
  // target() leaves the token unset, so setting it at all is the change.
  others[6].revisionToken = QStringLiteral("");
  for (const CreativeTarget& other : others) {
    EXPECT_FALSE(other == first);
    // The key has to differ along with the comparison, otherwise two targets would share one
    // cached list.
    EXPECT_NE(familyKey(other), familyKey(first));
  }

  // A write through a separately built target refreshes the one list.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  // Stored after the first load, so the cached list is still empty. The thread can reach the
  // client only through a refresh.
  backing.putRecordUnder(QStringLiteral("CreativeReviewThread"), kProjectId.toString(), kBookId.toString(),
                         toJson(CreativeReviewThread{kCommentId, target(), kProfileId, {}, {}, "Slow start", {},
                                                     Timestamp::fromMillis(1)}));
  backing.route(QStringLiteral("creativeReview"), QStringLiteral("reply"), {});
  // Written through second and read back through first, which works only if both lead to the same
  // list.
  await(CreativeReviewActions::reply(f.ref(), "Yes", kCommentId, second));
  const auto& again = await(f.ref().future(creativeThreadsProvider(first)));
  // One request for the first load and one for the refresh after the reply.
  EXPECT_EQ(f.server.callsOf("creativeReview", "listThreads").size(), 2);
  ASSERT_EQ(again.size(), 2u) << "the thread and the reply the server stored";
  EXPECT_EQ(again[1].body, "Yes");
  EXPECT_EQ(again[1].parentId, kCommentId);
}

// Covers two ways a list is dropped from outside its store: an update message about the book, and
// the invalidation of all providers.
TEST(ManuscriptStores, ABookUpdateRefreshesItsMatterPagesAndSignInDropsEveryList) {
  ManuscriptFixture f;
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"), {});
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("comment"), QStringLiteral("getCommentsForScene"), {});
  // Loads both lists once, so that each count of 2 below means one further request.
  await(f.ref().future(frontMatterPagesProvider(kBookId)));
  await(f.ref().future(sceneCommentsProvider(kSceneId)));
  EXPECT_FALSE(updateTargetRefresh(UpdateTarget::frontMatterPages) == nullptr);

  // Entity type and id are all that is set; the id of the book is also the key of its page list.
  ProjectEntityUpdate update{};
  update.entityType = QStringLiteral("book");
  update.entityId = kBookId;
  invalidateProvidersForProjectUpdate(f.ref(), update);
  // Asks for the list again, so a dropped entry has to be fetched anew; a cached one would leave
  // the count at 1.
  await(f.ref().future(frontMatterPagesProvider(kBookId)));
  EXPECT_EQ(f.server.callsOf("frontMatter", "getPagesForBook").size(), 2);

  invalidateAllProviders(f.ref());
  await(f.ref().future(sceneCommentsProvider(kSceneId)));
  EXPECT_EQ(f.server.callsOf("comment", "getCommentsForScene").size(), 2);
}

// Follows one snapshot from the request through the server's answer to the reloaded list, then
// repeats the action with a failing server.
TEST(SceneRevisionActions, CreateSendsAManualSnapshotFiresAndRefreshesAndAFailureChangesNothing) {
  ManuscriptFixture f;
  f.loadProject();
  StoreRecorder recorder(f);
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  backing.route(QStringLiteral("sceneRevisions"), QStringLiteral("createRevision"), {});
  const SceneRevision made = await(SceneRevisionActions::createRevision(
      f.ref(), QStringLiteral("[{\"insert\":\"Rain at dusk\\n\"}]"), kSceneId, "Before the storm", 3));
  // The event fires before the list reloads, the same order as for deleting a snapshot.
  EXPECT_EQ(recorder.log.join(" | ").toStdString(), "event Saved scene snapshot \"Before the storm\" | reload snapshots");
  const auto calls = f.server.callsOf("sceneRevisions", "createRevision");
  ASSERT_EQ(calls.size(), 1);
  // The snapshot is wrapped in a "revision" object, so the fields are read one level down.
  const Json sent = parseJson(calls[0].raw)["revision"];
  EXPECT_EQ(sent["kind"], "manual");
  EXPECT_EQ(sent["wordCount"], 3);
  EXPECT_EQ(sent["title"], "Before the storm");
  EXPECT_EQ(sent["sceneId"], kSceneId.toString().toStdString());
  // The content travels as a JSON string inside the JSON body, and has to come out exactly as it
  // was passed in.
  EXPECT_EQ(sent["content"], "[{\"insert\":\"Rain at dusk\\n\"}]");
  EXPECT_EQ(sent["id"], made.id.toString().toStdString()) << "the snapshot the server answered";
  // The server holds it, as the reloaded list shows it.
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    const auto& listed = f.c().read(sceneRevisionsProvider(kSceneId));
    // Loading must have ended, so that the old empty list is not taken for the answer, and hasData
    // has to hold before value is dereferenced.
    return !listed.isLoading() && listed.hasData() && listed.value->size() == 1u;
  }));
  const auto& snapshots = f.c().read(sceneRevisionsProvider(kSceneId));
  EXPECT_EQ(snapshots.value->front().id, made.id);
  EXPECT_EQ(snapshots.value->front().title, "Before the storm");
  EXPECT_EQ(snapshots.value->front().kind, SceneRevisionKind::manual);

  // Removes the lines of the successful write, so that the check at the end sees the failing one
  // alone.
  recorder.log.clear();
  f.server.expect("sceneRevisions", "createRevision", Reply::statusOnly(500));
  EXPECT_TRUE(failureOf(SceneRevisionActions::createRevision(f.ref(), std::nullopt, kSceneId, "Again", 0)).has_value());
  // A failed create leaves no event, no reload and no log line; the thrown error is its only
  // trace.
  EXPECT_TRUE(recorder.log.isEmpty()) << recorder.log.join("|").toStdString();
}

}  // namespace
}  // namespace qv::test
