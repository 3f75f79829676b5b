/*
 * Drives the real navigation rail, as a rail and as a drawer, against the frame fixture's
 * container and observes it through its buttons, providers and painted pixels. State enters
 * through the stored collapsed flag, the signed-in profile, the sub-section and the palette; it
 * leaves through the section callback, the close signal and the preferences. Updates may arrive
 * later than the call that causes them, so the tests pump events until a condition holds before
 * they look. Tests that need layout, painting or hovering show the rail and wait for its window to
 * be exposed first.
 */
#include "studio/frame/navigation/navigation_rail.h"

#include "studio/frame/navigation/inner_shadow.h"
#include "studio/frame/navigation/rail_buttons.h"

#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings/appearance/quorvanta_palette.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using namespace qvtest;

TEST(NavigationRail, CollapsedFlagComesFromThePreferenceAndIsWrittenBack) {
  FrameFixture f;
  {
    QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard, {});
    EXPECT_FALSE(rail.isCollapsed());
    EXPECT_EQ(rail.collapseToggle()->toolTip(), QStringLiteral("Collapse sidebar"));
    rail.toggleCollapsed();
    EXPECT_TRUE(rail.isCollapsed());
  }
  EXPECT_EQ(f.prefs.getBool("nav_rail_collapsed"), true);
  // The first rail is gone when the inner scope ends, so the collapsed state seen here must have
  // outlived the widget.
  QuorvantaNavigationRail again(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard, {});
  EXPECT_TRUE(again.isCollapsed());
  EXPECT_EQ(again.collapseToggle()->toolTip(), QStringLiteral("Expand sidebar"));
}

// Follows one rail through sign-in, a click on Social, a moderator change and clicks in the
// sub-menu. itemButton finds a button by its label and gives null while no such entry is shown, so
// presence and absence are both read through it.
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
  // The list is rebuilt after the profile changes, so the test waits for the new entry before it
  // checks that the old one is gone.
  ASSERT_TRUE(pumpUntil([&] { return rail.itemButton("Tools") != nullptr; }));
  EXPECT_EQ(rail.itemButton("Quests"), nullptr);
  EXPECT_NE(rail.itemButton("Tools"), nullptr);

  // Starts from a sub-section other than authors, so that the reset made by the click on Social
  // can be seen.
  f.container.notifier(socialSubSectionProvider).set(SocialSubSection::myBlog);
  EXPECT_EQ(rail.itemButton("Authors"), nullptr);
  rail.itemButton("Social")->click();
  EXPECT_EQ(chosen, std::vector<QuorvantaSection>{QuorvantaSection::social});
  EXPECT_EQ(f.container.read(socialSubSectionProvider), SocialSubSection::authors);
  EXPECT_NE(rail.itemButton("Authors"), nullptr);
  EXPECT_EQ(rail.itemButton("Moderation"), nullptr);
  profile.isModerator = true;
  f.signIn(profile);
  ASSERT_TRUE(pumpUntil([&] { return rail.itemButton("Moderation") != nullptr; }));
  ASSERT_NE(rail.itemButton("Moderation"), nullptr);
  rail.itemButton("Discussions")->click();
  EXPECT_EQ(f.container.read(socialSubSectionProvider), SocialSubSection::discussions);
  // A sub-menu click changes only the sub-section: the callback has still run just once, for
  // Social.
  EXPECT_EQ(chosen.size(), 1u);

  // The home frame did not switch: its next rebuild draws its own section again.
  rail.setSelectedSection(QuorvantaSection::workspace);
  EXPECT_TRUE(rail.itemButton("Workspace")->isChecked());
  EXPECT_FALSE(rail.itemButton("Social")->isChecked());
}

// The callback and the close signal write to the same list, which therefore records their order. A
// drawer that switched first would give "switch", "close". A sub-menu entry stays within the
// section, so it leaves the list empty.
TEST(NavigationDrawer, ClosesBeforeTheSectionSwitchButNotForSubMenuEntries) {
  FrameFixture f;
  QStringList order;
  QuorvantaNavigationRail drawer(f.container.ref(), QuorvantaNavigationRail::Mode::drawer, QuorvantaSection::social,
                                 [&](QuorvantaSection) { order << "switch"; });
  QObject::connect(&drawer, &QuorvantaNavigationRail::closeRequested, [&] { order << "close"; });
  drawer.itemButton("My Blog")->click();
  EXPECT_TRUE(order.isEmpty());
  drawer.itemButton("Projects")->click();
  EXPECT_EQ(order, (QStringList{"close", "switch"}));
  EXPECT_EQ(drawer.versionText().startsWith("Version "), true);
}

