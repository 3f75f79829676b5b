// The word-list engine: what counts as a word, what is correct, what is suggested, and what is
// remembered across runs.

#include "platform/core/errors.h"
#include "studio/services/dictionary_spell_checker.h"
#include "tests/studio/spell_check/word_list_fixture.h"
#include "tests/support/await_task.h"

#include <QtAlgorithms>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;

QStringList wordsAt(const QString& text, const std::vector<SpellingIssue>& issues) {
  QStringList words;
  for (const auto& issue : issues) words << text.mid(issue.start, issue.length);
  return words;
}

TEST(DictionarySpellChecker, ReportsOnlyWordsTheListAndTheirPossessivesLack) {
  WordListFixture f;
  auto checker = f.checker(sampleWords());
  struct Case {
    const char* name;
    QString text;
    QStringList misspelt;
  };
  const Case cases[] = {
      {"one-letter tokens are never reported", QStringLiteral("I x a b the"), {}},
      {"apostrophes and case are normalised", QStringLiteral("Don\u2019t DON'T don't"), {}},
      {"a possessive of a known word", QStringLiteral("the writer's note"), {}},
      {"a plural possessive: the token stops before the apostrophe", QStringLiteral("the writers' note"), {}},
      {"a possessive of an unknown base is one issue", QStringLiteral("the reader's note"), {QStringLiteral("reader's")}},
      {"hyphens split, the single letter is skipped", QStringLiteral("e-mail well-known"), {}},
      {"digits split", QStringLiteral("page2note 3rd"), {QStringLiteral("rd")}},
      {"a word of another script is a token like any other", QStringLiteral("the \u043a\u043e\u0442 is"),
       {QStringLiteral("\u043a\u043e\u0442")}},
      {"letters beyond ASCII", QStringLiteral("CAF\u00c9 caf\u00e9s"), {QStringLiteral("caf\u00e9s")}},
      {"plain misspellings in text order", QStringLiteral("teh quikc brown fox"),
       {QStringLiteral("teh"), QStringLiteral("quikc")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wordsAt(c.text, await(checker->check(c.text))), c.misspelt);
  }
}

TEST(DictionarySpellChecker, IssuesCountUtf16UnitsOfTheText) {
  WordListFixture f;
  auto checker = f.checker(sampleWords());
  // U+1F600 is two UTF-16 units; the word after it starts at 5.
  const QString text = QStringLiteral("the \U0001F600 wrods");
  EXPECT_EQ(await(checker->check(text)), (std::vector<SpellingIssue>{{7, 5}}));
  EXPECT_TRUE(await(checker->check(QString())).empty());
}

TEST(DictionarySpellChecker, ListEntriesAreTrimmedAndThoseWithCapitalsOrCurlyApostrophesNeverMatch) {
  WordListFixture f;
  auto checker = f.checker({QStringLiteral("  spaced \r"), QStringLiteral("Capital"), QStringLiteral("won\u2019t"),
                            QStringLiteral("x")});
  const QString text = QStringLiteral("spaced capital won't");
  EXPECT_EQ(wordsAt(text, await(checker->check(text))), (QStringList{QStringLiteral("capital"), QStringLiteral("won't")}));
}

TEST(DictionarySpellChecker, SuggestsTheClosestWordsNearestFirstThenTheLikeliestSlip) {
  WordListFixture f;
  auto checker = f.checker({QStringLiteral("toe"), QStringLiteral("the"), QStringLiteral("tux"), QStringLiteral("ah"),
                            QStringLiteral("tech"), QStringLiteral("tea"), QStringLiteral("zebra"),
                            QStringLiteral("the")});
  // tea, tech and the are one edit away: the by swapping two letters (the likeliest slip), tea by
  // striking one other key, tech by one more. ah, toe and tux are two: tux's keys lie nearer those
  // typed than toe's, and ah, a letter short, is cut.
  EXPECT_EQ(await(checker->suggestions(QStringLiteral("  Teh "))),
            (QStringList{QStringLiteral("the"), QStringLiteral("tea"), QStringLiteral("tech"), QStringLiteral("tux"),
                         QStringLiteral("toe")}));
  // Eight words one edit from "teh": in the alphabet's order "the" would be cut after the fifth.
  auto wide = f.checker(sampleWords());
  const QStringList offered = await(wide->suggestions(QStringLiteral("teh")));
  ASSERT_EQ(offered.size(), 5);
  EXPECT_EQ(offered.front(), QStringLiteral("the"));
  // A key struck for its neighbour before one far away, whatever the alphabet says: t is beside r.
  auto keys = f.checker({QStringLiteral("pen"), QStringLiteral("ten")});
  EXPECT_EQ(await(keys->suggestions(QStringLiteral("ren"))), (QStringList{QStringLiteral("ten"), QStringLiteral("pen")}));
  EXPECT_TRUE(await(checker->suggestions(QStringLiteral("THE"))).isEmpty()) << "a known word";
  EXPECT_TRUE(await(checker->suggestions(QStringLiteral("qqqqqq"))).isEmpty()) << "farther than two edits from all";
  EXPECT_TRUE(await(checker->suggestions(QStringLiteral("   "))).isEmpty());
}

TEST(DictionarySpellChecker, LearnedWordsAreCorrectNeverSuggestedAndWrittenOnlyWhenNew) {
  WordListFixture f;
  auto checker = f.checker(sampleWords());
  await(checker->learnWord(QStringLiteral(" Thex ")));
  await(checker->learnWord(QStringLiteral("thex")));
  EXPECT_EQ(f.prefs.listWrites, 1);
  EXPECT_EQ(f.prefs.getStringList(QString::fromLatin1(DictionarySpellChecker::kLearnedWordsKey)),
            QStringList{QStringLiteral("thex")});
  EXPECT_TRUE(await(checker->check(QStringLiteral("THEX the"))).empty());
  EXPECT_TRUE(await(checker->suggestions(QStringLiteral("thex"))).isEmpty());
  EXPECT_FALSE(await(checker->suggestions(QStringLiteral("thez"))).contains(QStringLiteral("thex")));

  // A new run reads the learned words back.
  auto restarted = std::make_shared<DictionarySpellChecker>(f.write(sampleWords()), &f.prefs);
  EXPECT_TRUE(await(restarted->check(QStringLiteral("thex"))).empty());
}

TEST(DictionarySpellChecker, IgnoredWordsLastOnlyUntilTheStudioQuits) {
  WordListFixture f;
  auto checker = f.checker(sampleWords());
  checker->ignoreWord(QStringLiteral("Zorbl\u2019s"));
  EXPECT_TRUE(await(checker->check(QStringLiteral("zorbl's"))).empty());
  EXPECT_EQ(f.prefs.listWrites, 0);

  auto restarted = std::make_shared<DictionarySpellChecker>(f.write(sampleWords()), &f.prefs);
  EXPECT_EQ(await(restarted->check(QStringLiteral("zorbl's"))).size(), 1u);
}

TEST(DictionarySpellChecker, AFailingPreferenceStoreNeitherFailsNorForgetsALearnedWord) {
  WordListFixture f;
  f.prefs.setFailWrites(true);
  auto checker = f.checker(sampleWords());
  EXPECT_NO_THROW(await(checker->learnWord(QStringLiteral("glorp"))));
  EXPECT_TRUE(await(checker->check(QStringLiteral("glorp"))).empty());
}

TEST(DictionarySpellChecker, AMissingListFailsEveryCallWithoutRetrying) {
  WordListFixture f;
  DictionarySpellChecker checker(f.dir.filePath(QStringLiteral("absent.txt")), &f.prefs);
  EXPECT_THROW(await(checker.check(QStringLiteral("word"))), Error);
  f.write(sampleWords());  // appears later: the failed load stands for the run
  EXPECT_THROW(await(checker.suggestions(QStringLiteral("word"))), Error);
  EXPECT_THROW(await(checker.learnWord(QStringLiteral("word"))), Error);
  EXPECT_NO_THROW(checker.ignoreWord(QStringLiteral("word")));
  EXPECT_TRUE(await(checker.check(QString())).empty()) << "an empty text needs no list";
}

TEST(DictionarySpellChecker, ConcurrentFirstCallersShareOneLoad) {
  WordListFixture f;
  auto checker = f.checker(sampleWords());
  auto first = checker->check(QStringLiteral("teh"));
  auto second = checker->suggestions(QStringLiteral("teh"));
  auto warmUp = checker->_ensureLoaded();
  EXPECT_EQ(await(std::move(first)).size(), 1u);
  EXPECT_FALSE(await(std::move(second)).isEmpty());
  await(std::move(warmUp));
  EXPECT_TRUE(checker->isLoaded());
}

TEST(DictionarySpellChecker, ACheckerClosedWhileItsListIsReadIsLeftAlone) {
  WordListFixture f;
  auto checker = f.checker(sampleWords());
  auto loading = checker->_ensureLoaded();
  checker.reset();
  // The list may have been read before the checker went (then the load simply finished); otherwise
  // the late result must not reach the freed checker.
  try {
    await(std::move(loading));
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), QStringLiteral("The spell checker was closed"));
  }
}

