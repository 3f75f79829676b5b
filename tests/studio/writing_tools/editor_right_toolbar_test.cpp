// The generic rail of the visual studios: its fallback panel, its state while open, closed and
// collapsed, and its sizes.

#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"
#include "studio/providers/appearance_notifiers.h"
#include "tests/studio/writing_tools/rail_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace qvtest::writing_tools;

namespace {

// Holds the contents that the panels show. The QPointers don't own them; they turn null when a
// widget is destroyed, which lets a test find out whether the toolbar kept a content alive.
struct Panels {
  QPointer<QLabel> goals = new QLabel(QStringLiteral("goals"));
  QPointer<QLineEdit> pages = new QLineEdit;
  QPointer<QLabel> layers = new QLabel(QStringLiteral("layers"));

  // Can be called repeatedly: the descriptions are new each time but point at the same widgets, so
  // a panel that is left out and later put back returns with its old content.
  std::vector<EditorRightToolbarPanel> list(bool withPages = true) {
    std::vector<EditorRightToolbarPanel> panels{{QStringLiteral("goals"), QStringLiteral("Goals & Insights"),
                                                 QStringLiteral("insights"), goals.data()}};
    if (withPages) panels.push_back({QStringLiteral("pages"), QStringLiteral("Pages"), QStringLiteral("auto_stories"), pages.data()});
    panels.push_back({QStringLiteral("layers"), QStringLiteral("Layers"), QStringLiteral("layers"), layers.data()});
    return panels;
  }
};

// Gives null when the rail has no button for that id, as for a panel that was dropped.
QToolButton* button(EditorRightToolbar* rail, const char* id) {
  return rail->findChild<QToolButton*>(QStringLiteral("editor-toolbar-") + QString::fromLatin1(id));
}

TEST(EditorRightToolbar, ADroppedPanelFallsBackToTheFirstAndComesBackWithItsId) {
  RailFixture f;
  Panels panels;
  auto* rail = new EditorRightToolbar(f.ref(), panels.list(), &f.window);
  f.window.show();
  EXPECT_EQ(rail->shownPanelId(), QStringLiteral("goals")) << "a new frame starts on the first panel";
  EXPECT_TRUE(rail->panelOpen());
  EXPECT_FALSE(rail->railCollapsed());

  ASSERT_NE(button(rail, "pages"), nullptr);
  button(rail, "pages")->click();
  EXPECT_EQ(rail->shownPanelId(), QStringLiteral("pages"));
  // Two ids are at play from here on. The shown one moves to "goals" because "pages" has gone,
  // while the chosen one stays "pages", and that is what brings the panel back with the next list.
  rail->setPanels(panels.list(/*withPages=*/false));
  EXPECT_EQ(rail->shownPanelId(), QStringLiteral("goals"));
  EXPECT_EQ(rail->activePanelId(), QStringLiteral("pages")) << "the fallback keeps the chosen id";
  rail->setPanels(panels.list());
  EXPECT_EQ(rail->shownPanelId(), QStringLiteral("pages"));
}

TEST(EditorRightToolbar, ClosingAndTappingAgainReopensTheSamePanelWithItsStateIntact) {
  RailFixture f;
  Panels panels;
  auto* rail = new EditorRightToolbar(f.ref(), panels.list(), &f.window);
  f.window.show();
  button(rail, "pages")->click();
  // The typed text serves as a marker: a content rebuilt on reopening would come back with an
  // empty field.
  panels.pages->setText(QStringLiteral("Page 7 caption"));
  rail->closeButton()->click();
  EXPECT_FALSE(rail->panelOpen());
  EXPECT_FALSE(button(rail, "pages")->property("active").toBool());
  EXPECT_FALSE(panels.pages.isNull()) << "the content stays built while closed";
  // Collapses the rail on top of the closed panel, so the following click has two things to undo.
  // A click made from code works on a hidden button as long as it is enabled.
  rail->toggleRail();
  button(rail, "pages")->click();
  EXPECT_TRUE(rail->panelOpen());
  EXPECT_FALSE(rail->railCollapsed()) << "a tap expands the rail";
  EXPECT_TRUE(button(rail, "pages")->property("active").toBool());
  EXPECT_EQ(panels.pages->text(), QStringLiteral("Page 7 caption"));
}

TEST(EditorRightToolbar, PanelAndRailWidthsFollowTheDisplayScale) {
  struct Case {
    const char* scale;
    int panel;
    int rail;
  };
  // The smaller scale is nine tenths of the normal one: 320 becomes 288 and 50 becomes 45.
  for (const Case& c : {Case{"smaller", 288, 45}, Case{"normal", 320, 50}}) {
    SCOPED_TRACE(c.scale);
    RailFixture f;
    // Stored before the first use of the fixture's container, so the rail is built at this scale
    // and not changed to it later.
    f.prefs.setString(QString::fromLatin1(appearance_keys::kUiScale), QString::fromLatin1(c.scale));
    Panels panels;
    auto* rail = new EditorRightToolbar(f.ref(), panels.list(), &f.window);
    rail->setGeometry(0, 0, 500, 700);
    f.window.show();
    f.settle();
    EXPECT_EQ(rail->panelArea()->width(), c.panel);
    EXPECT_EQ(rail->railArea()->width(), c.rail);
    EXPECT_EQ(panels.goals->width(), c.panel) << "laid out at the real width, not magnified";
    rail->toggleRail();
    // The widths are animated, so they are measured after the slide has run out on the fake clock.
    f.settle();
    EXPECT_EQ(rail->panelArea()->width(), 0);
    EXPECT_EQ(rail->railArea()->width(), 0);
  }
}

}  // namespace
