/*
 * Computes writing statistics from plain text by spelling rules and short fixed word lists,
 * without any grammar. One list of words feeds the word count, syllables, adverbs, frequent words
 * and passive forms, while a separate split gives the sentences for their count and for the long
 * ones. The average length and reading ease come last because they need the totals of both. The
 * word lists hold lower-case entries, so words are lowered before they are looked up.
 */
#include "studio/services/text_stats.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace qv {

namespace text_stats {
namespace {

// A run of marks is one break: "Wait... go!" splits into "Wait", " go" and an empty piece, which
// the caller drops, leaving two sentences.
const QRegularExpression& sentenceRe() {
  static const QRegularExpression re(QStringLiteral("[.!?]+"));
  return re;
}

// The caller looks up only words of more than three characters, so the shorter entries here have
// no effect on its result.
const QSet<QString>& stopWords() {
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* w :
         {"the", "a", "an", "and", "or", "but", "if", "then", "so", "because", "as", "of", "at", "by", "for", "with",
          "about", "against", "between", "into", "through", "during", "before", "after", "above", "below", "to", "from",
          "up", "down", "in", "out", "on", "off", "over", "under", "again", "further", "once", "here", "there", "when",
          "where", "why", "how", "all", "any", "both", "each", "few", "more", "most", "other", "some", "such", "no",
          "nor", "not", "only", "own", "same", "than", "too", "very", "s", "t", "can", "will", "just", "don", "should",
          "now", "i", "you", "he", "she", "it", "we", "they", "me", "him", "her", "us", "them", "my", "your", "his",
          "its", "our", "their", "this", "that", "these", "those", "am", "is", "are", "was", "were", "be", "been",
          "being", "have", "has", "had", "do", "does", "did", "would", "could", "might", "must", "shall", "what",
          "which", "who", "whom", "while", "said"})
      set.insert(QString::fromLatin1(w));
    return set;
  }();
  return words;
}

const QSet<QString>& beForms() {
  static const QSet<QString> words = {"is", "are", "was", "were", "be", "been", "being", "isn't", "aren't", "wasn't", "weren't"};
  return words;
}

// Participles that the "ed" test in analyze cannot recognise.
const QSet<QString>& irregularParticiples() {
  static const QSet<QString> words = {"seen",   "done",   "gone",   "taken", "given", "written", "broken", "chosen",
                                      "driven", "known",  "shown",  "thrown", "grown", "drawn",  "worn",   "torn",
                                      "born",   "held",   "made",   "told",  "sold",  "built",   "caught", "brought",
                                      "bought", "taught", "found",  "kept",  "left",  "lost",    "meant",  "sent",
                                      "spent",  "hidden", "beaten", "bitten", "forgotten", "frozen", "stolen"};
  return words;
}

bool isAsciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }
bool continuesWord(QChar c) { return isAsciiLetter(c) || c == QLatin1Char('\'') || c == QChar(0x2019); }

// The matches of wordRe, found by one scan: an ASCII letter starts a word, which runs on over letters
// and apostrophes of both kinds.
template <class F>
void forEachWord(QStringView text, F&& found) {
  // An apostrophe continues a word but cannot start one: 'tis gives "tis", while dogs' keeps its
  // last mark.
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (!isAsciiLetter(text[i])) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < n && continuesWord(text[i])) ++i;
    // The view points into the caller's text, so a callback that keeps the word must copy it, as
    // wordsOf does.
    found(text.mid(start, i - start));
  }
}

QStringList wordsOf(const QString& text) {
  QStringList words;
  forEachWord(text, [&](QStringView w) { words << w.toString(); });
  return words;
}

qsizetype countWords(QStringView text) {
  qsizetype count = 0;
  forEachWord(text, [&](QStringView) { ++count; });
  return count;
}

// Counts in order of first appearance.
struct Tally {
  std::vector<WordFrequency> entries;
  // Maps each word to its position in entries. Entries are only ever appended, so the positions
  // stay valid.
  QHash<QString, std::size_t> index;
  void add(const QString& word) {
    auto it = index.constFind(word);
    if (it != index.constEnd()) {
      ++entries[*it].count;
      return;
    }
    // The size before the append is the new entry's position, so this line must come first.
    index.insert(word, entries.size());
    entries.push_back({word, 1});
  }
  std::vector<WordFrequency> top(int minimum, std::size_t limit) const {
    std::vector<WordFrequency> out;
    for (const WordFrequency& e : entries)
      if (e.count >= minimum) out.push_back(e);
    // The stable sort keeps words with equal counts in order of first appearance, which also
    // decides who stays when the limit cuts the list.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    if (out.size() > limit) out.resize(limit);
    return out;
  }
};

// Expects a lower-case letter; y counts as a vowel throughout.
bool isVowel(QChar c) {
  const char16_t u = c.unicode();
  return u == u'a' || u == u'e' || u == u'i' || u == u'o' || u == u'u' || u == u'y';
}

}  // namespace
}  // namespace text_stats

