/*
 * Pins down the palette's rows as data: the fixed command list and its order, which commands the
 * flags hide, how a query matches, and how a server hit becomes a row with icon, subtitle and tab
 * kind. The functions are called directly, without a state object, a widget or a clock. Many
 * checks use positions in the command list, so adding or moving a command means updating the
 * indexes and counts here. The icon test alone depends on files outside the code, the installed
 * icon set.
 */
#include "studio/screens/palette/power_bar_result.h"

#include "studio/theme/assets_directory.h"
#include "tests/support/required_asset.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

QStringList titles(const std::vector<PowerBarResult>& results) {
  QStringList out;
  for (const auto& r : results) out << r.title;
  return out;
}

TEST(PaletteCommands, HoldFortyFiveCommandsInListOrder) {
  const auto& commands = _kCommands();
  ASSERT_EQ(commands.size(), 45u);
  struct Row {
    int index;
    const char* title;
    const char* description;
    PowerBarBadge badge;
  };
  // The samples include both sides of each place where the badge changes: 21 and 22, 28 and 29, 43
  // and 44. A command inserted before one of them shifts the later rows and shows up here.
  const Row rows[] = {
      {0, "New Project", "Create a new writing project", PowerBarBadge::create},
      {9, "New Scene", "Add a scene to the current chapter", PowerBarBadge::create},
      {15, "New World Builder Node", "Create a new world builder node of any type", PowerBarBadge::create},
      {16, "New Character", "Create a new character in the world builder", PowerBarBadge::create},
      {21, "New Government", "Create a new government in the world builder", PowerBarBadge::create},
      {22, "Import Markdown", "Import Markdown files into a project", PowerBarBadge::open},
      {28, "Export Project", "Export the current project as a ZIP", PowerBarBadge::open},
      {29, "Go to Dashboard", "Navigate to the Dashboard", PowerBarBadge::goTo},
      {40, "Go to Moderator Queue", "Review social moderation items", PowerBarBadge::goTo},
      {43, "Go to Import / Export", "Navigate to Import / Export", PowerBarBadge::goTo},
      {44, "Open Help", "Open Quorvanta documentation", PowerBarBadge::open},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(commands[row.index].title, row.title);
    EXPECT_EQ(commands[row.index].description, row.description);
    EXPECT_EQ(commands[row.index].badge, row.badge);
  }
  QStringList worldNodes;
  // Indexes 16 to 21, the commands that each create one type of world node.
  for (int i = 16; i < 22; ++i) worldNodes << commands[i].title;
  EXPECT_EQ(worldNodes, QStringList({"New Character", "New Location", "New Species", "New Culture", "New Religion",
                                     "New Government"}));
  // The general command carries a type too, character, the same as "New Character" right after it;
  // the type alone does not tell the two apart.
  EXPECT_EQ(commands[15].worldNodeType, WorldNodeType::character);
  EXPECT_EQ(commands[20].worldNodeType, WorldNodeType::religion);
}

TEST(PaletteCommands, GoToCommandsNameTheirSectionAndSubPage) {
  const auto& c = _kCommands();
  EXPECT_EQ(c[34].section, QuorvantaSection::social);
  EXPECT_EQ(c[34].socialSubSection, std::nullopt);  // "Go to Social" keeps the sub-page
  EXPECT_EQ(c[36].socialSubSection, SocialSubSection::discussions);
  EXPECT_EQ(c[37].socialSubSection, SocialSubSection::myBlog);
  // The moderator queue is reached as a sub-page, like discussions and the blog, and has no
  // section value of its own in this check.
  EXPECT_EQ(c[40].socialSubSection, SocialSubSection::moderation);
  EXPECT_EQ(c[42].section, QuorvantaSection::tools);
  EXPECT_EQ(c[43].section, QuorvantaSection::importExport);
}

TEST(PaletteCommands, FlaggedCommandsFollowTheSwitchesAndTheModeratorRole) {
  // The switches are AI, quests and moderator, in that order; `tools` follows the AI switch.
  struct Case {
    CommandAvailability availability;
    size_t count;
    bool tools, quests, moderation;
  };
  // Each switch hides exactly one command, so turning off one gives 44 and turning off all three
  // gives 45 - 3 = 42. The counts also show that nothing else disappears.
  const Case cases[] = {
      {{true, true, true}, 45, true, true, true},
      {{false, true, true}, 44, false, true, true},
      {{true, false, true}, 44, true, false, true},
      {{true, true, false}, 44, true, true, false},
      {{false, false, false}, 42, false, false, false},
  };
  for (const auto& c : cases) {
    const auto shown = titles(_availableCommands(c.availability));
    // Prints the whole list of titles on a failure, since a wrong count alone does not say which
    // command is missing.
    SCOPED_TRACE(shown.join(", ").toStdString());
    EXPECT_EQ(size_t(shown.size()), c.count);
    EXPECT_EQ(shown.contains("Go to Tools"), c.tools);
    EXPECT_EQ(shown.contains("Go to Quests"), c.quests);
    EXPECT_EQ(shown.contains("Go to Moderator Queue"), c.moderation);
  }
  // Without a profile: AI off, quests on, no moderator.
  EXPECT_EQ(commandAvailability(nullptr).aiEnabled, false);
  EXPECT_EQ(commandAvailability(nullptr).questsEnabled, true);
  EXPECT_EQ(commandAvailability(nullptr).isModerator, false);
}

