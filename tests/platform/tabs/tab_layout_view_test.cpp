/*
 * Drives a TabLayoutView over a TabLayout and checks that the two stay in step both ways: model
 * changes reshape the widgets, while tab bar gestures and drops change the model. Items carry a
 * builder that counts its calls per id, which tells a content widget that was moved from one that
 * was built again. After a move or a change of maximizing, events are flushed before the widgets
 * are looked at.
 */
#include "platform/tabs/tab_layout_view.h"

#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

using qv::tabs::SplitEdge;
using qv::tabs::TabArea;
using qv::tabs::TabLayout;
using qv::tabs::TabLayoutView;

struct ViewFixture : ::testing::Test {
  TabLayout layout;
  // An id enters the map at its first build, so comparing the whole map also proves that no other
  // item was built.
  std::map<QString, int> builds;
  std::unique_ptr<TabArea> item(const QString& id) {
    return TabArea::item(id, id, [this, id] {
      ++builds[id];
      // Made without a parent, so whoever runs the builder has to take the widget over.
      auto* w = new QWidget;
      w->setObjectName(id);
      return w;
    });
  }
};

TEST_F(ViewFixture, BuildsContentsOnceAndKeepsThemThroughMoves) {
  layout.addItemAtRoot(item("a"));
  layout.addItemAtRoot(item("b"));
  TabLayoutView view(layout);
  view.resize(800, 600);
  view.show();
  // Only the shown tab is built at first.
  EXPECT_EQ(builds, (std::map<QString, int>{{"a", 1}}));
  layout.select(layout.findItem("b"));
  // The QPointer turns null if the widget is deleted, so the checks after the move fail for a
  // content that was thrown away and rebuilt.
  QPointer<QWidget> b = view.contentOf(layout.findItem("b"));
  ASSERT_TRUE(b);
  layout.moveItemToSplit(layout.findItem("b"), layout.findItem("a"), SplitEdge::right);
  qvtest::flushEvents();
  EXPECT_EQ(view.contentOf(layout.findItem("b")), b.data());
  EXPECT_TRUE(b);
  EXPECT_TRUE(b->isVisible());
  EXPECT_TRUE(view.findChild<QSplitter*>());
  EXPECT_EQ(builds, (std::map<QString, int>{{"a", 1}, {"b", 1}}));
  layout.setMaximized(layout.findItem("b"), true);
  qvtest::flushEvents();
  // Hidden but not discarded: the content must still exist, as the pointer is used here without a
  // check.
  EXPECT_FALSE(view.contentOf(layout.findItem("a"))->isVisible());
  EXPECT_TRUE(b->isVisible());
  layout.setMaximized(layout.findItem("b"), false);
  qvtest::flushEvents();
  EXPECT_TRUE(view.contentOf(layout.findItem("a"))->isVisible());
  EXPECT_EQ(builds, (std::map<QString, int>{{"a", 1}, {"b", 1}}));
}

TEST_F(ViewFixture, ClosingReportsAfterRemovalAndBeforeTheContentGoes) {
  layout.addItemAtRoot(item("a"));
  layout.addItemAtRoot(item("b"));
  TabLayoutView view(layout);
  view.show();
  QPointer<QWidget> a = view.contentOf(layout.findItem("a"));
  // Both start at the value that fails the test, so a callback that never runs is caught too.
  bool inLayout = true, contentAlive = false;
  view.setOnItemClosed([&](TabArea* closed) {
    inLayout = layout.findItem(*closed->id) != nullptr;
    contentAlive = !a.isNull();
  });
  QTabBar* bar = view.tabBarOf(layout.findItem("a"));
  ASSERT_TRUE(bar);
  emit bar->tabCloseRequested(0);
  EXPECT_FALSE(inLayout);
  EXPECT_TRUE(contentAlive);
  EXPECT_TRUE(qvtest::pumpUntil([&] {
    // Deferred deletions wait for the event loop that posted them; run them here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return a.isNull();
  }));
  EXPECT_EQ(layout.items().size(), 1u);
}

TEST_F(ViewFixture, TheStripSelectsAndReordersInTheModel) {
  layout.addItemAtRoot(item("a"));
  layout.addItemAtRoot(item("b"));
  layout.addItemAtRoot(item("c"));
  TabLayoutView view(layout);
  view.show();
  std::vector<QString> selected;
  view.setOnItemSelected([&](TabArea* area) { selected.push_back(*area->id); });
  QTabBar* bar = view.tabBarOf(layout.findItem("a"));
  bar->setCurrentIndex(2);
  EXPECT_EQ(selected, std::vector<QString>{"c"});
  EXPECT_EQ(layout.root()->selectedIndex, 2);
  // Moving the last tab to the front turns a, b, c into c, a, b. The selection stays with c, so
  // its index goes from 2 to 0.
  bar->moveTab(2, 0);
  std::vector<QString> order;
  for (TabArea* area : layout.items()) order.push_back(*area->id);
  EXPECT_EQ(order, (std::vector<QString>{"c", "a", "b"}));
  EXPECT_EQ(layout.root()->selectedIndex, 0);
  EXPECT_EQ(view.tabBarOf(layout.findItem("a")), bar);  // no rebuild for a reorder
}

TEST_F(ViewFixture, DropsLandByZone) {
  using Z = TabLayoutView::DropZone;
  struct Case { QPoint at; Z zone; };
  // The last point is in a corner, where the nearer edge wins: 2 of 300 from the top against 5 of
  // 400 from the left.
  const Case cases[] = {{{200, 150}, Z::middle}, {{10, 150}, Z::left}, {{390, 150}, Z::right},
                        {{200, 10}, Z::top},     {{200, 290}, Z::bottom}, {{5, 2}, Z::top}};
  for (const auto& c : cases) EXPECT_EQ(TabLayoutView::dropZoneAt(QSize(400, 300), c.at), c.zone);

  layout.addItemAtRoot(item("a"));
  layout.addItemAtRoot(item("b"));
  TabLayoutView view(layout);
  view.show();
  view.dropItem(layout.findItem("b"), layout.root(), Z::bottom);
  EXPECT_EQ(layout.root()->kind(), qv::tabs::AreaKind::column);
  // Joining b to a's group leaves one tab group, yet the column around it stays as the root with a
  // single child.
  view.dropItem(layout.findItem("b"), layout.findItem("a"), Z::middle);
  EXPECT_EQ(layout.root()->kind(), qv::tabs::AreaKind::column);
  EXPECT_EQ(layout.root()->children().size(), 1u);
  EXPECT_EQ(layout.root()->children()[0]->kind(), qv::tabs::AreaKind::tabGroup);
}

}  // namespace
