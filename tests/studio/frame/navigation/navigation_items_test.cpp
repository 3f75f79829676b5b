/*
 * Checks the plain functions that decide what the navigation lists and where its pop-ups go:
 * section entries, texts, team chat buttons, the profile card and its menu. They take values and
 * return values, so no widget, event loop or container is needed. Tables of cases cover the
 * switches and the window geometry, and two local helpers build named teams and reduce entries to
 * their labels.
 */
#include "studio/frame/navigation/navigation_items.h"

#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace qv;

namespace {
QStringList labels(const std::vector<RailEntry>& items) {
  QStringList out;
  for (const auto& i : items) out << i.label;
  return out;
}
Team team(const char* name) {
  Team t{};
  t.ownerId = Uuid::mint();
  t.name = QString::fromUtf8(name);
  return t;
}
}  // namespace

TEST(RailItems, ListSectionsWithQuestsAndToolsOnlyWhenSwitchedOn) {
  struct Case {
    bool quests, ai;
    QStringList expected;
  };
  const QStringList head{"Dashboard", "Projects", "Workspace", "Tasks", "Collaboration", "Social"};
  const QStringList tail{"Import / Export", "Settings"};
  // The optional entries sit between the fixed head and tail, and Quests comes before Tools when
  // both are on.
  const Case cases[] = {{false, false, head + tail},
                        {true, false, head + QStringList{"Quests"} + tail},
                        {false, true, head + QStringList{"Tools"} + tail},
                        {true, true, head + QStringList{"Quests", "Tools"} + tail}};
  for (const auto& c : cases) EXPECT_EQ(labels(railItems(c.quests, c.ai)), c.expected);
  for (const auto& item : railItems(true, true)) EXPECT_NE(item.section, QuorvantaSection::activityLog);
}

TEST(RailItems, SocialSubMenuAddsModerationForModerators) {
  EXPECT_EQ(socialSubMenuItems(false).size(), 3u);
  const auto items = socialSubMenuItems(true);
  // A wrong size must stop the test here, because the indexing below would read past the end.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[2].label, QStringLiteral("My Blog"));
  EXPECT_EQ(items[3].subSection, SocialSubSection::moderation);
}

TEST(RailItems, VersionLineAndToggleTooltip) {
  EXPECT_FALSE(versionLabelText(std::nullopt, false));
  EXPECT_EQ(*versionLabelText(QStringLiteral("2.1.0"), true), QStringLiteral("2.1.0"));
  EXPECT_EQ(*versionLabelText(QStringLiteral("2.1.0"), false), QStringLiteral("Version 2.1.0"));
  EXPECT_EQ(collapseToggleTooltip(true), QStringLiteral("Expand sidebar"));
  EXPECT_EQ(collapseToggleTooltip(false), QStringLiteral("Collapse sidebar"));
}

TEST(TeamChatButtons, ListOwnedThenAcceptedMembershipsOnce) {
  const Team owned = team("Owls");
  const Team joined = team("Larks");
  const Team invited = team("Crows");
  // A membership in the author's own team, which the server never sends (an owner is no member of their team).
  TeamMember duplicate{};
  duplicate.teamId = owned.id;
  duplicate.team = owned;
  duplicate.acceptedAt = Timestamp::fromMillis(2);
  TeamMember accepted{};
  accepted.teamId = joined.id;
  accepted.team = joined;
  accepted.acceptedAt = Timestamp::fromMillis(2);
  // acceptedAt stays unset here, which is what keeps this team out of the result. It stands before
  // the accepted membership in the list, so skipping it must not end the walk.
  TeamMember pending{};
  pending.teamId = invited.id;
  pending.team = invited;
  const std::vector<Team> ownedList{owned};
  const std::vector<TeamMember> memberships{duplicate, pending, accepted};
  const auto teams = teamsForChatButtons(&ownedList, &memberships);
  ASSERT_EQ(teams.size(), 2u);
  EXPECT_EQ(teams[0].name, QStringLiteral("Owls"));
  EXPECT_EQ(teams[1].name, QStringLiteral("Larks"));
  EXPECT_TRUE(teamsForChatButtons(nullptr, nullptr).empty());
  EXPECT_EQ(nameInitial(QString()), QStringLiteral("?"));
  EXPECT_EQ(nameInitial(QStringLiteral("owls")), QStringLiteral("O"));
}

TEST(TeamChatButtons, PopUpPlacementKeepsInsideTheWindow) {
  struct Case {
    QRect button;
    QSize window;
    ChatPopupPlacement expected;
  };
  // The left edge is the button's right side plus 12: 10 + 180 + 12 = 202. The third value counts
  // from the window's bottom: 900 - (600 + 40) = 260. Near the top it is capped at 900 - 460 - 16
  // = 424. A window 400 high cuts the height to 400 - 16 = 384 and leaves an offset of 0. Below a
  // width of 500 the flag is set and the height is 65 % of the window, 900 * 0.65 = 585.
  const Case cases[] = {
      {QRect(10, 600, 180, 40), QSize(499, 900), {true, 0, 0, 585}},
      {QRect(10, 600, 180, 40), QSize(500, 900), {false, 202, 260, 460}},
      {QRect(10, 20, 180, 40), QSize(1200, 900), {false, 202, 424, 460}},   // near the top: 16 px gap
      {QRect(10, 860, 180, 40), QSize(1200, 900), {false, 202, 0, 460}},    // bottom aligned
      {QRect(10, 300, 180, 40), QSize(800, 400), {false, 202, 0, 384}},     // too low: no valid range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.height());
    EXPECT_EQ(chatPopupPlacement(c.button, c.window), c.expected);
  }
}

TEST(ProfileCard, NamesMenuAndPlacement) {
  EXPECT_EQ(profileCardName(std::nullopt, false), QStringLiteral("Unknown"));
  EXPECT_EQ(profileCardName(QString(), true), QStringLiteral("Unknown"));
  EXPECT_EQ(profileCardName(QStringLiteral("Ada"), true), QStringLiteral("Ada"));
  EXPECT_EQ(profileMenuEntries(false).size(), 2u);
  const auto admin = profileMenuEntries(true);
  ASSERT_EQ(admin.size(), 3u);
  EXPECT_EQ(admin[1].label, QStringLiteral("Impersonate Author"));
  EXPECT_TRUE(admin[2].danger);
  // The menu starts 8 px above the given top, 300 - 8 = 292, unless it would pass the window's
  // bottom: then it starts at 900 - 144 = 756. For a menu taller than the window, 100 - 144 is
  // negative and the result is held at 0.
  EXPECT_EQ(profileMenuTop(300, 144, 900), 292);
  EXPECT_EQ(profileMenuTop(850, 144, 900), 756);
  EXPECT_EQ(profileMenuTop(50, 144, 100), 0);
}
