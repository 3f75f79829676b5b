// The word diff between a snapshot and the current text of its scene.

#include "platform/json/json.h"
#include "platform/richtext/attributes.h"
#include "studio/manuscript/revision_diff.h"

#include <nlohmann/json.hpp>

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace revision_diff;
// Not the local store's operation kind (studio/local/op_type.h), which other tests bring in.
using revision_diff::OpType;

// "=tok", "-tok", "+tok" joined by "|".
QString describe(const std::vector<DiffOp>& ops) {
  QStringList out;
  for (const DiffOp& op : ops)
    out << (op.type == OpType::equal ? "=" : op.type == OpType::remove ? "-" : "+") + op.text;
  return out.join("|");
}

// Wraps the text as a stored rich-text document with a single insert: doc("a\n") is
// [{"insert":"a\n"}].
QString doc(const char* text) {
  return QString::fromUtf8(dumpJson(Json::array({Json{{"insert", text}}})));
}

// Each row goes through extractText() and then computeDiff(), so it covers reading the stored
// content as well as comparing it. Runs of white space are tokens of their own, and a document's
// trailing white space is cut before the comparison, which is why no expected list ends with a
// line break.
TEST(RevisionDiff, WordDiffTable) {
  struct Case {
    const char* name;
    std::optional<QString> snapshot;
    std::optional<QString> current;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"identical", doc("The sea was calm\n"), doc("The sea was calm\n"), "=The|= |=sea|= |=was|= |=calm"},
      {"one word replaced", doc("the grey sea\n"), doc("the blue sea\n"), "=the|= |-grey|+blue|= |=sea"},
      {"spacing only", doc("a b\n"), doc("a  b\n"), "=a|- |+  |=b"},
      {"case matters", doc("The end\n"), doc("the end\n"), "-The|+the|= |=end"},
      {"plain-text snapshot", QStringLiteral("Old words stay"), doc("Old words stay put\n"),
       "=Old|= |=words|= |=stay|+ |+put"},
      {"trailing white space is no change", doc("Calm sea  \n\n"), doc("Calm sea\n"), "=Calm|= |=sea"},
      {"current side gone", doc("Only this\n"), std::nullopt, "-Only|- |-this"},
      {"both empty", QStringLiteral(""), std::nullopt, ""},
      {"an insertion inside a stretch", doc("one two three\n"), doc("one 2 two three\n"),
       "=one|+ |+2|= |=two|= |=three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(computeDiff(extractText(c.snapshot), extractText(c.current))).toStdString(), c.expected);
  }
}

TEST(RevisionDiff, StoredContentIsReadAsDeltaOnlyWhenItIsAListOfMaps) {
  // The image's insert is a map and adds no text, so "Cape " and "Horn \n" join to "Cape Horn \n",
  // whose trailing white space is then cut.
  const QString withEmbed = QString::fromUtf8(
      dumpJson(Json::array({Json{{"insert", "Cape "}}, Json{{"insert", Json{{"image", "x.png"}}}},
                            Json{{"insert", "Horn \n"}}})));
  EXPECT_EQ(extractText(withEmbed), "Cape Horn");
  EXPECT_EQ(extractText(QStringLiteral("{\"insert\":\"x\"}")), "{\"insert\":\"x\"}");
  // A single entry that is no map turns the whole string into plain text, returned as it stands.
  // The next check shows that plain text also keeps its trailing spaces.
  EXPECT_EQ(extractText(QStringLiteral("[{\"insert\":\"a\"},\"b\"]")), "[{\"insert\":\"a\"},\"b\"]");
  EXPECT_EQ(extractText(QStringLiteral("not json  ")), "not json  ");
  EXPECT_EQ(extractText(std::nullopt), "");
}

TEST(RevisionDiff, TokensSpellTheTextAndSplitAtEcmaScriptWhiteSpace) {
  // QChar::isSpace() does count U+0085 as white space, so a tokenizer built on it would split "c"
  // from "d" and fail here. The two U+2003 stay together as one token.
  const QString text = QStringLiteral("a\u00A0b\u2003\u2003c\u0085d");  // U+0085 is no white space here
  const auto tokens = tokenize(text);
  EXPECT_EQ(QStringList(tokens.begin(), tokens.end()).join("|"), QStringLiteral("a|\u00A0|b|\u2003\u2003|c\u0085d"));
  EXPECT_EQ(countSnapshotWords(QStringLiteral("  one two\n three ")), 3);
  EXPECT_EQ(countSnapshotWords(QStringLiteral(" \n ")), 0);
  EXPECT_EQ(countSnapshotWords(std::nullopt), 0);
}

