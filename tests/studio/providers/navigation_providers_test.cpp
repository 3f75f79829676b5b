/*
 * Drives the studio's navigation providers through a bare state container, with no server
 * involved. State is changed through a provider's notifier and read back through the container, so
 * both sides of a provider are covered. Scene names and tree collapse are also backed by
 * preferences, which an in-memory store supplies as an override. The last test covers the guard
 * for unsaved world building work, which keeps a save callback until the save succeeds or the
 * guard is marked clean.
 */
#include "studio/providers/navigation_providers.h"

#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/preferences_provider.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(NavigationProviders, StartAtTheirInitialValues) {
  MemoryPreferences prefs;
  // The override holds a pointer to the store, so prefs is declared first and outlives the
  // container.
  state::Container c({preferencesProvider.overrideWithValue(&prefs)});
  EXPECT_EQ(c.read(requestedSectionProvider), std::nullopt);
  EXPECT_EQ(c.read(socialSubSectionProvider), SocialSubSection::authors);
  EXPECT_EQ(c.read(requestedWorldNodeProvider), std::nullopt);
  // With nothing stored, the two preference flags fall back to different defaults: names shown,
  // tree not collapsed.
  EXPECT_TRUE(c.read(showSceneNamesProvider));
  EXPECT_FALSE(c.read(treeCollapsedProvider));
  EXPECT_FALSE(c.read(distractionFreeModeProvider));
  EXPECT_EQ(c.read(aiEditorRequestProvider), std::nullopt);
  EXPECT_FALSE(c.read(activeSharedCollaborationProvider).has_value());
  EXPECT_FALSE(c.read(worldBuildingGuardProvider));
}

TEST(NavigationProviders, RequestsNotifyEvenWhenRepeatedAndClearBackToAbsent) {
  state::Container c;
  std::vector<std::optional<QuorvantaSection>> seen;
  auto sub = c.listen(requestedSectionProvider, [&](const auto*, const std::optional<QuorvantaSection>& next) {
    seen.push_back(next);
  });
  c.notifier(requestedSectionProvider).set(QuorvantaSection::workspace);
  // Setting the same section again must still reach the listener. If equal values were dropped,
  // seen would hold two entries instead of three.
  c.notifier(requestedSectionProvider).set(QuorvantaSection::workspace);
  c.notifier(requestedSectionProvider).clear();
  EXPECT_EQ(seen, (std::vector<std::optional<QuorvantaSection>>{QuorvantaSection::workspace,
                                                                QuorvantaSection::workspace, std::nullopt}));

  const Uuid node = Uuid::mint();
  c.notifier(requestedWorldNodeProvider).set(node);
  EXPECT_EQ(c.read(requestedWorldNodeProvider), node);
  c.notifier(requestedWorldNodeProvider).clear();
  EXPECT_EQ(c.read(requestedWorldNodeProvider), std::nullopt);
}

TEST(NavigationProviders, PreferenceFlagsReadTheStoreAndWriteEachToggle) {
  struct Case {
    const char* key;
    bool stored;
  };
  // Each stored value is the opposite of that flag's default, so a provider that ignored the store
  // would fail the first read.
  for (const Case& k : {Case{"show_scene_names", false}, Case{"tree_collapsed", true}}) {
    SCOPED_TRACE(k.key);
    MemoryPreferences prefs;
    prefs.setBool(k.key, k.stored);
    state::Container c({preferencesProvider.overrideWithValue(&prefs)});
    const bool isSceneNames = QString(k.key) == "show_scene_names";
    auto read = [&] { return isSceneNames ? c.read(showSceneNamesProvider) : c.read(treeCollapsedProvider); };
    auto toggle = [&] {
      if (isSceneNames) {
        c.notifier(showSceneNamesProvider).toggle();
      } else {
        c.notifier(treeCollapsedProvider).toggle();
      }
    };
    EXPECT_EQ(read(), k.stored);
    toggle();
    EXPECT_EQ(read(), !k.stored);
    EXPECT_EQ(prefs.getBool(k.key), !k.stored);
  }
}

TEST(NavigationProviders, AFailedPreferenceWriteStillFlipsTheFlag) {
  MemoryPreferences prefs;
  prefs.setFailWrites(true);
  state::Container c({preferencesProvider.overrideWithValue(&prefs)});
  c.notifier(treeCollapsedProvider).toggle();
  EXPECT_TRUE(c.read(treeCollapsedProvider));
  // The flag went from false to true in memory while the store still has no entry for the key.
  EXPECT_EQ(prefs.getBool("tree_collapsed"), std::nullopt);
}

TEST(NavigationProviders, DistractionFreeToggleReturnsTheNewValueAndDisableEndsIt) {
  state::Container c;
  auto& mode = c.notifier(distractionFreeModeProvider);
  EXPECT_TRUE(mode.toggle());
  EXPECT_TRUE(c.read(distractionFreeModeProvider));
  mode.disable();
  EXPECT_FALSE(c.read(distractionFreeModeProvider));
  EXPECT_TRUE(mode.toggle());
  EXPECT_FALSE(mode.toggle());
}

QCoro::Task<void> countSave(int* saves) {
  ++*saves;
  co_return;
}

QCoro::Task<void> failingSave() {
  throw Error(QStringLiteral("disk full"));
  // Unreachable, but it makes this function a coroutine: the error is kept in the task and thrown
  // when awaited, not at the call.
  co_return;
}

TEST(NavigationProviders, WorldBuildingGuardSavesThenClearsAndStaysDirtyWhenTheSaveFails) {
  state::Container c;
  auto& guard = c.notifier(worldBuildingGuardProvider);
  int saves = 0;
  guard.markDirty([&saves] { return countSave(&saves); });
  EXPECT_TRUE(c.read(worldBuildingGuardProvider));
  test::await(guard.saveAndClear());
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(c.read(worldBuildingGuardProvider));
  test::await(guard.saveAndClear());  // nothing kept: nothing saved again
  EXPECT_EQ(saves, 1);

  guard.markDirty(failingSave);
  EXPECT_THROW(test::await(guard.saveAndClear()), Error);
  // A failed save keeps the guard dirty, so the work still counts as unsaved until markClean drops
  // it.
  EXPECT_TRUE(c.read(worldBuildingGuardProvider));
  guard.markClean();
  EXPECT_FALSE(c.read(worldBuildingGuardProvider));
}

}  // namespace
}  // namespace qv
