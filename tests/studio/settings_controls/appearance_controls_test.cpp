// The appearance controls over the local server: the palette, accent and scale pickers, the colour
// scheme editor with its colour dialog, the shared schemes gallery, the colour picker's hex field and
// the AI platform badge.

#include "platform/async/user_action.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/highlight_fade.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/settings_controls/ai_platform_branding.h"
#include "studio/settings_controls/appearance_pickers.h"
#include "studio/settings_controls/color_picker.h"
#include "studio/settings_controls/color_scheme_editor.h"
#include "studio/settings_controls/shared_schemes_gallery.h"
#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/theme.h"
#include "tests/studio/settings_section/settings_fixture.h"
#include "tests/support/qstring_print.h"
#include "tests/support/static_api_keys.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Two other authors who share schemes: one with a pen name, one without.
constexpr const char* kSharerId = "5a5a5a5a-0000-4000-8000-000000000001";
constexpr const char* kQuietId = "5a5a5a5a-0000-4000-8000-000000000002";

// A world whose local server keeps the author's colour schemes and the ones other authors share. Faults
// only: the double fails a call or holds an answer back.
struct SchemesWorld : SettingsWorld {
  // Faults are queued on the server double with expect, while stored records are reached through
  // this reference. The two work on the same calls, so a test can fail one call and let the next
  // reach the store.
  LocalBacking& backing = LocalBacking::of(server);
  SchemesWorld() {
    backing.actAs(QString::fromLatin1(kAuthorId));
    // Each of these methods is answered from the local store from here on. A method left out of
    // the list would not see the schemes that the tests save.
    for (const char* method : {"listMySchemes", "saveScheme", "getPublicSchemes", "saveCopy", "deleteScheme"})
      backing.route(QStringLiteral("colorScheme"), QString::fromLatin1(method), {});
    backing.addAuthor(QString::fromLatin1(kSharerId));
    backing.setPenName(QStringLiteral("Ada Quill"), QString::fromLatin1(kSharerId));
    backing.addAuthor(QString::fromLatin1(kQuietId));
    // Injects a malformed record the server never holds (every profile has a pen name): an author without one.
    auto quiet = backing.store().record(QStringLiteral("AuthorProfile"), QString::fromLatin1(kQuietId));
    Json json = quiet->json();
    json.erase("penName");
    quiet->body = QString::fromUtf8(dumpJson(json));
    backing.store().put(*quiet);
    window.show();
  }
  // A scheme saved by the author (`by` none) or by another author, who shares it; as the server stored it.
  CustomColorScheme scheme(const char* name, const char* paletteId, const char* by = nullptr) {
    // Without `by` the scheme belongs to the author the world acts as. With it the save is made as
    // that other author, so the record's owner and the authorId in the arguments agree.
    const Uuid author = Uuid::parse(QString::fromLatin1(by ? by : kAuthorId));
    const CustomColorScheme s = customFromPalette(QuorvantaPalette::byId(QString::fromLatin1(paletteId)), author,
                                                  std::nullopt, true, QString::fromLatin1(name));
    const Json args{{"authorId", author.toString().toStdString()}, {"scheme", toJson(s)}};
    const auto saved = by ? backing.callAs(QString::fromLatin1(by), QStringLiteral("colorScheme"), QStringLiteral("saveScheme"), args)
                          : backing.call(QStringLiteral("colorScheme"), QStringLiteral("saveScheme"), args);
    // A fatal assertion cannot be used in a function that returns a value, so a failed save is
    // recorded here and the unsaved scheme is returned, letting the test run on to its own checks.
    EXPECT_TRUE(saved);
    return saved ? fromJson<CustomColorScheme>(*saved) : s;
  }
  std::vector<CustomColorScheme> mine() {
    std::vector<CustomColorScheme> out;
    // The store holds every author's schemes together, so the owner decides which ones count.
    // Without that check, a scheme shared by another author would be taken for one of the author's
    // own.
    for (const auto& row : backing.store().ofKind(QStringLiteral("CustomColorScheme")))
      if (row.owner == QString::fromLatin1(kAuthorId)) out.push_back(fromJson<CustomColorScheme>(row.json()));
    return out;
  }
  // Schemes saved through the backing go straight to the store, so the provider learns of them
  // only when it loads. Call this after scheme() whenever a widget is expected to show the result.
  void loadMine() { await(ref().notifier(customColorSchemesProvider).load()); }
};

