// The word-list spell checker on the installed list: checking a 20,000-word scene (target: under
// 100 ms) and suggesting words for a 7-letter misspelling (target: under 5 ms).
#include "source_dir.h"
#include "studio/services/dictionary_spell_checker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <memory>

namespace {

const QString kListPath = QStringLiteral(QV_SOURCE_DIR "/assets/dictionaries/en_words.txt");

// The checker with its list read, or null when scripts/install-dictionaries has not run.
qv::DictionarySpellChecker* loadedChecker() {
  static std::unique_ptr<qv::DictionarySpellChecker> checker = [] {
    if (!QFile::exists(kListPath)) return std::unique_ptr<qv::DictionarySpellChecker>();
    auto c = std::make_unique<qv::DictionarySpellChecker>(kListPath, nullptr);
    auto loading = c->_ensureLoaded();
    QElapsedTimer waited;
    waited.start();
    while (!c->isLoaded() && waited.elapsed() < 30'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return c->isLoaded() ? std::move(c) : std::unique_ptr<qv::DictionarySpellChecker>();
  }();
  return checker.get();
}

// About 20,000 words of prose: words of the list with punctuation, a possessive now and then and one
// misspelling in thirty.
QString scene() {
  static const char* words[] = {"the",   "lighthouse", "keeper's", "daughter", "walked", "along",   "harbour",
                                "teh",   "evening",    "quietly",  "don't",    "letters", "remembered", "winter",
                                "recieve", "never",    "across",   "stones",   "wrote",  "again",   "whispered",
                                "morning", "beneath",  "silver",   "boats",    "tide",   "against", "window",
                                "slowly",  "gathered"};
  QString text;
  for (int i = 0; i < 20'000; ++i) {
    text += QString::fromLatin1(words[i % 30]);
    text += (i % 17 == 16) ? QStringLiteral(". ") : (i % 100 == 99 ? QStringLiteral("\n") : QStringLiteral(" "));
  }
  return text;
}

void BM_CheckScene(benchmark::State& state) {
  qvbench::targetMs(state, 100);
  qv::DictionarySpellChecker* checker = loadedChecker();
  if (!checker) {
    state.SkipWithError("the word list is missing: run scripts/install-dictionaries");
    return;
  }
  const QString text = scene();
  std::size_t issues = 0;
  for (auto _ : state) {
    auto found = checker->checkLoaded(text);
    issues = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["issues"] = double(issues);
}
BENCHMARK(BM_CheckScene)->Unit(benchmark::kMillisecond);

void BM_SuggestionsForSevenLetters(benchmark::State& state) {
  qvbench::targetMs(state, 5);
  qv::DictionarySpellChecker* checker = loadedChecker();
  if (!checker) {
    state.SkipWithError("the word list is missing: run scripts/install-dictionaries");
    return;
  }
  for (auto _ : state) {
    auto words = checker->suggestionsLoaded(QStringLiteral("recieve"));
    benchmark::DoNotOptimize(words);
  }
}
BENCHMARK(BM_SuggestionsForSevenLetters)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
