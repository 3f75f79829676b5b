/*
 * Exercises one navigation widget in its two modes, rail and drawer, against a fixture's provider
 * container and preferences. Choosing a section goes out through the callback given at
 * construction, while a choice in the Social sub-menu goes into a shared provider and leaves the
 * callback alone. Which entries exist depends on the signed-in profile, so the tests pump events
 * after each sign-in before looking for buttons.
 */
#include "studio/components/navigation/navigation_rail.h"

#include "studio/providers/navigation_providers.h"
#include "tests/studio/components/title_bar/frame_fixture.h"

#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

TEST(NavigationRail, CollapsedFlagComesFromThePreferenceAndIsWrittenBack) {
  FrameFixture f;
  {
    // The inner scope destroys this rail before the second one is made, so the second can learn
    // the collapsed state only from the stored preference.
    QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard, {});
    EXPECT_FALSE(rail.isCollapsed());
    EXPECT_EQ(rail.collapseToggle()->toolTip(), QStringLiteral("Collapse sidebar"));
    rail.toggleCollapsed();
    EXPECT_TRUE(rail.isCollapsed());
  }
  EXPECT_EQ(f.prefs.getBool("nav_rail_collapsed"), true);
  QuorvantaNavigationRail again(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard, {});
  EXPECT_TRUE(again.isCollapsed());
  EXPECT_EQ(again.collapseToggle()->toolTip(), QStringLiteral("Expand sidebar"));
}

TEST(NavigationRail, SwitchesAndSocialSubMenuFollowTheProfile) {
  FrameFixture f;
  std::vector<QuorvantaSection> chosen;
  QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard,
                               [&](QuorvantaSection s) { chosen.push_back(s); });
  // No profile yet: quests count as on, AI as off.
  EXPECT_NE(rail.itemButton("Quests"), nullptr);
  EXPECT_EQ(rail.itemButton("Tools"), nullptr);
  auto profile = profileNamed(kMeId, "Me");
  profile.questsEnabled = false;
  profile.aiEnabled = true;
  f.signIn(profile);
  pump();
  EXPECT_EQ(rail.itemButton("Quests"), nullptr);
  EXPECT_NE(rail.itemButton("Tools"), nullptr);

  // Start from an entry other than authors, so that the reset made by clicking Social can be seen.
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::myBlog);
  EXPECT_EQ(rail.itemButton("Authors"), nullptr);
  rail.itemButton("Social")->click();
  EXPECT_EQ(chosen, std::vector<QuorvantaSection>{QuorvantaSection::social});
  EXPECT_EQ(f.container.read(socialSubSectionProvider), SocialSubSection::authors);
  EXPECT_NE(rail.itemButton("Authors"), nullptr);
  EXPECT_EQ(rail.itemButton("Moderation"), nullptr);
  profile.isModerator = true;
  f.signIn(profile);
  pump();
  ASSERT_NE(rail.itemButton("Moderation"), nullptr);
  rail.itemButton("Discussions")->click();
  EXPECT_EQ(f.container.read(socialSubSectionProvider), SocialSubSection::discussions);
  // Still 1, from the Social click: choosing Discussions changed the provider without calling the
  // section callback.
  EXPECT_EQ(chosen.size(), 1u);

  // The home frame did not switch: its next rebuild draws its own section again.
  rail.setSelectedSection(QuorvantaSection::workspace);
  EXPECT_TRUE(rail.itemButton("Workspace")->isChecked());
  EXPECT_FALSE(rail.itemButton("Social")->isChecked());
}

TEST(NavigationDrawer, ClosesBeforeTheSectionSwitchButNotForSubMenuEntries) {
  FrameFixture f;
  QStringList order;
  QuorvantaNavigationRail drawer(f.container.ref(), QuorvantaNavigationRail::Mode::drawer, QuorvantaSection::social,
                                 [&](QuorvantaSection) { order << "switch"; });
  // Both handlers append to one list, so it records their order as well as their number.
  QObject::connect(&drawer, &QuorvantaNavigationRail::closeRequested, [&] { order << "close"; });
  drawer.itemButton("My Blog")->click();
  EXPECT_TRUE(order.isEmpty());
  // Projects is another section, so the drawer asks to close first and the callback runs after it.
  drawer.itemButton("Projects")->click();
  EXPECT_EQ(order, (QStringList{"close", "switch"}));
  EXPECT_EQ(drawer.versionText().startsWith("Version "), true);
}
