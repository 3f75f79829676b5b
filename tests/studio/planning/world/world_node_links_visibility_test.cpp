/*
 * Checks how the visibility setting for world node links is read, stored and named. Each test
 * works over in-memory preferences handed to a state container, so a value goes from a preference
 * key through the provider to the enum, and back through the notifier. A stored member name wins;
 * without one, the older boolean switch decides, and with neither the links are always visible.
 */
#include "studio/providers/world_node_links_visibility.h"

#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/preferences_provider.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {
namespace {

using V = WorldNodeLinksVisibility;

// The override holds a pointer, so the preferences must outlive the container. A second container
// over the same preferences starts with fresh provider state, which is how a restart is played.
std::unique_ptr<state::Container> containerOver(MemoryPreferences& prefs) {
  return std::make_unique<state::Container>(std::vector<state::Override>{preferencesProvider.overrideWithValue(&prefs)});
}

TEST(WorldNodeLinksVisibility, TheStoredChoiceFallsBackToTheOlderSwitch) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    std::optional<bool> legacy;
    V expected;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, V::always},
      {"older switch off", std::nullopt, false, V::off},
      {"older switch on", std::nullopt, true, V::always},
      {"empty text, older switch off", QString(""), false, V::off},
      {"unknown text, nothing else", QString("Always"), std::nullopt, V::always},
      {"a member wins over the older switch", QString("off"), true, V::off},
      {"with Control", QString("whileControlPressed"), false, V::whileControlPressed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferences prefs;
    // A key is written only when the case has a value, which keeps an absent key apart from an
    // empty text.
    if (c.stored) prefs.setString("world_node_links_visibility", *c.stored);
    if (c.legacy) prefs.setBool("world_node_links_enabled", *c.legacy);
    EXPECT_EQ(containerOver(prefs)->read(worldNodeLinksVisibilityProvider), c.expected);
  }
}

TEST(WorldNodeLinksVisibility, AChoiceTakesEffectAtOnceAndStoresOnlyTheNewKey) {
  MemoryPreferences prefs;
  prefs.setBool("world_node_links_enabled", false);
  auto c = containerOver(prefs);
  ASSERT_EQ(c->read(worldNodeLinksVisibilityProvider), V::off);
  auto& notifier = c->notifier(worldNodeLinksVisibilityProvider);
  notifier.setVisibility(V::whileControlPressed);
  EXPECT_EQ(c->read(worldNodeLinksVisibilityProvider), V::whileControlPressed);
  // The choice counts as one change, although the provider had already been read as off before it.
  EXPECT_EQ(notifier.changeCount(), 1);
  EXPECT_EQ(prefs.getString("world_node_links_visibility"), QString("whileControlPressed"));
  EXPECT_EQ(prefs.getBool("world_node_links_enabled"), false) << "the older switch is never written";
  EXPECT_EQ(containerOver(prefs)->read(worldNodeLinksVisibilityProvider), V::whileControlPressed) << "after a restart";
}

TEST(WorldNodeLinksVisibility, LabelsAndNamesFollowTheMembers) {
  EXPECT_EQ(worldNodeLinksVisibilityLabel(V::off), "Off");
  EXPECT_EQ(worldNodeLinksVisibilityLabel(V::always), "Always visible");
  EXPECT_EQ(worldNodeLinksVisibilityLabel(V::whileControlPressed), "With Control");
}

}  // namespace
}  // namespace qv::test