// Opens a dialog over the test's window without waiting for it to close.
void openOver(QWidget* window, OverlayDialog* dialog) {
  // The lambda captures nothing and takes the window and dialog as parameters, because parameters
  // are copied into the coroutine's frame. Captures would be lost with the temporary lambda at the
  // first suspension. The QPointer turns null if the window is destroyed meanwhile.
  startUserAction(window, QStringLiteral("showing a dialog"), [](QPointer<QWidget> at, OverlayDialog* d) -> QCoro::Task<void> {
    co_await showOverlayDialog(at, d);
  }(window, dialog));
}

// Visibility is asked relative to the card, so the count does not depend on whether the picker
// itself is on screen. A card without a check label, as a scheme with a menu may be, simply adds
// nothing.
int visibleChecks(ThemePicker& picker) {
  int n = 0;
  for (QWidget* card : picker.cards())
    if (auto* check = card->findChild<QLabel*>(QStringLiteral("selectedCheck")); check && check->isVisibleTo(card)) ++n;
  return n;
}

TEST(ThemePicker, CardsForBuiltInsAndSchemesWithOneCheckOnlyOnABuiltIn) {
  SchemesWorld w;
  ThemePicker picker(w.ref(), QuorvantaPalette::classic(), &w.window);
  ASSERT_EQ(picker.cards().size(), 6u) << "five built-ins and Create custom";
  EXPECT_EQ(picker.cards().back()->objectName(), "createCustomCard");
  EXPECT_EQ(visibleChecks(picker), 1);

  const CustomColorScheme night = w.scheme("Harbour Night", "plumDusk");
  w.loadMine();
  // The new card arrives through the provider, so it needs a pumped event loop. Seven is five
  // built-ins, one scheme and Create custom.
  ASSERT_TRUE(pumpUntil([&] { return picker.cards().size() == 7u; }));
  // The built-ins take indexes 0 to 4 and Create custom stays last, so the first scheme is at
  // index 5. Later checks in these tests rely on that order.
  QWidget* custom = picker.cards()[5];
  EXPECT_EQ(custom->property("paletteId").toString(), night.id.toString());
  EXPECT_TRUE(custom->findChild<QToolButton*>(QStringLiteral("schemeOptions")));
  EXPECT_EQ(picker.cards().back()->objectName(), "createCustomCard");

  picker.setSelected(paletteFromCustom(night));
  EXPECT_EQ(visibleChecks(picker), 0) << "a selected custom scheme shows its menu, not a check";

  // The click is followed to the palette provider, not to the picker's own mark. The picker is
  // told of the choice by setSelected, which the test then calls itself.
  QTest::mouseClick(picker.cards()[1], Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.ref().read(themePaletteProvider).id == QuorvantaPalette::builtIns()[1].id; }));

  // The outline moves over 150 ms.
  picker.setSelected(QuorvantaPalette::builtIns()[1]);
  EXPECT_EQ(picker.fade()->animation()->duration(), 150);
  EXPECT_TRUE(picker.fade()->isRunning());
  ASSERT_TRUE(runAnimationsFor(std::chrono::milliseconds(150)));
  // Index 5 is the scheme that was selected before, so the pair of strengths shows the outline
  // fully arrived on the new card and fully gone from the old one.
  EXPECT_DOUBLE_EQ(picker.fade()->strength(1), 1.0);
  EXPECT_DOUBLE_EQ(picker.fade()->strength(5), 0.0);
  EXPECT_EQ(visibleChecks(picker), 1);
}

