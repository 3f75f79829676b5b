/*
 * Checks how the screenplay board's beats are read, cut out of a script and filtered, all on
 * values in memory. Statuses go from metadata JSON to the enum and back. Small scripts go through
 * buildScreenplayBeats, which starts a beat at each opening element and gathers what follows up to
 * the next one. The filter test skips that step and works on beats written out by hand, so a fault
 * in cutting does not reach it.
 */
#include "studio/screenplay/screenplay_beats.h"

#include "export/screenplay/screenplay_paginator.h"
#include "platform/json/json.h"
#include "tests/studio/screenplay/script_samples.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::el;
using test::scriptOf;
using test::words;

using T = ScriptElementType;
using S = ScreenplayBeatStatus;

TEST(ScreenplayBeatStatus, ReadsStoredValuesExactlyAndUntrimmed) {
  struct Case {
    const char* json;
    S expected;
  };
  // Only the exact lower-case words count. Anything else, a number or null included, reads as
  // outline. Both "final" and "finalised" are read, but only "final" is written.
  const Case cases[] = {
      {R"("draft")", S::draft},       {R"("revised")", S::revised},     {R"("final")", S::finalised},
      {R"("finalised")", S::finalised}, {R"("outline")", S::outline},   {R"("Final")", S::outline},
      {R"("FINALISED")", S::outline}, {R"("Draft")", S::outline},       {R"(" draft")", S::outline},
      {R"("draft ")", S::outline},    {R"("")", S::outline},            {"2", S::outline},
      {"3.5", S::outline},            {"null", S::outline},             {"true", S::outline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(screenplayBeatStatusFromMetadata(parseJson(c.json)), c.expected);
  }
  // Both lists follow the order of kAllScreenplayBeatStatuses and are indexed along with it, so a
  // new status needs an entry in each.
  const QStringList written{"outline", "draft", "revised", "final"};
  const QStringList labels{"Outline", "Draft", "Revised", "Final"};
  for (std::size_t i = 0; i < kAllScreenplayBeatStatuses.size(); ++i) {
    EXPECT_EQ(screenplayBeatStatusValue(kAllScreenplayBeatStatuses[i]), written[qsizetype(i)]);
    EXPECT_EQ(screenplayBeatStatusLabel(kAllScreenplayBeatStatuses[i]), labels[qsizetype(i)]);
    // What the board writes it reads back as the same status.
    EXPECT_EQ(screenplayBeatStatusFromMetadata(Json(written[qsizetype(i)].toStdString())), kAllScreenplayBeatStatuses[i]);
  }
}

TEST(ScreenplayBeats, OneBeatPerOpenerWithItsOwnElementsOnly) {
  const ScriptDocument script = scriptOf({
      el("pre", T::action, words(400)),  // before the first opener: in no beat
      el("h1", T::sceneHeading, QStringLiteral("  INT. FERRY - NIGHT  "),
         R"({"status": "revised", "beatTag": " storm ", "summary": "  ", "other": 1})"),
      el("h2", T::sceneHeading, QStringLiteral("   ")),  // straight after the first
      el("a2", T::action, words(900)),
      el("act", T::act, QStringLiteral("ACT TWO"), R"({"status": 4, "summary": 12})"),
      el("sc", T::scene, QString(), R"({"beatTag": "storm", "status": "final"})"),
      el("c", T::character, QStringLiteral("MAE")),
      el("d", T::dialogue, QStringLiteral("Hold on.")),
  });
  const std::vector<ScreenplayBeat> beats = buildScreenplayBeats(script);
  ASSERT_EQ(beats.size(), 4u);

  // Title and tag are trimmed, a blank summary counts as none and the unknown key "other" is
  // ignored.
  EXPECT_EQ(beats[0], (ScreenplayBeat{"h1", "INT. FERRY - NIGHT", QStringLiteral("storm"), std::nullopt, S::revised, 1}));
  EXPECT_EQ(beats[1].title, "(untitled beat)");
  // A status that is not a string falls back to outline, while a numeric summary is kept as its
  // text.
  EXPECT_EQ(beats[2], (ScreenplayBeat{"act", "ACT TWO", std::nullopt, QStringLiteral("12"), S::outline, 1}));
  EXPECT_EQ(beats[3], (ScreenplayBeat{"sc", "(untitled beat)", QStringLiteral("storm"), std::nullopt, S::finalised, 1}));

  // The long action counts toward its own beat only, as a script of that span alone would.
  const ScriptDocument span = scriptOf({el("h2", T::sceneHeading, QStringLiteral("   ")), el("a2", T::action, words(900))});
  // More than one page is asked first, so that the comparison below cannot pass on two counts of
  // 1.
  EXPECT_GT(beats[1].pages, 1);
  EXPECT_EQ(beats[1].pages, int(ScreenplayPaginator::paginate(span).size()));

  EXPECT_TRUE(buildScreenplayBeats(scriptOf({el("a", T::action, words(3)), el("t", T::transition, "CUT TO:")})).empty());
  EXPECT_TRUE(buildScreenplayBeats(scriptOf({})).empty());
}

TEST(ScreenplayBeats, FiltersByStatusExactTagAndUnplanned) {
  const std::vector<ScreenplayBeat> beats{
      {"a", "A", QStringLiteral("Storm"), std::nullopt, S::draft, 1},
      {"b", "B", QStringLiteral("storm"), QStringLiteral("Mae jumps"), S::outline, 2},
      {"c", "C", std::nullopt, std::nullopt, S::draft, 1},
      {"d", "D", std::nullopt, QStringLiteral("Quiet"), S::finalised, 1},
      {"e", "E", std::nullopt, std::nullopt, S::outline, 3},
  };
  const auto ids = [&](const ScreenplayBeatFilter& filter) {
    QStringList passed;
    for (const ScreenplayBeat& beat : filterScreenplayBeats(beats, filter)) passed << beat.id;
    return passed.join(u',');
  };
  struct Case {
    const char* name;
    ScreenplayBeatFilter filter;
    const char* expected;
  };
  // The conditions must all hold. Unplanned means neither tag nor summary, whatever the status, so
  // asking for it together with a tag passes nothing: b is an outline tagged storm, but its tag
  // makes it planned.
  const Case cases[] = {
      {"everything", {}, "a,b,c,d,e"},
      {"a status", {S::draft}, "a,c"},
      {"a tag matches exactly", {std::nullopt, QStringLiteral("storm")}, "b"},
      {"a tag nobody has", {std::nullopt, QStringLiteral("calm")}, ""},
      {"unplanned", {std::nullopt, std::nullopt, true}, "c,e"},
      {"unplanned drafts", {S::draft, std::nullopt, true}, "c"},
      {"all three", {S::outline, QStringLiteral("storm"), true}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(c.filter), QString::fromUtf8(c.expected));
  }
  // Tags differing only in case stay apart.
  EXPECT_EQ(screenplayBeatTags(beats), (QStringList{"Storm", "storm"}));
}

}  // namespace
}  // namespace qv