namespace {

// Collects the buttons that count as present. A button taken out of the list can remain a child
// for a while, marked "dead" or hidden, and findChildren would still return it. isVisibleTo judges
// visibility relative to the rail, so the answer does not depend on the rail itself being shown.
std::vector<RailItemButton*> liveRailItems(QuorvantaNavigationRail& rail) {
  std::vector<RailItemButton*> items;
  for (auto* button : rail.findChildren<RailItemButton*>())
    if (!button->property("dead").toBool() && button->isVisibleTo(&rail)) items.push_back(button);
  return items;
}

}  // namespace

// Changes the selection several times while animations are still running, then lets them finish
// and compares the final look with the checked state. This catches an item left halfway between
// two looks after an interrupted change.
TEST(NavigationRail, ASelectionChangeKeepsTheItemsAndEndsWithOneSelectedLook) {
  FrameFixture f;
  QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard, {});
  rail.resize(260, 800);
  rail.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
  // A QPointer turns null when its button is deleted, so a rail that rebuilt its items on a
  // selection change would be noticed without touching a freed object.
  QPointer<QToolButton> dashboard = rail.itemButton("Dashboard");
  QPointer<QToolButton> settings = rail.itemButton("Settings");
  ASSERT_TRUE(dashboard && settings);

  rail.setSelectedSection(QuorvantaSection::settings);
  ASSERT_TRUE(dashboard && settings);
  EXPECT_EQ(rail.itemButton("Dashboard"), dashboard.data());
  EXPECT_EQ(rail.itemButton("Settings"), settings.data());
  auto* glide = qobject_cast<RailItemButton*>(settings.data());
  EXPECT_TRUE(glide->isAnimating());
  // A second change before the first one ends turns back from where the look stands.
  rail.setSelectedSection(QuorvantaSection::workspace);
  rail.itemButton("Social")->click();
  QPointer<QToolButton> authors = rail.itemButton("Authors");
  ASSERT_TRUE(authors);
  rail.itemButton("Discussions")->click();
  EXPECT_EQ(rail.itemButton("Authors"), authors.data());  // the sub-menu is kept as well
  // A click on the entry already selected leaves it selected.
  rail.itemButton("Discussions")->click();
  EXPECT_TRUE(rail.itemButton("Discussions")->isChecked());

  // The looks have exact end values only once no live item is animating; in between, selectionLook
  // may lie anywhere from 0 to 1.
  ASSERT_TRUE(pumpUntil([&] {
    for (RailItemButton* item : liveRailItems(rail))
      if (item->isAnimating()) return false;
    return true;
  }));
  QStringList selected;
  for (RailItemButton* item : liveRailItems(rail)) {
    EXPECT_EQ(item->selectionLook(), item->isChecked() ? 1.0 : 0.0) << item->label().toStdString();
    EXPECT_EQ(item->drawnCornerRadius(), item->cornerRadius()) << item->label().toStdString();
    if (item->isChecked()) selected << item->label();
  }
  // Two entries are checked at the end because a section with a sub-menu is selected together with
  // its current sub-entry.
  EXPECT_EQ(selected, (QStringList{"Social", "Discussions"}));
}