TEST(RevisionDiff, SidesMarkRemovedAndAddedTokensAndEndWithALineBreak) {
  const auto ops = computeDiff(QStringLiteral("the grey sea"), QStringLiteral("the blue sea"));
  const Delta left = buildDocument(buildLeftDelta(ops));
  const Delta right = buildDocument(buildRightDelta(ops));
  const Attributes red = Attributes().with("color", Json("#EF5350")).with("background", Json("#33EF5350"));
  const Attributes green = Attributes().with("color", Json("#4CAF50")).with("background", Json("#334CAF50"));
  // The left side takes the equal and removed tokens, the right side the equal and added ones.
  // Neighbouring tokens with the same attributes come out as one run: "the" and " " as "the ".
  EXPECT_EQ(left, Delta().insert("the ").insert("grey", red).insert(" sea\n"));
  EXPECT_EQ(right, Delta().insert("the ").insert("blue", green).insert(" sea\n"));
  // Identical texts carry no marks at all; no operation at all is one line break.
  EXPECT_EQ(buildDocument(buildLeftDelta(computeDiff("calm", "calm"))), Delta().insert("calm\n"));
  EXPECT_EQ(buildDocument(buildRightDelta({})), Delta().insert("\n"));
  EXPECT_EQ(buildDocument(Delta().insert("ends\n")), Delta().insert("ends\n"));
}

// Random texts over a small vocabulary, so that they share many tokens.
QString randomText(QRandomGenerator& random, int words) {
  // The blank entries merge with the separators into longer white-space tokens: "a", "  ", "road"
  // joined by single spaces has four spaces in the middle.
  static const QStringList vocabulary = {"salt", "road", "the", "wind", "  ", "a", "harbour", "\n", "light"};
  QStringList out;
  for (int i = 0; i < words; ++i) out << vocabulary[int(random.bounded(vocabulary.size()))];
  return out.join(random.bounded(4) == 0 ? "  " : " ");
}

TEST(RevisionDiff, BeyondTheCellBoundTheLinearDiffRebuildsBothTextsWithAsManyMatches) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  QRandomGenerator random(20261217);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const QString oldText = randomText(random, int(random.bounded(1, 60)));
    QString newText = oldText;
    // A few edits: replaced, inserted and removed stretches.
    for (int e = 0; e < 4; ++e) {
      // The bound is kept at one or more for the case that earlier edits emptied the text.
      const int at = int(random.bounded(qMax(1, int(newText.size()))));
      // Length 0 makes a pure insertion, and an empty replacement a pure removal. The cut may
      // split a word or reach past the end, where QString stops it.
      const int length = int(random.bounded(8));
      newText.replace(at, length, randomText(random, int(random.bounded(3))));
    }
    const auto exact = computeDiff(oldText, newText);
    // A cell bound of 0 forces the linear diff even on these short texts.
    const auto linear = computeDiff(oldText, newText, 0);
    QString left, right;
    int linearMatches = 0, exactMatches = 0;
    for (const DiffOp& op : linear) {
      if (op.type != OpType::insert) left += op.text;
      if (op.type != OpType::remove) right += op.text;
      if (op.type == OpType::equal) ++linearMatches;
    }
    // The numbers of matches are compared, not the operations, since two longest common
    // subsequences may pick different tokens.
    for (const DiffOp& op : exact)
      if (op.type == OpType::equal) ++exactMatches;
    EXPECT_EQ(left, oldText);
    EXPECT_EQ(right, newText);
    EXPECT_EQ(linearMatches, exactMatches);  // a longest common subsequence either way
    // Removed tokens come before added ones in every changed stretch.
    for (std::size_t i = 1; i < linear.size(); ++i)
      EXPECT_FALSE(linear[i - 1].type == OpType::insert && linear[i].type == OpType::remove);
  }
}

TEST(RevisionDiff, TwoLongScenesDiffWithoutTheFullTable) {
  // Two 20,000-word texts: the full table would hold 1.6 billion cells.
  QStringList words;
  // The words repeat after 977, so each occurs about twenty times and the diff cannot rely on
  // unique words.
  for (int i = 0; i < 20000; ++i) words << QStringLiteral("w%1").arg(i % 977);
  const QString oldText = words.join(' ');
  words[100] = "changed";
  words[15000] = "again";
  const QString newText = words.join(' ');
  const auto ops = computeDiff(oldText, newText);
  // Word n is token 2n, as a space stands between words, so w100 is token 200. Operation 199 is
  // the space before it, 200 and 201 are its replacement, and 202 is the space after.
  EXPECT_EQ(describe({ops.begin() + 199, ops.begin() + 203}).toStdString(), "= |-w100|+changed|= ");
  int changes = 0;
  for (const DiffOp& op : ops) changes += op.type != OpType::equal;
  // Two replaced words, each one removal and one insertion.
  EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace qv::test
