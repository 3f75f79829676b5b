// The Settings page against the local server: its cards and their two-column layout, the switches
// that show the profile's values, the auto-save delay, the offline cache and the accent colours.

#include "studio/settings_section/settings_section.h"

#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/settings_controls/appearance_pickers.h"
#include "studio/settings_section/api_keys_settings_card.h"
#include "studio/settings_section/settings_accent_theme.h"
#include "studio/theme/quorvanta_theme.h"
#include "server/local/store.h"
#include "tests/studio/settings_section/settings_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/qstring_print.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Page tests build this world, set what the page must find at its start, call open() and then
// click the page's own controls. A click on a switch sends a call to the local server; on success
// the stored callback copies the row into profile, and the page's next profile load returns that,
// so profile is the link between server and page. Replies arrive through the event loop: a check
// straight after a click sees the state before the answer, and one after pumpUntil sees the state
// after it. The two tests without this world check plain functions and a lone picker.
struct PageWorld : SettingsWorld {
  SettingsSection* page = nullptr;
  explicit PageWorld(bool signedIn = true) : SettingsWorld(signedIn) {
    LocalBacking& backing = LocalBacking::of(server);
    backing.actAs(QString::fromLatin1(kAuthorId));
    backing.route(QStringLiteral("userApiKeys"), QStringLiteral("listKeys"), {});
    // The switches write to the local server; the profile the page loads again shows what it stored.
    const auto stored = [this](int status) {
      if (status == 200) takeStoredSwitches();
    };
    // The base constructor has already routed the remaining calls; these two are routed by name so
    // that they carry the callback. It copies on status 200, so a refused write leaves profile as
    // it was.
    backing.route(QStringLiteral("author"), QStringLiteral("setAiEnabled"), {}, {}, stored);
    backing.route(QStringLiteral("quest"), QStringLiteral("setQuestsEnabled"), {}, {}, stored);
    // The base made a profile with both switches on; the same values are written to the server
    // here, so that the two agree before the page opens.
    if (profile) {
      Json on = Json::object();
      on["enabled"] = true;
      EXPECT_TRUE(backing.call(QStringLiteral("quest"), QStringLiteral("setQuestsEnabled"), on));
      on["authorId"] = kAuthorId;
      EXPECT_TRUE(backing.call(QStringLiteral("author"), QStringLiteral("setAiEnabled"), on));
      takeStoredSwitches();
    }
  }
  // The AI and quest switches of the profile as the server holds it.
  void takeStoredSwitches() {
    // Copies the two switches and nothing else, so the pen name and ids stay as the base set them.
    // Without a profile or a stored row it changes nothing.
    const auto row = LocalBacking::of(server).store().record(QStringLiteral("AuthorProfile"), QString::fromLatin1(kAuthorId));
    if (!profile || !row) return;
    const AuthorProfile held = fromJson<AuthorProfile>(row->json());
    profile->aiEnabled = held.aiEnabled;
    profile->questsEnabled = held.questsEnabled;
  }
  // Reads the server's row and not profile, so a test can tell what was stored from what the page
  // shows. A missing row counts as off.
  bool storedAiEnabled() {
    const auto row = LocalBacking::of(server).store().record(QStringLiteral("AuthorProfile"), QString::fromLatin1(kAuthorId));
    return row && fromJson<AuthorProfile>(row->json()).aiEnabled;
  }
  // The profile is awaited first so that the switches have their values when the page is built.
  // Signed out there is nothing to wait for, as loadProfile() throws. The window owns the page.
  void open() {
    if (profile) awaitProfile();
    page = new SettingsSection(ref(), nullptr, &window);
    page->resize(window.size());
    window.show();
  }
};

