/*
 * Checks that three views of the update targets agree: which can be refreshed, which still wait
 * for a provider, and which the notices and replays ask for. The first tests need no project and
 * compare the sets and lists that the rule functions give. The later ones work through a
 * ManuscriptFixture: a notice, a finished replay or a direct call reaches a target, its refresh
 * runs, and a recorder or a listener on the loaders notes it. A refresh is installed outside the
 * fixture, so the recorder takes its own away when it is destroyed.
 */
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/record_codec.h"
#include "studio/providers/project_update_rules.h"
#include "server/local/store.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

// Drops the provider name paired with each target and keeps the targets as a set, so that the loop
// below can ask for membership.
std::set<UpdateTarget> awaitingProvider() {
  std::set<UpdateTarget> out;
  for (const auto& [target, provider] : updateTargetsAwaitingProvider()) out.insert(target);
  return out;
}

// A target is either refreshable or one of the marked seams waiting for its provider, never both and
// never neither: a subsystem that brings a provider installs its refresh and leaves the seam list.
TEST(UpdateTargets, EachIsRefreshedOnceItsProviderExistsAndAwaitsItOtherwise) {
  const std::set<UpdateTarget> awaiting = awaitingProvider();
  // Relies on the targets running without gaps from 0 to kUpdateTargetCount - 1, since each index
  // is cast straight to a target.
  for (int i = 0; i < kUpdateTargetCount; ++i) {
    const auto target = UpdateTarget(i);
    const bool refreshable = updateTargetRefresh(target) != nullptr;
    // Comparing the two bools for inequality covers both failures at once: true with true fails,
    // and so does false with false. The index is printed because it is the only name the loop has
    // for a target.
    EXPECT_NE(refreshable, awaiting.contains(target)) << "target " << i;
  }
  for (const auto& [target, provider] : updateTargetsAwaitingProvider()) {
    EXPECT_TRUE(provider.endsWith("Provider")) << provider.toStdString();
  }
}

// Every target a notice or a finished replay names is one of the targets above.
TEST(UpdateTargets, RulesAndReplayNameOnlyKnownTargets) {
  // This list is kept by hand, so a new entity kind is covered here only once it is added. The
  // operations below need no such care, as their loop runs to opTypeCount.
  const char* kinds[] = {"project", "book", "draft", "bookPart", "chapter", "scene", "worldNode", "planningFolder",
                         "mindMap", "timeline", "researchBoard", "plot", "note", "task", "plotThread",
                         "screenplayDocument"};
  std::set<UpdateTarget> named;
  for (const char* kind : kinds) {
    const ProjectUpdateRule rule = projectUpdateRule(QString::fromLatin1(kind));
    for (const TargetRef& t : rule.invalidated) named.insert(t.target);
    for (const TargetRef& t : rule.awaited) named.insert(t.target);
  }
  for (int op = 0; op < opTypeCount; ++op) {
    for (UpdateTarget t : targetsRefreshedAfterReplay(OpType(op))) named.insert(t);
  }
  // The set holds each target once. With no negative targets, this size and the bound on the next
  // line leave no gap: for a count of 3 the set could only be 0, 1 and 2.
  EXPECT_EQ(int(named.size()), kUpdateTargetCount) << "every target is reached by a notice or a replay";
  for (UpdateTarget t : named) EXPECT_LT(int(t), kUpdateTargetCount);
}

