/*
 * Checks the script model from the bottom up: the names of element types and profiles, the rules
 * each profile sets for moving between types and laying them out, and the block and document
 * values built on them. Names and printed forms are compared word for word, so changing one breaks
 * a test here. Blocks and documents are treated as values: copying leaves the source as it was,
 * and equal ones must hash alike.
 */
#include "export/screenplay/script_document.h"
#include "export/screenplay/script_profile_rules.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ScriptElementType;
using A = ScriptTextAlign;

TEST(ScriptElementType, NamesLabelsAndReadingAreExact) {
  // The first and last entries pin the ends of the list; the loop below then takes each type to
  // its name and back, which fails if two types share a name.
  EXPECT_EQ(kAllScriptElementTypes.front(), T::sceneHeading);
  EXPECT_EQ(kAllScriptElementTypes.back(), T::songLyric);
  for (T type : kAllScriptElementTypes) EXPECT_EQ(scriptElementTypeFromName(scriptElementTypeName(type)), type);
  EXPECT_EQ(scriptElementTypeLabel(T::centeredText), "Centered text");
  EXPECT_EQ(scriptElementTypeLabel(T::songLyric), "Song lyric");
  EXPECT_EQ(toString(T::stageDirection), "ScriptElementType.stageDirection");
  // Reading is exact: other case, underscores, a leading blank, an empty or an unknown name all
  // throw, and none falls back to a default type.
  for (const char* wrong : {"SceneHeading", "scene_heading", " action", "", "lyric"}) {
    SCOPED_TRACE(wrong);
    EXPECT_THROW(scriptElementTypeFromName(QString::fromUtf8(wrong)), ArgumentError);
  }
}

