/*
 * Checks project, chapter, draft and scene writes, the loaders behind them, the write queue and
 * the auto-save delay against a local server double. Online cases run a write under a Recorder and
 * compare one ordered log of reloads, events, debug lines and the thrown error. Offline cases load
 * the project first, go offline, write, and then read the cached tree and the queue, in some tests
 * followed by a replay. File faults are put in place through a scoped file layer, so that the
 * stored queue can be read normally afterwards. Calling restart() between steps makes the
 * providers start again from preferences, cache or server.
 */
#include "studio/providers/project_actions.h"

#include "server/local/store.h"

#include "client/protocol/remote_call_exception.h"
#include "platform/async/discard_result.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/providers/project_tree.h"
#include "studio/providers/scene_word_count_overrides.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/faulty_file_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <typeinfo>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// Records, in one list, which watched loaders reload, which events fire and which debug lines are
// written, in the order it happens.
struct Recorder {
  // Written to by the listeners, the event subscription and the message handler. Being declared
  // first it is destroyed last, after the subscriptions that write to it.
  QStringList log;
  std::vector<state::Subscription> subs;
  // One question per watched provider: is it still loading? The constructor polls them to learn
  // when the first loads are over.
  std::vector<std::function<bool()>> loading;
  AppEventSubscription events;
  // The Qt message handler is a plain function without captures and reaches the recorder through
  // this pointer, so there can be one live recorder at a time.
  static Recorder*& current() {
    static Recorder* r = nullptr;
    return r;
  }
  QtMessageHandler previous = nullptr;

  // The "(other)" entries watch a second instance of the same provider under an unrelated id. If
  // one reloads too, the write invalidated the whole family and not one id: deleting a book
  // reloads "draftChapters(other)" but not "projectBooks(other)".
  explicit Recorder(ManuscriptFixture& f) {
    watch(f, "initialLoad", initialLoadProvider);
    watch(f, "projectList", projectListProvider);
    watch(f, "projectFullList", projectFullListProvider);
    watch(f, "pinnedProjects", pinnedProjectsProvider);
    watch(f, "projectBooks", projectBooksProvider(kProjectId));
    watch(f, "projectBooks(other)", projectBooksProvider(kBookId));
    watch(f, "bookDrafts", bookDraftsProvider(kBookId));
    watch(f, "bookDrafts(other)", bookDraftsProvider(kDraftId));
    watch(f, "draftChapters", draftChaptersAndScenesProvider(kDraftId));
    watch(f, "draftChapters(other)", draftChaptersAndScenesProvider(kBookId));
    watch(f, "dailyGoal", authorDailyWordGoalProvider);
    // Every watched loader has settled, so what the log holds from here on comes from the test.
    EXPECT_TRUE(qvtest::pumpUntil([&] {
      return std::none_of(loading.begin(), loading.end(), [](const auto& isLoading) { return isLoading(); });
    }));
    log.clear();
    // Subscribed after the first loads have settled and the log was cleared, so events from the
    // setup do not show up in a case.
    events = appEventBus().subscribe([this](const AppEventPtr& e) { log << "event " + e->text(); });
    current() = this;
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (Recorder* r = current()) r->log << "log " + text;
    });
  }
  // Undoes the constructor: the event subscription ends, the earlier message handler returns, and
  // the pointer is cleared last. Without this, messages from the next case would go to a recorder
  // that no longer exists.
  ~Recorder() {
    events.cancel();
    qInstallMessageHandler(previous);
    current() = nullptr;
  }
  template <class P>
  void watch(ManuscriptFixture& f, const QString& name, const P& provider) {
    // Keeps a reference to the fixture and a copy of the provider. The fixture must therefore
    // outlive the recorder, which holds when it is declared first in the same scope.
    loading.push_back([&f, provider] { return f.c().read(provider).isLoading(); });
    subs.push_back(f.c().listen(provider, [this, name](const auto*, const auto& next) {
      if (next.isLoading()) log << "reload " + name;
    }));
  }
};

QString errorText(const std::exception_ptr& e) {
  try {
    // Needs a non-null pointer, so callers check for a failure first. A remote failure gets the
    // prefix "remote ", so that a local Error with the same message cannot pass for it; an
    // exception of another type is not turned into text and leaves the function.
    std::rethrow_exception(e);
  } catch (const RemoteCallException& error) {
    return "remote " + error.message();
  } catch (const Error& error) {
    return error.message();
  }
}