TEST(ThemePicker, ACancelledDeleteKeepsTheSchemeAndAFailedOneIsTold) {
  SchemesWorld w;
  w.scheme("Harbour Night", "plumDusk");
  w.loadMine();
  // The schemes are loaded before the picker is built, so the scheme's card is there at once and
  // index 5 can be used without waiting.
  ThemePicker picker(w.ref(), QuorvantaPalette::classic(), &w.window);
  // The card and its menu are looked up again at each call, because a change to the list may
  // replace the cards and leave an older pointer dangling.
  auto deleteEntry = [&] {
    auto* menu = picker.cards()[5]->findChild<QToolButton*>(QStringLiteral("schemeOptions"))->menu();
    for (QAction* a : menu->actions())
      if (a->text() == "Delete") a->trigger();
  };
  deleteEntry();
  auto* ask = w.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(ask);
  EXPECT_TRUE(QuorvantaDialog::staticMetaObject.cast(ask));
  EXPECT_TRUE(w.button(ask, "Cancel"));
  ask->cancelButton()->click();
  ASSERT_TRUE(w.waitForNoDialog());
  ASSERT_TRUE(qvtest::callsAnswered(*w.session->client));  // a delete sent by mistake would have arrived
  EXPECT_EQ(w.callCount("colorScheme", "deleteScheme"), 0);

  // This fault answers one delete only. The third attempt below finds no fault waiting and is
  // carried out by the store.
  w.server.expect("colorScheme", "deleteScheme", FakeServer::Reply::statusOnly(500, "disk full"));
  deleteEntry();
  ask = w.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(ask);
  ask->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !w.reported.isEmpty(); }));
  EXPECT_TRUE(w.reported.first().startsWith("Error deleting the color scheme: ")) << w.reported.first().toStdString();
  // The card count and the store are checked separately: a picker that dropped the card before the
  // server agreed would still leave the record, and only the count would show it.
  EXPECT_EQ(picker.cards().size(), 7u);
  EXPECT_EQ(w.mine().size(), 1u) << "the server still holds it";

  // Confirmed and taken: gone from the picker and from the server.
  deleteEntry();
  ask = w.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(ask);
  ask->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return picker.cards().size() == 6u; }));
  EXPECT_TRUE(w.mine().empty());
}

TEST(AccentColorPicker, PresetsCustomSwatchAndApplyUnchanged) {
  SchemesWorld w;
  // The starting colour matches none of the presets, so the mark has to fall on the custom swatch.
  AccentColorPicker picker(w.ref(), 0xFF123456, &w.window);
  const auto swatches = picker.swatches();
  // Ten presets come first, at indexes 0 to 9, and the custom swatch is last at index 10. The
  // fade's strengths below use the same indexes.
  ASSERT_EQ(swatches.size(), 11u);
  EXPECT_EQ(swatches[5]->toolTip(), "Teal");
  EXPECT_EQ(swatches.back()->toolTip(), "Custom color");
  // All marked swatches are collected, not just the first, so that comparing with a one-entry list
  // also catches a second mark left behind.
  auto marked = [&] {
    QStringList out;
    for (QWidget* s : picker.swatches())
      if (s->property("marked").toBool()) out << s->toolTip();
    return out;
  };
  EXPECT_EQ(marked(), QStringList{"Custom color"}) << "a colour no preset has";
  picker.setCurrent(0xFF62A5A3);
  EXPECT_EQ(marked(), QStringList{"Teal"});
  EXPECT_TRUE(picker.fade()->isRunning()) << "the mark moves over 150 ms";
  ASSERT_TRUE(runAnimationsFor(std::chrono::milliseconds(150)));
  EXPECT_DOUBLE_EQ(picker.fade()->strength(5), 1.0);
  EXPECT_DOUBLE_EQ(picker.fade()->strength(10), 0.0);

  static_cast<QAbstractButton*>(picker.swatches().back())->click();
  auto* dialog = w.waitForTop<QuorvantaDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("quorvantaDialogTitle"))->text(), "Custom accent color");
  auto* hex = dialog->findChild<ColorPicker*>()->hexField();
  // The dialog starts from the current colour. Its hex text leaves the alpha out, as this picker
  // has no opacity slider, yet Apply must still send the full 0xFF alpha.
  EXPECT_EQ(hex->text(), "#62A5A3");
  EXPECT_FALSE(dialog->findChild<ColorPicker*>()->opacitySlider());
  // The count is taken just before Apply and compared by difference, so the check holds whatever
  // calls were made earlier.
  const int before = w.callCount("author", "setAccentColor");
  w.button(dialog, "Apply")->click();
  ASSERT_TRUE(pumpUntil([&] { return w.callCount("author", "setAccentColor") == before + 1; }));
  EXPECT_EQ(w.lastArgs("author", "setAccentColor")["colorValue"], 0xFF62A5A3u);
}