TEST(UpdateTargets, WhatAFinishedReplayLoadsAgainForEachKind) {
  using T = UpdateTarget;
  struct Case {
    OpType kind;
    std::vector<UpdateTarget> targets;
  };
  // The cases compare vectors, so order counts as well as content: the same four targets named in
  // another order would fail.
  const std::vector<T> tree{T::initialLoad, T::projectBooks, T::bookDrafts, T::draftChaptersAndScenes};
  const Case cases[] = {
      {OpType::saveSceneContent, {T::sceneContent, T::sceneLastUpdated}},
      {OpType::renameScene, tree},
      {OpType::reorderParts, tree},
      {OpType::createWorldNode, {T::worldNodes}},
      {OpType::moveWorldNode, {T::worldNodes}},
      {OpType::updateMindMap, {T::mindMaps}},
      {OpType::deleteResearchBoard, {T::researchBoards}},
      {OpType::createPlot, {T::plot}},
      {OpType::assignPlotChapterToPart, {T::plot}},
      {OpType::createTimeline, {T::timelines}},
      {OpType::deleteTimelineLane, {T::timelines}},
      {OpType::updateNote, {T::notes}},
      {OpType::createPlanningFolder, {T::planningFolders}},
      {OpType::updateTask, {T::tasks}},
      {OpType::saveScreenplayBlocks, {T::screenplayDocument}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(targetsRefreshedAfterReplay(c.kind), c.targets) << opTypeName(c.kind).toStdString();
  }
}

// Counts what reaches a target installed the way a later subsystem installs its provider.
struct InstalledNotes {
  // Calls in the order they came. The lambdas below write here through this, so the object must
  // stay where it is until its destructor has uninstalled them.
  QStringList calls;
  InstalledNotes() {
    UpdateTargetRefresh refresh;
    refresh.invalidate = [this](state::Ref&, std::optional<Uuid> member) {
      calls << (member ? "invalidate " + member->toString() : QStringLiteral("invalidate all"));
    };
    // The co_return makes this lambda a coroutine. Without it the body would have to build and
    // return a Task itself.
    refresh.awaitFresh = [this](std::shared_ptr<state::Ref>, std::optional<Uuid>) -> QCoro::Task<void> {
      calls << QStringLiteral("await");
      co_return;
    };
    installUpdateTargetRefresh(UpdateTarget::notes, std::move(refresh));
  }
  // The registration is not tied to a container. If it stayed, a later test that touched the notes
  // target could call into a destroyed recorder.
  ~InstalledNotes() { uninstallUpdateTargetRefresh(UpdateTarget::notes); }
};

TEST(UpdateTargets, AnInstalledProviderIsReachedByNoticesAndByAFinishedReplay) {
  ManuscriptFixture f;
  InstalledNotes notes;
  ProjectEntityUpdate update;
  update.entityType = QStringLiteral("note");
  // The notice names one note, yet the expected call is "invalidate all": the id is not handed on
  // as a member.
  update.entityId = Uuid::mint();
  update.projectId = kProjectId;
  invalidateProvidersForProjectUpdate(f.ref(), update);
  EXPECT_EQ(notes.calls, QStringList{"invalidate all"});
  const auto providers = f.ref().read(projectUpdateProvidersProvider);
  await(providers->awaitFresh(f.ref(), UpdateTarget::notes, kProjectId));
  EXPECT_EQ(notes.calls, (QStringList{"invalidate all", "await"}));

  notes.calls.clear();
  f.loadProject();
  f.goOffline();
  Json payload = Json::object();
  // The same id goes into the payload and, parsed back below, into the record, so the queued
  // update and the note it carries mean the same note.
  payload["id"] = Uuid::mint().toString().toStdString();
  payload["projectId"] = kProjectId.toString().toStdString();
  Note note;
  note.id = Uuid::parse(QString::fromStdString(payload["id"].get<std::string>()));
  note.projectId = kProjectId;
  note.name = QStringLiteral("Harbour notes");
  // The note the server already holds, renamed while the studio was offline.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  // Stored directly and under its first name, so that the replayed update has a record to change
  // and the final name can only come from the replay.
  ASSERT_TRUE(backing.call(QStringLiteral("note"), QStringLiteral("createNote"), Json{{"note", toJson(note)}}));
  note.name = QStringLiteral("Tide tables");
  payload["noteJson"] = dumpJson(toJson(note)).toStdString();
  await(f.queue().enqueue(OperationEntry::make(f.clock, OpType::updateNote, payload)));
  // The route has to be in place before the connection returns, because going online is what
  // starts the replay.
  backing.route(QStringLiteral("note"), QStringLiteral("updateNote"), {});
  f.goOnline();
  ASSERT_TRUE(f.settled());
  // The streamed text is evaluated only when the assertion fails, which is when lastError holds a
  // value, so the dereference never meets an empty optional.
  ASSERT_FALSE(f.queueState().lastError.has_value()) << f.queueState().lastError->toStdString();
  // One invalidation and no await for the whole replay; a second refresh of the target would show
  // here as an extra entry.
  EXPECT_EQ(notes.calls, QStringList{"invalidate all"});
  const auto stored = backing.store().record(QStringLiteral("Note"), note.id.toString());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->json().value("name", std::string()), "Tide tables");
}

TEST(UpdateTargets, TheLoadersAreRefreshedThroughTheBridge) {
  ManuscriptFixture f;
  f.loadProject();
  const auto providers = f.ref().read(projectUpdateProvidersProvider);
  QStringList reloaded;
  std::vector<state::Subscription> subs;
  auto watch = [&](const QString& name, const auto& provider) {
    // The name is captured by value because the QString passed to watch is a temporary. The log is
    // captured by reference, and subs is declared after it, so the subscriptions are destroyed
    // first.
    subs.push_back(f.c().listen(provider, [&reloaded, name](const auto*, const auto& next) {
      if (next.isLoading()) reloaded << name;
    }));
  };
  watch("initialLoad", initialLoadProvider);
  watch("projectList", projectListProvider);
  watch("projectBooks", projectBooksProvider(kProjectId));
  watch("bookDrafts", bookDraftsProvider(kBookId));
  watch("draftChapters", draftChaptersAndScenesProvider(kDraftId));
  watch("sceneContent", sceneContentProvider(kSceneId));
  watch("sceneLastUpdated", sceneLastUpdatedProvider(kSceneId));
  // Waits for these first loads, so that a loading state seen in the cases comes from an
  // invalidation and not from a load still under way.
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    return !f.c().read(initialLoadProvider).isLoading() && !f.c().read(sceneContentProvider(kSceneId)).isLoading() &&
           !f.c().read(draftChaptersAndScenesProvider(kDraftId)).isLoading();
  }));
  struct Case {
    UpdateTarget target;
    std::optional<Uuid> member;
    const char* reloads;
  };
  const Case cases[] = {
      {UpdateTarget::initialLoad, std::nullopt, "initialLoad"},
      {UpdateTarget::projectList, std::nullopt, "projectList"},
      {UpdateTarget::projectBooks, std::nullopt, "projectBooks"},
      {UpdateTarget::bookDrafts, kBookId, "bookDrafts"},
      {UpdateTarget::draftChaptersAndScenes, std::nullopt, "draftChapters"},
      {UpdateTarget::sceneContent, kSceneId, "sceneContent"},
      {UpdateTarget::sceneLastUpdated, std::nullopt, "sceneLastUpdated"},
  };
  for (const Case& c : cases) {
    reloaded.clear();
    providers->invalidate(f.ref(), c.target, c.member);
    // No events are pumped after the call, so the loading state must be announced from within
    // invalidate. Other names may appear in the log too, as one invalidation can set off further
    // reloads.
    EXPECT_TRUE(reloaded.contains(QString::fromLatin1(c.reloads))) << c.reloads << ": " << reloaded.join(", ").toStdString();
  }
}

}  // namespace
}  // namespace qv::test
