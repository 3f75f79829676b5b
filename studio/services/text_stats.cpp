#include "studio/services/text_stats.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace qv {

namespace text_stats {
namespace {

const QRegularExpression& wordRe() {
  static const QRegularExpression re(QStringLiteral("[A-Za-z][A-Za-z'\u2019]*"));
  return re;
}

const QRegularExpression& sentenceRe() {
  static const QRegularExpression re(QStringLiteral("[.!?]+"));
  return re;
}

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

const QSet<QString>& irregularParticiples() {
  static const QSet<QString> words = {"seen",   "done",   "gone",   "taken", "given", "written", "broken", "chosen",
                                      "driven", "known",  "shown",  "thrown", "grown", "drawn",  "worn",   "torn",
                                      "born",   "held",   "made",   "told",  "sold",  "built",   "caught", "brought",
                                      "bought", "taught", "found",  "kept",  "left",  "lost",    "meant",  "sent",
                                      "spent",  "hidden", "beaten", "bitten", "forgotten", "frozen", "stolen"};
  return words;
}

QStringList wordsOf(const QString& text) {
  QStringList words;
  auto it = wordRe().globalMatch(text);
  while (it.hasNext()) words << it.next().captured(0);
  return words;
}

// Counts in order of first appearance.
struct Tally {
  std::vector<WordFrequency> entries;
  QHash<QString, std::size_t> index;
  void add(const QString& word) {
    auto it = index.constFind(word);
    if (it != index.constEnd()) {
      ++entries[*it].count;
      return;
    }
    index.insert(word, entries.size());
    entries.push_back({word, 1});
  }
  std::vector<WordFrequency> top(int minimum, std::size_t limit) const {
    std::vector<WordFrequency> out;
    for (const WordFrequency& e : entries)
      if (e.count >= minimum) out.push_back(e);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    if (out.size() > limit) out.resize(limit);
    return out;
  }
};

bool isVowel(QChar c) { return QStringLiteral("aeiouy").contains(c); }

}  // namespace
}  // namespace text_stats

int TextStats::_countSyllables(const QString& word) {
  if (word.isEmpty()) return 0;
  QString letters;
  for (QChar c : word.toLower())
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) letters += c;
  if (letters.isEmpty()) return 0;
  if (letters.size() <= 3) return 1;
  int groups = 0;
  bool previousVowel = false;
  for (QChar c : letters) {
    const bool vowel = text_stats::isVowel(c);
    if (vowel && !previousVowel) ++groups;
    previousVowel = vowel;
  }
  if (letters.endsWith(QLatin1Char('e'))) --groups;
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
  stats.sentenceCount = sentences.isEmpty() ? 1 : int(sentences.size());

  static const QRegularExpression possessive(QStringLiteral("['\u2019]s$"));
  int syllables = 0;
  Tally adverbs, frequency;
  for (const QString& word : words) {
    QString clean = word.toLower();
    clean.remove(possessive);
    syllables += _countSyllables(clean);
    if (clean.size() > 3 && clean.endsWith(QLatin1String("ly"))) adverbs.add(clean);
    if (clean.size() > 3 && !stopWords().contains(clean)) frequency.add(clean);
  }
  stats.overusedWords = frequency.top(4, 12);
  stats.topAdverbs = adverbs.top(1, 12);
  for (const WordFrequency& e : adverbs.entries) stats.adverbCount += e.count;

  QStringList lower;
  for (const QString& word : words) lower << word.toLower();
  for (qsizetype i = 0; i + 1 < lower.size(); ++i) {
    if (!beForms().contains(lower[i])) continue;
    for (qsizetype j = i + 1; j <= i + 2 && j < lower.size(); ++j) {
      const QString& next = lower[j];
      if ((next.endsWith(QLatin1String("ed")) && next.size() > 3) || irregularParticiples().contains(next)) {
        ++stats.passiveCount;
        break;
      }
    }
  }

  for (const QString& sentence : sentences) {
    if (stats.longSentences.size() >= 6) break;
    if (wordsOf(sentence).size() < 30) continue;
    stats.longSentences << (sentence.size() > 140 ? sentence.left(140) + QStringLiteral("\u2026") : sentence);
  }

  stats.avgSentenceLength = double(stats.wordCount) / stats.sentenceCount;
  if (stats.wordCount > 0) {
    const double ease =
        206.835 - 1.015 * stats.avgSentenceLength - 84.6 * (double(syllables) / stats.wordCount);
    stats.readingEase = std::clamp(ease, 0.0, 100.0);
  }
  return stats;
}

}  // namespace qv
