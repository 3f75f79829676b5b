/*
 * Checks the markdown form of a screenplay in both directions: single blocks and block lists are
 * encoded, hand-written text is decoded, and then the two are chained. Scripts are built from
 * short block lists, and decoded ones are compared as "id|type|text" strings, so the md-N ids that
 * decoding gives out are checked along with type and text. The chained tests show what a round
 * trip changes: the ids, the profile, and each type that has no line form of its own.
 */
#include "export/screenplay/markdown_screenplay_codec.h"

#include "platform/json/json.h"
#include "tests/export/screenplay/screenplay_codec_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace screenplay_codec_test;

TEST(MarkdownScreenplayEncode, WritesEachTypeInItsLineForm) {
  struct Case {
    T type;
    const char* text;
    const char* line;
  };
  // A parenthetical is trimmed and then wrapped unless it has both parentheses: " (beat) " stays
  // "(beat)", while "(beat" lacks the closing one and gets a whole new pair, giving "((beat)". In
  // the last case only the first line of a speech gets the "> " prefix, so the line after a line
  // feed stands bare.
  const Case cases[] = {
      {T::sceneHeading, " INT. MILL - DAY ", "# INT. MILL - DAY"},
      {T::character, "guard", "## GUARD"},
      {T::dialogue, "Halt.", "> Halt."},
      {T::transition, "CUT TO:", "@ CUT TO:"},
      {T::parenthetical, "beat", "(beat)"},
      {T::parenthetical, " (beat) ", "(beat)"},
      {T::parenthetical, "(beat", "((beat)"},
      {T::parenthetical, "beat)", "(beat))"},
      {T::action, "  Dust falls.  ", "Dust falls."},
      {T::shot, "ANGLE ON DOOR", "ANGLE ON DOOR"},
      {T::centeredText, "THE END", "THE END"},
      {T::act, "ACT ONE", "ACT ONE"},
      {T::scene, "Scene two", "Scene two"},
      {T::stageDirection, "She exits.", "She exits."},
      {T::songLyric, "La la", "La la"},
      {T::dialogue, "First.\nSecond.", "> First.\nSecond."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The table holds the line alone; encoding ends the text with one line feed, which is added to
    // the expectation here.
    EXPECT_EQ(MarkdownScreenplayCodec::encode(scriptOf({{"b", c.type, c.text}})).toStdString(),
              std::string(c.line) + "\n");
  }
}

TEST(MarkdownScreenplayEncode, SeparatesBlocksByOneEmptyLineAndLeavesOutBlankOnes) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    const char* text;
  };
  // A block counts as blank when its text is only white space, and it leaves neither a line nor a
  // separator. In the third case a, b and e vanish, so h, c and d stand one empty line apart, with
  // no gap doubled where b was. A script with nothing left still gives a single line feed, not an
  // empty string.
  const Case cases[] = {
      {"empty script", {}, "\n"},
      {"only blank blocks", {{"a", T::action, " \n\t "}, {"b", T::dialogue, ""}}, "\n"},
      {"blank blocks between and around",
       {{"a", T::action, "  "},
        {"h", T::sceneHeading, "INT. MILL"},
        {"b", T::action, "\n"},
        {"c", T::character, "Ida"},
        {"d", T::dialogue, "No."},
        {"e", T::transition, " "}},
       "# INT. MILL\n\n## IDA\n\n> No.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MarkdownScreenplayCodec::encode(scriptOf(c.blocks)).toStdString(), c.text);
  }
}