// Counts groups of adjacent vowels and takes one off for a final e: "beautiful" has eau, i and u
// and gives 3; "make" has two groups and gives 1.
int TextStats::_countSyllables(const QString& word) {
  // Over the word's lower-case ASCII letters only, without building them as a text.
  int letters = 0;
  int groups = 0;
  bool previousVowel = false;
  char16_t last = 0;
  for (QChar c : word) {
    char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') u = char16_t(u - u'A' + u'a');
    else if (u >= 0x80) u = c.toLower().unicode();  // e.g. the Kelvin sign lower-cases to k
    // A skipped apostrophe leaves previousVowel as it was, so vowels on both sides of it form one
    // group.
    if (u < u'a' || u > u'z') continue;
    ++letters;
    const bool vowel = text_stats::isVowel(QChar(u));
    if (vowel && !previousVowel) ++groups;
    previousVowel = vowel;
    last = u;
  }
  if (letters == 0) return 0;
  if (letters <= 3) return 1;
  if (last == u'e') --groups;
  // A word such as "free" has one group and loses it to the final e, hence the minimum of 1.
  return std::max(1, groups);
}

TextStats TextStats::analyze(const QString& input) {
  using namespace text_stats;
  const QString text = input.trimmed();
  if (text.isEmpty()) return {};
  TextStats stats;
  const QStringList words = wordsOf(text);
  stats.wordCount = int(words.size());

  QStringList sentences;
  for (const QString& piece : text.split(sentenceRe())) {
    const QString s = piece.trimmed();
    if (!s.isEmpty()) sentences << s;
  }
  // Text made of marks alone, such as "...", leaves no sentence; counting 1 keeps the division for
  // the average valid.
  stats.sentenceCount = sentences.isEmpty() ? 1 : int(sentences.size());

  int syllables = 0;
  Tally adverbs, frequency;
  QStringList lower;
  lower.reserve(words.size());
  for (const QString& word : words) {
    // The lowered word is kept whole for the passive search; only the copy below loses its
    // possessive.
    lower << word.toLower();
    QString clean = lower.back();
    // A trailing possessive ("'s" or "’s") goes.
    if (clean.size() >= 2 && clean.endsWith(QLatin1Char('s')) &&
        (clean.at(clean.size() - 2) == QLatin1Char('\'') || clean.at(clean.size() - 2) == QChar(0x2019)))
      clean.chop(2);
    syllables += _countSyllables(clean);
    // Judged by spelling alone, so "family" is counted like "quickly". The same word can also
    // enter the frequency tally.
    if (clean.size() > 3 && clean.endsWith(QLatin1String("ly"))) adverbs.add(clean);
    if (clean.size() > 3 && !stopWords().contains(clean)) frequency.add(clean);
  }
  // A word counts as overused from its fourth use; adverbs are listed from the first. Both lists
  // stop at 12.
  stats.overusedWords = frequency.top(4, 12);
  stats.topAdverbs = adverbs.top(1, 12);
  // Sums the whole tally, not just the 12 adverbs listed.
  for (const WordFrequency& e : adverbs.entries) stats.adverbCount += e.count;

  for (qsizetype i = 0; i + 1 < lower.size(); ++i) {
    if (!beForms().contains(lower[i])) continue;
    // Looks at most two words past the form of "be": "was quickly taken" counts, "was very quickly
    // taken" does not. The break limits each such form to one hit.
    for (qsizetype j = i + 1; j <= i + 2 && j < lower.size(); ++j) {
      const QString& next = lower[j];
      // The length test keeps "red" and "bed" from passing as participles.
      if ((next.endsWith(QLatin1String("ed")) && next.size() > 3) || irregularParticiples().contains(next)) {
        ++stats.passiveCount;
        break;
      }
    }
  }

  for (const QString& sentence : sentences) {
    // Keeps the first six sentences of 30 words or more, in text order, each cut to 140 UTF-16
    // units plus an ellipsis.
    if (stats.longSentences.size() >= 6) break;
    if (countWords(sentence) < 30) continue;
    stats.longSentences << (sentence.size() > 140 ? sentence.left(140) + QStringLiteral("\u2026") : sentence);
  }

  stats.avgSentenceLength = double(stats.wordCount) / stats.sentenceCount;
  // Text without ASCII letters, such as "123", has no words, and its reading ease keeps the
  // default.
  if (stats.wordCount > 0) {
    // The Flesch reading ease formula: 10 words in one sentence with 15 syllables give 206.835 -
    // 10.15 - 126.9 = 69.785. Very short or very heavy text can leave the scale, so the result is
    // clamped to 0 to 100.
    const double ease =
        206.835 - 1.015 * stats.avgSentenceLength - 84.6 * (double(syllables) / stats.wordCount);
    stats.readingEase = std::clamp(ease, 0.0, 100.0);
  }
  return stats;
}

QString readabilityBand(double ease) {
  if (ease >= 80) return QStringLiteral("Very easy");
  if (ease >= 70) return QStringLiteral("Easy");
  if (ease >= 60) return QStringLiteral("Plain");
  if (ease >= 50) return QStringLiteral("Fairly hard");
  if (ease >= 30) return QStringLiteral("Hard");
  return QStringLiteral("Very hard");
}

}  // namespace qv