// Loaders reloaded together may report in any order: each run of reloads is sorted.
QString normalised(const QStringList& log) {
  // Collects neighbouring reload lines in run and sorts them when another kind of line ends the
  // run. "reload b", "reload a", "event X", "reload c" becomes "reload a | reload b | event X |
  // reload c": reloads may swap among themselves but cannot move across an event or a log line.
  QStringList out, run;
  auto flush = [&] {
    run.sort();
    out += run;
    run.clear();
  };
  for (const QString& line : log) {
    if (line.startsWith("reload ")) {
      run << line;
    } else {
      flush();
      out << line;
    }
  }
  // The log may end in reloads with no other line after them. Without this last flush they would
  // be missing from the result.
  flush();
  return out.join(" | ");
}

// Returns null when the task completes and otherwise the exception it threw, so a caller can look
// at the state a failed write left behind before it judges the error.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
  try {
    await(std::move(task));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Runs each write on a fresh fixture and compares the whole sequence, so the place of an event or
// log line among the reloads counts. Some failed writes still reload: a failed rename logs and
// then reloads initialLoad, while a failed chapter create logs and reloads nothing.
TEST(ProjectActions, OnlineWritesReloadFireAndPassFailuresOn) {
  struct Case {
    const char* name;
    const char* endpoint;
    const char* method;
    std::optional<Reply> reply;  // the fault the double answers with; none: the local server answers
    std::function<QCoro::Task<void>(state::Ref&)> run;
    QStringList expected;  // in order; a failure also ends with the thrown error's text
  };
  // A bare status 500 with no body. It reaches the caller as a RemoteCallException whose message
  // is "Internal server error", the text the expected log lines are built on.
  const Reply fails = Reply::statusOnly(500);
  const std::vector<Case> cases = {
      {"rename chapter fails", "projects", "renameChapter", fails,
       [](state::Ref& r) { return ProjectActions::renameChapter(r, kChapterId, "New"); },
       {"log Error renaming chapter: Internal server error, <no stack>", "reload initialLoad"}},
      {"create chapter fails", "projects", "createChapter", fails,
       [](state::Ref& r) { return ProjectActions::createChapter(r, NewChapterRequest{kDraftId, "X"}); },
       {"log Error creating chapter: Internal server error, <no stack>"}},
      {"create chapter", "projects", "createChapter", std::nullopt,
       [](state::Ref& r) { return ProjectActions::createChapter(r, NewChapterRequest{kDraftId, "Shore"}); },
       {"reload initialLoad", "event Chapter created \"Shore\""}},
      {"delete book fails", "projects", "deleteBook", fails,
       [](state::Ref& r) { return ProjectActions::deleteBook(r, kBookId, "The Book", "Saga", kProjectId); },
       {"log Error deleting book: Internal server error, <no stack>"}},
      {"delete book", "projects", "deleteBook", std::nullopt,
       [](state::Ref& r) { return ProjectActions::deleteBook(r, kBookId, "The Book", "Saga", kProjectId); },
       {"reload initialLoad", "reload projectList", "reload pinnedProjects", "reload projectFullList",
        "reload bookDrafts", "reload draftChapters", "reload draftChapters(other)", "reload projectBooks",
        "event Deleted book \"The Book\""}},
      {"delete draft", "projects", "deleteDraft", std::nullopt,
       [](state::Ref& r) { return ProjectActions::deleteDraft(r, kDraftId, "First draft"); },
       {"event Deleted draft \"First draft\"", "reload initialLoad", "reload bookDrafts", "reload bookDrafts(other)",
        "reload draftChapters"}},
      {"set draft active", "projects", "setDraftActive", std::nullopt,
       [](state::Ref& r) { return ProjectActions::setDraftActive(r, kDraftId); },
       {"event Activated draft \"First draft\"", "reload initialLoad"}},
      {"toggle pin fails", "projects", "togglePinProject", fails,
       [](state::Ref& r) { return ProjectActions::togglePinProject(r, kProjectId); },
       {"reload projectList", "reload pinnedProjects", "reload projectFullList", "reload pinnedProjects",
        "log Error toggling project pin: Internal server error, <no stack>"}},
      {"create project whose activation fails", "projects", "setAuthorCurrentProject", fails,
       [](state::Ref& r) {
         // createProject returns the new project, which Case::run has no room for, so the result
         // is dropped and a failure still gets through. The fault is on the second step,
         // activation: the created event fires before the two error lines, and the project remains
         // on the server.
         return discardResult(ProjectActions::createProject(r, NewProjectRequest{Nested<AuthorProfile>(testProfile()), "Fresh"}));
       },
       // The profile is reloaded, and with it every loader that follows it.
       {"event Created project \"Fresh\"", "reload dailyGoal", "reload initialLoad", "reload pinnedProjects",
        "reload projectFullList", "reload projectList",
        "log Error setting current project: Internal server error, <no stack>",
        "log Error creating project: Internal server error, <no stack>"}},
      {"update book without its project", "projects", "updateBook", std::nullopt,
       [](state::Ref& r) { return ProjectActions::updateBook(r, sampleProject().books->front(), std::nullopt); },
       {"reload initialLoad", "reload projectList", "reload pinnedProjects", "reload projectFullList",
        "event Edited book \"The Book\""}},
      {"create part", "bookPart", "createPart", fails,
       [](state::Ref& r) { return ProjectActions::createPart(r, kDraftId, "Two"); }, {"reload initialLoad"}},
  };
  // What the server holds after the writes it took, by kind: the titles (or names) of the stored records.
  const auto titles = [](qvtest::LocalBacking& backing, const char* kind) {
    // A project keeps its title under "name" and the other kinds under "title". The result is
    // sorted, so the order of the store's rows does not matter.
    QStringList out;
    for (const auto& row : backing.store().ofKind(QString::fromLatin1(kind)))
      out << jsonToQString(row.json().value(std::string(kind) == "Project" ? "name" : "title", std::string()));
    out.sort();
    return out;
  };
  // Keyed by the case name. A case without an entry here has its log checked and nothing more, so
  // renaming a case without its key would silently drop the check of the stored records.
  const std::map<std::string, std::pair<const char*, QStringList>> held{
      {"create chapter", {"Chapter", {"Beginnings", "Shore"}}},
      {"delete book", {"Book", {}}},
      {"delete draft", {"Draft", {}}},
      {"create project whose activation fails", {"Project", {"Fresh", "Saga"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManuscriptFixture f;
    // The project and book calls the manuscript's stand-in leaves alone reach the local server too.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    for (const char* method : {"createProject", "updateBook"})
      backing.route(QStringLiteral("projects"), QString::fromLatin1(method), {});
    // Set before the recorder starts its loads. The faults are on write methods, which those loads
    // do not call, so the reply is still waiting when the case runs.
    if (c.reply) f.server.expect(c.endpoint, c.method, *c.reply);
    Recorder recorder(f);
    const std::exception_ptr failure = failureOf(c.run(f.ref()));
    QStringList log = recorder.log;
    // Keeps the first occurrence of a line. The failed pin expects pinnedProjects twice among its
    // reloads and the log line after them, so both lists shrink to three reloads followed by the
    // error.
    log.removeDuplicates();
    QStringList expected = c.expected;
    expected.removeDuplicates();
    // Added after the repeats are gone, so it is the last line. A write that should fail but does
    // not lacks it, and an unexpected failure adds it; either way the comparison shows the
    // difference.
    if (failure) log << "throws " + errorText(failure);
    if (c.reply) expected << "throws remote Internal server error";
    EXPECT_EQ(normalised(log).toStdString(), normalised(expected).toStdString());
    if (const auto it = held.find(c.name); it != held.end()) {
      EXPECT_EQ(titles(backing, it->second.first), it->second.second);
    }
  }
}

TEST(ProjectActions, AWriteKeepsTheHandleItWasStartedWith) {
  ManuscriptFixture f;
  // A handle of its own, as a view's that goes away while the write is on the wire.
  std::shared_ptr<state::Ref> handle = f.ref().root();
  const std::weak_ptr<state::Ref> watched = handle;
  QCoro::Task<void> write = ProjectActions::renameChapter(*handle, kChapterId, "New");
  handle.reset();
  // Checked while the write is still unfinished. The test has let go of its own pointer, so the
  // handle can be alive only because the pending task shares in owning it.
  EXPECT_FALSE(watched.expired());
  qvtest::await(std::move(write));
  EXPECT_EQ(f.server.callsOf("projects", "renameChapter").size(), 1);
  EXPECT_EQ(f.tree.project()["books"][0]["drafts"][0]["chapters"][0]["title"], "New");
}

// The project is loaded before going offline, because the creates insert into the cached tree. Six
// creates at different depths are then checked three times: as a parsed Project, as queue entries,
// and as calls to the server after the replay.
TEST(ProjectActions, OfflineCreatesPatchTheTreeSoItStillReadsAsAProjectAndQueueTheirPayloads) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  const Book book = await(ProjectActions::createBook(f.ref(), NewBookRequest{Nested<Project>(sampleProject()), "Sequel"},
                                                     kProjectId));
  NewDraftRequest draftRequest{"Copy", kBookId};
  draftRequest.sourceDraftId = kDraftId;
  const Draft draft = await(ProjectActions::createDraft(f.ref(), draftRequest));
  await(ProjectActions::createPart(f.ref(), kDraftId, "Part Two"));
  NewChapterRequest chapterRequest{kDraftId, "In a part"};
  chapterRequest.partId = kPartId;
  await(ProjectActions::createChapter(f.ref(), chapterRequest));
  await(ProjectActions::createChapterInPart(f.ref(), kDraftId, kPartId));
  const auto scene = await(ProjectActions::createScene(f.ref(), NewSceneRequest{kChapterId, "Night"}));

  // Parsing the tree into a Project is a check in itself: an inserted node that lacked a field the
  // type needs would fail here, as it would the next time the studio starts without a connection.
  const Project cached = fromJson<Project>(f.cachedTree());
  ASSERT_EQ(cached.books->size(), 2u);
  EXPECT_EQ((*cached.books)[1].id, book.id);
  EXPECT_EQ((*cached.books)[1].title, "Sequel");
  const Draft& first = (*(*cached.books)[0].drafts)[0];
  EXPECT_EQ((*(*cached.books)[0].drafts)[1].id, draft.id);
  // The source of the copy is stored in the draft as baseDraftId, while the queued request below
  // calls the same id sourceDraftId.
  EXPECT_EQ((*(*cached.books)[0].drafts)[1].baseDraftId, kDraftId);
  ASSERT_EQ(first.parts->size(), 2u);
  EXPECT_EQ((*first.parts)[1].title, "Part Two");
  EXPECT_EQ((*first.parts)[1].sortOrder, 999999);
  // One loaded chapter and two new ones. The second came from createChapterInPart, which is given
  // no title and uses "New Chapter"; both carry the part's id and still sit in the draft's one
  // list of chapters.
  ASSERT_EQ(first.chapters->size(), 3u);
  EXPECT_EQ((*first.chapters)[1].partId, kPartId);
  EXPECT_EQ((*first.chapters)[2].title, "New Chapter");
  EXPECT_EQ((*first.chapters)[2].partId, kPartId);
  EXPECT_EQ((*(*first.chapters)[0].scenes)[1].id, scene->id);

  const auto queued = f.stored();
  // Six writes give six entries in the order of the calls, and the indexes below rely on it: book,
  // draft, part, two chapters, scene.
  ASSERT_EQ(queued.size(), 6u);
  const Json bookNode = f.cachedTree()["books"][1];
  // A subtitle that was not given is stored as an explicit null. contains() is asked first, so
  // that a missing key and a null value are told apart.
  EXPECT_TRUE(bookNode.contains("subtitle") && bookNode["subtitle"].is_null());
  EXPECT_EQ(dumpJson(queued[0].payloadJson()),
            R"({"tempId":")" + book.id.toString().toUtf8() + R"(","projectId":")" + kProjectId.toString().toUtf8() +
                R"(","title":"Sequel","subtitle":null,"genre":null})");
  EXPECT_TRUE(queued[0].id.endsWith("_create_book"));
  EXPECT_EQ(queued[1].payloadJson()["sourceDraftId"], kDraftId.toString().toStdString());
  EXPECT_EQ(queued[3].payloadJson()["partId"], kPartId.toString().toStdString());
  EXPECT_EQ(queued[4].payloadJson()["title"], "New Chapter");
  EXPECT_EQ(queued[4].payloadJson()["partId"], kPartId.toString().toStdString());
  EXPECT_TRUE(queued[5].id.endsWith("_create_scene"));

  // Replayed, the copy stays a copy and the chapter lands in its part.
  f.goOnline();
  ASSERT_TRUE(f.settled());
  const auto drafts = f.server.callsOf("projects", "createDraft");
  ASSERT_EQ(drafts.size(), 1);
  EXPECT_TRUE(drafts[0].raw.contains(("\"sourceDraftId\":\"" + kDraftId.toString() + "\"").toUtf8()));
  const auto chapters = f.server.callsOf("projects", "createChapter");
  // Two chapters were created offline, so two calls are expected. The first one sent must be the
  // first one made, and it still names the part.
  ASSERT_EQ(chapters.size(), 2);
  EXPECT_TRUE(chapters[0].raw.contains(("\"partId\":\"" + kPartId.toString() + "\"").toUtf8()));
}

// Of the six writes here just the delete announces itself with an event. The moves, renames and
// the reordering change the tree and the queue quietly, which the comparison of the whole event
// list makes sure of.
TEST(ProjectActions, OfflineDeletesFireTheirEventsAndOtherWritesQueueTheirIds) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  QStringList events;
  // Captures the local list by reference. It is cancelled before the events are compared, so
  // nothing is added to the list after that.
  auto sub = appEventBus().subscribe([&](const AppEventPtr& e) { events << e->text(); });
  await(ProjectActions::moveChapterToPart(f.ref(), kChapterId, std::nullopt));
  await(ProjectActions::renamePart(f.ref(), kPartId, "Part I", QString("Subtitle")));
  await(ProjectActions::reorderParts(f.ref(), {kPartId}));
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "A"));
  await(ProjectActions::renameChapter(f.ref(), kChapterId, "B"));
  await(ProjectActions::deleteChapter(f.ref(), kChapterId, "Beginnings"));
  sub.cancel();
  EXPECT_EQ(events, QStringList{"Deleted chapter \"Beginnings\""});
  const Json tree = f.cachedTree();
  EXPECT_TRUE(tree["books"][0]["drafts"][0]["chapters"].empty());
  EXPECT_EQ(tree["books"][0]["drafts"][0]["parts"][0]["title"], "Part I");
  // The subtitle of the part goes into the queued payload, checked below, but not into the cached
  // tree, where the title alone changes.
  EXPECT_FALSE(tree["books"][0]["drafts"][0]["parts"][0].contains("subtitle"));
  const auto queued = f.stored();
  ASSERT_EQ(queued.size(), 6u);
  EXPECT_EQ(dumpJson(queued[0].payloadJson()),
            R"({"chapterId":")" + kChapterId.toString().toUtf8() + R"(","partId":null})");
  EXPECT_EQ(queued[1].payloadJson()["subtitle"], "Subtitle");
  EXPECT_TRUE(queued[2].id.endsWith("_reorder_parts"));
  // A rename's entry id ends with the id of the chapter. Two renames of one chapter must still get
  // different ids and stay two entries, so the server receives "A" and then "B".
  EXPECT_TRUE(queued[3].id.endsWith("_" + kChapterId.toString()));
  EXPECT_NE(queued[3].id, queued[4].id);
}

