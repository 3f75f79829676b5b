/*
 * Drives the title bar, the project selector and the search bar as live widgets on a FrameFixture,
 * whose container they read their state from. A test changes that state, by a sign-in, a
 * connectivity report or a new project list, and then pumps events until the widget shows it,
 * since a change may arrive later. Save ages and the typing pause run on the fixture's clock and
 * pass only when a test advances it. A window is shown and awaited where window state, popups or
 * screen positions matter.
 */
#include "studio/frame/title_bar/project_selector.h"
#include "studio/frame/title_bar/search_bar.h"
#include "studio/frame/title_bar/search_bar_controller.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <QImage>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {
constexpr const char* kP1 = "a0000000-0000-4000-8000-000000000001";
constexpr const char* kP2 = "a0000000-0000-4000-8000-000000000002";
constexpr const char* kT1 = "a0000000-0000-4000-8000-000000000003";

// Group headings are rows of the same model, so they come out in order along with the project
// names.
QStringList comboTexts(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}
}  // namespace

TEST(TitleBar, DoubleClickTogglesMaximisedAndTheLabelAgesOnItsOwn) {
  FrameFixture f;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* bar = new TopWindowBar(f.container.ref(), {}, &window);
  column->addWidget(bar);
  // The stretch takes the spare height, so the bar keeps its own height at the top of the window.
  column->addStretch(1);
  window.resize(1400, 800);
  window.showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(window.isMaximized());

  QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2 + 200, bar->height() / 2));
  EXPECT_FALSE(window.isMaximized());
  // The point is worked out anew because the bar's width changes with the window's state.
  QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2 + 200, bar->height() / 2));
  EXPECT_TRUE(window.isMaximized());

  // The provider and the bar must hand out the very same object, so that a report made through the
  // provider reaches this bar's labels.
  EXPECT_EQ(f.container.ref().read(topWindowBarStateProvider).get(), bar->barState());
  // With no save reported yet the label carries no age.
  EXPECT_EQ(bar->saveLabelText(), QStringLiteral("Auto-saved"));
  bar->barState()->setLastSaved(f.clock.now());
  bar->barState()->setWordCount(1234);
  EXPECT_EQ(bar->wordCountText(), QStringLiteral("1234 words"));
  EXPECT_EQ(bar->saveLabelText(), QStringLiteral("Auto-saved just now"));
  // The label is rebuilt every 30 s of the fake clock. At 59 s it still reads just now; 59 + 31 =
  // 90 s lies past the minute, and 90 / 60 rounds down to 1.
  f.clock.advance(59s);
  EXPECT_EQ(bar->saveLabelText(), QStringLiteral("Auto-saved just now"));
  f.clock.advance(31s);  // crossed 60 s; the 30 s rebuild picks it up without a report
  EXPECT_EQ(bar->saveLabelText(), QStringLiteral("Auto-saved 1 min ago"));
}

