/*
 * Checks the widget that edits one script block: its indent, alignment, capitals and text colour,
 * the names it offers as completions, and the text it reports back. Each test builds a state
 * container, then a field from a block, its profile rules and callbacks, and reads the text field,
 * layout or chips. The block reaches the field through its inputs and edits leave through
 * callbacks, and the tests keep the two directions apart. One more test checks that the choice to
 * show element labels outlives its container.
 */
#include "studio/screenplay/script_block_widget.h"

#include "export/screenplay/script_profile_rules.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/screenplay_element_labels_notifier.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ScriptElementType;

// Returned by reference, because a field is given the address of the rules and must not be left
// pointing at a temporary copy.
const ScriptProfileRules& screen() { return ScriptProfileRules::forProfile(ScriptFormatProfile::screen); }
const ScriptProfileRules& stage() { return ScriptProfileRules::forProfile(ScriptFormatProfile::stage); }

TEST(ScriptBlockWidget, PlacesAndCapitalisesByTheProfileLayout) {
  struct Case {
    const ScriptProfileRules& rules;
    T type;
    const char* typed;
    int indentPixels;
    Qt::Alignment align;
    const char* shown;
  };
  // The shown text can differ from the typed text: a cue typed as oswin stands at 144 pixels and
  // reads OSWIN, while dialogue at 72 keeps its letters.
  const Case cases[] = {
      {screen(), T::sceneHeading, "int. mill - day", 0, Qt::AlignLeft, "INT. MILL - DAY"},
      {screen(), T::dialogue, "Quiet, now.", 72, Qt::AlignLeft, "Quiet, now."},
      {screen(), T::character, "oswin", 144, Qt::AlignLeft, "OSWIN"},
      {screen(), T::transition, "cut to:", 324, Qt::AlignRight, "CUT TO:"},
      {screen(), T::centeredText, "The End", 0, Qt::AlignHCenter, "The End"},
      // No layout in the profile: at the margin, left, as typed.
      {stage(), T::action, "lights up", 0, Qt::AlignLeft, "lights up"},
      {screen(), T::act, "act one", 0, Qt::AlignLeft, "act one"},
  };
  state::Container container;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    ScriptBlockWidget field(container.ref().shared_from_this(), {ScriptBlock(QStringLiteral("x"), k.type, QString::fromUtf8(k.typed)), &k.rules}, {});
    EXPECT_EQ(field.layout()->contentsMargins().left(), k.indentPixels);
    EXPECT_EQ(field.textField()->toPlainText(), QString::fromUtf8(k.shown));
    // The mask drops the vertical flags, so only the horizontal placement is compared.
    EXPECT_EQ(field.textField()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              k.align);
  }
}

TEST(ScriptBlockWidget, FollowsTheBlockAndSendsItsTextBack) {
  QStringList sent;
  state::Container container;
  ScriptBlockWidget field(container.ref().shared_from_this(),
                          {ScriptBlock(QStringLiteral("x"), T::dialogue, QStringLiteral("hello")), &screen()},
                          {.onTextChanged = [&](const QString& t) { sent << t; }});
  QTextCursor cursor = field.textField()->textCursor();
  // Puts the caret inside the word, so that a caret reset to the start or end by the new text
  // would be noticed.
  cursor.setPosition(2);
  field.textField()->setTextCursor(cursor);
  // Retyped as a cue: capitals replace the text, the caret keeps its offset, nothing is sent back.
  field.setInputs({ScriptBlock(QStringLiteral("x"), T::character, QStringLiteral("hello")), &screen()});
  EXPECT_EQ(field.textField()->toPlainText(), "HELLO");
  EXPECT_EQ(field.textField()->textCursor().position(), 2);
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(field.layout()->contentsMargins().left(), 144);

  // Typed at offset 2 of HELLO, between HE and LLO. The text goes out as it stands in the field,
  // with the small y, and exactly once.
  field.textField()->insertPlainText(QStringLiteral("y"));
  EXPECT_EQ(sent, QStringList{"HEyLLO"});
}

