// Decoding a large project reply into records, and writing it back, against the bare JSON parser and
// writer on the same text: the record form should cost no more than the JSON work it rides on.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/record_codec.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <string>

namespace {
using namespace qv;

// Steps through the 14 words by threes, and since 3 and 14 share no factor, a text uses the whole
// list before a word comes round again. The seed only chooses between two starts, index 0 when
// even and index 7 when odd: prose(0, 4) gives "the quietly letters toward." Zero words still
// leave the full stop.
QString prose(int seed, int words) {
  static const char* kWords[] = {"the",   "harbour", "lantern", "quietly", "über",   "storm",  "letters",
                                 "Maren", "walked",  "toward",  "café",    "silver", "before", "dawn"};
  QString out;
  for (int i = 0; i < words; ++i) {
    if (i) out += QLatin1Char(' ');
    // Two of the words hold non-ASCII letters, so the literals are read as UTF-8; they also put
    // multi-byte characters into the JSON text.
    out += QString::fromUtf8(kWords[(seed * 7 + i * 3) % 14]);
  }
  return out + QLatin1Char('.');
}

// The cast comes before the product because 36 steps of 61,000,123 microseconds already pass the
// range of a 32-bit int, and the project below counts up to 4,210 steps.
Timestamp at(int n) { return Timestamp::fromMicros(1'700'000'000'000'000 + std::int64_t(n) * 61'000'123); }

// Two books of two drafts, each of 25 chapters with 20 scenes: 2,000 scenes in all.
Project syntheticProject() {
  Project project{.name = "The Lantern Quartet", .createdAt = at(0), .authorId = Uuid::mint()};
  project.description = prose(1, 40);
  project.updatedAt = at(1);
  // The list has to exist before the loop pushes into it through the arrow; the drafts, chapters
  // and scenes below need the same step at their own level.
  project.books.emplace();
  int n = 0;
  for (int b = 0; b < 2; ++b) {
    Book book{.projectId = project.id, .title = QStringLiteral("Book %1").arg(b + 1), .status = "drafting",
              .sortOrder = b, .createdAt = at(++n)};
    book.subtitle = prose(b, 6);
    book.genre = "Literary";
    book.targetWordCount = 90'000;
    book.drafts.emplace();
    for (int d = 0; d < 2; ++d) {
      Draft draft{.bookId = book.id, .name = QStringLiteral("Draft %1").arg(d + 1), .version = d + 1,
                  .status = "active", .isActive = d == 1, .isLocked = false, .wordCount = 84'000,
                  .createdAt = at(++n)};
      draft.updatedAt = at(++n);
      draft.chapters.emplace();
      for (int c = 0; c < 25; ++c) {
        Chapter chapter{.draftId = draft.id, .title = QStringLiteral("Chapter %1").arg(c + 1), .chapterNumber = c + 1,
                        .sortOrder = c, .wordCount = 3'400, .createdAt = at(++n)};
        chapter.summary = prose(c, 30);
        chapter.updatedAt = at(++n);
        chapter.scenes.emplace();
        for (int s = 0; s < 20; ++s) {
          Scene scene{.chapterId = chapter.id, .contentId = Uuid::mint(), .title = prose(s + c, 4),
                      .sceneNumber = s + 1, .sortOrder = s, .status = "draft", .wordCount = 170 + s,
                      .createdAt = at(++n)};
          scene.summary = prose(s * 3 + c, 45);
          scene.povCharacter = "Maren";
          scene.location = "The harbour café";
          scene.timelineLabel = "Day 3, before dawn";
          scene.sceneType = "action";
          scene.targetWordCount = 1'500;
          scene.characterCount = 950 + s;
          scene.notes = prose(s + 11, 20);
          scene.updatedAt = at(++n);
          chapter.scenes->push_back(std::move(scene));
        }
        draft.chapters->push_back(std::move(chapter));
      }
      book.drafts->push_back(std::move(draft));
    }
    // A record moves into its parent only after its own children are in and have taken its id,
    // since the local is not to be read after the move.
    project.books->push_back(std::move(book));
  }
  return project;
}

// Built on the first call and kept for the life of the process, so the four benchmarks work on the
// same bytes. They call it before their timed loops, which keeps the building of the records out
// of the measurement.
const std::string& projectText() {
  static const std::string text = toJson(syntheticProject()).dump();
  return text;
}

void BM_BareParse(benchmark::State& state) {
  qvbench::reference(state);
  const std::string& text = projectText();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_DecodeRecords(benchmark::State& state) {
  qvbench::peer(state, "BM_BareParse", 2);
  const std::string& text = projectText();
  // The parse is timed along with the decoding, so the limit of 2 covers both: if the bare parse
  // takes 10 ms, this may take 20, which leaves the records about as much time as the JSON itself.
  for (auto _ : state) benchmark::DoNotOptimize(Protocol::instance().deserialize<Project>(Json::parse(text)));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_BareDump(benchmark::State& state) {
  qvbench::reference(state);
  const Json json = Json::parse(projectText());
  for (auto _ : state) benchmark::DoNotOptimize(json.dump());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(projectText().size()));
}

void BM_EncodeRecords(benchmark::State& state) {
  qvbench::peer(state, "BM_BareDump", 2);
  const Project project = fromJson<Project>(Json::parse(projectText()));
  // Checks the round trip once, untimed, before the speed of writing is measured. On a mismatch
  // SkipWithError makes the loop below run zero times, and the benchmark reports the message in
  // place of a time.
  if (toJson(project).dump() != projectText()) state.SkipWithError("the records do not write the text back");
  for (auto _ : state) benchmark::DoNotOptimize(toJson(project).dump());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(projectText().size()));
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
