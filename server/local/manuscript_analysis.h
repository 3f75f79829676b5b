#pragma once

// A developmental critique of a whole book by a language model. The book's text is read in reading order
// (the active draft's chapters and scenes), cut into parts that fit the model's context, each part is
// critiqued on its own, and the critiques are merged, a few at a time, into one report:
// {"summary", "strengths", "concerns", "sections": [{"title", "assessment"}], "nextSteps"}.
// What is here has no network: the relay (ai_relay.*) asks the model.

#include "platform/json/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::server {

class Router;

struct ManuscriptAnalysis {
  // What one model answer may hold, and so how large a report is: a merge reads several of them.
  static constexpr qsizetype kMostSummary = 1000;
  static constexpr qsizetype kMostEntry = 300;
  static constexpr std::size_t kMostEntries = 8;
  static constexpr qsizetype kMostTitle = 80;
  static constexpr qsizetype kMostAssessment = 800;
  // The tokens a model may answer with, kept free of the context with the instructions around a part.
  static constexpr int kReplyTokens = 1024;
  static constexpr int kPromptTokens = 512;
  // A book in more parts than this is refused: so many model calls would take hours.
  static constexpr int kMostParts = 200;

  // The words of one part for a model whose context holds `contextTokens` (an English word is about
  // four thirds of a token); at least 200.
  static int wordsPerPart(int contextTokens);
  // How much report text one merge may read for the same model.
  static qsizetype mergeChars(int contextTokens);
  // The text cut into parts of at most `mostWords` words, in order, each ending at a paragraph's end
  // unless one paragraph alone is longer. Nothing of the text is lost but the white space between parts.
  static QStringList parts(const QString& text, int mostWords);
  // The report in a model's answer: the JSON object between its first "{" and last "}", with text where
  // text belongs, every list entry as text, each part of it bounded as above; none for an answer that
  // holds no such object or an object without any of the report's content.
  static std::optional<Json> reportOf(const QString& modelText);
  // A report made of an answer that is not one: its text, cut short, as the summary.
  static Json summaryOnly(const QString& modelText);
  // The reports joined without a model, for a merge whose answer could not be read: the summaries in
  // order, and each list's entries without repeats, as many as one report holds.
  static Json joined(const std::vector<Json>& reports);
  // Consecutive reports in groups whose JSON text stays within `mostChars`, each group of at least two
  // while there are two, so that every round of merging makes fewer reports.
  static std::vector<std::vector<Json>> groups(const std::vector<Json>& reports, qsizetype mostChars);
};

// The relay's in-process call (AiRelay::kInternalEndpoint, "bookText"): the title and the plain text of
// a book the caller may read, chapter by chapter.
void installManuscriptAnalysisRoutes(Router& router);

}  // namespace qv::server
