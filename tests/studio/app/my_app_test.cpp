/*
 * Drives a live root view over in-memory preferences and checks how a choice of palette, accent or
 * scale reaches the widgets. A choice is set through its notifier, the theme provider combines the
 * choices into one Theme, and the view then restyles the application and signals themeChanged. The
 * tests count that signal, because a repeated choice or a group of changes must not restyle more
 * than needed. The restyle comes through the event loop, so events are pumped before counting. The
 * last test reads the theme from a container with no view.
 */
#include "studio/app/my_app.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "studio/local/cache_store.h"
#include "studio/providers/preferences_provider.h"
#include "studio/screens/sign_in/sign_in_screen.h"
#include "studio/services/url_opener.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings/appearance/palette_slot_accessors.h"
#include "studio/theme/quorvanta_theme.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/root_view_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace qvtest {
namespace {
using namespace qv;

// The root view, signed out, with its appearance providers over an in-memory preference store.
struct RootView : RootViewFixture {
  RecordingUrlOpener opener;

  RootView() { start({.opener = &opener, .size = QSize(1000, 700)}); }
  // The view holds a pointer to opener, a member of this struct. Members are destroyed before the
  // base class, so stopping here, in the destructor body, ends the view while opener still exists.
  ~RootView() { stop(); }
  ThemePaletteNotifier& palettes() { return container->notifier(themePaletteProvider); }
};

// What the root view put on the application shows the colour.
bool styledWith(std::uint32_t argb) { return qApp->styleSheet().contains(cssColor(QColor::fromRgba(argb))); }

TEST(RootView, OnlyARealPaletteChangeRestylesAndOnlyOnce) {
  RootView v;
  QSignalSpy restyled(v.app.get(), &MyApp::themeChanged);
  QuorvantaPalette custom = QuorvantaPalette::byId(QStringLiteral("forestInk"));
  custom.id = QStringLiteral("6f1c2a4e-8b3d-4c5e-9f70-112233445566");
  await(v.palettes().setPalette(custom));
  ASSERT_TRUE(pumpUntil([&] { return restyled.count() == 1; }));
  EXPECT_EQ(v.container->read(themeProvider).surface1.rgba(), custom.surface1);
  EXPECT_TRUE(styledWith(custom.softInk));

  struct Case { const char* change; QuorvantaPalette palette; int restyles; };
  // The cases build on each other: each palette keeps the edits of the one before, so a step tests
  // its own change alone. Colours are ARGB, so 0x33283022 has the alpha 0x33, which is 51 of 255.
  const Case cases[] = {
      {"the same palette again", custom, 0},
      {"one colour edited under the same id", _setMist(custom, 0xFF123456), 1},
      {"only deepInk differs", _setDeepInk(_setMist(custom, 0xFF123456), 0xFF010101), 1},
      {"only gunmetal's alpha differs", _setGunmetal(_setDeepInk(_setMist(custom, 0xFF123456), 0xFF010101), 0x33283022), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    restyled.clear();
    await(v.palettes().setPalette(c.palette));
    // With 0 restyles expected this is true at once, so the flush below is what gives an unwanted
    // restyle its chance to be counted. With 1 expected, the flush would bring out a second one.
    ASSERT_TRUE(pumpUntil([&] { return restyled.count() >= c.restyles; }));
    flushEvents();
    EXPECT_EQ(restyled.count(), c.restyles);
    EXPECT_EQ(v.container->read(themeProvider).mist.rgba(), c.palette.mist);
    EXPECT_TRUE(styledWith(c.palette.mist));
  }
}

TEST(RootView, TheAccentAndTheScaleRestyleTheLiveWidgets) {
  RootView v;
  QSignalSpy restyled(v.app.get(), &MyApp::themeChanged);
  QWidget* form = v.app->homePage()->signInScreen()->formPanel();

  await(v.container->notifier(accentColorProvider).setColor(0xFFE11D48));
  ASSERT_TRUE(pumpUntil([&] { return restyled.count() == 1; }));
  EXPECT_EQ(v.container->read(themeProvider).accent.rgba(), 0xFFE11D48u);
  EXPECT_TRUE(styledWith(0xFFE11D48))
      << "buttons and focused fields take the new accent";

  await(v.container->notifier(uiScaleProvider).setScale(UiScale::larger));
  // The spy is not cleared in this test, so 2 means one restyle for the accent and one for the
  // scale.
  ASSERT_TRUE(pumpUntil([&] { return restyled.count() == 2; }));
  EXPECT_DOUBLE_EQ(v.container->read(themeProvider).scale, 1.15);
  EXPECT_EQ(QApplication::font().pixelSize(), 16) << "the body text follows the scale";
  EXPECT_EQ(v.app->homePage()->signInScreen()->formPanel(), form) << "restyled in place, not rebuilt";
  await(v.container->notifier(uiScaleProvider).setScale(UiScale::larger));
  flushEvents();
  EXPECT_EQ(restyled.count(), 2) << "the same scale again changes nothing";
}

TEST(RootView, TheContainerServesOneThemeThatFollowsTheAuthorsChoices) {
  RootView v;
  QSignalSpy restyled(v.app.get(), &MyApp::themeChanged);
  EXPECT_EQ(v.container->read(themeProvider), Theme::classic());

  const QuorvantaPalette forest = QuorvantaPalette::byId(QStringLiteral("forestInk"));
  await(v.palettes().setPalette(forest));
  await(v.container->notifier(accentColorProvider).setColor(0xFF0EA5E9));
  await(v.container->notifier(uiScaleProvider).setScale(UiScale::smaller));
  const Theme& theme = v.container->read(themeProvider);
  EXPECT_EQ(theme, Theme::of(forest, 0xFF0EA5E9, 0.9));
  // At the smaller scale of 0.9, 20 becomes 20 * 0.9 = 18.
  EXPECT_EQ(theme.scaled(20), 18);
  ASSERT_TRUE(pumpUntil([&] { return restyled.count() >= 1; }));
  flushEvents();
  EXPECT_EQ(restyled.count(), 1) << "three changes in one turn restyle once";
  EXPECT_TRUE(qApp->styleSheet().contains(cssColor(QColor::fromRgba(0xFF0EA5E9))));
  EXPECT_TRUE(qApp->styleSheet().contains(cssColor(theme.deepSlate))) << "the rail divider takes the palette's role";
}

TEST(ThemeProvider, IsTheClassicThemeWithoutAPreferenceStore) {
  // Nothing is overridden in this container, so the theme has to come from the defaults alone.
  state::Container bare;
  EXPECT_EQ(bare.read(themeProvider), Theme::classic());
  // Checking the accent and a palette colour against their own constants catches a wrong
  // Theme::classic(), which the comparison above would miss if both sides were wrong alike.
  EXPECT_EQ(Theme::classic().accent.rgba(), kDefaultAccentColor);
  EXPECT_EQ(Theme::classic().surface1.rgba(), QuorvantaPalette::classic().surface1);
}

}  // namespace
}  // namespace qvtest