TEST(ScriptFormatProfile, OnlyTheExactWordStageIsAStagePlay) {
  EXPECT_EQ(scriptFormatProfileFromText(QStringLiteral("stage")), ScriptFormatProfile::stage);
  // Unlike an element type name, an unknown profile text does not throw but means screen. Nothing
  // is trimmed or lowercased first, so even "stage " with its trailing blank is read as screen.
  for (const char* text : {"Stage", "STAGE", "stage ", "screen", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(scriptFormatProfileFromText(QString::fromUtf8(text)), ScriptFormatProfile::screen);
  }
  EXPECT_EQ(toString(ScriptFormatProfile::stage), "ScriptFormatProfile.stage");
}

TEST(ScriptProfileRules, TabCycleWrapsAndStrangersStartOrEndIt) {
  const auto& screen = ScriptProfileRules::forProfile(ScriptFormatProfile::screen);
  const auto& stage = ScriptProfileRules::forProfile(ScriptFormatProfile::stage);
  // Compares addresses: asking twice gives the same object, not an equal copy.
  EXPECT_EQ(&screen, &ScriptProfileRules::forProfile(ScriptFormatProfile::screen));
  struct Case {
    const ScriptProfileRules& rules;
    bool forward;
    T from;
    T expected;
  };
  // A type outside the cycle enters it at an end: forward goes to the first entry, backward to the
  // last. On screen, song lyric therefore leads to scene heading, and act leads back to centered
  // text. Action is such a stranger in the stage cycle, so it goes forward to act and back to
  // transition.
  const Case cases[] = {
      {screen, true, T::centeredText, T::sceneHeading}, {screen, false, T::sceneHeading, T::centeredText},
      {screen, true, T::character, T::parenthetical},   {screen, false, T::dialogue, T::parenthetical},
      {screen, true, T::songLyric, T::sceneHeading},     {screen, false, T::act, T::centeredText},
      {stage, true, T::transition, T::act},              {stage, true, T::action, T::act},
      {stage, false, T::action, T::transition},          {stage, true, T::dialogue, T::stageDirection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((toString(c.rules.profile()) + (c.forward ? " next " : " previous ") + toString(c.from)).toStdString());
    EXPECT_EQ(c.forward ? c.rules.nextElement(c.from) : c.rules.previousElement(c.from), c.expected);
  }
}

TEST(ScriptProfileRules, NewElementContinuesTheSpeechAfterCueOrParentheticalAndIsActionElsewhere) {
  for (auto profile : {ScriptFormatProfile::screen, ScriptFormatProfile::stage}) {
    const auto& rules = ScriptProfileRules::forProfile(profile);
    SCOPED_TRACE(toString(profile).toStdString());
    EXPECT_EQ(rules.nextAfter(T::character), T::dialogue);
    EXPECT_EQ(rules.nextAfter(T::parenthetical), T::dialogue);
    // Runs over all types, including those the profile has no layout for, so the rule has an
    // answer for each of them.
    for (T type : kAllScriptElementTypes) {
      if (type == T::character || type == T::parenthetical) continue;
      EXPECT_EQ(rules.nextAfter(type), T::action) << toString(type).toStdString();
    }
  }
}

TEST(ScriptProfileRules, LayoutsPerProfile) {
  const auto& screen = ScriptProfileRules::forProfile(ScriptFormatProfile::screen);
  const auto& stage = ScriptProfileRules::forProfile(ScriptFormatProfile::stage);
  EXPECT_EQ(screen.layouts().size(), 8u);
  EXPECT_EQ(stage.layouts().size(), 7u);
  // A stage play has no layout for action, although action is what nextAfter gives after most
  // types there. Code that looks up the layout of a new element has to handle the missing value.
  EXPECT_EQ(stage.layoutFor(T::action), std::nullopt);
  EXPECT_EQ(stage.layoutFor(T::shot), std::nullopt);
  EXPECT_EQ(screen.layoutFor(T::act), std::nullopt);
  // The same type differs by profile: a transition is right-aligned and uppercase in both, but its
  // first value is 4.5 on screen and 0.0 on stage.
  EXPECT_EQ(screen.layoutFor(T::transition), (ScriptElementLayout{4.5, A::right, true}));
  EXPECT_EQ(stage.layoutFor(T::transition), (ScriptElementLayout{0.0, A::right, true}));
  EXPECT_EQ(stage.layoutFor(T::act), (ScriptElementLayout{0.0, A::center, true}));
  EXPECT_EQ(screen.layoutFor(T::transition)->toString(),
            "ScriptElementLayout(4.5in, ScriptTextAlign.right, upper: true)");
  EXPECT_EQ(screen.layoutFor(T::character)->toString(),
            "ScriptElementLayout(2.0in, ScriptTextAlign.left, upper: true)");
  // The order matters, not just the members: Tab steps through this list, and its two ends are
  // where strangers enter.
  EXPECT_EQ(screen.cycle(), (std::vector<T>{T::sceneHeading, T::action, T::character, T::parenthetical, T::dialogue,
                                            T::transition, T::shot, T::centeredText}));
  EXPECT_NE(screen.layoutFor(T::dialogue)->hash(), screen.layoutFor(T::character)->hash());
}

TEST(ScriptBlock, EqualityAndHashIgnoreMetadataOrderButNotNullEntries) {
  // The two objects get the same entries in opposite order, so both equality and hash have to be
  // independent of it.
  Json first = Json::object();
  first["synopsis"] = "Rain";
  first["timing"] = "2m";
  Json second = Json::object();
  second["timing"] = "2m";
  second["synopsis"] = "Rain";
  const ScriptBlock a(QStringLiteral("b1"), T::action, QStringLiteral("Rain falls."), first);
  const ScriptBlock b(QStringLiteral("b1"), T::action, QStringLiteral("Rain falls."), second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.copyWith(), a);

  // An entry holding null is still an entry: a block with "status" set to null differs from one
  // without "status".
  Json withNull = first;
  withNull["status"] = nullptr;
  // The metadata is handed over by address, so withNull has to live through the call.
  EXPECT_NE(a, a.copyWith({.metadata = &withNull}));

  // The same holds at depth, inside an object within a list. The number 1 also equals 1.0, so the
  // two must hash alike, or equal blocks would land in different places in a hash table.
  Json nestedA = Json::parse(R"({"fdxAttributes": {"x": 1, "y": [1, {"p": 2, "q": 3}]}})");
  Json nestedB = Json::parse(R"({"fdxAttributes": {"y": [1, {"q": 3, "p": 2}], "x": 1.0}})");
  const ScriptBlock n1(QStringLiteral("n"), T::action, {}, nestedA);
  const ScriptBlock n2(QStringLiteral("n"), T::action, {}, nestedB);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(n1.hash(), n2.hash());

  struct Case {
    const char* what;
    ScriptBlock other;
  };
  // Each case changes one part and keeps the rest, so a comparison that forgets a part fails under
  // that part's name. The text differs only by its final full stop, and the last block has no
  // metadata.
  const Case differing[] = {
      {"id", a.copyWith({.id = QStringLiteral("b2")})},
      {"type", a.copyWith({.type = T::shot})},
      {"text", a.copyWith({.text = QStringLiteral("Rain falls")})},
      {"metadata", ScriptBlock(QStringLiteral("b1"), T::action, QStringLiteral("Rain falls."))},
  };
  for (const Case& c : differing) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(a, c.other);
  }
}

TEST(ScriptBlock, CopyWithKeepsWhatIsNotGivenAndPrints) {
  Json meta = Json::object();
  meta["beatTag"] = "midpoint";
  const ScriptBlock block(QStringLiteral("x"), T::sceneHeading, QStringLiteral("INT. BARN - NIGHT"), meta);
  const ScriptBlock retyped = block.copyWith({.type = T::shot});
  EXPECT_EQ(retyped.id(), "x");
  EXPECT_EQ(retyped.text(), "INT. BARN - NIGHT");
  EXPECT_EQ(retyped.metadata().at("beatTag"), "midpoint");
  // The copy was retyped to shot; the block it came from must still be a heading.
  EXPECT_EQ(block.type(), T::sceneHeading);
  EXPECT_EQ(block.toString(), "ScriptBlock(x, sceneHeading, \"INT. BARN - NIGHT\")");
  // Metadata that was not given is an empty object rather than null, so it can be searched for
  // keys without a check first.
  EXPECT_TRUE(ScriptBlock(QStringLiteral("e"), T::action).metadata().is_object());
}

TEST(ScriptDocument, EqualityHashAndPrint) {
  const std::vector<ScriptBlock> blocks{ScriptBlock(QStringLiteral("1"), T::sceneHeading),
                                        ScriptBlock(QStringLiteral("2"), T::action),
                                        ScriptBlock(QStringLiteral("3"), T::character)};
  const ScriptDocument doc(ScriptFormatProfile::screen, blocks);
  EXPECT_EQ(doc.toString(), "ScriptDocument(screen, 3 blocks)");
  EXPECT_EQ(doc, ScriptDocument(ScriptFormatProfile::screen, blocks));
  EXPECT_EQ(doc.hash(), ScriptDocument(ScriptFormatProfile::screen, blocks).hash());
  EXPECT_NE(doc, ScriptDocument(ScriptFormatProfile::stage, blocks));
  // The same three blocks in another order make a different document.
  EXPECT_NE(doc, doc.copyWithBlocks({blocks[1], blocks[0], blocks[2]}));
  // An empty list replaces the blocks with none, it does not mean "keep them"; only the profile
  // carries over.
  EXPECT_EQ(doc.copyWithBlocks({}).profile(), ScriptFormatProfile::screen);
}

}  // namespace
}  // namespace qv
