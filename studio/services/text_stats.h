#pragma once

// Style statistics of a plain-text excerpt, computed on the device without any AI service: word and
// sentence counts, words per sentence, the Flesch reading ease, adverbs, passive constructions,
// over-used words and over-long sentences. A pure function of its input.

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

struct WordFrequency {
  QString word;  // lower case
  int count = 0;
  bool operator==(const WordFrequency&) const = default;
};

struct TextStats {
  int wordCount = 0;
  int sentenceCount = 0;  // at least 1 for any non-blank text
  double avgSentenceLength = 0;
  double readingEase = 0;  // 0..100
  int adverbCount = 0;     // every occurrence
  std::vector<WordFrequency> topAdverbs;     // at most 12, most frequent first
  int passiveCount = 0;
  std::vector<WordFrequency> overusedWords;  // at most 12 content words used 4 times or more
  QStringList longSentences;                 // at most 6 of 30 words or more, cut to 140 units + "…"

  bool isEmpty() const { return wordCount == 0; }

  static TextStats analyze(const QString& text);
  static int _countSyllables(const QString& word);
};

// The label of a reading ease: "Very easy" from 80, "Easy" from 70, "Plain" from 60, "Fairly hard"
// from 50, "Hard" from 30, else "Very hard".
QString readabilityBand(double readingEase);

}  // namespace qv