TEST(ProjectTree, WalkersChangeTheTreeAsAsked) {
  // The tree holds deliberate traps: two drafts share the id "d", the id "s" belongs to a scene
  // and also to a chapter, and one part is the plain text "junk". They show whether a walker stops
  // at the first match, reaches repeated ids, and copes with an element that is not an object.
  const Json tree = parseJson(R"({"id":"p","books":[{"id":"b","drafts":[
      {"id":"d","parts":[{"id":"p1","sortOrder":1},{"id":"p2","sortOrder":2},{"id":"p3","sortOrder":3},"junk"],
       "chapters":[{"id":"c","title":"C","scenes":[{"id":"s","title":"S"}]},{"id":"c2","title":"C2"}]},
      {"id":"d","chapters":[{"id":"s","title":"again"}]}]}]})");
  struct Case {
    const char* name;
    std::function<void(Json&)> walk;
    const char* expectedAt;  // a JSON pointer
    const char* expected;
  };
  // Inserting stops at the first match, while removing and patching reach both nodes called "s".
  // Reordering by p3, x, p1 numbers by place in the request: p3 gets 1, the unknown x uses up 2,
  // and p1 gets 3. The unnamed p2 follows with its old 2, and "junk" is dropped. If no part is
  // named, the list is left alone, "junk" included.
  const std::vector<Case> cases = {
      {"insert at the first match",
       [](Json& t) { ProjectTree::_insertIntoTree(t, "d", "chapters", Json{{"id", "n"}}); },
       "/books/0/drafts", R"([{"id":"d","parts":[{"id":"p1","sortOrder":1},{"id":"p2","sortOrder":2},{"id":"p3","sortOrder":3},"junk"],"chapters":[{"id":"c","title":"C","scenes":[{"id":"s","title":"S"}]},{"id":"c2","title":"C2"},{"id":"n"}]},{"id":"d","chapters":[{"id":"s","title":"again"}]}])"},
      {"insert into a missing list", [](Json& t) { ProjectTree::_insertIntoTree(t, "c2", "scenes", Json{{"id", "n"}}); },
       "/books/0/drafts/0/chapters/1/scenes", R"([{"id":"n"}])"},
      {"insert under nobody", [](Json& t) { ProjectTree::_insertIntoTree(t, "zz", "scenes", Json{{"id", "n"}}); },
       "/books/0/drafts/0/chapters/1", R"({"id":"c2","title":"C2"})"},
      {"remove every occurrence", [](Json& t) { ProjectTree::_removeFromTree(t, "s"); }, "/books/0/drafts",
       R"([{"id":"d","parts":[{"id":"p1","sortOrder":1},{"id":"p2","sortOrder":2},{"id":"p3","sortOrder":3},"junk"],"chapters":[{"id":"c","title":"C","scenes":[]},{"id":"c2","title":"C2"}]},{"id":"d","chapters":[]}])"},
      {"patch every match", [](Json& t) { ProjectTree::_patchNode(t, "s", "title", "T"); }, "/books/0/drafts/1/chapters/0",
       R"({"id":"s","title":"T"})"},
      {"patch to null", [](Json& t) { ProjectTree::_patchNodeDynamic(t, "c", "partId", Json()); },
       "/books/0/drafts/0/chapters/0/partId", "null"},
      {"reorder parts", [](Json& t) { ProjectTree::_reorderPartsNode(t, {"p3", "x", "p1"}); },
       "/books/0/drafts/0/parts",
       R"([{"id":"p3","sortOrder":1},{"id":"p1","sortOrder":3},{"id":"p2","sortOrder":2}])"},
      {"reorder with no named part", [](Json& t) { ProjectTree::_reorderPartsNode(t, {"x"}); },
       "/books/0/drafts/0/parts/3", R"("junk")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each walker changes its argument in place, so each case works on its own copy of the tree.
    Json t = tree;
    c.walk(t);
    // at() throws when the path does not exist, so a node that was not created fails the test
    // instead of being compared as null.
    EXPECT_EQ(dumpJson(t.at(Json::json_pointer(c.expectedAt))).toStdString(), c.expected);
  }
}

