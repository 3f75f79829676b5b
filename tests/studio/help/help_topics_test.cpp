/*
 * Checks the built-in help texts and the model that browses them. The tests first compare the
 * complete topic list with literal copies of its ids, titles and summaries, then use that list as
 * the yardstick for the list filtered by the AI switch. The browser model tests rely on the same
 * order: they select topics by row number, so the topic expected for a row follows from the id
 * list in the first test. Adding, removing or moving a topic therefore changes counts and row
 * numbers in several tests at once. The last test ties the topics to the installed icon set.
 */
#include "studio/help/documentation_browser_model.h"
#include "studio/help/help_topics.h"

#include "studio/theme/assets_directory.h"
#include "studio/theme/breakpoints.h"
#include "tests/support/required_asset.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace qv {
namespace {

QStringList ids(const QList<HelpTopic>& topics) {
  QStringList list;
  for (const auto& topic : topics) list.append(topic.id);
  return list;
}

QStringList headings(const HelpTopic& topic) {
  QStringList list;
  for (const auto& section : topic.sections) list.append(section.heading);
  return list;
}

// Throws when the id is absent, so a missing topic fails the test, where topicById would quietly
// hand back the dashboard. The result refers into the list passed in and is valid only as long as
// that list lives.
const HelpTopic& find(const QList<HelpTopic>& topics, const QString& id) {
  for (const auto& topic : topics) {
    if (topic.id == id) return topic;
  }
  throw std::runtime_error("no topic " + id.toStdString());
}

TEST(HelpTopics, ListsSixteenTopicsInOrder) {
  EXPECT_EQ(ids(helpTopics()),
            (QStringList{"dashboard", "projects", "storybook", "comic-book", "screenplay", "workspace",
                         "tasks", "planning", "collaboration", "social", "quests", "tools",
                         "import_export", "profile", "settings", "activity_log"}));
  struct Texts {
    const char* title;
    const char* summary;
  };
  // In list order; the quests summary is the studio's own wording.
  const Texts expected[] = {
      {"Dashboard", "A read-only overview of your entire writing library at a glance."},
      {"Projects", "Browse, search, create and manage your writing projects."},
      {"Storybooks", "Build illustrated storybooks page by page, with reusable visual references and export previews."},
      {"Comic Books", "Compose comic pages with panels, lettering elements, reading order, and export previews."},
      {"Screenplays and series",
       "Write structured scripts, organize episodes, and exchange FDX, PDF, Fountain, Markdown, or DOCX files."},
      {"Workspace",
       "Your main writing environment: project tree, tabbed splittable editor, and a context toolbar of writing "
       "tools."},
      {"Tasks", "A Kanban board for tracking the work on a project."},
      {"Planning",
       "Visual tools for structuring your story: mind maps, timelines, research boards, plot grids and notes."},
      {"Collaboration", "Teams, shared books and team tasks."},
      {"Social", "Connect with other authors, join discussions and publish a blog."},
      {"Quests", "Optional gamification that rewards your writing with quest points and levels."},
      {"Tools", "Standalone AI-powered helpers for your writing."},
      {"Import & Export", "Bring work in from other apps and publish it out to standard formats."},
      {"Profile", "Edit your author profile and choose how you are notified."},
      {"Settings", "Personalise the app and manage your preferences."},
      {"Activity Log", "An audit trail of actions across your account."},
  };
  const QList<HelpTopic>& topics = helpTopics();
  // Stops the test when the lengths differ, because the loop below indexes the expected texts by
  // topic position.
  ASSERT_EQ(topics.size(), qsizetype(std::size(expected)));
  for (qsizetype i = 0; i < topics.size(); ++i) {
    SCOPED_TRACE(topics[i].id.toStdString());
    EXPECT_EQ(topics[i].title, QString::fromUtf8(expected[i].title));
    EXPECT_EQ(topics[i].summary, QString::fromUtf8(expected[i].summary));
  }
  for (const auto& topic : helpTopics()) {
    SCOPED_TRACE(topic.id.toStdString());
    EXPECT_FALSE(topic.sections.isEmpty());
    for (const auto& section : topic.sections) {
      EXPECT_FALSE(section.heading.isEmpty());
      EXPECT_FALSE(section.body.isEmpty());
      // A section may have no picture, so the file name is checked only where one is set.
      if (section.screenshot) {
        EXPECT_TRUE(section.screenshot->endsWith(".png"));
      }
    }
    // Shortcut tables belong to these two topics alone; their contents are checked in the next
    // test.
    if (topic.id != "workspace" && topic.id != "planning") {
      EXPECT_TRUE(topic.shortcuts.isEmpty());
    }
  }
}

TEST(HelpTopics, ShortcutTablesKeepTheirKeysExactly) {
  const auto& workspace = topicById("workspace");
  // A different size ends the test here, because rows up to index 31 are read below.
  ASSERT_EQ(workspace.shortcuts.size(), 32);
  EXPECT_EQ(workspace.shortcuts[0], (HelpShortcut{"Ctrl / ⌘ + Space", "Open the Command Palette from anywhere"}));
  EXPECT_EQ(workspace.shortcuts[1], (HelpShortcut{"Ctrl / ⌘ + \\", "Show or hide the project tree"}));
  EXPECT_EQ(workspace.shortcuts[4].keys, "Ctrl / ⌘ + 1 … 9");
  EXPECT_EQ(workspace.shortcuts[28], (HelpShortcut{"↑ / ↓", "Move selection in the tree (when focused)"}));
  EXPECT_EQ(workspace.shortcuts[31], (HelpShortcut{"Delete", "Delete the selected tree item"}));

  const auto& planning = topicById("planning");
  ASSERT_EQ(planning.shortcuts.size(), 10);
  EXPECT_EQ(planning.shortcuts[2], (HelpShortcut{"Enter", "Mind map: save the node you're editing"}));
  EXPECT_EQ(planning.shortcuts[6], (HelpShortcut{"Ctrl / ⌘ + -", "Zoom out (mind map, timeline, board)"}));

  // Both notification sections of the profile share one picture.
  const auto& profile = topicById("profile");
  // Comparing the optional name with a string also fails when the section has no picture at all.
  EXPECT_EQ(profile.sections[3].screenshot, QString("profile_notifications.png"));
  EXPECT_EQ(profile.sections[4].screenshot, QString("profile_notifications.png"));
}

TEST(HelpTopics, TheAiSwitchHidesAiTopicsAndSectionsOnly) {
  const auto on = visibleHelpTopics(true);
  // With AI on, the filter must hand back the whole list unchanged.
  EXPECT_EQ(on, helpTopics());

  const auto off = visibleHelpTopics(false);
  // The expected ids are the full list less one entry, so the comparison also shows that the
  // remaining topics keep their order.
  QStringList expected = ids(helpTopics());
  expected.removeAll("tools");
  EXPECT_EQ(ids(off), expected);
  EXPECT_FALSE(headings(find(off, "workspace")).contains("AI panels"));
  EXPECT_TRUE(headings(find(on, "workspace")).contains("AI panels"));
  EXPECT_FALSE(headings(find(off, "settings")).contains("AI API keys"));
  // Exactly one section goes, the one named in the check above, so the other settings sections
  // survive the filter.
  EXPECT_EQ(headings(find(off, "settings")).size(), headings(find(on, "settings")).size() - 1);
  // The shortcut table is always whole, AI shortcuts included.
  EXPECT_EQ(find(off, "workspace").shortcuts, topicById("workspace").shortcuts);
  for (const auto& topic : off) {
    EXPECT_FALSE(topic.requiresAi);
    for (const auto& section : topic.sections) EXPECT_FALSE(section.requiresAi);
  }
}

TEST(HelpTopics, LookupIsExactAndFallsBackToTheDashboard) {
  struct Case {
    const char* id;
    const char* found;
  };
  // Ids mix hyphens and underscores and no spelling is normalised: comic-book is found but
  // comic_book is not, and import_export exists while import-export does not. A different letter
  // case or an empty id also ends at the dashboard.
  const Case cases[] = {
      {"tools", "tools"},         {"comic-book", "comic-book"}, {"activity_log", "activity_log"},
      {"", "dashboard"},          {"Tools", "dashboard"},       {"comic_book", "dashboard"},
      {"import-export", "dashboard"}, {"nothing", "dashboard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(topicById(QString::fromUtf8(c.id)).id, QString::fromUtf8(c.found));
  }
}

TEST(DocumentationBrowserModel, ListsTopicsWithoutTheActivityLog) {
  DocumentationBrowserModel on(true);
  DocumentationBrowserModel off(false);
  // Sixteen topics less the activity log give fifteen; without AI the tools topic goes too, which
  // leaves fourteen.
  EXPECT_EQ(on.topics().size(), 15);
  EXPECT_EQ(off.topics().size(), 14);
  EXPECT_FALSE(ids(on.topics()).contains("activity_log"));
  EXPECT_FALSE(ids(off.topics()).contains("tools"));
  EXPECT_EQ(on.selectedTopic().id, "dashboard");
  // A topic is selected from the start, yet the detail is not marked as shown, so a narrow window
  // opens on the list.
  EXPECT_FALSE(on.showDetail());
}

TEST(DocumentationBrowserModel, NarrowWindowsShowOnePaneAtATime) {
  DocumentationBrowserModel model(true);
  EXPECT_EQ(model.title(true), "Documentation");
  EXPECT_FALSE(model.detailReplacesList(true));
  EXPECT_TRUE(model.isTileSelected(0, false));
  EXPECT_FALSE(model.isTileSelected(0, true));  // no tile is marked on a narrow window

  // Counting from the dashboard at 0, row 5 is the workspace. Selecting a row also turns a narrow
  // window over to the detail, whose title replaces the general one; a wide window has both panes
  // and keeps its title.
  model.selectTopic(5);
  EXPECT_EQ(model.selectedTopic().id, "workspace");
  EXPECT_TRUE(model.detailReplacesList(true));
  EXPECT_FALSE(model.detailReplacesList(false));
  EXPECT_EQ(model.title(true), "Workspace");
  EXPECT_EQ(model.title(false), "Documentation");

  model.showList();
  EXPECT_EQ(model.title(true), "Documentation");
  EXPECT_EQ(model.selectedIndex(), 5);  // the selection is kept

  model.selectTopic(99);  // out of range: ignored
  model.selectTopic(-1);
  EXPECT_EQ(model.selectedIndex(), 5);
}

TEST(DocumentationBrowserModel, SelectionStaysInsideAShrunkenList) {
  DocumentationBrowserModel model(true);
  model.selectTopic(14);  // the last of fifteen: Settings
  EXPECT_EQ(model.selectedTopic().id, "settings");
  // Turning AI off removes the tools topic at row 11 and leaves rows 0 to 13. Row 14 no longer
  // exists, so the selection moves to the new last row, 13, which is Settings again.
  model.setAiEnabled(false);
  ASSERT_EQ(model.topics().size(), 14);
  EXPECT_EQ(model.selectedIndex(), 13);
  EXPECT_EQ(model.selectedTopic().id, "settings");
  EXPECT_TRUE(model.isTileSelected(13, false));

  // A selection still inside the list keeps its place.
  model.selectTopic(2);
  model.setAiEnabled(true);
  EXPECT_EQ(model.selectedIndex(), 2);
}

TEST(DocumentationBrowserModel, DialogSizeFollowsTheWindow) {
  struct Case {
    QSize window;
    QSize dialog;
  };
  // The expected sizes are the window less 24 in width and 80 in height, capped at 900 by 700. A
  // window of 400 by 700 gives 376 by 620; at 923 the width is 899, and from 924 on the cap holds.
  const Case cases[] = {
      {{400, 700}, {376, 620}},   {{599, 900}, {575, 700}},  {{600, 800}, {576, 700}},
      {{923, 760}, {899, 680}},   {{924, 800}, {900, 700}},  {{1600, 1200}, {900, 700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.width());
    EXPECT_EQ(documentationDialogSize(c.window), c.dialog);
  }
  // The mobile limit lies between 599 and 600, and the dialog width passes it without a jump: 575,
  // then 576.
  EXPECT_TRUE(isMobileWidth(599));
  EXPECT_FALSE(isMobileWidth(600));
}

TEST(HelpTopics, EveryTopicNamesAnIconOfTheInstalledSet) {
  // The icon directory is checked before the loop, since the icons are an asset set that a script
  // installs separately.
  QV_REQUIRE_INSTALLED(QFileInfo(assetsDirectory() + QStringLiteral("/icons")).isDir(),
                       "the icon set (scripts/install-icons)");
  for (const auto& topic : helpTopics()) {
    SCOPED_TRACE(topic.id.toStdString());
    EXPECT_TRUE(hasMaterialIcon(topic.icon.name, topic.icon.style)) << topic.icon.name.toStdString();
  }
}

}  // namespace
}  // namespace qv