// Swaps one optional entry for another and checks that the remaining buttons are the same objects,
// in the right places on screen. The rail starts on Social so that the sub-menu's entries take
// part in the order too.
TEST(NavigationRail, AChangedListOfSectionsKeepsTheItemsThatStayInItsOrder) {
  FrameFixture f;
  QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::social, {});
  rail.resize(260, 800);
  rail.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
  // Reads the order from the screen rather than from the child list, since a new button may be
  // created last yet belong in the middle. Positions are mapped to the rail, because y values of
  // items under different parents cannot be compared directly.
  const auto shownOrder = [&] {
    std::vector<RailItemButton*> items;
    for (RailItemButton* item : liveRailItems(rail))
      if (item->parentWidget() != nullptr && item->property("railLabel").isValid()) items.push_back(item);
    std::sort(items.begin(), items.end(),
              [&](RailItemButton* a, RailItemButton* b) { return a->mapTo(&rail, QPoint()).y() < b->mapTo(&rail, QPoint()).y(); });
    QStringList labels;
    for (RailItemButton* item : items) labels << item->label();
    return labels;
  };
  const QStringList before{"Dashboard", "Projects", "Workspace", "Tasks", "Collaboration", "Social", "Authors",
                           "Discussions", "My Blog", "Quests", "Import / Export", "Settings"};
  // The positions are right only after the layout has run, hence the wait. On failure the order
  // actually shown is printed.
  ASSERT_TRUE(pumpUntil([&] { return shownOrder() == before; })) << shownOrder().join(", ").toStdString();
  QPointer<QToolButton> dashboard = rail.itemButton("Dashboard");
  QPointer<QToolButton> social = rail.itemButton("Social");
  QPointer<QToolButton> settings = rail.itemButton("Settings");
  QPointer<QToolButton> quests = rail.itemButton("Quests");

  // Quests go and tools come: the other items stay as they are, the new one takes its place in the list.
  auto profile = profileNamed(kMeId, "Me");
  profile.questsEnabled = false;
  profile.aiEnabled = true;
  f.signIn(profile);
  const QStringList after{"Dashboard", "Projects", "Workspace", "Tasks", "Collaboration", "Social", "Authors",
                          "Discussions", "My Blog", "Tools", "Import / Export", "Settings"};
  // The old button may already be deleted or still be waiting for it. The null test comes first,
  // so that the property is not read through a null pointer.
  const auto questsGone = [&] { return quests.isNull() || (quests->property("dead").toBool() && !quests->isVisibleTo(&rail)); };
  ASSERT_TRUE(pumpUntil([&] { return questsGone() && shownOrder() == after; }))
      << shownOrder().join(", ").toStdString();
  EXPECT_EQ(rail.itemButton("Dashboard"), dashboard.data());
  EXPECT_EQ(rail.itemButton("Social"), social.data());
  EXPECT_EQ(rail.itemButton("Settings"), settings.data());
  EXPECT_TRUE(rail.itemButton("Social")->isChecked());
  EXPECT_EQ(rail.itemButton("Quests"), nullptr);
  rail.itemButton("Tools")->click();
  EXPECT_TRUE(rail.itemButton("Tools")->isChecked());
  EXPECT_FALSE(rail.itemButton("Social")->isChecked());
}

// Compares two pixels of the rail's body at the same height, one near the right edge and one in
// the middle. They are equal while the body covers the frame, and differ once the frame's edge
// shadow shows through. The palette goes from opaque to translucent and back, so both directions
// of the change are covered.
TEST(NavigationRail, TheShadowedFrameShowsThroughTheBodyOnlyWhileItsColoursAreTranslucent) {
  FrameFixture f;
  QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::settings, {});
  rail.resize(260, 800);
  rail.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
  auto* frame = rail.findChild<InnerShadowContainer*>();
  ASSERT_NE(frame, nullptr);
  // Only direct children are searched, so a widget nested deeper, such as an item, cannot be taken
  // for the body.
  QWidget* body = frame->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(body, nullptr);
  // As wide as it asks to be, the frame is all body.
  rail.resize(rail.sizeHint().width(), 800);
  ASSERT_TRUE(pumpUntil([&] { return frame->size() == body->size(); }));
  // Inside the body, below the items, at the height of the empty stretch: the frame's shadow lies
  // along the right edge.
  const auto edgeAndMiddle = [&] {
    // The row lies at seven tenths of the body's height; a body 800 high is sampled 560 below its
    // top. QRect::right() is already the last column inside the rectangle, so one less is the
    // second to last.
    const QImage shot = rail.grab().toImage();
    const QRect r(body->mapTo(&rail, QPoint()), body->size());
    const int y = r.top() + r.height() * 7 / 10;
    return std::pair{shot.pixel(r.right() - 1, y), shot.pixel(r.center().x(), y)};
  };
  const auto opaque = edgeAndMiddle();
  EXPECT_EQ(opaque.first, opaque.second);  // the gradient runs top to bottom and hides the frame

  QuorvantaPalette see = QuorvantaPalette::byId(QStringLiteral("forestInk"));
  see.id = QStringLiteral("0b5e7d3a-41c2-4f88-9a6e-7c1d2e3f4a5b");
  // The mask clears the alpha byte and the OR sets it to 0x80, about half opaque, leaving the
  // colour as it was: 0xFF102030 would become 0x80102030.
  see.interfaceBlue = (see.interfaceBlue & 0x00FFFFFFu) | 0x80000000u;
  see.storm = (see.storm & 0x00FFFFFFu) | 0x80000000u;
  qvtest::await(f.container.notifier(themePaletteProvider).setPalette(see));
  // Waits for the theme to carry the new alpha before looking at pixels, which separates a palette
  // that never arrived from a body that was not repainted.
  ASSERT_TRUE(pumpUntil([&] { return f.container.read(themeProvider).interfaceBlue.alpha() == 0x80; }));
  ASSERT_TRUE(pumpUntil([&] {
    const auto translucent = edgeAndMiddle();
    return translucent.first != translucent.second;
  }));

  QuorvantaPalette back = see;
  back.id = QStringLiteral("5c9a1e2b-73d4-4e6f-8a0b-9d8c7b6a5f4e");
  // No mask is needed on the way back, since OR with 0xFF fills the alpha byte whatever it held.
  back.interfaceBlue |= 0xFF000000u;
  back.storm |= 0xFF000000u;
  qvtest::await(f.container.notifier(themePaletteProvider).setPalette(back));
  ASSERT_TRUE(pumpUntil([&] {
    const auto covered = edgeAndMiddle();
    return covered.first == covered.second;
  }));
}