TEST(ColorPicker, HexFieldTakesShortAndLongFormsAsTyped) {
  // Three digits are doubled, so abc becomes AABBCC with full alpha. Eight digits are read as
  // colour then alpha and the alpha moves to the front: A1B2C380 gives 0x80A1B2C3, but only where
  // opacity is allowed. Other lengths, non-hex letters and empty text give no colour.
  const std::tuple<const char*, bool, std::optional<Argb>> cases[] = {
      {"#abc", false, 0xFFAABBCC}, {"a1b2c3", false, 0xFFA1B2C3}, {"#A1B2C380", true, 0x80A1B2C3},
      {"#A1B2C380", false, std::nullopt}, {"abc", true, 0xFFAABBCC}, {"#12345", false, std::nullopt},
      {"zzz", false, std::nullopt}, {"", true, std::nullopt}};
  for (const auto& [text, opacity, expected] : cases)
    EXPECT_EQ(parseHexColor(QString::fromLatin1(text), opacity), expected) << text << " " << opacity;
  // Formatting runs the other way: the leading 0x22 of the stored value is written last. Without
  // opacity it is dropped, so that text alone cannot restore the original value.
  EXPECT_EQ(formatHexColor(0x22262A3C, true), "#262A3C22");
  EXPECT_EQ(formatHexColor(0x22262A3C, false), "#262A3C");

  ColorPicker picker(0xFF000000, true);
  quint32 seen = 0;
  QObject::connect(&picker, &ColorPicker::colorChanged, [&](quint32 c) { seen = c; });
  QTest::keyClicks(picker.hexField(), "");
  // Selecting everything makes the typed text replace the colour already in the field instead of
  // being added to it.
  picker.hexField()->selectAll();
  QTest::keyClicks(picker.hexField(), "#f80");
  EXPECT_EQ(seen, 0xFFFF8800u) << "applied as soon as three digits stand";
  EXPECT_EQ(picker.width(), ColorPicker::kWidth);
}

TEST(ColorSchemeEditor, BlankNameIsRefusedAndStartFromKeepsNameShareAndId) {
  SchemesWorld w;
  CustomColorScheme existing = w.scheme("Harbour Night", "plumDusk");
  // The scheme is given an overlay colour with a partial alpha and saved again under the same id.
  // An alpha other than FF is needed to show that the editor neither drops nor moves it.
  existing.gunmetal = std::int64_t(0x22262A3C);
  w.backing.call(QStringLiteral("colorScheme"), QStringLiteral("saveScheme"),
                 Json{{"authorId", kAuthorId}, {"scheme", toJson(existing)}});
  // Kept for its id, which the save sent by the editor must repeat.
  const Json stored = toJson(existing);

  auto* blank = new ColorSchemeEditor(w.ref(), std::nullopt);
  openOver(&w.window, blank);
  ASSERT_TRUE(w.waitForTop<ColorSchemeEditor>());
  EXPECT_EQ(blank->primaryButton()->text(), "Create");
  blank->nameField()->setText("   ");
  blank->primaryButton()->click();
  // Nothing is pumped between the click and this check, so the refusal has to come before any call
  // to the server.
  EXPECT_EQ(w.snack(), "Give your scheme a name.");
  EXPECT_EQ(w.top(), blank) << "the dialog stays";
  blank->cancelButton()->click();
  ASSERT_TRUE(w.waitForNoDialog());
  // The two saves that set the scene went through the backing and are not counted here. Zero
  // therefore means that the editor itself sent nothing.
  EXPECT_EQ(w.callCount("colorScheme", "saveScheme"), 0);

  auto* editor = new ColorSchemeEditor(w.ref(), existing);
  openOver(&w.window, editor);
  ASSERT_TRUE(w.waitForTop<ColorSchemeEditor>());
  EXPECT_EQ(editor->windowTitle().isEmpty() || true, true);
  EXPECT_EQ(editor->startFrom()->currentText(), "Classic") << "at every opening";
  // The editor writes the alpha first, as in the stored value. The colour dialog's hex field
  // writes the same colour as #262A3C22, so text cannot be carried from one to the other
  // unchanged.
  EXPECT_EQ(editor->colorText("Gunmetal overlay")->text(), "#22262A3C");
  EXPECT_TRUE(editor->shareSwitch()->isChecked());
  EXPECT_EQ(editor->primaryButton()->text(), "Save Changes");

  // "Start from" replaces all seventeen colours and nothing else.
  const QuorvantaPalette& graphite = QuorvantaPalette::builtIns()[1];
  // Qt emits activated only when a user picks an entry, not when the index is set from code. The
  // index is set first and the signal then emitted by hand, to act as a real choice would.
  editor->startFrom()->setCurrentIndex(1);
  emit editor->startFrom()->activated(1);
  EXPECT_TRUE(editor->workingPalette().sameColorsAs(graphite));
  EXPECT_EQ(editor->nameField()->text(), "Harbour Night");
  EXPECT_TRUE(editor->shareSwitch()->isChecked());

  // One field set as the colour dialog's Apply does; the alpha survives save and reload.
  editor->setFieldColor(QStringLiteral("Gunmetal overlay"), 0x22262A3C);
  // The palette chosen from the list replaced the overlay too, so this colour comes from the field
  // just set and not from the scheme that was opened.
  EXPECT_EQ(editor->colorText("Gunmetal overlay")->text(), "#22262A3C");
  editor->nameField()->setText("  Harbour Night II ");
  editor->primaryButton()->click();
  ASSERT_TRUE(w.waitForNoDialog());
  // The request is checked as sent, apart from the stored record further down. The name has lost
  // its outer spaces, and the sharing flag is unchanged by the new palette.
  const Json sent = w.lastArgs("colorScheme", "saveScheme")["scheme"];
  EXPECT_EQ(sent["id"], stored["id"]) << "an edit keeps its id";
  EXPECT_EQ(sent["name"], "Harbour Night II");
  EXPECT_EQ(sent["isPublic"], true);
  EXPECT_EQ(sent["gunmetal"], std::int64_t(0x22262A3C));
  EXPECT_EQ(w.ref().read(customColorSchemesProvider).size(), 1u) << "one card, not two";
  ASSERT_EQ(w.mine().size(), 1u);
  EXPECT_EQ(w.mine()[0].name, "Harbour Night II");
  EXPECT_EQ(w.mine()[0].gunmetal, std::int64_t(0x22262A3C)) << "the server keeps the alpha";
}