// The help pill's menu is made on its first press, offers the three ways to get help, and each one
// reaches what the home page gave the bar; later presses open the same menu again.
TEST(TitleBar, TheHelpPillOpensItsMenuOnTheFirstPressAndEachItemReachesItsService) {
  FrameFixture f;
  QStringList asked;
  TitleBarServices services;
  // Each service only notes its name, so the last entry of `asked` tells which one the latest menu
  // item reached.
  services.showDocumentation = [&](QWidget*) { asked << "documentation"; };
  services.showSupport = [&](QWidget*) { asked << "support"; };
  services.showFeedback = [&](QWidget*) { asked << "feedback"; };
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* bar = new TopWindowBar(f.container.ref(), services, &window);
  column->addWidget(bar);
  column->addStretch(1);
  window.resize(1400, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* help = bar->findChild<QToolButton*>(QStringLiteral("helpButton"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(bar->findChild<QMenu*>(QStringLiteral("helpMenu")), nullptr) << "nothing made before the first press";

  const struct {
    const char* item;
    const char* service;
  } cases[] = {{"Documentation", "documentation"}, {"Support", "support"}, {"Send Feedback", "feedback"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // The click has to return with the menu open. A menu run with a blocking exec() would hold the
    // test on this line.
    help->click();
    auto* menu = bar->findChild<QMenu*>(QStringLiteral("helpMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
    QStringList items;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      items << action->text();
      if (action->text() == QString::fromLatin1(c.item)) chosen = action;
    }
    // Compares the order of the items as well as their names.
    EXPECT_EQ(items, (QStringList{"Documentation", "Support", "Send Feedback"}));
    ASSERT_NE(chosen, nullptr);
    chosen->trigger();
    // trigger() runs the action without closing the menu as a mouse click would, so it is hidden
    // by hand before the next round presses the button again.
    menu->hide();
    EXPECT_EQ(asked.back(), QString::fromLatin1(c.service));
  }
  // Three presses, one menu: a menu built anew on each press and left under the bar would be
  // counted here.
  EXPECT_EQ(bar->findChildren<QMenu*>(QStringLiteral("helpMenu")).size(), 1);
}

TEST(TitleBar, OfflineHidesTheSaveLabelAndTheStateGoesWithTheBar) {
  FrameFixture f;
  // Set before the bar exists, so the bar finds itself offline from its first check; report() then
  // delivers a later change.
  f.connectivity->result = QStringList{"none"};
  auto bar = std::make_unique<TopWindowBar>(f.container.ref(), TitleBarServices{});
  ASSERT_TRUE(pumpUntil([&] { return bar->isOfflineShown(); }));
  f.connectivity->report({"wifi"});
  ASSERT_TRUE(pumpUntil([&] { return !bar->isOfflineShown(); }));
  bar.reset();
  // Each container has its own: a second window or another test shares nothing by accident.
  FrameFixture other;
  // The bar is already destroyed, so neither container has one at this point, and the two reads
  // must still give different objects.
  EXPECT_NE(other.container.ref().read(topWindowBarStateProvider), f.container.ref().read(topWindowBarStateProvider));
}

TEST(TitleBar, GoalRingFollowsTheProfilesGoal) {
  FrameFixture f;
  TopWindowBar bar(f.container.ref(), {});
  auto profile = profileNamed(kMeId, "Me");
  profile.dailyWordGoal = 1000;
  // Signing in after the bar is built shows that the ring follows a profile that arrives late.
  f.signIn(profile);
  bar.barState()->setWordCount(250);
  // 250 of 1000 words is a quarter. The wait is for the profile, because without a goal the ring
  // stays at 0.
  ASSERT_TRUE(pumpUntil([&] { return bar.goalRingValue() == 0.25; })) << bar.goalRingValue();
  // Reporting the same count again must leave the ring where it is.
  bar.barState()->setWordCount(250);
  EXPECT_DOUBLE_EQ(bar.goalRingValue(), 0.25);
  // 4000 of 1000 would be 4; the ring stops at full.
  bar.barState()->setWordCount(4000);
  EXPECT_DOUBLE_EQ(bar.goalRingValue(), 1.0);
  // The word count stays at 4000, so only the missing goal can bring the ring back to 0. The
  // second sign-in is what delivers the changed profile.
  profile.dailyWordGoal.reset();
  f.signIn(profile);
  EXPECT_TRUE(pumpUntil([&] { return bar.goalRingValue() == 0.0; })) << bar.goalRingValue();
}

TEST(ProjectSelector, GroupsTeamProjectsAndShowsTheCurrentOne) {
  FrameFixture f;
  f.own = {projectNamed(kP1, "Ember"), projectNamed(kP2, "Frost")};
  auto profile = profileNamed(kMeId, "Me");
  // The second project is the current one, so a selector that simply kept its first row would
  // fail.
  profile.currentProjectId = Uuid::parse(QString::fromLatin1(kP2));
  ProjectSelector selector(f.container.ref());
  f.signIn(profile);
  // With no team projects there are no headings, only the two names.
  ASSERT_TRUE(pumpUntil([&] { return selector.comboBox()->count() == 2; }));
  EXPECT_EQ(comboTexts(selector.comboBox()), (QStringList{"Ember", "Frost"}));
  EXPECT_EQ(selector.comboBox()->currentText(), QStringLiteral("Frost"));

  f.team = {projectNamed(kT1, "Shared Saga")};
  // Changing the fixture's list tells nobody; invalidating the provider makes the container ask
  // for it again. The five rows are then two headings, two own projects and one shared.
  f.container.invalidate(teamSharedProjectsProvider);
  ASSERT_TRUE(pumpUntil([&] { return selector.comboBox()->count() == 5; }));
  EXPECT_EQ(comboTexts(selector.comboBox()),
            (QStringList{"MY PROJECTS", "Ember", "Frost", "TEAM PROJECTS", "Shared Saga"}));
  auto* model = qobject_cast<QStandardItemModel*>(selector.comboBox()->model());
  // A disabled row cannot be picked, which keeps a heading from being taken for a project.
  EXPECT_FALSE(model->item(0)->isEnabled());

  profile.currentProjectId = Uuid::mint();  // in neither list
  f.signIn(profile);
  EXPECT_TRUE(pumpUntil([&] { return selector.comboBox()->currentIndex() == -1; }))
      << selector.comboBox()->currentIndex();
  // With no project chosen the box says so instead of standing empty.
  QComboBox* box = selector.comboBox();
  EXPECT_EQ(box->placeholderText(), QStringLiteral("No project selected"));
  // Given a fixed width before the first picture, so that both pictures have the same size and
  // differ only in what the box paints. grab() renders the box although it was never shown.
  box->resize(240, box->height());
  const QImage said = box->grab().toImage();
  // The same box with nothing to say (an empty placeholder would choose the first row instead).
  box->setPlaceholderText(QStringLiteral(" "));
  ASSERT_EQ(box->currentIndex(), -1);
  EXPECT_NE(said, box->grab().toImage()) << "the box paints its placeholder";
}

TEST(ProjectSelector, ItsListOpensUnderTheBox) {
  FrameFixture f;
  f.own = {projectNamed(kP1, "Ember")};
  auto profile = profileNamed(kMeId, "Me");
  profile.currentProjectId = Uuid::parse(QString::fromLatin1(kP1));
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* selector = new ProjectSelector(f.container.ref(), &window);
  column->addWidget(selector);
  column->addStretch(1);
  window.resize(500, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  f.signIn(profile);
  ASSERT_TRUE(pumpUntil([&] { return selector->comboBox()->currentText() == QStringLiteral("Ember"); }));
  QComboBox* combo = selector->comboBox();
  combo->showPopup();
  // The list lives in a top-level window of its own, so that window is the one to measure, in
  // screen coordinates.
  QWidget* popup = combo->view()->window();
  ASSERT_TRUE(pumpUntil([&] { return popup->isVisible(); }));
  // A list of one row opened over the box would look like nothing happened: it opens below it.
  EXPECT_GE(popup->geometry().top(), combo->mapToGlobal(QPoint(0, combo->height())).y() - 1);
  combo->hidePopup();
}

// The open list under every built-in palette, on the title bar and on a light page: the names, the
// selected row and the group headings read at 4.5:1 on the list's own ground, in the colours the list
// paints its rows with.
TEST(ProjectSelector, ItsOpenListReadsUnderEveryPalette) {
  for (const ProjectSelectorLook look : {ProjectSelectorLook::titleBar, ProjectSelectorLook::page}) {
    SCOPED_TRACE(look == ProjectSelectorLook::page ? "on a page" : "on the title bar");
    FrameFixture f;
    f.own = {projectNamed(kP1, "Ember")};
    // One own and one shared project make four rows, two of them headings, so every kind of row is
    // in the list.
    f.team = {projectNamed(kT1, "Shared Saga")};
    auto profile = profileNamed(kMeId, "Me");
    profile.currentProjectId = Uuid::parse(QString::fromLatin1(kP1));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* selector = new ProjectSelector(f.container.ref(), &window, look);
    column->addWidget(selector);
    column->addStretch(1);
    window.resize(500, 400);
    window.show();
    f.signIn(profile);
    QComboBox* combo = selector->comboBox();
    ASSERT_TRUE(pumpUntil([&] { return combo->count() == 4; }));
    for (const QuorvantaPalette& palette : QuorvantaPalette::builtIns()) {
      SCOPED_TRACE(palette.name.toStdString());
      // The palette changes under a selector that already exists, so its list has to follow the
      // theme and not just pick it up when built.
      await(f.container.notifier(themePaletteProvider).syncFromProfile(palette.id));
      const Theme& theme = themeOf(f.container.ref());
      // The expected ground depends on the look: the light editorial surface on a page, the
      // theme's interface blue on the title bar.
      const QColor ground =
          look == ProjectSelectorLook::page ? QuorvantaTheme::lightEditorial(theme).surface : theme.interfaceBlue;
      // Waits for the new ground to reach the list; without this the contrasts could be measured
      // on the previous palette.
      ASSERT_TRUE(pumpUntil([&] { return combo->view()->palette().color(QPalette::Base) == ground; }));
      combo->showPopup();
      ASSERT_TRUE(pumpUntil([&] { return combo->view()->window()->isVisible(); }));
      const QPalette shown = combo->view()->palette();
      EXPECT_GE(contrastRatio(shown.color(QPalette::Text), shown.color(QPalette::Base)), 4.5);
      EXPECT_GE(contrastRatio(shown.color(QPalette::HighlightedText), shown.color(QPalette::Highlight)), 4.5);
      // Headings are disabled rows, so their colours come from the palette's disabled group.
      EXPECT_GE(contrastRatio(shown.color(QPalette::Disabled, QPalette::Text),
                              shown.color(QPalette::Disabled, QPalette::Base)),
                4.5);
      // What the rows are painted on is the list's ground, not the style's white.
      const QImage rows = combo->view()->viewport()->grab().toImage();
      // Two pixels from the right edge and halfway down, clear of the short names, so the pixel
      // shows ground and not text.
      EXPECT_EQ(rows.pixelColor(rows.width() - 2, rows.height() / 2).rgb(), ground.rgb());
      combo->hidePopup();
    }
  }
}

TEST(ProjectSelector, PickingCallsTheActionEvenForTheCurrentProjectAndReportsFailure) {
  FrameFixture f;
  f.own = {projectNamed(kP1, "Ember"), projectNamed(kP2, "Frost")};
  auto profile = profileNamed(kMeId, "Me");
  profile.currentProjectId = Uuid::parse(QString::fromLatin1(kP1));
  ProjectSelector selector(f.container.ref());
  QSignalSpy messages(&selector, &ProjectSelector::messageRequested);
  f.signIn(profile);
  ASSERT_TRUE(pumpUntil([&] { return selector.comboBox()->count() == 2; }));

  // Qt sends activated for a user's choice even when the row does not change, unlike
  // currentIndexChanged. Row 0 is already the current project, and picking it must still run the
  // action.
  emit selector.comboBox()->activated(0);
  ASSERT_TRUE(pumpUntil([&] { return f.activated.size() == 1; }));
  EXPECT_EQ(f.activated, QStringList{"Ember"});

  f.failActivation = true;
  // Emitting the signal by hand does not move the box's own index, and the profile still names
  // Ember. That Frost is shown at the end is therefore the selector's doing.
  emit selector.comboBox()->activated(1);
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Failed to update active project: server said no"));
  EXPECT_EQ(selector.comboBox()->currentText(), QStringLiteral("Frost"));  // the pick shows nevertheless
}

TEST(SearchBar, ChoosingAHitAsksForItsSectionAndWorldNode) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  SearchBar bar(f.container.ref());
  bar._open();
  // The hit is made by hand and passed straight to the handler, so no query or server answer is
  // involved.
  SearchResult hit{};
  hit.id = Uuid::mint();
  hit.resultType = QStringLiteral("worldNode");
  hit.title = QStringLiteral("Castle");
  hit.sectionHint = QStringLiteral("worldBuilding");
  bar._onResultSelected(hit);
  // The hint worldBuilding is not a section of its own here: it leads to the workspace, and the
  // node to open travels separately in its own provider.
  EXPECT_EQ(f.container.read(requestedSectionProvider), QuorvantaSection::workspace);
  EXPECT_EQ(f.container.read(requestedWorldNodeProvider), hit.id);
  EXPECT_TRUE(bar.controller().isClosing());
}

TEST(SearchBar, TypingSendsTheQueryToTheServerAfterThePause) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  f.serveSearchableProject(kMeId);
  SearchBar bar(f.container.ref());
  bar._open();
  QTest::keyClicks(bar.field(), "tel");
  // The fake clock has not moved since the first key, so no request may have gone out yet.
  EXPECT_TRUE(f.server.calls().isEmpty());
  // Lets the typing pause run out; after that only the answer has to be pumped in.
  f.clock.advance(350ms);
  ASSERT_TRUE(pumpUntil([&] { return bar.controller().results().size() == 1; }));
  EXPECT_EQ(bar.controller().results()[0].title, "Telescope");
  const auto calls = f.server.callsOf("search", "search");
  // Three keys make one request, and it carries the whole text rather than the first letter.
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls[0].raw.contains(R"("query":"tel")"));
}