TEST(NavigationRail, DeletedWhileItsItemsAnimate) {
  FrameFixture f;
  // The rail is on the heap so that it can be deleted in the middle of an animation instead of at
  // the end of the scope.
  auto* rail = new QuorvantaNavigationRail(f.container.ref(), QuorvantaNavigationRail::Mode::rail,
                                           QuorvantaSection::dashboard, {});
  rail->resize(260, 800);
  rail->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rail));
  rail->setSelectedSection(QuorvantaSection::settings);
  rail->toggleCollapsed();
  // Without a running animation at this point the deletion below would prove nothing.
  ASSERT_TRUE(qobject_cast<RailItemButton*>(rail->itemButton("Settings"))->isAnimating());
  delete rail;
  // The items' animations would have fired into freed items within their 220 ms.
  EXPECT_TRUE(qvtest::runAnimationsFor(std::chrono::milliseconds(300)));
  f.prefs.setBool("nav_rail_collapsed", false);
}

// Sends the hover events by hand, so the result does not depend on where the real pointer is. The
// same steps run for an item and for the collapse toggle, with the tip hidden again before each
// round.
TEST(NavigationRail, ItemTooltipsShowAboveTheItemAfterTheDelay) {
  FrameFixture f;
  QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::dashboard, {});
  if (!rail.isCollapsed()) rail.toggleCollapsed();
  rail.resize(120, 800);
  rail.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
  for (QWidget* target : {static_cast<QWidget*>(rail.itemButton("Settings")), static_cast<QWidget*>(rail.collapseToggle())}) {
    SCOPED_TRACE(target->toolTip().toStdString());
    QToolTip::hideText();
    // Qt hides a tip with a short delay, so a tip left from before could otherwise be mistaken for
    // a new one.
    ASSERT_TRUE(pumpUntil([] { return !QToolTip::isVisible(); }));
    // Qt's own tooltip event must not show the tip at the pointer right away.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &help);
    EXPECT_FALSE(QToolTip::isVisible());
    QEnterEvent enter(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), target->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(pumpUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), target->toolTip());
    QWidget* label = nullptr;
    // Qt offers no access to the tip's widget, so it is found among the top-level windows by the
    // object name Qt gives it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) label = w;
    ASSERT_NE(label, nullptr);
    // Both values are global coordinates. For an item whose top is at 700, the tip's last row may
    // be at 700 at most.
    EXPECT_LE(label->geometry().bottom(), target->mapToGlobal(QPoint(0, 0)).y());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    EXPECT_TRUE(pumpUntil([] { return !QToolTip::isVisible(); }));
  }
  rail.toggleCollapsed();
}