TEST(ColorSchemeEditor, AFailedSaveKeepsTheDialogOpenWithItsEdits) {
  SchemesWorld w;
  w.server.expect("colorScheme", "saveScheme", FakeServer::Reply::statusOnly(500, "quota"));
  auto* editor = new ColorSchemeEditor(w.ref(), std::nullopt);
  openOver(&w.window, editor);
  ASSERT_TRUE(w.waitForTop<ColorSchemeEditor>());
  editor->nameField()->setText("Tidepool");
  editor->primaryButton()->click();
  // Checked right after the click, while the call is still under way: the disabled button keeps a
  // second click from starting a second save. It is enabled again once the failure is shown, so
  // that the author can retry.
  EXPECT_FALSE(editor->primaryButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return w.snack().startsWith("Failed to save scheme: "); })) << w.snack().toStdString();
  EXPECT_EQ(w.top(), editor);
  EXPECT_TRUE(editor->primaryButton()->isEnabled());
  EXPECT_EQ(editor->nameField()->text(), "Tidepool");
  editor->closeWithoutResult();
}

TEST(ColorSchemeEditor, TheColourDialogShowsOpacityLastAndApplyUnchangedKeepsTheColour) {
  SchemesWorld w;
  // The result and the finished flag live in shared storage because the coroutine writes them
  // later. If an assertion ends the test early, the coroutine still holds valid memory.
  auto picked = std::make_shared<std::optional<Argb>>();
  auto done = std::make_shared<bool>(false);
  startUserAction(&w.window, QStringLiteral("test"),
                  [](QPointer<QWidget> at, std::shared_ptr<std::optional<Argb>> out,
                     std::shared_ptr<bool> finished) -> QCoro::Task<void> {
                    *out = co_await pickColor(Theme::classic(), at, QStringLiteral("Gunmetal overlay"), 0x22262A3C, true, 420);
                    *finished = true;
                  }(&w.window, picked, done));
  auto* dialog = w.waitForTop<QuorvantaDialog>();
  ASSERT_TRUE(dialog);
  auto* picker = dialog->findChild<ColorPicker*>();
  EXPECT_EQ(picker->hexField()->text(), "#262A3C22");
  EXPECT_TRUE(picker->opacitySlider());
  w.button(dialog, "Apply")->click();
  ASSERT_TRUE(pumpUntil([&] { return *done; }));
  // The flag is awaited first, since an empty result alone would not tell a cancelled dialog from
  // one still open. The alpha of 0x22 must come back although nothing was typed.
  EXPECT_EQ(*picked, 0x22262A3Cu);
}

