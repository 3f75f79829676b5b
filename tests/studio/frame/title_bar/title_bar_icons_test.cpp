// The icons of the title bar and the navigation, the window buttons' hover fade, the bell's rounded
// panel and the brand logo, as a user sees them.

#include "client/protocol/definitions/event_component.h"
#include "studio/components/window_buttons.h"
#include "studio/feedback/feedback_logic.h"
#include "studio/frame/navigation/navigation_items.h"
#include "studio/frame/navigation/navigation_rail.h"
#include "studio/frame/navigation/rail_buttons.h"
#include "studio/frame/notifications/notification_panel.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/required_asset.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The set comes from scripts/install-icons; a machine that never ran it shows blank icons.
bool iconSetInstalled() { return hasMaterialIcon(QStringLiteral("settings")); }

}  // namespace

// The names come from the functions that build the rail, its sub-menu, the profile menu, the
// feedback list and the component badges, so a new entry there is checked without a change here.
// The literal lists further down cover names written out by hand and have to be extended by hand.
TEST(TitleBarIcons, EveryIconTheAreaNamesIsInTheSet) {
  QV_REQUIRE_INSTALLED(iconSetInstalled(), "the icon set (scripts/install-icons)");
  QStringList outlined;
  for (const RailEntry& e : railItems(true, true)) outlined << e.icon;
  for (const SubRailEntry& e : socialSubMenuItems(true)) outlined << e.icon;
  for (const ProfileMenuEntry& e : profileMenuEntries(true)) outlined << e.icon;
  for (const char* type : {"bug", "feature_request", "question"}) {
    outlined << reportListIcon(QString::fromLatin1(type)) << reportTypeBadge(QString::fromLatin1(type), Qt::blue).icon;
  }
  // Walks the enum by its integer values, both ends included. A component whose value lies outside
  // project to server is not checked, so the bounds have to move when one is added there.
  for (int c = int(EventComponent::project); c <= int(EventComponent::server); ++c)
    outlined << componentBadge(EventComponent(c), CollaborationColors::of(Theme::classic())).icon;
  for (const QString& name : outlined) EXPECT_TRUE(hasMaterialIcon(name, IconStyle::outlined)) << name.toStdString();
  // These are looked up without a style, in the default one; the two after them are asked for as
  // outlined, since a name found in one style says nothing about the other.
  for (const char* name : {"minimize", "crop_square", "filter_none", "close", "notifications", "refresh", "search",
                           "chevron_left", "check_circle", "wifi_off", "arrow_drop_down", "landscape", "person"})
    EXPECT_TRUE(hasMaterialIcon(QString::fromLatin1(name))) << name;
  for (const char* name : {"notifications_none", "help_outline"})
    EXPECT_TRUE(hasMaterialIcon(QString::fromLatin1(name), IconStyle::outlined)) << name;
}