TEST(SettingsTexts, CacheSizesAndDelayChoices) {
  // The unit is chosen before rounding: 1048575 bytes is one short of a megabyte, so it stays in
  // KB, and 1023.999 is then written as 1024.0.
  const std::pair<qint64, const char*> sizes[] = {{0, "0 B"},          {1023, "1023 B"},        {1024, "1.0 KB"},
                                                  {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 524288, "5.5 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatCacheSize(bytes), QString::fromLatin1(text)) << bytes;

  int chosen = 0;
  AutoSaveDelayPicker picker(4, [&](int s) { chosen = s; });
  QStringList labels, tips;
  for (int s : AutoSaveDelayPicker::choices()) {
    labels << picker.segment(s)->text();
    tips << picker.segment(s)->toolTip();
  }
  EXPECT_EQ(labels, QStringList({"1s", "2s", "3s", "5s", "10s", "30s"}));
  EXPECT_EQ(tips.first(), "1 second");
  EXPECT_EQ(tips.last(), "30 seconds");
  EXPECT_FALSE(picker.selected()) << "4 seconds is none of the six";
  picker.setDelay(60);
  EXPECT_FALSE(picker.selected());
  // segment() takes the delay in seconds, not a position: 10 is the fifth of the six choices.
  picker.segment(10)->click();
  EXPECT_EQ(chosen, 10);
  EXPECT_EQ(picker.selected(), 10) << "selected at once";
  picker.setOnChange({});
  EXPECT_FALSE(picker.segment(2)->isEnabled()) << "no callback, no choice";
}

// Black goes on accents whose (L + 0.05)² is above 0.15, which puts the line near L = 0.337. White
// has 1.05² = 1.1025 and gets black; black has 0.05² = 0.0025 and gets white.
TEST(SettingsAccentTheme, OnColourFollowsTheAccentsLuminance) {
  // Near the line: Teal's (L + 0.05)² is just under 0.15, Copper's just over.
  const std::pair<Argb, QColor> table[] = {
      {0xFFFFFFFF, Qt::black}, {0xFF000000, Qt::white}, {0xFF6366F1, Qt::white},
      {0xFFD4A832, Qt::black}, {0xFF62A5A3, Qt::white}, {0xFFE09673, Qt::black}, {0xFFADB5BD, Qt::black}};
  for (const auto& [accent, on] : table) EXPECT_EQ(settingsAccentColors(accent).on, on) << std::hex << accent;
  const SettingsAccentColors c = settingsAccentColors(0xFF6366F1);
  EXPECT_EQ(c.tint.alpha(), qRound(255 * 0.12));
  EXPECT_EQ(c.edge.alpha(), qRound(255 * 0.45));
  EXPECT_EQ(c.disabled.alpha(), qRound(255 * 0.38));
  EXPECT_EQ(c.disabledEdge.alpha(), qRound(255 * 0.20));
  // rgb() leaves the alpha out, so this compares the hue alone: the tint is the accent itself at
  // 12 percent, an alpha of 31.
  EXPECT_EQ(c.tint.rgb(), QColor::fromRgba(0xFF6366F1).rgb());
}

TEST(SettingsPage, TwoColumnsFrom760WithTheTenthCardBesideTheNinth) {
  PageWorld w;
  w.open();
  const QStringList paired = {"Theme", "Accent Color", "Display Scale", "Quests & Gamification", "Auto-save Delay",
                              "Spelling Underlines", "Screenplay Element Labels", "World Node Links",
                              "Artificial Intelligence", "Offline Cache"};
  for (const QString& title : paired) ASSERT_TRUE(w.page->card(title)) << title.toStdString();
  SettingsResponsiveLayout* cards = w.page->cards();
  cards->resize(760, cards->height());
  EXPECT_TRUE(cards->isTwoColumns());
  // Cells are (row, column) from zero. The ninth card has index 8, so row 8 / 2 = 4 and column 0;
  // the tenth has index 9 and takes column 1 of the same row.
  EXPECT_EQ(cards->cellOf(w.page->card("Artificial Intelligence")), std::make_pair(4, 0));
  EXPECT_EQ(cards->cellOf(w.page->card("Offline Cache")), std::make_pair(4, 1));
  cards->resize(759, cards->height());
  EXPECT_FALSE(cards->isTwoColumns());
  // One pixel narrower there is one column, and the index 9 is the row.
  EXPECT_EQ(cards->cellOf(w.page->card("Offline Cache")), std::make_pair(9, 0));
  EXPECT_TRUE(w.page->card("Automatic Backups"));
}

TEST(SettingsPage, TheAiSwitchWaitsForTheProfileAndTakesTheKeysCardAway) {
  PageWorld w;
  w.open();
  ASSERT_TRUE(w.page->card("AI API Keys"));
  EXPECT_TRUE(w.page->aiSwitch()->isOn());
  w.page->aiSwitch()->click();
  // These two checks must come before any event is pumped, while the answer is still on its way.
  EXPECT_TRUE(w.page->savingAi());
  EXPECT_TRUE(w.page->aiSwitch()->isOn()) << "not moved ahead of the server";
  ASSERT_TRUE(pumpUntil([&] { return !w.page->savingAi(); }));
  EXPECT_EQ(w.lastArgs("author", "setAiEnabled")["enabled"], false);
  EXPECT_EQ(w.lastArgs("author", "setAiEnabled")["authorId"], kAuthorId);
  EXPECT_FALSE(w.storedAiEnabled());
  // The end of saving and the arrival of the reloaded profile are separate moments, so each has
  // its own wait.
  ASSERT_TRUE(pumpUntil([&] { return !w.page->aiSwitch()->isOn(); })) << "the reloaded profile turns it off";
  EXPECT_FALSE(w.page->card("AI API Keys"));
  EXPECT_EQ(w.page->findChildren<ApiKeysSettingsCard*>().size(), 0);

  // Switched on again, so that the failing click below asks for off and a wrongly moved switch
  // would show.
  w.page->aiSwitch()->click();
  ASSERT_TRUE(pumpUntil([&] { return w.page->card("AI API Keys") != nullptr; }));

  // A failure is told and the switch keeps the stored value.
  w.server.expect("author", "setAiEnabled", FakeServer::Reply::statusOnly(500, "down"));
  w.page->aiSwitch()->click();
  ASSERT_TRUE(pumpUntil([&] { return w.snack().startsWith("Failed to update AI setting: "); })) << w.snack().toStdString();
  EXPECT_TRUE(w.page->aiSwitch()->isOn());
  EXPECT_TRUE(w.storedAiEnabled());
  EXPECT_FALSE(w.page->savingAi());
}

TEST(SettingsPage, WithoutAProfileTheAiSwitchIsOffAndInert) {
  PageWorld w(false);
  w.open();
  EXPECT_FALSE(w.page->aiSwitch()->isOn());
  w.page->aiSwitch()->click();
  EXPECT_FALSE(w.page->savingAi());
  // Waits for the client's calls to be answered before counting, so that a call sent by the click
  // could not slip in after the count.
  ASSERT_TRUE(qvtest::callsAnswered(*w.session->client));
  EXPECT_EQ(w.callCount("author", "setAiEnabled"), 0);
  EXPECT_FALSE(w.page->card("AI API Keys"));
  EXPECT_TRUE(w.page->questSwitch()->isOn()) << "quests count as on while no profile is loaded";
}

TEST(SettingsPage, QuestSwitchWritesThenReloadsAndReportsAFailure) {
  PageWorld w;
  w.open();
  // Counted after open(), whose own load must not pass for the reload.
  const int loads = w.profileLoads;
  w.page->questSwitch()->click();
  EXPECT_TRUE(w.page->questSwitch()->isHidden()) << "a ring stands in its place";
  ASSERT_TRUE(pumpUntil([&] { return !w.page->savingQuests(); }));
  EXPECT_EQ(w.lastArgs("quest", "setQuestsEnabled")["enabled"], false);
  EXPECT_FALSE(w.profile->questsEnabled) << "the server stored it off, and the page loads that";
  EXPECT_GT(w.profileLoads, loads);
  w.server.expect("quest", "setQuestsEnabled", FakeServer::Reply::statusOnly(500, "nope"));
  // The switch is off by now, so this click asks for on. The failure must also bring the switch
  // back in place of the ring.
  w.page->questSwitch()->click();
  ASSERT_TRUE(pumpUntil([&] { return w.snack().startsWith("Failed to update quest setting: "); })) << w.snack().toStdString();
  EXPECT_FALSE(w.page->questSwitch()->isHidden());
}

TEST(SettingsPage, AutoSaveDelayFromTheProfileAndAChoice) {
  PageWorld w;
  // Set before open(), so the page is built with a delay that has no segment.
  w.ref().notifier(autoSaveDelayProvider).syncFromProfile(4);
  w.open();
  EXPECT_FALSE(w.page->autoSavePicker()->selected());
  w.page->autoSavePicker()->segment(10)->click();
  EXPECT_EQ(w.page->autoSavePicker()->selected(), 10);
  ASSERT_TRUE(pumpUntil([&] { return !w.page->savingAutoSave(); }));
  EXPECT_EQ(w.ref().read(autoSaveDelayProvider), 10);
  EXPECT_EQ(w.lastArgs("author", "setAutoSaveDelay")["delaySeconds"], 10);
}

TEST(SettingsPage, TheCacheIsMeasuredAndClearingKeepsTheWriteQueue) {
  PageWorld w;
  w.open();
  ASSERT_TRUE(pumpUntil([&] { return w.page->cacheSizeBytes().has_value(); }));
  EXPECT_EQ(w.page->cacheSizeLabel()->text(), "0 B used");

  // A second store on the same folder as the page's, so the test can write entries behind the
  // page's back.
  const CacheStore store(w.cacheDir.path());
  await(store.put(QStringLiteral("op_queue"), QStringLiteral("[{\"op\":\"kept\"}]")));
  await(store.put(QStringLiteral("scene_content_abc"), QString(2000, QLatin1Char('x'))));
  w.page->clearCache();
  ASSERT_TRUE(pumpUntil([&] { return !w.page->clearingCache(); }));
  EXPECT_EQ(w.snack(), "Offline scene cache cleared.");
  EXPECT_EQ(await(store.get(QStringLiteral("op_queue"))), QStringLiteral("[{\"op\":\"kept\"}]"));
  EXPECT_FALSE(await(store.get(QStringLiteral("scene_content_abc"))));
  // The page last showed 0 B and was not told of the two entries; a size above zero therefore
  // means that clearing measured the folder again.
  EXPECT_EQ(w.page->cacheSizeLabel()->text(), formatCacheSize(*w.page->cacheSizeBytes()) + " used");
  EXPECT_GT(*w.page->cacheSizeBytes(), 0) << "the queue is still there";
}

TEST(SettingsPage, AccentChangesRetintThePage) {
  PageWorld w;
  w.open();
  await(w.ref().notifier(accentColorProvider).setColor(0xFFD4A832));
  ASSERT_TRUE(pumpUntil([&] { return w.page->accentTheme()->accent() == 0xFFD4A832; }));
  // The sheet must carry the accent's on colour as well as the accent, and for this gold that is
  // black, as in the table above.
  EXPECT_TRUE(w.page->accentTheme()->styleSheet().contains(cssColor(QColor(Qt::black)))) << "black on gold";
}

}  // namespace
}  // namespace qvtest