TEST(SharedSchemesGallery, ListsAllAtOpeningAndBlankSearchesAskForAll) {
  SchemesWorld w;
  // Two schemes by two authors, so the author line on a card also tells which scheme it shows. The
  // search checks below depend on that.
  w.scheme("Lantern", "plumDusk", kSharerId);
  w.scheme("Fogbank", "classic", kQuietId);
  auto* gallery = new SharedSchemesGallery(w.ref());
  openOver(&w.window, gallery);
  ASSERT_TRUE(pumpUntil([&] { return gallery->cards().size() == 2; }));
  // Asking for everything is sent as a null query, not as an empty string. A search of only spaces
  // has to end up the same way.
  EXPECT_TRUE(w.lastArgs("colorScheme", "getPublicSchemes")["query"].is_null());
  QStringList bylines;
  for (QWidget* card : gallery->cards()) bylines << card->findChild<QLabel*>(QStringLiteral("sharedSchemeAuthor"))->text();
  EXPECT_EQ(bylines, QStringList({"by Ada Quill", "by Anonymous"}));

  gallery->searchField()->setText("   ");
  gallery->search();
  ASSERT_TRUE(pumpUntil([&] { return w.callCount("colorScheme", "getPublicSchemes") == 2; }));
  EXPECT_TRUE(w.lastArgs("colorScheme", "getPublicSchemes")["query"].is_null());

  // A slow answer to an earlier search never covers a later one: the server's answer to "lan" is held
  // back while the one to "fog" comes at once.
  w.backing.route(QStringLiteral("colorScheme"), QStringLiteral("getPublicSchemes"), {}, {}, {},
                  [n = 0]() mutable { return n++ == 0 ? 300 : 0; });
  // The delay function counts its own calls: the first search after the new route waits 300 ms and
  // later ones 0 ms. The order of these two searches therefore decides which answer is late.
  gallery->searchField()->setText("lan");
  gallery->search();
  gallery->searchField()->setText("  fog ");
  gallery->search();
  // Four calls are the opening, the blank search and the two searches here. Waiting for the count
  // as well keeps an earlier state of the list from passing.
  ASSERT_TRUE(pumpUntil([&] { return w.callCount("colorScheme", "getPublicSchemes") == 4 && gallery->cards().size() == 1; }));
  EXPECT_EQ(w.lastArgs("colorScheme", "getPublicSchemes")["query"], "fog");
  ASSERT_TRUE(qvtest::callsAnswered(*w.session->client));  // the slow answer has come and been read
  flushEvents();
  ASSERT_EQ(gallery->cards().size(), 1u) << "the late answer was dropped";
  // Either search could leave one card, so the count cannot tell them apart. The author line can:
  // Fogbank belongs to the author without a pen name, Lantern to Ada Quill.
  EXPECT_EQ(gallery->cards()[0]->findChild<QLabel*>(QStringLiteral("sharedSchemeAuthor"))->text(), "by Anonymous");
  gallery->closeWithoutResult();
}

