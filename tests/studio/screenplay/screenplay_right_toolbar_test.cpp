/*
 * Drives a toolbar made of a panel area and a strip of buttons, and checks which panel is open,
 * how wide both parts are and what they are labelled. Whether the panel is open and whether the
 * strip is folded are separate states, so the tests move one and check what becomes of the other.
 * Widths are read only after the fixture's clock has been advanced past the change.
 */
#include "studio/screenplay/screenplay_right_toolbar.h"

#include "tests/studio/screenplay/screenplay_fixture.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using P = ScreenplayToolbarPanel;
using namespace std::chrono_literals;

// Each view is a label showing its own panel's name, so a test can recognise a view by its text.
// The order of the keys is kept, which matters when the first one becomes the fallback panel.
ScreenplayRightToolbar::Panels panelsOf(std::initializer_list<P> keys) {
  ScreenplayRightToolbar::Panels panels;
  for (P key : keys) panels.emplace_back(key, new QLabel(screenplayToolbarPanelLabel(key)));
  return panels;
}

// The fixture is declared before the toolbar, so it is built first and destroyed last; the toolbar
// is given a ref taken from it.
struct Rail {
  ManuscriptFixture f;
  std::unique_ptr<ScreenplayRightToolbar> rail;
  explicit Rail(ScreenplayRightToolbar::Panels panels, P initial = P::inspector) {
    rail = std::make_unique<ScreenplayRightToolbar>(f.ref(), std::move(panels), initial);
    rail->resize(420, 700);
    rail->show();
  }
  void settle() { f.clock.advance(300ms); }
  QString shownTitle() { return rail->titleLabel()->text(); }
};

TEST(ScreenplayRightToolbar, StartsOnTheInitialPanelOrTheFirstAndShowsOneButtonPerPanel) {
  Rail all(panelsOf({P::inspector, P::goals, P::outline, P::beats, P::series, P::bible, P::review, P::document}));
  EXPECT_EQ(all.rail->activePanel(), P::inspector);
  EXPECT_EQ(all.shownTitle(), "Inspector");
  const char* names[] = {"inspector", "goals", "outline", "beats", "series", "bible", "review", "document"};
  const char* labels[] = {"Inspector", "Goals & Insights", "Outline", "Beat Board", "Season Board", "Series Bible",
                          "Review & History", "Document"};
  // The index is cast to the enum, so both arrays must follow the enum's order: 3 has to be the
  // panel that goes with "beats" and "Beat Board".
  for (int i = 0; i < 8; ++i) {
    QToolButton* button = all.rail->railButton(P(i));
    ASSERT_NE(button, nullptr) << names[i];
    EXPECT_EQ(button->objectName(), QStringLiteral("screenplay-toolbar-") + names[i]);
    EXPECT_EQ(button->toolTip(), labels[i]);
  }

  // The requested panel is not among those given, so the first one, outline, becomes active, and
  // the absent panel has no button.
  Rail without(panelsOf({P::outline, P::document}), P::inspector);
  EXPECT_EQ(without.rail->activePanel(), P::outline);
  EXPECT_EQ(without.rail->railButton(P::inspector), nullptr);
}

TEST(ScreenplayRightToolbar, TheStatesMoveAsTheButtonsCloseAndToggleSay) {
  Rail r(panelsOf({P::inspector, P::goals, P::document}));
  ScreenplayRightToolbar& rail = *r.rail;
  r.settle();
  EXPECT_EQ(rail.panelArea()->width(), ScreenplayRightToolbar::kPanelWidth);
  EXPECT_EQ(rail.railArea()->width(), ScreenplayRightToolbar::kRailWidth);
  EXPECT_EQ(rail.toggle()->objectName(), "screenplay-toolbar-toggle");
  EXPECT_EQ(rail.toggle()->toolTip(), "Collapse toolbar");

  // Tapping the open panel's button keeps it open.
  rail.railButton(P::inspector)->click();
  EXPECT_TRUE(rail.panelOpen());
  EXPECT_TRUE(rail.railButton(P::inspector)->property("selected").toBool());

  rail.railButton(P::document)->click();
  EXPECT_EQ(r.shownTitle(), "Document");
  EXPECT_EQ(rail.closeButton()->toolTip(), "Close");
  rail.closeButton()->click();
  r.settle();
  EXPECT_FALSE(rail.panelOpen());
  EXPECT_EQ(rail.panelArea()->width(), 0);
  EXPECT_FALSE(rail.railButton(P::document)->property("selected").toBool());

  // Folding and unfolding brings the rail back with the panel still closed.
  rail.toggleCollapsed();
  r.settle();
  EXPECT_EQ(rail.railArea()->width(), 0);
  EXPECT_EQ(rail.toggle()->toolTip(), "Expand toolbar");
  rail.toggleCollapsed();
  r.settle();
  EXPECT_EQ(rail.railArea()->width(), ScreenplayRightToolbar::kRailWidth);
  EXPECT_EQ(rail.panelArea()->width(), 0);
  EXPECT_FALSE(rail.panelOpen());

  // A button opens its panel and unfolds the strip.
  rail.toggleCollapsed();
  // The clock has not moved since the fold was requested, so the click arrives before the strip
  // has settled and must still win over the fold.
  rail.railButton(P::goals)->click();
  r.settle();
  EXPECT_FALSE(rail.collapsed());
  EXPECT_TRUE(rail.panelOpen());
  EXPECT_EQ(rail.panelArea()->width(), ScreenplayRightToolbar::kPanelWidth);
}

TEST(ScreenplayRightToolbar, NewViewsForTheSamePanelsKeepTheState) {
  Rail r(panelsOf({P::inspector, P::outline}));
  // The state to keep differs from the starting one in both respects: outline is active although
  // inspector comes first, and the panel is closed although it starts open. A reset inside
  // setPanels would show in either check.
  r.rail->railButton(P::outline)->click();
  r.rail->closePanel();
  r.rail->setPanels(panelsOf({P::inspector, P::outline}));
  EXPECT_EQ(r.rail->activePanel(), P::outline);
  EXPECT_FALSE(r.rail->panelOpen());
  r.rail->selectPanel(P::outline);
  EXPECT_EQ(qobject_cast<QLabel*>(r.rail->panelView(P::outline))->text(), "Outline");
}

}  // namespace
}  // namespace qv::test