TEST(PaletteCommands, MatchTitleOrDescriptionIgnoringCaseWithoutTrimming) {
  const auto all = _availableCommands({});
  auto matching = [&](const char* query) {
    QStringList out;
    for (const auto& r : all)
      if (_matches(r, QString::fromUtf8(query))) out << r.title;
    return out;
  };
  const auto news = matching("new");
  // That is indexes 0 to 21 of the list; the commands from "Import Markdown" on do not match.
  EXPECT_EQ(news.size(), 22);  // the creation commands, through "New ..." titles and descriptions
  EXPECT_TRUE(news.contains("New Project"));
  EXPECT_EQ(matching("PDF"), QStringList({"Export PDF"}));
  // The title "Export EPUB" does not contain this text, so the match has to come from the
  // description.
  EXPECT_EQ(matching("e-readers"), QStringList({"Export EPUB"}));
  EXPECT_EQ(matching("blog"), QStringList({"Go to My Blog"}));
  // The leading blank matches the one inside "Export PDF", whereas no text has a blank after
  // "pdf". Trimming the query would make both find the same rows.
  EXPECT_TRUE(matching(" pdf").contains("Export PDF"));
  EXPECT_TRUE(matching("pdf ").isEmpty());
  EXPECT_TRUE(matching("zzz").isEmpty());
}

TEST(PaletteContentHits, ShowTheirTypeWhereTheyHaveNoBreadcrumb) {
  struct Case {
    const char* type;
    const char* category;
    PaletteIcon icon;
    // Empty for types that have no workspace tab of their own. "project" shows that a type can
    // have its own category and icon and still no tab kind.
    std::optional<WorkspaceTabKind> kind;
  };
  const Case cases[] = {
      {"book", "Book", {"menu_book", IconStyle::round}, WorkspaceTabKind::book},
      {"scene", "Scene", {"description", IconStyle::outlined}, WorkspaceTabKind::scene},
      {"worldNode", "World Builder", {"public", IconStyle::round}, WorkspaceTabKind::worldNode},
      {"screenplayDocument", "Screenplay", {"theaters", IconStyle::outlined}, WorkspaceTabKind::screenplayDocument},
      {"project", "Project", {"energy_savings_leaf", IconStyle::outlined}, std::nullopt},
      {"Scene", "Content", {"search", IconStyle::round}, std::nullopt},  // types compare exactly
      {"blogPost", "Content", {"search", IconStyle::round}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Starts without a breadcrumb, so the subtitle falls back to the category; once a breadcrumb
    // is set below, it takes the category's place.
    SearchResult hit{Uuid::mint(), c.type, "Title", std::nullopt, "workspace"};
    const auto row = _contentResult(hit);
    EXPECT_EQ(row.title, "Title");
    EXPECT_EQ(row.subtitle, c.category);
    EXPECT_EQ(row.icon, c.icon);
    EXPECT_EQ(row.badge, PowerBarBadge::open);
    EXPECT_EQ(_tabKindForType(c.type), c.kind);
    hit.breadcrumb = QStringLiteral("Book › Chapter");
    EXPECT_EQ(_contentResult(hit).subtitle, "Book › Chapter");
  }
  EXPECT_EQ(badgeLabel(PowerBarBadge::goTo), "GO TO");
  // The create badge keeps its own colour whatever the second argument is, while the go-to badge
  // takes that argument as its colour.
  EXPECT_EQ(badgeColor(PowerBarBadge::create, 0), 0xFF5C8A64u);
  EXPECT_EQ(badgeColor(PowerBarBadge::goTo, 0xFF112233u), 0xFF112233u);
}

TEST(PaletteIcons, EveryCommandAndHitTypeNamesAnIconOfTheInstalledSet) {
  // Checked first, because without the icon directory the lookups below would look like wrong icon
  // names.
  QV_REQUIRE_INSTALLED(QFileInfo(assetsDirectory() + QStringLiteral("/icons")).isDir(),
                       "the icon set (scripts/install-icons)");
  for (const auto& c : _kCommands()) {
    SCOPED_TRACE(c.title.toStdString());
    EXPECT_TRUE(hasMaterialIcon(c.icon.name, c.icon.style)) << c.icon.name.toStdString();
  }
  // The list is written out by hand, so a new hit type is covered only once it is added here.
  // "unknown" stands for types without an entry and tests the fallback icon.
  for (const char* type : {"book", "chapter", "scene", "worldNode", "plot", "researchBoard", "mindMap", "timeline",
                           "note", "pictureBook", "comicBook", "screenplayDocument", "project", "unknown"}) {
    SCOPED_TRACE(type);
    const PaletteIcon icon = _iconForType(QString::fromUtf8(type));
    EXPECT_TRUE(hasMaterialIcon(icon.name, icon.style)) << icon.name.toStdString();
  }
}

}  // namespace
}  // namespace qv