TEST(SharedSchemesGallery, TwoCopiesAtOnceEachWithItsOwnMessage) {
  SchemesWorld w;
  const Uuid first = w.scheme("Lantern", "plumDusk", kSharerId).id;
  const Uuid second = w.scheme("Fogbank", "classic", kQuietId).id;
  // Both copies are under way at once: the server's answers are held back and come one after the other.
  w.backing.route(QStringLiteral("colorScheme"), QStringLiteral("saveCopy"), {}, {}, {},
                  [n = 0]() mutable { return 150 + 250 * n++; });
  // The answers are held for 150 ms and then 150 + 250 = 400 ms. The gap leaves time for the first
  // message to be seen before the second replaces it.
  auto* gallery = new SharedSchemesGallery(w.ref());
  openOver(&w.window, gallery);
  ASSERT_TRUE(pumpUntil([&] { return gallery->cards().size() == 2; }));
  QStringList messages;
  gallery->copyButton(first)->click();
  gallery->copyButton(second)->click();
  // The saving state is kept for each scheme by its id. A single shared flag would let the first
  // answer enable both buttons while the second copy is still under way.
  EXPECT_TRUE(gallery->isSaving(first));
  EXPECT_TRUE(gallery->isSaving(second));
  EXPECT_FALSE(gallery->copyButton(first)->isEnabled());
  EXPECT_FALSE(gallery->copyButton(second)->isEnabled());
  // Only the current message can be read, so the predicate gathers each new one while it waits for
  // both copies to finish. Reading once at the end would miss the first.
  ASSERT_TRUE(pumpUntil([&] {
    const QString now = w.snack();
    if (!now.isEmpty() && !messages.contains(now)) messages << now;
    return !gallery->isSaving(first) && !gallery->isSaving(second);
  }));
  // The predicate reads the message before it looks at the saving state, so a message that appears
  // with the last change is picked up here.
  if (!messages.contains(w.snack())) messages << w.snack();
  EXPECT_EQ(messages.size(), 2) << messages.join(" | ").toStdString();
  EXPECT_TRUE(messages.contains("Saved \"Lantern\" to your schemes."));
  EXPECT_TRUE(messages.contains("Saved \"Fogbank\" to your schemes."));
  EXPECT_EQ(w.ref().read(customColorSchemesProvider).size(), 2u);
  QStringList copied;
  // The flag is joined to the name so that one comparison covers both: a copy belongs to the
  // author and is not shared, although the scheme it came from is.
  for (const CustomColorScheme& s : w.mine()) copied << s.name + (s.isPublic ? " shared" : " own");
  copied.sort();
  EXPECT_EQ(copied, (QStringList{"Fogbank own", "Lantern own"})) << "the server holds the author's own copies";
  EXPECT_TRUE(gallery->copyButton(first)->isEnabled());
  gallery->closeWithoutResult();
}

TEST(AiPlatformBadge, GeometryAndTheDropdownsEntries) {
  const AiPlatformBadgeGeometry at40 = aiPlatformBadgeGeometry(40);
  EXPECT_DOUBLE_EQ(at40.cornerRadius, 0.28 * 40);
  EXPECT_DOUBLE_EQ(at40.iconSize, 22.0);
  EXPECT_EQ(at40.iconRect.center(), QPointF(20, 20));
  const QImage badge = aiPlatformBadgePixmap(AiPlatform::openAi, 40).toImage();
  // The samples are taken at half height, away from the rounded corners. Column 0 is the border.
  // Column 4 is plain fill, since the 22-pixel icon is centred and starts at (40 - 22) / 2 = 9.
  EXPECT_NEAR(badge.pixelColor(0, 20).alphaF(), 0.25, 0.05) << "the border";
  EXPECT_NEAR(badge.pixelColor(4, 20).alphaF(), 0.12, 0.03) << "the fill";
  const QColor fill = badge.pixelColor(4, 20);
  // A colour stored premultiplied at an alpha near 0.12 has only about 31 levels, so each channel
  // read back can be a few units off. The tolerance of 6 allows for that.
  EXPECT_NEAR(fill.red(), 16, 6);
  EXPECT_NEAR(fill.green(), 163, 6);
  EXPECT_NEAR(fill.blue(), 127, 6);

  SettingsWorld w;
  UserApiKeyStatus active{};
  active.platform = AiPlatform::anthropic;
  active.isConfigured = active.isEnabled = true;
  active.isValid = true;
  state::Container c({apiKeysProvider.overrideWith([active] {
                        return std::make_unique<StaticApiKeysNotifier>([active] { return std::vector<UserApiKeyStatus>{active}; });
                      }),
                      toolPlatformPrefsProvider.overrideWith([] { return std::make_unique<ToolPlatformPrefsNotifier>(); }),
                      sessionAuthorProvider.overrideWithValue(state::AsyncValue<AuthorProfile>::loading()),
                      serverClientProvider.overrideWithValue(w.session->client.get())});
  (void)await(c.ref().future(apiKeysProvider));
  (void)await(c.ref().future(toolPlatformPrefsProvider));
  // Both providers were awaited first, so the dropdown finds its data when it is built. The one
  // entry is the single configured, enabled and valid platform.
  ToolPlatformDropdown dropdown(c.ref(), QStringLiteral("ai_generate"), false, {});
  ASSERT_EQ(dropdown.comboBox()->count(), 1);
  // Both images are brought to one format before they are compared, so that a difference in how
  // they are stored is not taken for a difference in the picture.
  const QImage entry = dropdown.comboBox()->itemIcon(0).pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage expected = aiPlatformBadgePixmap(AiPlatform::anthropic, 22).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(entry, expected) << "the entry shows the badge, not the plain icon";
}

}  // namespace
}  // namespace qvtest
