// A feature the studio does not have, registered the way a feature registers itself from its own
// folder: a list of its own, the rule of its entity kind, and nothing edited elsewhere. A server
// notice of that kind then refreshes the feature's list, and the tree and palette entries of areas
// that registered nothing say they are not available yet.

#include "client/protocol/definitions/project_entity_update.h"
#include "platform/core/not_available.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/workspace_tabs/planning_kind_registry.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/providers/project_update_rules.h"
#include "studio/screens/palette/power_bar_result.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The almanac: a made-up feature with one list per project.
struct AlmanacFeature {
  UpdateTarget target = newUpdateTarget();
  QStringList calls;

  // What the feature's register function does at start-up.
  void registerItself() {
    UpdateTargetRefresh refresh;
    refresh.invalidate = [this](state::Ref&, std::optional<Uuid> member) {
      calls << (member ? "invalidate " + member->toString() : QStringLiteral("invalidate all"));
    };
    refresh.awaitFresh = [this](std::shared_ptr<state::Ref>, std::optional<Uuid> member) -> QCoro::Task<void> {
      calls << "await " + (member ? member->toString() : QStringLiteral("none"));
      co_return;
    };
    installUpdateTargetRefresh(target, std::move(refresh));
    registerProjectUpdateRule(QStringLiteral("almanac"), projectListRule(target, QStringLiteral("Almanac")));
  }
  ~AlmanacFeature() {
    uninstallUpdateTargetRefresh(target);
    unregisterProjectUpdateRule(QStringLiteral("almanac"));
  }
};

TEST(FeatureRegistration, ANewKindRegisteredFromItsOwnFolderIsRefreshedByNotices) {
  ManuscriptFixture f;
  ProjectEntityUpdate update;
  update.entityType = QStringLiteral("almanac");
  update.entityId = Uuid::mint();
  update.projectId = kProjectId;
  EXPECT_EQ(projectUpdateRule("almanac").label, "Item") << "unknown before it registers";

  AlmanacFeature almanac;
  EXPECT_GE(int(almanac.target), kUpdateTargetCount) << "a target of its own beyond the named ones";
  EXPECT_NE(newUpdateTarget(), almanac.target);
  almanac.registerItself();
  EXPECT_EQ(projectUpdateRule("almanac").label, "Almanac");

  invalidateProvidersForProjectUpdate(f.ref(), update);
  EXPECT_EQ(almanac.calls, QStringList{"invalidate all"});
  const TargetRef awaited = projectUpdateRule("almanac").awaited.at(0);
  EXPECT_EQ(awaited, (TargetRef{almanac.target, TargetScope::project}));
  await(f.ref().read(projectUpdateProvidersProvider)->awaitFresh(f.ref(), awaited.target, kProjectId));
  EXPECT_EQ(almanac.calls, (QStringList{"invalidate all", "await " + kProjectId.toString()}));
}

TEST(FeatureRegistration, SeamsNobodyServesSayTheirAreaIsNotAvailableYet) {
  ManuscriptFixture f;
  const PlanningKindsScope noPlanningKinds{true};
  const TreeServicesScope noTreeAreas{true};
  // A fixed palette row nobody registered a run for.
  const PaletteCommandsScope none{true};
  const auto palette = [&](const char* key) {
    for (const PaletteCommand& command : _kCommands())
      if (command.key == QLatin1String(key)) return paletteCommandRun(command)(PaletteCommandContext());
    ADD_FAILURE() << key;
    return paletteCommandRun(PaletteCommand{})(PaletteCommandContext());
  };
  struct Case {
    const char* name;
    std::function<QCoro::Task<void>()> call;
    const char* message;
  };
  const auto dropped = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
  const Case cases[] = {
      {"tree: new picture book", [&] { return dropped(tree_services::newPictureBook(nullptr, f.ref(), kProjectId)); },
       "Picture books are not available yet."},
      {"tree: preview", [&] { return tree_services::previewBook(nullptr, f.ref(), Book{}, Draft{}); },
       "Book previews are not available yet."},
      // A dialog nobody serves says so too, instead of answering as if the author had cancelled.
      {"tree: new world node", [&] { return dropped(tree_services::askWorldNode(nullptr, f.ref(), WorldNodeType::location)); },
       "World building is not available yet."},
      {"tree: new mind map",
       [&] { return dropped(tree_services::newPlanningItem(nullptr, f.ref(), TreePlanningKind::mindMap, kProjectId)); },
       "Mind maps are not available yet."},
      {"tree: one step of a kind",
       [&] { return tree_services::renamePlanningItem(nullptr, f.ref(), TreePlanningKind::timeline, Uuid::mint(), kProjectId); },
       "Renaming timelines is not available yet."},
      {"tree: picture book page", [&] { return dropped(tree_services::addPictureBookPage(f.ref(), Uuid::mint())); },
       "Picture books are not available yet."},
      {"tree: season", [&] { return tree_services::moveSeason(f.ref(), kProjectId, Uuid::mint(), 2); },
       "Moving seasons is not available yet."},
      {"palette: new comic book", [&] { return palette("newComicBook"); }, "Comic books are not available yet."},
      {"palette: import", [&] { return palette("importDocx"); }, "Word imports are not available yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      await(c.call());
      ADD_FAILURE() << "no failure";
    } catch (const NotAvailableError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

// A planning kind's steps come from its feature: the tree's services run what was registered for the
// kind, step by step, and a step nobody registered still says so.
TEST(FeatureRegistration, TheTreeRunsThePlanningStepsAFeatureRegistered) {
  ManuscriptFixture f;
  const Uuid itemId = Uuid::mint();
  QStringList calls;
  const auto done = []() -> QCoro::Task<void> { co_return; };
  const auto made = [](TreeCreatedItem item) -> QCoro::Task<std::optional<TreeCreatedItem>> { co_return item; };
  {
    const PlanningKindsScope only{true};
    PlanningKindSteps steps;
    steps.create = [&](QPointer<QWidget>, state::SharedRef, Uuid projectId) {
      calls << "create in " + projectId.toString();
      return made(TreeCreatedItem{itemId, QStringLiteral("Harbour days")});
    };
    steps.rename = [&](QPointer<QWidget>, state::SharedRef, Uuid id, Uuid) {
      calls << "rename " + id.toString();
      return done();
    };
    registerPlanningKind(TreePlanningKind::timeline, steps);

    const std::optional<TreeCreatedItem> created =
        await(tree_services::newPlanningItem(nullptr, f.ref(), TreePlanningKind::timeline, kProjectId));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title, "Harbour days");
    await(tree_services::renamePlanningItem(nullptr, f.ref(), TreePlanningKind::timeline, itemId, kProjectId));
    EXPECT_EQ(calls, QStringList({"create in " + kProjectId.toString(), "rename " + itemId.toString()}));
    try {
      await(tree_services::deletePlanningItem(f.ref(), TreePlanningKind::timeline, itemId, kProjectId));
      ADD_FAILURE() << "a step nobody registered ran";
    } catch (const NotAvailableError& e) {
      EXPECT_EQ(e.message(), "Deleting timelines is not available yet.");
    }
  }
  const PlanningKindSteps* studio = registeredPlanningKind(TreePlanningKind::timeline);
  ASSERT_NE(studio, nullptr) << "the scope puts the studio's registration back";
  EXPECT_FALSE(studio->rename) << "the test's rename went with its scope";
  EXPECT_TRUE(studio->remove);
}

}  // namespace
}  // namespace qv::test
