/*
 * Pins down which faults validateScriptDocument reports for a script, in what order and in what
 * words. Scripts are built in memory by profileScript, whose block ids let an expected fault name
 * its block. One test walks a table of scripts and compares codes and block ids; the other
 * compares whole message texts.
 */
#include "export/screenplay/script_validation.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ScriptElementType;

struct El {
  T type;
  const char* text;
};

// Ids count from zero in list order, so the fifth element is b4; inserting an element ahead of a
// faulty one shifts the id its finding must name.
ScriptDocument profileScript(ScriptFormatProfile profile, std::initializer_list<El> elements) {
  std::vector<ScriptBlock> blocks;
  int n = 0;
  for (const El& e : elements) blocks.emplace_back(QStringLiteral("b%1").arg(n++), e.type, QString::fromUtf8(e.text));
  return ScriptDocument(profile, std::move(blocks));
}

struct Finding {
  const char* code;
  const char* blockId;
};

// Order is part of the expectation: within one block a missing cue comes before a missing FDX
// mapping, and that before a missing heading. A cue lasts through an action but not past a new
// heading, and a whitespace-only action ahead of the heading is no fault.
TEST(ValidateScriptDocument, FindsStructuralFaultsInStepOrder) {
  constexpr auto screen = ScriptFormatProfile::screen;
  constexpr auto stage = ScriptFormatProfile::stage;
  struct Case {
    const char* what;
    ScriptDocument document;
    std::vector<Finding> findings;
  };
  const Case cases[] = {
      {"empty script", profileScript(screen, {}), {}},
      {"cue survives an action",
       profileScript(screen, {{T::sceneHeading, "INT. MILL"}, {T::character, "OSWIN"}, {T::dialogue, "Hi."},
                         {T::action, "He sits."}, {T::dialogue, "Again."}}),
       {}},
      {"heading clears the cue",
       profileScript(screen, {{T::sceneHeading, "INT. MILL"}, {T::character, "OSWIN"}, {T::dialogue, "Hi."},
                         {T::sceneHeading, "EXT. YARD"}, {T::dialogue, "Who?"}}),
       {{"dialogue_without_character", "b4"}}},
      {"parenthetical before any cue",
       profileScript(screen, {{T::sceneHeading, "INT. MILL"}, {T::parenthetical, "(softly)"}}),
       {{"dialogue_without_character", "b1"}}},
      {"stage action before the first act",
       profileScript(stage, {{T::action, "Lights up."}, {T::act, "ACT ONE"}}),
       {{"no_fdx_mapping", "b0"}, {"missing_scene_heading", "b0"}}},
      {"stage parenthetical without cue",
       profileScript(stage, {{T::act, "ACT ONE"}, {T::parenthetical, "(aside)"}}),
       {{"dialogue_without_character", "b1"}, {"no_fdx_mapping", "b1"}}},
      {"blank action before heading, action after",
       profileScript(screen, {{T::action, " \n "}, {T::sceneHeading, "INT. MILL"}, {T::action, "Dust."}}),
       {}},
      {"stage dialogue after a cue", profileScript(stage, {{T::scene, "SCENE 1"}, {T::character, "IDA"}, {T::dialogue, "No."}}),
       {}},
      {"song lyric in a screenplay", profileScript(screen, {{T::sceneHeading, "INT. HALL"}, {T::songLyric, "La la"}}),
       {{"no_fdx_mapping", "b1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto issues = validateScriptDocument(c.document);
    // Ends the test when the counts differ, because the loop below uses one index for both lists;
    // later cases then do not run.
    ASSERT_EQ(issues.size(), c.findings.size());
    for (std::size_t i = 0; i < issues.size(); ++i) {
      EXPECT_EQ(issues[i].code, QString::fromUtf8(c.findings[i].code));
      EXPECT_EQ(issues[i].blockId, QString::fromUtf8(c.findings[i].blockId));
    }
  }
}

TEST(ValidateScriptDocument, MessagesReadAsWritten) {
  // Three blocks give exactly three issues: with no heading anywhere, the action alone is reported
  // for that. The parenthetical is quoted with its outer spaces kept.
  const auto speech = validateScriptDocument(
      profileScript(ScriptFormatProfile::screen, {{T::parenthetical, " (softly) "}, {T::songLyric, "La"}, {T::action, "Fog."}}));
  ASSERT_EQ(speech.size(), 3u);
  EXPECT_EQ(speech[0].message, "Parenthetical \" (softly) \" has no preceding character cue.");
  EXPECT_EQ(speech[1].message, "Song/lyric is not part of the screen profile and has no direct FDX mapping.");
  EXPECT_EQ(speech[2].message, "Action \"...\" appears before the first scene heading.");
  EXPECT_EQ(speech[2].code, "missing_scene_heading");
  const auto stage = validateScriptDocument(profileScript(ScriptFormatProfile::stage, {{T::shot, "Close"}}));
  ASSERT_EQ(stage.size(), 1u);
  EXPECT_EQ(stage[0].message, "Shot is not part of the stage profile and has no direct FDX mapping.");
  EXPECT_EQ(stage[0].toString(),
            "ScriptValidationIssue(no_fdx_mapping: Shot is not part of the stage profile and has no direct FDX mapping.)");
}

}  // namespace
}  // namespace qv