TEST(MarkdownScreenplayDecode, AppliesTheFirstRuleThatFits) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<Block> blocks;
  };
  // A prefix counts only with the blank after it, so "#Scene" and a lone "#" stay action text.
  // Headings and cues lose just the prefix and one blank, so "##  Guard" gives " GUARD", while
  // dialogue and transitions are trimmed at both ends, so ">  No.  " gives "No.". An action
  // paragraph ends at an empty line or a prefixed line; "---" and fence lines are dropped without
  // ending it. In the last case "\r\r" is two line ends, hence an empty line that parts "Dust."
  // from "More.".
  const Case cases[] = {
      {"nothing", "", {}},
      {"blank lines only", " \n\t\n", {}},
      {"each prefix",
       "# INT. MILL\n## Ida\n>  No.  \n@  CUT TO:  \n( beat )\nDust.",
       {{"md-1", T::sceneHeading, "INT. MILL"},
        {"md-2", T::character, "IDA"},
        {"md-3", T::dialogue, "No."},
        {"md-4", T::transition, "CUT TO:"},
        {"md-5", T::parenthetical, "( beat )"},
        {"md-6", T::action, "Dust."}}},
      {"prefixes need their blank; only the prefix leaves a heading or cue",
       "### Note\n#Scene\n#\n>No\n@CUT\n\n##  Guard\n#  Hall",
       {{"md-1", T::action, "### Note\n#Scene\n#\n>No\n@CUT"},
        {"md-2", T::character, " GUARD"},
        {"md-3", T::sceneHeading, " Hall"}}},
      {"plain lines join into one action; rules and fences do not end it",
       "  Dust falls.  \nSlowly.\n---\n```\nMore.\n\nNext.",
       {{"md-1", T::action, "Dust falls.\nSlowly.\nMore."}, {"md-2", T::action, "Next."}}},
      {"a prefixed line ends the paragraph before it",
       "Dust.\n> Cough.\nMore dust.",
       {{"md-1", T::action, "Dust."}, {"md-2", T::dialogue, "Cough."}, {"md-3", T::action, "More dust."}}},
      {"parentheses must close the line", "(beat\nbeat)\n()",
       {{"md-1", T::action, "(beat\nbeat)"}, {"md-2", T::parenthetical, "()"}}},
      {"CR LF and CR end lines like LF", "# HALL\r\nDust.\r\rMore.\rAgain.",
       {{"md-1", T::sceneHeading, "HALL"}, {"md-2", T::action, "Dust."}, {"md-3", T::action, "More.\nAgain."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptDocument document = MarkdownScreenplayCodec::decode(QString::fromUtf8(c.text));
    EXPECT_EQ(document.profile(), ScriptFormatProfile::screen);
    // Ids take part in the comparison: numbering starts at md-1 and counts blocks, not lines, so
    // skipped and joined lines use up no number.
    EXPECT_EQ(describe(document), describe(c.blocks));
    // The described strings leave metadata out, so it needs its own check.
    for (const ScriptBlock& block : document.blocks()) EXPECT_TRUE(block.metadata().empty());
  }
}

TEST(MarkdownScreenplayRoundTrip, KeepsTheTypesItHasLineFormsFor) {
  // The script is written as a stage play on purpose: the text has no place for the profile, so
  // reading gives back screen. The blank block is there to show that it leaves no trace in the
  // numbering.
  const ScriptDocument written = scriptOf({{"s", T::sceneHeading, "INT. MILL - DAY"},
                                           {"a", T::action, "Dust drifts.\nFlour settles."},
                                           {"blank", T::action, "  "},
                                           {"c", T::character, "oswin"},
                                           {"p", T::parenthetical, "smiling"},
                                           {"d", T::dialogue, "Flour everywhere.\nAgain."},
                                           {"t", T::transition, "CUT TO:"},
                                           {"x1", T::shot, "ANGLE ON SACKS"},
                                           {"x2", T::centeredText, "THE END"},
                                           {"x3", T::act, "ACT ONE"},
                                           {"x4", T::scene, "SCENE TWO"},
                                           {"x5", T::stageDirection, "She exits."},
                                           {"x6", T::songLyric, "La la"}},
                                          ScriptFormatProfile::stage);
  const ScriptDocument read = MarkdownScreenplayCodec::decode(MarkdownScreenplayCodec::encode(written));
  EXPECT_EQ(read.profile(), ScriptFormatProfile::screen);
  // Thirteen blocks go in and thirteen come out, but not the same ones: the blank one is gone and
  // the two-line speech has become two. Its second line was written without a prefix, so it reads
  // back as the action md-6. The types from shot to song lyric come back as actions too, and stay
  // separate because encoding puts an empty line between them; without it they would join into one
  // paragraph.
  EXPECT_EQ(describe(read), describe(std::vector<Block>{{"md-1", T::sceneHeading, "INT. MILL - DAY"},
                                                        {"md-2", T::action, "Dust drifts.\nFlour settles."},
                                                        {"md-3", T::character, "OSWIN"},
                                                        {"md-4", T::parenthetical, "(smiling)"},
                                                        {"md-5", T::dialogue, "Flour everywhere."},
                                                        {"md-6", T::action, "Again."},
                                                        {"md-7", T::transition, "CUT TO:"},
                                                        {"md-8", T::action, "ANGLE ON SACKS"},
                                                        {"md-9", T::action, "THE END"},
                                                        {"md-10", T::action, "ACT ONE"},
                                                        {"md-11", T::action, "SCENE TWO"},
                                                        {"md-12", T::action, "She exits."},
                                                        {"md-13", T::action, "La la"}}));
}

TEST(MarkdownScreenplayDecode, ReadsOurOwnFixture) {
  const ScriptDocument document = MarkdownScreenplayCodec::decode(readFixture("lantern_keeper.md"));
  // Indentation inside an action paragraph is kept, as the second line of md-2 shows; only the
  // blanks before the paragraph's first line are dropped.
  EXPECT_EQ(describe(document), describe(std::vector<Block>{{"md-1", T::sceneHeading, "INT. LANTERN ROOM - NIGHT"},
                                                            {"md-2", T::action, "The lamp turns.\n  It never stops."},
                                                            {"md-3", T::character, "TAMSIN ROOK"},
                                                            {"md-4", T::parenthetical, "(whispering)"},
                                                            {"md-5", T::dialogue, "Do you hear that?"},
                                                            {"md-6", T::action, "### Note to self\n#Scene"},
                                                            {"md-7", T::action, "Fenced line"},
                                                            {"md-8", T::transition, "CUT TO:"},
                                                            {"md-9", T::character, " GUARD"}}));
  // Written back and read again, the script is unchanged but for the cue's leading space, which writing trims.
  std::vector<std::string> expected = describe(document);
  // The cue is the last block of the fixture, so replacing the last entry is enough; a block added
  // after it in the fixture would need this changed.
  expected.back() = describe(QStringLiteral("md-9"), T::character, QStringLiteral("GUARD"));
  // The ids still match because no block here is blank or splits when written, and "(whispering)"
  // already has both parentheses, so it is not wrapped again.
  EXPECT_EQ(describe(MarkdownScreenplayCodec::decode(MarkdownScreenplayCodec::encode(document))), expected);
}

}  // namespace
}  // namespace qv
