// Rebuilding the project tree after an edit in a project of 2,000 scenes in 100 chapters with its
// nodes open: the books root, the stable-rebuild decision and the in-place update of the section's
// rows. Target: under 20 ms per rebuild.

#include "client/protocol/definitions/all_records.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/project_tree_model.h"
#include "studio/project/project_tree_structure.h"

#include <benchmark/benchmark.h>

namespace {

qv::Uuid treeBenchId(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

qv::Project largeProject() {
  qv::Draft draft{};
  draft.id = treeBenchId(2);
  draft.name = QStringLiteral("Draft");
  std::vector<qv::Chapter> chapters;
  int next = 100;
  for (int c = 0; c < 100; ++c) {
    qv::Chapter chapter{};
    chapter.id = treeBenchId(next++);
    chapter.title = QStringLiteral("Chapter %1").arg(c);
    chapter.sortOrder = c;
    std::vector<qv::Scene> scenes;
    for (int s = 0; s < 20; ++s) {
      qv::Scene scene{};
      scene.id = treeBenchId(next++);
      scene.title = QStringLiteral("Scene %1").arg(s);
      scene.wordCount = 100;
      scenes.push_back(scene);
    }
    chapter.scenes = std::move(scenes);
    chapters.push_back(std::move(chapter));
  }
  draft.chapters = std::move(chapters);
  qv::Book book{};
  book.id = treeBenchId(1);
  book.title = QStringLiteral("Book");
  book.drafts = std::vector<qv::Draft>{draft};
  qv::Project project{};
  project.id = treeBenchId(3);
  project.books = std::vector<qv::Book>{book};
  return project;
}

void BM_RebuildAfterARenameWithOpenNodesKept(benchmark::State& state) {
  qv::ProjectTreeInputs inputs;
  inputs.project = largeProject();
  QSet<QString> open{treeBenchId(1).toString(), treeBenchId(2).toString()};
  for (const auto& chapter : *(*(*inputs.project->books)[0].drafts)[0].chapters) open.insert(chapter.id.toString());
  qv::TreeSignatureTracker tracker;
  qv::ProjectTreeItemModel model;
  const auto first = qv::buildBooksRoot(inputs);
  tracker.update(qv::TreeSection::books, first, open);
  model.reset(first);
  int round = 0;
  for (auto _ : state) {
    auto& scene = (*(*(*(*inputs.project->books)[0].drafts)[0].chapters)[round % 100].scenes)[round % 20];
    scene.title = QStringLiteral("Renamed %1").arg(++round);
    const auto root = qv::buildBooksRoot(inputs);
    const auto result = tracker.update(qv::TreeSection::books, root, open);
    if (result.replaced) state.SkipWithError("a rename replaced the view");
    benchmark::DoNotOptimize(model.update(root));
  }
}
BENCHMARK(BM_RebuildAfterARenameWithOpenNodesKept)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
