/*
 * Checks the two ends of the world node links setting in the interface: the source object that
 * hands lists and the setting to a view, and the picker that changes it. The sources answer at
 * once with what they have and signal later changes, so the test pumps the event loop between
 * asking and checking.
 */
#include "studio/world_building/world_node_links_visibility_picker.h"
#include "studio/world_building/world_node_sources.h"

#include "tests/studio/planning/world/world_fixture.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using V = WorldNodeLinksVisibility;

TEST(WorldNodeSources, ServeTheStoresListsAndTellWhenTheyOrTheSettingChange) {
  ManuscriptFixture f;
  serveNodes(f, {worldNode("Mirela")});
  serveTemplates(f, {nodeTemplate("Portrait", WorldNodeType::character)});
  const auto sources = f.c().read(worldNodeSourcesProvider);
  // Both spies are attached before the first question, since asking for the lists is what starts
  // their loading.
  QSignalSpy world(sources.get(), &WorldNodeSources::worldChanged);
  QSignalSpy visibility(sources.get(), &WorldNodeSources::visibilityChanged);
  EXPECT_FALSE(sources->nodes(kProjectId).has_value()) << "none while the list loads";
  ASSERT_TRUE(pumpUntil([&] { return sources->nodes(kProjectId) && sources->templates(kProjectId); }));
  EXPECT_EQ(sources->nodes(kProjectId)->at(0).name, "Mirela");
  EXPECT_EQ(sources->templates(kProjectId)->front().name, "Character") << "the server's built-in ones first";
  EXPECT_EQ(sources->templates(kProjectId)->back().name, "Portrait");
  // Two lists arrive, nodes and templates. The count is a lower bound, so further signals do no
  // harm.
  EXPECT_TRUE(pumpUntil([&] { return world.count() >= 2; }));

  EXPECT_EQ(sources->visibility(), V::always);
  f.c().notifier(worldNodeLinksVisibilityProvider).setVisibility(V::off);
  EXPECT_TRUE(pumpUntil([&] { return visibility.count() == 1; }));
  EXPECT_EQ(sources->visibility(), V::off);
}

TEST(WorldNodeLinksVisibilityPicker, AChosenSegmentChangesTheSettingAndTheSelectionFollowsTheOwner) {
  ManuscriptFixture f;
  WorldNodeLinksVisibilityPicker picker(f.ref(), V::always);
  EXPECT_TRUE(picker.segment(V::always)->isChecked());
  EXPECT_EQ(picker.segment(V::whileControlPressed)->text(), "With Control");
  // The click writes the setting and the preference, yet the checked segment stays at always until
  // the owner calls setValue.
  picker.segment(V::whileControlPressed)->click();
  EXPECT_EQ(f.c().read(worldNodeLinksVisibilityProvider), V::whileControlPressed);
  EXPECT_EQ(f.prefs.getString("world_node_links_visibility"), QString("whileControlPressed"));
  EXPECT_TRUE(picker.segment(V::always)->isChecked()) << "the owner moves the selection";
  picker.setValue(V::whileControlPressed);
  EXPECT_TRUE(picker.segment(V::whileControlPressed)->isChecked());
  EXPECT_FALSE(picker.segment(V::always)->isChecked());
}

}  // namespace
}  // namespace qv::test
