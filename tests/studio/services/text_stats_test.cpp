// Style statistics of plain text.

#include "studio/services/text_stats.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Joins with single blanks and leaves none at the end, so the result has exactly the given number
// of words.
QString repeat(const QString& word, int times) {
  QStringList words;
  for (int i = 0; i < times; ++i) words << word;
  return words.join(QLatin1Char(' '));
}

// The ease is 206.835 - 1.015 * words per sentence - 84.6 * syllables per word, held to at most
// 100. "Hello world" has 3 syllables in 2 words, which gives 77.905. Text without words scores 0
// for both average and ease, so nothing is divided by zero.
TEST(TextStats, CountsWordsSentencesAndReadingEase) {
  const struct {
    const char* text;
    int words, sentences;
    double average, ease;
  } cases[] = {
      {"", 0, 0, 0, 0},
      {"  \n\t ", 0, 0, 0, 0},
      {"Hello world", 2, 1, 2.0, 206.835 - 1.015 * 2 - 84.6 * (3.0 / 2)},
      {"123 456.", 0, 1, 0, 0},
      {"?!", 0, 1, 0, 0},
      {"Go", 1, 1, 1.0, 100},  // 121.22 clamped
      {"The cat sat. It ran! Why?", 6, 3, 2.0, 100},
      {"well-known caf\u00E9", 3, 1, 3.0, 100},  // "well", "known", "caf"
      {"caf\u00E9s", 2, 1, 2.0, 100},         // a non-ASCII letter ends a word
  };
  for (const auto& c : cases) {
    const TextStats s = TextStats::analyze(QString::fromUtf8(c.text));
    EXPECT_EQ(s.wordCount, c.words) << c.text;
    EXPECT_EQ(s.sentenceCount, c.sentences) << c.text;
    EXPECT_DOUBLE_EQ(s.avgSentenceLength, c.average) << c.text;
    EXPECT_NEAR(s.readingEase, c.ease, 1e-9) << c.text;
    // Emptiness follows the words, not the sentences: "?!" counts one sentence and is still empty.
    EXPECT_EQ(s.isEmpty(), c.words == 0);
  }
}

// "queue" is one unbroken run of vowels and counts 1. "cake" has two runs, but its final e is
// silent; "the" has no other vowel and still counts 1.
TEST(TextStats, CountsSyllablesByVowelGroups) {
  const struct {
    const char* word;
    int syllables;
  } cases[] = {{"", 0},      {"123", 0},    {"the", 1},       {"cake", 1},     {"table", 1},
               {"rhythm", 1}, {"queue", 1}, {"beautiful", 3}, {"strengths", 1}, {"Lantern", 2}};
  for (const auto& c : cases) EXPECT_EQ(TextStats::_countSyllables(QString::fromUtf8(c.word)), c.syllables) << c.word;
}

TEST(TextStats, FindsAdverbsOverusedWordsAndPassiveConstructions) {
  // The adverb count takes in repeats: three times "quickly" and one "only" make 4. Three uses are
  // too few to be overused.
  TextStats s = TextStats::analyze("quickly quickly quickly only fly");
  EXPECT_EQ(s.adverbCount, 4);  // "only" is an adverb too, "fly" too short
  EXPECT_EQ(s.topAdverbs, (std::vector<WordFrequency>{{"quickly", 3}, {"only", 1}}));
  EXPECT_TRUE(s.overusedWords.empty());

  // All four spellings fold into "mary", which reaches 4 and is listed, while "harbor" stays out
  // at 3.
  s = TextStats::analyze(repeat("harbor", 3) + " Mary's Mary\u2019s mary Mary " + repeat("only", 5));
  EXPECT_EQ(s.overusedWords, (std::vector<WordFrequency>{{"mary", 4}}));  // "only" is a stop word

  const struct {
    const char* text;
    int passive;
  } passives[] = {{"The door was opened.", 1},
                  {"It was very carefully opened.", 0},
                  {"He isn\u2019t seen", 0},
                  {"He isn't seen", 1},
                  {"It was being taken", 2},
                  {"It was red", 0},
                  {"was", 0}};
  for (const auto& c : passives) EXPECT_EQ(TextStats::analyze(QString::fromUtf8(c.text)).passiveCount, c.passive) << c.text;

  QString many;
  // The letter in the middle makes 14 different adverbs, enough to pass the list's limit of 12
  // while the count still reaches 14.
  for (int i = 0; i < 14; ++i) many += QStringLiteral("gently%1ly ").arg(QChar('a' + i));
  s = TextStats::analyze(many);
  EXPECT_EQ(s.topAdverbs.size(), 12u);
  EXPECT_EQ(s.adverbCount, 14);
}

// Thirty words make a sentence long, and the listed text drops the closing full stop.
TEST(TextStats, ListsTheFirstSixLongSentencesCutTo140Units) {
  EXPECT_TRUE(TextStats::analyze(repeat("ab", 29) + ".").longSentences.isEmpty());
  EXPECT_EQ(TextStats::analyze(repeat("ab", 30) + ".").longSentences, QStringList{repeat("ab", 30)});
  // Thirty words, 141 units.
  const QString longWord(141 - 29 * 3, 'z');
  // The 29 short words with their blanks take 29 * 3 = 87 units and the long word 54, one unit
  // over the limit. The ellipsis is added after the 140 units that are kept.
  const QString sentence = repeat("ab", 29) + " " + longWord;
  ASSERT_EQ(sentence.size(), 141);
  EXPECT_EQ(TextStats::analyze(sentence).longSentences, QStringList{sentence.left(140) + "\u2026"});
  QString seven;
  for (int i = 0; i < 7; ++i) seven += repeat("word", 30) + ". ";
  EXPECT_EQ(TextStats::analyze(seven).longSentences.size(), 6);
}

}  // namespace
}  // namespace qv::test
