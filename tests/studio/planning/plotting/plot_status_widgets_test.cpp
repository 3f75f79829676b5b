// The status drop-down shared by the inspector and the canvas's scene panel, and the beat tag.

#include "studio/planning/plotting/plot_status_widgets.h"
#include "studio/planning/plotting/plot_structure.h"
#include "platform/state/container.h"
#include "studio/theme/theme.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace qv::plotting {
namespace {

// Drives the status drop-down through its menu actions and the beat tag through its setter. The
// drop-down keeps the stored status apart from the entry it shows: an unknown status is shown as
// "outlined", while a pick is compared with the stored text to decide whether the callback runs.
// The actions carry the status value as data and a capitalised label as text, and later checks
// rely on their order.
TEST(PlotStatusDropdown, OffersTheFiveStatusesAndShowsOthersAsOutlined) {
  std::vector<QString> picks;
  StatusDropdown dropdown(Theme::classic(), QStringLiteral("Drafted"), [&](const QString& s) { picks.push_back(s); });
  QStringList labels;
  for (QAction* action : dropdown.menu()->actions()) labels << action->text();
  EXPECT_EQ(labels, QStringList({"Outlined", "Planned", "Drafted", "Revised", "Final"}));

  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {{"drafted", "drafted"}, {"Drafted", "outlined"}, {"revising", "outlined"}, {"", "outlined"}};
  for (const Case& c : cases) {
    dropdown.setStatus(QString::fromUtf8(c.stored));
    EXPECT_EQ(dropdown.shownStatus(), QString::fromUtf8(c.shown)) << c.stored;
    // The check mark follows the shown entry, so "revising" ticks Outlined and the other four stay
    // clear.
    for (QAction* action : dropdown.menu()->actions()) {
      EXPECT_EQ(action->isChecked(), action->data().toString() == QString::fromUtf8(c.shown)) << c.stored;
    }
  }
}

TEST(PlotStatusDropdown, PickingTheStoredStatusWritesNothing) {
  std::vector<QString> picks;
  StatusDropdown dropdown(Theme::classic(), QStringLiteral("drafted"), [&](const QString& s) { picks.push_back(s); });
  dropdown.menu()->actions().at(2)->trigger();  // Drafted
  EXPECT_TRUE(picks.empty());
  // Triggering a checkable action outside an exclusive group would untick it, so the mark has to
  // survive a pick that changes nothing.
  EXPECT_TRUE(dropdown.menu()->actions().at(2)->isChecked());

  // "outlined" over a stored status it only stands in for is a change.
  dropdown.setStatus(QStringLiteral("draft"));
  dropdown.menu()->actions().at(0)->trigger();
  // "final" differs from both "draft" and "outlined", so it is written whichever of them counts as
  // stored by now.
  dropdown.menu()->actions().at(4)->trigger();
  EXPECT_EQ(picks, std::vector<QString>({"outlined", "final"}));
}

TEST(PlotBeatTag, KeepsTheTextsCase) {
  state::Container container;
  BeatTag tag(container.ref().shared_from_this(), QStringLiteral("Midpoint twist"), Qt::red);
  EXPECT_EQ(tag.text(), QStringLiteral("Midpoint twist"));
  // The setter replaces text and colour together on the existing tag.
  tag.setTag(QStringLiteral("all is lost"), Qt::blue);
  EXPECT_EQ(tag.text(), QStringLiteral("all is lost"));
  EXPECT_EQ(tag.color(), QColor(Qt::blue));
}

}  // namespace
}  // namespace qv::plotting