TEST(ProjectActions, SceneSavesRecordTheirCountAndTakeOnlyALoadedBaseline) {
  ManuscriptFixture f;
  f.loadProject();
  f.server.expect("projects", "saveSceneContent", Reply::envelope(500, "ServerException", R"({"message":"down"})"));
  // The server refuses this first save and the reply is used up by it, so the next save goes
  // through. The new word count of 7 stays recorded although the text was lost, and the text must
  // not enter the cache.
  EXPECT_TRUE(failureOf(ProjectActions::saveSceneContent(f.ref(), kSceneId, "lost", 7, 1, 4)));
  EXPECT_EQ(f.c().read(sceneWordCountOverridesProvider).of(kSceneId), 7) << "set before the call";
  EXPECT_FALSE(await(f.cache.get(CK::sceneContent(kSceneId))).has_value());

  const auto savedAt = await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "kept", 8, 1, 4));
  EXPECT_TRUE(savedAt.has_value());
  EXPECT_EQ(await(f.cache.get(CK::sceneContent(kSceneId))), QString("kept"));

  f.goOffline();
  // Moves the clock on, so that the time the offline save returns can be matched to this moment
  // and not to the save before it.
  f.clock.advance(std::chrono::seconds(5));
  const auto offlineAt = await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "queued", 9, 1, 6));
  EXPECT_EQ(offlineAt, f.clock.now());
  const auto queued = f.stored();
  // The two online saves left nothing behind, so the one entry is the offline save. It has no
  // baseline key, because a baseline is sent just when the scene's stamp was loaded before.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_FALSE(queued[0].payloadJson().contains("baseline")) << "no stamp was loaded";
  EXPECT_EQ(await(f.cache.get(CK::sceneContent(kSceneId))), QString("queued"));

  int notified = 0;
  auto sub = f.c().listen(sceneWordCountOverridesProvider, [&](const auto*, const auto&) { ++notified; });
  // The offline save already recorded 9 for this scene, so setting 9 again must not notify.
  // Setting 10 is a change and notifies once, which saves listeners from updates without news.
  f.c().notifier(sceneWordCountOverridesProvider).set(kSceneId, 9);
  EXPECT_EQ(notified, 0);
  f.c().notifier(sceneWordCountOverridesProvider).set(kSceneId, 10);
  EXPECT_EQ(notified, 1);
}

