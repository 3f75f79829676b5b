// The search field and the window buttons in a shown window, driven as a user would; the search is the
// local server's to answer, and no fault is injected.

#include "studio/components/window_buttons.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/record_codec.h"
#include "studio/frame/title_bar/search_bar.h"
#include "studio/frame/title_bar/search_bar_controller.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

QStringList panelLines(QListWidget* panel) {
  QStringList out;
  for (int i = 0; i < panel->count(); ++i) out << panel->item(i)->text();
  return out;
}

}  // namespace

TEST(SearchBarView, SearchesAfterThePauseGroupsInTheFixedOrderAndRoutesAChosenHit) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  f.serveSearchableProject(kMeId);
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* bar = new SearchBar(f.container.ref(), &window);
  column->addWidget(bar);
  column->addStretch(1);
  window.resize(600, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bar->_open();
  EXPECT_TRUE(bar->field()->isClearButtonEnabled()) << "the open field offers to clear what was typed";

  // One character, or one between blanks, never reaches the server.
  QTest::keyClicks(bar->field(), " o ");
  f.clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return !bar->controller().isBusy(); }));
  flushEvents();
  EXPECT_TRUE(f.server.callsOf("search", "search").isEmpty());
  EXPECT_FALSE(bar->controller().isBusy());

  // Keystrokes within the pause restart it: one request, 350 ms after the last one.
  bar->field()->clear();
  QTest::keyClicks(bar->field(), "op");
  f.clock.advance(300ms);
  QTest::keyClicks(bar->field(), "e");
  f.clock.advance(300ms);
  flushEvents();
  EXPECT_TRUE(f.server.callsOf("search", "search").isEmpty());
  EXPECT_TRUE(bar->busyMark()->isVisible());  // the spinner shows while the search is pending
  f.clock.advance(50ms);
  ASSERT_TRUE(pumpUntil([&] { return bar->resultsPanel() && bar->resultsPanel()->isVisible(); }));
  EXPECT_FALSE(bar->busyMark()->isVisible());
  const auto calls = f.server.callsOf("search", "search");
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].raw.contains(R"("query":"ope")"));

  // Fixed group order, the server's order inside a group.
  EXPECT_EQ(panelLines(bar->resultsPanel()), (QStringList{"PROJECTS", "Rope Walk", "SCENES", "Opening", "Telescope"}));

  // Choosing the project hit asks for the Projects section and closes the bar.
  QListWidgetItem* project = bar->resultsPanel()->item(1);
  emit bar->resultsPanel()->itemClicked(project);
  EXPECT_EQ(f.container.read(requestedSectionProvider), QuorvantaSection::projects);
  EXPECT_TRUE(bar->controller().isClosing());
  EXPECT_FALSE(bar->resultsPanel()->isVisible());
}

TEST(SearchBarView, EscapeBeforeThePauseSendsNothing) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  QWidget window;
  auto* bar = new SearchBar(f.container.ref(), &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bar->_open();
  QTest::keyClicks(bar->field(), "dragon");
  QTest::keyClick(bar->field(), Qt::Key_Escape);
  f.clock.advance(1s);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf("search", "search").isEmpty());
  EXPECT_EQ(bar->resultsPanel(), nullptr) << "no reply, no panel";
  ASSERT_TRUE(pumpUntil([&] { return !bar->controller().isOpen(); }));
  EXPECT_TRUE(bar->field()->text().isEmpty());
}

TEST(WindowButtons, TheMiddleButtonFollowsTheWindowWhateverChangedIt) {
  QWidget window;
  auto* buttons = new WindowButtons(&window);
  window.resize(800, 600);
  window.showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(pumpUntil([&] { return window.isMaximized(); }));
  ASSERT_TRUE(pumpUntil([&] { return buttons->maximizeButton()->toolTip() == QStringLiteral("Restore"); }));
  EXPECT_EQ(buttons->minimizeButton()->toolTip(), QStringLiteral("Minimize"));
  EXPECT_EQ(buttons->closeButton()->toolTip(), QStringLiteral("Close"));
  EXPECT_EQ(buttons->closeButton()->size(), QSize(36, 32));

  // Restored from elsewhere (the title bar's double click, the system): no click on the button.
  window.showNormal();
  ASSERT_TRUE(pumpUntil([&] { return buttons->maximizeButton()->toolTip() == QStringLiteral("Maximize"); }));
  buttons->maximizeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return window.isMaximized(); }));
  EXPECT_EQ(buttons->maximizeButton()->toolTip(), QStringLiteral("Restore"));
}

TEST(SearchBarView, TheOpenFieldShowsItsTextWholeAndAReplyOfUnlistedKindsAnEmptyPanel) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  const QString project = f.serveSearchableProject(kMeId);
  // A note of the project: the server finds it, and notes are a kind the bar does not list.
  Note note;
  note.id = Uuid::mint();
  note.projectId = Uuid::parse(project);
  note.name = QStringLiteral("Hidden harbour");
  LocalBacking& backing = LocalBacking::of(f.server);
  ASSERT_TRUE(backing.call(QStringLiteral("note"), QStringLiteral("createNote"), Json{{"note", toJson(note)}}));
  const auto found = backing.call(QStringLiteral("search"), QStringLiteral("search"),
                                  Json{{"authorId", kMeId}, {"query", "hidden"}});
  ASSERT_TRUE(found && found->size() == 1u);
  EXPECT_EQ(found->at(0).value("resultType", std::string()), "note");
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* bar = new SearchBar(f.container.ref(), &window);
  column->addWidget(bar);
  column->addStretch(1);
  window.resize(600, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bar->_open();
  const Theme& theme = themeOf(f.container.ref());
  ASSERT_TRUE(pumpUntil([&] { return bar->width() == theme.scaled(300); }));
  EXPECT_EQ(bar->height(), theme.scaled(32));
  // The text box is at least as tall as a line of its font: nothing is cut at the bottom.
  QLineEdit* field = bar->field();
  EXPECT_GE(field->height(), field->fontMetrics().height() + 2);
  EXPECT_LE(field->geometry().bottom(), bar->height() - 1);

  QTest::keyClicks(field, "hidden");
  f.clock.advance(350ms);
  ASSERT_TRUE(pumpUntil([&] { return bar->resultsPanel() && bar->resultsPanel()->isVisible(); }));
  EXPECT_EQ(bar->resultsPanel()->count(), 0);
  EXPECT_GE(bar->resultsPanel()->height(), 48);
  EXPECT_EQ(f.server.callsOf("search", "search").size(), 1);
}