TEST(ScriptBlockWidget, CompletionsOfferLongerNamesThatStartWithTheText) {
  const QStringList people{"Mayor", "MARSHAL", "Ma", "Oswin"};
  const QStringList places{"INT. MILL", "EXT. MILL YARD"};
  struct Case {
    T type;
    const char* text;
    QStringList expected;
  };
  // Matching ignores case and surrounding spaces. Ma is left out for MA because it is no longer
  // than the text, and oswin gets no offer for the same reason. Blank text would be the start of
  // every name, so it offers none, and neither does an action block.
  const Case cases[] = {
      {T::character, "MA", {"Mayor", "MARSHAL"}},
      {T::character, " os ", {"Oswin"}},
      {T::character, "oswin", {}},
      {T::sceneHeading, "int", {"INT. MILL"}},
      {T::sceneHeading, "  ", {}},
      {T::sceneHeading, "", {}},
      {T::action, "MA", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(ScriptBlockWidget::completions(k.type, QString::fromUtf8(k.text), people, places), k.expected);
  }

  QString picked;
  state::Container container;
  ScriptBlockWidget field(container.ref().shared_from_this(),
                          {ScriptBlock(QStringLiteral("x"), T::character, QStringLiteral("MA")), &screen(), true,
                           true, people, places},
                          {.onSuggestionPicked = [&](const QString& name) { picked = name; }});
  EXPECT_EQ(field.shownSuggestions(), (QStringList{"Mayor", "MARSHAL"}));
  const auto chips = field.findChildren<QPushButton*>(QStringLiteral("scriptCompletionChip"));
  // Must hold before chips[1] is used below.
  ASSERT_EQ(chips.size(), 2);
  // The chips follow the order of the names, so the second reports MARSHAL, the whole name as
  // listed and not the two letters typed.
  chips[1]->click();
  EXPECT_EQ(picked, "MARSHAL");
}

TEST(ScreenplayElementLabels, ShownByDefaultAndTheChoiceOutlivesARestart) {
  // Outlives both containers and so plays the part of the storage that remains between two runs.
  MemoryPreferences prefs;
  {
    state::Container container({preferencesProvider.overrideWithValue(&prefs)});
    EXPECT_TRUE(container.read(showScreenplayElementLabelsProvider));
    auto& notifier = container.notifier(showScreenplayElementLabelsProvider);
    // The new value can be read at once, before the write is finished. The task is awaited
    // afterwards so that the preference is stored before the container goes.
    auto stored = notifier.setEnabled(false);
    EXPECT_FALSE(container.read(showScreenplayElementLabelsProvider));
    qvtest::await(std::move(stored));
  }
  EXPECT_EQ(prefs.getBool(ScreenplayElementLabelsNotifier::kPreferenceKey), false);
  state::Container restarted({preferencesProvider.overrideWithValue(&prefs)});
  EXPECT_FALSE(restarted.read(showScreenplayElementLabelsProvider));
}

TEST(ScriptBlockWidget, TextIsReadableOnThePageOfTheTheme) {
  Theme paper = Theme::classic();
  paper.editorBackground = QColor(0xFA, 0xF7, 0xF0);
  paper.mist = QColor(0xC8, 0xC4, 0xBC);  // light: would fade into a light page
  struct Case {
    const char* what;
    // When absent, no override is added and the container uses its default theme.
    std::optional<Theme> theme;
  };
  const Case cases[] = {{"default theme", std::nullopt}, {"a light page", paper}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<state::Override> overrides;
    if (c.theme) overrides.push_back(themeProvider.overrideWithValue(*c.theme));
    state::Container container(std::move(overrides));
    const Theme& theme = themeOf(container.ref());
    // Focus may change how the field looks, so the colour has to reach the contrast of 4.5 in both
    // states.
    for (bool focused : {false, true}) {
      ScriptBlockWidget field(container.ref().shared_from_this(),
                              {ScriptBlock(QStringLiteral("x"), T::action, QStringLiteral("Rain.")), &screen(), focused},
                              {});
      const QColor text = field.textField()->palette().color(QPalette::Text);
      EXPECT_EQ(text, ScriptBlockWidget::textColor(theme));
      EXPECT_GE(contrastRatio(text, theme.editorBackground), 4.5) << text.name().toStdString();
    }
  }
}

}  // namespace
}  // namespace qv