// An offline save has no server to fall back on, so its text must be on disk before it reports
// success. Each case lets the file layer fail in one way and expects an exception with a readable
// reason, and the entry queued earlier must survive.
TEST(ProjectActions, AnOfflineSaveThatDoesNotReachTheDiskFailsWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(qvtest::FaultyFileLayer&)> fault;
    QString reason;
  };
  const Case cases[] = {
      {"full disk", [](qvtest::FaultyFileLayer& l) { l.capacity = 256 * 1024; }, "the disk is full"},
      {"read-only folder", [](qvtest::FaultyFileLayer& l) { l.writeError = EROFS; }, "the disk is read-only"},
      {"unreadable queue", [](qvtest::FaultyFileLayer& l) { l.unreadable = {"op_queue"}; },
       "the offline changes waiting to be sent cannot be read (the studio is not allowed to read it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManuscriptFixture f;
    f.loadProject();
    f.goOffline();
    // One save already queued: nothing that fails later may take it away.
    await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "first", 1, 1, 5));
    // Declared outside the block, so the layer outlives the scope that puts it to use.
    qvtest::FaultyFileLayer layer;
    c.fault(layer);
    std::exception_ptr failure;
    {
      // The fault lasts for this block. Afterwards files are read normally again, which the check
      // of the queue below needs, above all in the case where the queue itself was unreadable.
      const CacheFileLayerScope scope(layer);
      // 20 KB a save: a small disk fills within a few of them.
      for (int k = 0; k < 20 && !failure; ++k) {
        // Twenty saves of 20,480 characters come to 409,600, above the 262,144 bytes of the small
        // disk, so the loop is long enough to meet that limit. Each round uses another letter and
        // so another text, and the loop stops at the first failure.
        failure = failureOf(ProjectActions::saveSceneContent(f.ref(), kSceneId, QString(20 * 1024, QChar(u'a' + k)),
                                                             2 + k, 1, 20 * 1024));
      }
    }
    ASSERT_TRUE(failure) << "a save that did not reach the disk reported a save time";
    EXPECT_EQ(errorText(failure), c.reason);
    const auto queued = f.stored();
    ASSERT_FALSE(queued.empty());
    // The first entry is still the save made before the fault. A failed write must neither empty
    // the queue nor replace what it held.
    EXPECT_EQ(queued.front().payloadJson().at("content"), "first");
  }
}