TEST(DictionarySpellChecker, BoundedEditDistanceIsOptimalStringAlignmentUpToTwo) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  const Case cases[] = {
      {"", "", 0},         {"", "ab", 2},          {"abc", "", 3},   {"teh", "the", 1}, {"abcd", "acbd", 1},
      {"kitten", "sitten", 1}, {"kitten", "sittin", 2}, {"kitten", "sitting", 3},
      // Optimal string alignment edits a substring once: "ca" -> "abc" is 3, not 2.
      {"ca", "abc", 3},    {"abcdef", "abc", 3},   {"abcdef", "abcd", 2}, {"xy", "abcd", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(DictionarySpellChecker::_boundedEditDistance(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
              c.distance);
  }
}

TEST(DictionarySpellChecker, TheCharacterSetFilterNeverPassesOverAWordWithinTwoEdits) {
  // Every word within two edits of another differs from it in at most four character bits, whatever
  // the edits: so the filter that skips words differing in more never loses a suggestion.
  const QStringList words{QStringLiteral("recieve"), QStringLiteral("receive"), QStringLiteral("relieve"),
                          QStringLiteral("recover"), QStringLiteral("revive"),  QStringLiteral("reveire"),
                          QStringLiteral("xyzieve"), QStringLiteral("abcdefg"), QStringLiteral("gfedcba"),
                          QStringLiteral("caf\u00e9s"), QStringLiteral("cafes"),  QStringLiteral("don't"),
                          QStringLiteral("dont"),    QStringLiteral("do"),      QStringLiteral("aab"),
                          QStringLiteral("bba")};
  int close = 0;
  for (const QString& a : words) {
    for (const QString& b : words) {
      if (DictionarySpellChecker::_boundedEditDistance(a, b) > 2) continue;
      ++close;
      SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
      EXPECT_LE(qPopulationCount(DictionarySpellChecker::characterSet(a) ^ DictionarySpellChecker::characterSet(b)), 4u);
    }
  }
  EXPECT_GT(close, int(words.size())) << "the table holds close pairs besides each word with itself";
}

}  // namespace
}  // namespace qv::test