// Hover is set through setHovered rather than by moving the mouse, so the pointer's real position
// does not matter. Fill colours are awaited because they fade, while icon colours are read
// directly.
TEST(TitleBarIcons, WindowButtonsFadeTheirFillAndSwapTheMiddleIcon) {
  QWidget window;
  auto* buttons = new WindowButtons(&window);
  window.resize(800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(pumpUntil([&] { return !window.isMaximized(); }));
  EXPECT_EQ(buttons->maximizeButton()->iconName(), QStringLiteral("crop_square"));
  EXPECT_EQ(buttons->closeButton()->fillColor().alpha(), 0);

  // Close: red with a white cross once the fade has run; the others only lighten.
  buttons->closeButton()->setHovered(true);
  EXPECT_LT(buttons->closeButton()->fillColor().alpha(), 255);  // not at once: it fades in
  // QColor compares alpha too, so this wait ends only when the red is fully opaque, not when the
  // hue is first right.
  ASSERT_TRUE(pumpUntil([&] { return buttons->closeButton()->fillColor() == QColor::fromRgb(0xE8, 0x11, 0x23); }));
  EXPECT_EQ(buttons->closeButton()->iconColor(), QColor(Qt::white));
  buttons->minimizeButton()->setHovered(true);
  // 26 of 255 is about a tenth: a thin white veil over the bar. rgb() leaves alpha out, so the
  // next check compares the hue alone.
  ASSERT_TRUE(pumpUntil([&] { return buttons->minimizeButton()->fillColor().alpha() == 26; }));
  EXPECT_EQ(buttons->minimizeButton()->fillColor().rgb(), QColor(Qt::white).rgb());
  // The value is in ARGB order: 0xCC is an alpha of 204, or 80 percent, over the near-white
  // F7F7FC.
  EXPECT_EQ(buttons->minimizeButton()->iconColor(), QColor::fromRgba(0xCCF7F7FC));

  buttons->closeButton()->setHovered(false);
  // Read before the fade-out is awaited: the cross drops its white at once, and only the fill
  // takes time to go.
  EXPECT_EQ(buttons->closeButton()->iconColor(), QColor::fromRgba(0xCCF7F7FC));
  ASSERT_TRUE(pumpUntil([&] { return buttons->closeButton()->fillColor().alpha() == 0; }));

  // The window system may apply the new state later, so the icon is awaited and not read straight
  // away.
  window.showMaximized();
  ASSERT_TRUE(pumpUntil([&] { return buttons->maximizeButton()->iconName() == QStringLiteral("filter_none"); }));
}

TEST(TitleBarIcons, RailItemsFollowTheCollapsedLook) {
  FrameFixture f;
  QuorvantaNavigationRail rail(f.container.ref(), QuorvantaNavigationRail::Mode::rail, QuorvantaSection::settings, {});
  rail.resize(260, 700);
  rail.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
  // qobject_cast gives null for a missing button and for one of another type, so the null check
  // below covers both.
  auto* settings = qobject_cast<RailItemButton*>(rail.itemButton(QStringLiteral("Settings")));
  const Theme& theme = themeOf(f.container.ref());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->iconName(), QStringLiteral("settings"));
  EXPECT_TRUE(settings->isChecked());
  EXPECT_EQ(settings->height(), theme.scaled(44));
  EXPECT_DOUBLE_EQ(settings->cornerRadius(), 4);
  EXPECT_TRUE(settings->toolTip().isEmpty());
  EXPECT_DOUBLE_EQ(rail.collapseToggle()->chevronTurn(), 0);

  rail.toggleCollapsed();
  // Looked up again by its label, so the test does not rely on the rail keeping the same button
  // across the toggle.
  auto* collapsed = qobject_cast<RailItemButton*>(rail.itemButton(QStringLiteral("Settings")));
  ASSERT_NE(collapsed, nullptr);
  // Radius and tooltip are checked without waiting: they switch with the toggle, unlike the width
  // and the chevron. The tooltip is empty while expanded and carries the name once collapsed.
  EXPECT_DOUBLE_EQ(collapsed->cornerRadius(), 12);
  EXPECT_EQ(collapsed->toolTip(), QStringLiteral("Settings"));
  // The width and the chevron animate to their collapsed values.
  ASSERT_TRUE(pumpUntil([&] { return rail.collapseToggle()->chevronTurn() == 180.0; }));
  ASSERT_TRUE(pumpUntil([&] { return collapsed->width() <= theme.scaled(58); }));
  rail.toggleCollapsed();  // leave the stored flag as it was
}

TEST(TitleBarIcons, TheNotificationPanelIsClippedToItsRoundedCorners) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  qvtest::LocalBacking::of(f.server).actAs(QString::fromLatin1(kMeId));
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("notifications"), QStringLiteral("getNotifications"), {});
  NotificationPanel panel(f.container.ref(), nullptr);
  panel.resize(360, 300);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  // The panel is 360 by 300, so (1, 1) and (358, 298) sit one pixel inside opposite corners and
  // must be cut away. (16, 1) is just as close to the top edge but past the curve, which keeps the
  // rounding from growing much wider.
  const QRegion clip = panel.mask();
  EXPECT_FALSE(clip.contains(QPoint(1, 1)));
  EXPECT_FALSE(clip.contains(QPoint(358, 298)));
  EXPECT_TRUE(clip.contains(QPoint(180, 150)));
  EXPECT_TRUE(clip.contains(QPoint(16, 1)));
}

TEST(TitleBarIcons, TheLogoShowsWhateverTheWorkingDirectory) {
  FrameFixture f;
  const QString before = QDir::currentPath();
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  {
    // Built while the process stands in an empty temporary directory, where a relative image path
    // would find nothing and leave the pixmap null. The inner block destroys the bar before the
    // directory is switched back.
    TopWindowBar bar(f.container.ref(), {});
    auto* logo = bar.findChild<QLabel*>(QStringLiteral("brandLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
  }
  // Goes back before `elsewhere` leaves scope and removes its directory, which some systems refuse
  // while it is the current one.
  QDir::setCurrent(before);
}