TEST(WriteQueue, AQueueThatCannotBeReadShowsAsAFailedSyncUntilItCanBeReadAgain) {
  ManuscriptFixture f;
  f.loadProject();
  f.goOffline();
  await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "kept offline", 2, 2, 12));
  qvtest::FaultyFileLayer layer;
  layer.unreadable = {"op_queue"};
  {
    const CacheFileLayerScope scope(layer);
    // Makes the queue start again from disk, where it now meets the unreadable file. Without the
    // restart it would still have its entries in memory.
    f.restart();
    f.c().read(writeQueueProvider);
    // The read above starts the provider and the error arrives some time later, so the test lets
    // the event loop run until lastError is set.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return f.c().read(writeQueueProvider).lastError.has_value(); }));
    EXPECT_EQ(*f.c().read(writeQueueProvider).lastError,
              "Offline changes could not be read: the offline changes waiting to be sent cannot be read (the "
              "studio is not allowed to read it)");
    // A queue that cannot be read must not be taken for an empty one and saved as such. No write
    // at all while the file is unreadable means the waiting changes are still there.
    EXPECT_EQ(layer.writes, 0);
  }
  // Readable again: the retry reads it and sends the text.
  f.goOnline();
  // flush() reads the file again before it sends. The empty queue and the text "kept offline" in
  // the last call show that the entry survived the failed read and was delivered.
  await(f.c().notifier(writeQueueProvider).flush());
  EXPECT_TRUE(f.stored().empty());
  ASSERT_FALSE(f.server.callsOf("projects", "saveSceneContent").isEmpty());
  EXPECT_TRUE(f.server.callsOf("projects", "saveSceneContent").back().raw.contains("kept offline"));
}

