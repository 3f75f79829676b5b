#include "studio/screenplay/script_block_widget.h"

#include "export/screenplay/script_profile_rules.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/screenplay_element_labels_notifier.h"
#include "tests/support/await_task.h"

#include <QLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ScriptElementType;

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
  cursor.setPosition(2);
  field.textField()->setTextCursor(cursor);
  // Retyped as a cue: capitals replace the text, the caret keeps its offset, nothing is sent back.
  field.setInputs({ScriptBlock(QStringLiteral("x"), T::character, QStringLiteral("hello")), &screen()});
  EXPECT_EQ(field.textField()->toPlainText(), "HELLO");
  EXPECT_EQ(field.textField()->textCursor().position(), 2);
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(field.layout()->contentsMargins().left(), 144);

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
  ASSERT_EQ(chips.size(), 2);
  chips[1]->click();
  EXPECT_EQ(picked, "MARSHAL");
}

TEST(ScreenplayElementLabels, ShownByDefaultAndTheChoiceOutlivesARestart) {
  MemoryPreferences prefs;
  {
    state::Container container({preferencesProvider.overrideWithValue(&prefs)});
    EXPECT_TRUE(container.read(showScreenplayElementLabelsProvider));
    auto& notifier = container.notifier(showScreenplayElementLabelsProvider);
    auto stored = notifier.setEnabled(false);
    EXPECT_FALSE(container.read(showScreenplayElementLabelsProvider));
    qvtest::await(std::move(stored));
  }
  EXPECT_EQ(prefs.getBool(ScreenplayElementLabelsNotifier::kPreferenceKey), false);
  state::Container restarted({preferencesProvider.overrideWithValue(&prefs)});
  EXPECT_FALSE(restarted.read(showScreenplayElementLabelsProvider));
}

}  // namespace
}  // namespace qv
