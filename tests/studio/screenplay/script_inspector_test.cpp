/*
 * Checks how a script element's metadata is edited, first through the static function that turns
 * one key and typed text into new JSON, then through the widget's own fields. In the widget test a
 * typed text goes out through the callback as a whole metadata object, is collected in a vector,
 * and is handed back with setBlock as an owner storing it would do. The second test is one
 * sequence: each step relies on the block and field text left by the step before.
 */
#include "studio/screenplay/script_inspector.h"

#include "platform/json/json.h"
#include "platform/state/container.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ScriptInspector, EditsStoreTrimmedTextOrRemoveTheKey) {
  const Json notes = Json::parse(R"({"beatTag": "midpoint", "summary": "Turn", "status": "draft", "timing": "1m"})");
  struct Case {
    const char* key;
    const char* text;
    const char* expected;
  };
  // One case each for replacing a value, removing a key on blank text and adding an absent key.
  // Only the ends are trimmed: "Mill\nloft " loses its last blank but keeps the line break inside.
  const Case cases[] = {
      {"timing", "  2m 30s  ", R"({"beatTag":"midpoint","summary":"Turn","status":"draft","timing":"2m 30s"})"},
      {"timing", "   ", R"({"beatTag":"midpoint","summary":"Turn","status":"draft"})"},
      {"location", "Mill\nloft ", R"({"beatTag":"midpoint","summary":"Turn","status":"draft","timing":"1m","location":"Mill\nloft"})"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const Json edited = ScriptInspector::editedMetadata(notes, QString::fromUtf8(k.key), QString::fromUtf8(k.text));
    EXPECT_EQ(edited, Json::parse(k.expected));
  }
  EXPECT_EQ(ScriptInspector::editedMetadata(Json::object(), QStringLiteral("synopsis"), QStringLiteral("Rain")),
            Json::parse(R"({"synopsis": "Rain"})"));
}

TEST(ScriptInspector, FieldsFollowTheElementAndKeepWhatIsTyped) {
  Json meta = Json::parse(R"({"timing": 90, "synopsis": "Rain"})");
  ScriptBlock block(QStringLiteral("b7"), ScriptElementType::sceneHeading, QStringLiteral("EXT. YARD"), meta);
  // Declared before the inspector, whose callback holds a reference to it, so it is destroyed
  // after the inspector.
  std::vector<Json> sent;
  state::Container container;
  ScriptInspector inspector(container.ref().shared_from_this(), block, [&](const Json& m) { sent.push_back(m); });
  // The element's kind in the author's words, not its stored name.
  const auto* kind = inspector.findChild<QLabel*>(QStringLiteral("scriptInspectorType"));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->text(), "Scene heading");
  QPlainTextEdit* timing = inspector.fieldFor(QStringLiteral("timing"));
  ASSERT_NE(timing, nullptr);
  EXPECT_EQ(timing->objectName(), "b7_timing");
  // A number written by another client shows as its JSON text and stays a number until edited.
  EXPECT_EQ(timing->toPlainText(), "90");
  inspector.fieldFor(QStringLiteral("synopsis"))->setPlainText(QStringLiteral("Rain "));
  // One setPlainText gives one callback, before the call returns and although "Rain " trims to the
  // text already stored.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Json::parse(R"({"timing": 90, "synopsis": "Rain"})"));

  // The stored text did not change, so the trailing blank stays in the field.
  inspector.setBlock(block.copyWith({.metadata = &sent[0]}));
  EXPECT_EQ(inspector.fieldFor(QStringLiteral("synopsis"))->toPlainText(), "Rain ");

  // Another element and back: fresh fields with the stored, trimmed text.
  inspector.setBlock(ScriptBlock(QStringLiteral("other"), ScriptElementType::action));
  EXPECT_EQ(kind->text(), "Action");
  EXPECT_EQ(inspector.fieldFor(QStringLiteral("synopsis"))->toPlainText(), "");
  EXPECT_EQ(inspector.fieldFor(QStringLiteral("synopsis"))->objectName(), "other_synopsis");
  inspector.fieldFor(QStringLiteral("characters"))->setPlainText(QStringLiteral("Ida, Oswin"));
  // Only the new key is sent, so nothing of b7's metadata has carried over to the other element.
  EXPECT_EQ(sent.back(), Json::parse(R"({"characters": "Ida, Oswin"})"));
  // The address is taken afresh because the push_back in between may have moved the vector's
  // elements.
  inspector.setBlock(block.copyWith({.metadata = &sent[0]}));
  EXPECT_EQ(inspector.fieldFor(QStringLiteral("synopsis"))->toPlainText(), "Rain");
}

}  // namespace
}  // namespace qv