// The limits of 1 to 60 are applied in two places. setDelay limits the value before it is kept,
// stored and sent; autoSaveDelaySeconds limits it again on reading, because a value from the
// preferences or the profile enters the provider unchanged.
TEST(AutoSaveDelay, SetDelayClampsEverywhereAndAStoredValueIsTakenAsIs) {
  ManuscriptFixture f;
  EXPECT_EQ(f.c().read(autoSaveDelayProvider), 2);
  struct Case {
    int asked, stored;
  };
  // Below, above and within the range: 0 becomes 1, 90 becomes 60, and 5 stays 5. The provider,
  // the preferences and the call to the server must all show the limited value, or they would
  // disagree after a restart.
  for (const Case c : {Case{0, 1}, Case{90, 60}, Case{5, 5}}) {
    SCOPED_TRACE(c.asked);
    await(f.c().notifier(autoSaveDelayProvider).setDelay(c.asked));
    EXPECT_EQ(f.c().read(autoSaveDelayProvider), c.stored);
    EXPECT_EQ(f.prefs.getInt("auto_save_delay_seconds"), c.stored);
    const auto calls = f.server.callsOf("author", "setAutoSaveDelay");
    EXPECT_TRUE(calls.last().raw.contains(("\"delaySeconds\":" + QString::number(c.stored)).toUtf8()));
  }

  // Written past setDelay, as a value already stored might be. The provider reports the raw 120
  // and autoSaveDelaySeconds gives 60; the 0 from the profile below is reported as 0 and read as
  // 1.
  f.prefs.setInt("auto_save_delay_seconds", 120);
  f.restart();
  EXPECT_EQ(f.c().read(autoSaveDelayProvider), 120);
  EXPECT_EQ(autoSaveDelaySeconds(f.ref()), 60) << "editors arm their timers within 1 to 60";
  f.c().notifier(autoSaveDelayProvider).syncFromProfile(0);
  EXPECT_EQ(f.c().read(autoSaveDelayProvider), 0);
  EXPECT_EQ(autoSaveDelaySeconds(f.ref()), 1);
}

// Takes the loaders through four states in turn: no profile, a reachable server, an unreachable
// one, and a server that no longer names a current project. The order matters, because the online
// load fills the cache that the third state reads and the last one must clear.
TEST(ProjectLoaders, TheCurrentProjectComesFromTheServerAndFromTheCacheWhenItIsDown) {
  ManuscriptFixture f;
  f.appContext.reset();
  f.restart();
  EXPECT_FALSE(await(f.c().future(initialLoadProvider)).has_value()) << "no profile yet";
  EXPECT_TRUE(await(f.c().future(projectListProvider)).empty());

  f.appContext = testProfile();
  f.restart();
  const auto loaded = await(f.c().future(initialLoadProvider));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->id, kProjectId);
  EXPECT_EQ(await(f.c().future(allScenesProvider(kProjectId))).size(), 1u);
  // Asked for an id that is not the loaded project, or for none at all, these loaders answer with
  // an empty result and no error.
  EXPECT_TRUE(await(f.c().future(allScenesProvider(kBookId))).empty());
  EXPECT_TRUE(await(f.c().future(projectBooksProvider(std::nullopt))).empty());
  EXPECT_FALSE(await(f.c().future(sceneLastUpdatedProvider(std::nullopt))).has_value());

  f.tree.setReachable(false);
  f.restart();
  const auto offline = await(f.c().future(initialLoadProvider));
  ASSERT_TRUE(offline);
  // Compares the full JSON of both projects, so a field lost on the way into the cache or back
  // would show up here.
  EXPECT_EQ(dumpJson(toJson(*offline)), dumpJson(toJson(*loaded)));

  f.tree.setReachable(true);
  {
    // The author has no current project on the server any more, as a profile whose project was let go.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    // record() gives a row to edit, and put() stores it again under the same kind and id. Only
    // currentProjectId is taken out, so the profile itself still exists.
    auto row = backing.store().record(QStringLiteral("AuthorProfile"), backing.authorId());
    ASSERT_TRUE(row);
    Json body = row->json();
    body.erase("currentProjectId");
    row->body = QString::fromUtf8(dumpJson(body));
    backing.store().put(*row);
  }
  f.restart();
  EXPECT_FALSE(await(f.c().future(initialLoadProvider)).has_value());
  // The server did answer, and its answer is that there is no project. The cached one has to go as
  // well, or the next start without a connection would bring it back.
  EXPECT_FALSE(await(f.cache.get(CK::currentProject(kProfileId))).has_value());
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Without a profile there is no author to write for. The three actions must then finish without an
// exception and without a request, so callers need no check of their own.
TEST(AuthorActions, WithoutAProfileTheyDoNothingAndCompleteNormally) {
  ManuscriptFixture f;
  f.appContext.reset();
  f.restart();
  await(AuthorActions::setActiveProject(f.ref(), sampleProject()));
  await(AuthorActions::setSetupStep(f.ref(), 3));
  await(AuthorActions::updateDailyWordGoal(f.ref(), 500));
  EXPECT_TRUE(f.server.callsOf("projects", "setAuthorCurrentProject").isEmpty());
  EXPECT_TRUE(f.server.callsOf("author", "setSetupStep").isEmpty());
  EXPECT_TRUE(f.server.callsOf("author", "updateDailyWordGoal").isEmpty());

  f.appContext = testProfile();
  f.restart();
  // The same call as above, now with a profile. It reaches the server once, which shows that the
  // empty call list before was due to the missing profile and not to a wrong method name.
  await(AuthorActions::updateDailyWordGoal(f.ref(), 500));
  const auto calls = f.server.callsOf("author", "updateDailyWordGoal");
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].raw.contains("\"newGoal\":500"));
}

}  // namespace
}  // namespace qv::test
