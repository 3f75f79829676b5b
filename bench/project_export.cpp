// The whole-project archive of a full project (target under 400 ms in Release, reported as the
// counter target_ms): three books of 100,000 words in rich text, 1,000 world nodes and 300 planning
// items among which a 2,000-node mind map and a 500-event timeline.

#include "bench/sample_words.h"
#include "export/project/project_export_generator.h"

#include <benchmark/benchmark.h>

namespace {

using qv::bench::seaWords;

// A scene of `wordCount` words: paragraphs of 60 words with one bold word, and a heading.
QString sceneDelta(int wordCount, int seed) {
  // In a Delta, a line's block format sits on its newline, so the header attribute goes on the
  // "\n" insert and not on the text before it.
  QString ops = QStringLiteral("[{\"insert\":\"Part %1\"},{\"insert\":\"\\n\",\"attributes\":{\"header\":2}}").arg(seed);
  // Each pass writes one paragraph of up to 60 words, counting the bold "Mara": 150 words give
  // paragraphs of 60, 60 and 30. The words go into the JSON unescaped, so seaWords must return no
  // quotes or backslashes.
  for (int written = 0; written < wordCount; written += 60) {
    ops += QStringLiteral(",{\"insert\":\"Mara \",\"attributes\":{\"bold\":true}},{\"insert\":\"%1\\n\"}")
               .arg(seaWords(std::min(60, wordCount - written) - 1, seed + written));
  }
  return ops + QLatin1Char(']');
}

// Builds the whole input in memory. No id is set here: contents, parents and folders are linked by
// the id each record has once constructed, so those ids must differ.
qv::ProjectExportInput project() {
  qv::ProjectExportInput input;
  input.project.name = QStringLiteral("Salt Road Saga");
  std::vector<qv::Book> books;
  constexpr int chaptersPerBook = 20;
  constexpr int scenesPerChapter = 4;
  // The 100,000 words are shared by all three books: 100000 / 240 scenes is 416, plus 1 to make up
  // for the integer division, so 240 × 417 = 100,080 words.
  constexpr int wordsPerScene = 100000 / (3 * chaptersPerBook * scenesPerChapter) + 1;
  for (int b = 0; b < 3; ++b) {
    qv::Book book{};
    book.title = QStringLiteral("Book of Tides %1").arg(b + 1);
    book.sortOrder = b;
    qv::Draft draft{};
    draft.name = QStringLiteral("First draft");
    std::vector<qv::Chapter> chapters;
    for (int c = 0; c < chaptersPerBook; ++c) {
      qv::Chapter chapter{};
      chapter.title = QStringLiteral("Crossing %1").arg(c + 1);
      chapter.sortOrder = c;
      std::vector<qv::Scene> scenes;
      for (int s = 0; s < scenesPerChapter; ++s) {
        qv::Scene scene{};
        scene.title = QStringLiteral("Scene %1").arg(s + 1);
        scene.sortOrder = s;
        // The seed is different for every scene, since c * 10 + s stays below 1000 and s below 10:
        // book 1, chapter 2, scene 3 gives 1023. The text is found again through scene.id, which
        // the copy pushed below keeps.
        input.sceneContents[scene.id] = sceneDelta(wordsPerScene, b * 1000 + c * 10 + s);
        scenes.push_back(scene);
      }
      chapter.scenes = std::move(scenes);
      chapters.push_back(std::move(chapter));
    }
    draft.chapters = std::move(chapters);
    book.drafts = std::vector<qv::Draft>{draft};
    books.push_back(std::move(book));
  }
  input.project.books = std::move(books);

  // Twenty folders of fifty nodes, each fifth node holding the next four.
  for (int f = 0; f < 20; ++f) {
    qv::WorldNode folder{};
    folder.name = QStringLiteral("Region %1").arg(f);
    folder.type = qv::WorldNodeType::folder;
    folder.sortOrder = f;
    input.worldNodes.push_back(folder);
    const qv::Uuid folderId = folder.id;
    qv::Uuid holder = folderId;
    // 49 nodes and their folder make 50 records, so the twenty folders give 1,000.
    for (int n = 0; n < 49; ++n) {
      qv::WorldNode node{};
      node.name = QStringLiteral("Place %1-%2").arg(f).arg(n);
      // Cycles through the enum's underlying values 1 to 20; n = 20 starts again at 1.
      node.type = qv::WorldNodeType(1 + n % 20);
      node.sortOrder = n;
      // Nodes 0, 5, 10 and so on hang from the folder, the others from the latest of these: 6 to 9
      // go under 5. The last holder, 45, gets only 46 to 48.
      node.parentId = n % 5 == 0 ? folderId : holder;
      node.notes = sceneDelta(40, n);
      node.extraFields = qv::StringMap{{QStringLiteral("Climate"), QStringLiteral("Cold | wet")},
                                       {QStringLiteral("Founded"), QStringLiteral("Year %1").arg(n)}};
      node.tags = std::vector<QString>{QStringLiteral("coast"), QStringLiteral("north")};
      // Must run before the node is moved into the list, and after parentId was chosen from the
      // previous holder.
      if (n % 5 == 0) holder = node.id;
      input.worldNodes.push_back(std::move(node));
    }
  }

  // Five folders a category; every sixth item sits at the top of its category.
  for (int f = 0; f < 5; ++f) {
    // The category is the inner loop, so folder f of a category lands at index f * 5 + category.
    // folderOf computes that same index; with the loops swapped it would hand out folders of other
    // categories without any error.
    for (int category = 0; category < 5; ++category) {
      qv::PlanningFolder folder{};
      folder.name = QStringLiteral("Folder %1").arg(f);
      folder.category = qv::PlanningCategory(category);
      input.planningFolders.push_back(folder);
    }
  }
  // Item 7 goes to folder 7 % 5 = 2 of its category, index 10 + category; item 5 gets no folder.
  // Of 60 items, 10 stay at the top and each of the five folders receives 10. The category's
  // underlying value must be 0 to 4 to stay within the 25 folders.
  const auto folderOf = [&](qv::PlanningCategory category, int i) -> std::optional<qv::Uuid> {
    if (i % 6 == 5) return std::nullopt;
    return input.planningFolders[std::size_t((i % 5) * 5 + int(category))].id;
  };

  // Five kinds of item with 60 each make the 300 planning items; the first map and the first
  // timeline are the large ones.
  for (int i = 0; i < 60; ++i) {
    qv::MindMap map{};
    map.name = QStringLiteral("Map %1").arg(i);
    map.folderId = folderOf(qv::PlanningCategory::mindMap, i);
    const int nodes = i == 0 ? 2000 : 30;
    QString content = QStringLiteral("{\"nodes\":[");
    for (int n = 0; n < nodes; ++n) {
      if (n) content += QLatin1Char(',');
      // One arg call fills all three %1 places. The quotes around the number are escaped for JSON,
      // so node 7 reads Idea "7".
      content += QStringLiteral("{\"id\":\"n%1\",\"text\":\"Idea \\\"%1\\\"\",\"x\":%1,\"y\":2}").arg(n);
    }
    content += QStringLiteral("],\"links\":[");
    for (int n = 1; n < nodes; ++n) {
      if (n > 1) content += QLatin1Char(',');
      // Links form a tree rooted at n0 with up to four children a node: n1 to n4 hang from n0, n5
      // from n1. Each node but the root is the target of exactly one link, so there are no cycles.
      content += QStringLiteral("{\"fromNodeId\":\"n%1\",\"toNodeId\":\"n%2\"}").arg((n - 1) / 4).arg(n);
    }
    map.content = content + QStringLiteral("]}");
    input.mindMaps.push_back(std::move(map));
  }
  for (int i = 0; i < 60; ++i) {
    qv::Timeline timeline{};
    timeline.name = QStringLiteral("Timeline %1").arg(i);
    timeline.folderId = folderOf(qv::PlanningCategory::timeline, i);
    // Even timelines, the 500-event one among them, use timestamps. Events carry both a value and
    // a timestamp whichever mode is chosen.
    timeline.coordinateMode = i % 2 ? qv::TimelineCoordinateMode::numeric : qv::TimelineCoordinateMode::timestamp;
    timeline.valuePrefix = QStringLiteral("Year ");
    std::vector<qv::TimelineEvent> events;
    const int count = i == 0 ? 500 : 10;
    for (int e = 0; e < count; ++e) {
      qv::TimelineEvent event{};
      event.title = QStringLiteral("Event: %1").arg(e);
      event.description = QStringLiteral("what happened");
      // Values run from 0 to 99.5 in steps of a half and are not in order: events 0, 1, 2 and 6
      // get 0, 18.5, 37 and 11. They repeat after 200 events.
      event.startValue = double((e * 37) % 200) / 2;
      // Events are three days apart, and from event 300 on the stamps start again, so the large
      // timeline has pairs of events at the same moment. The product passes 32 bits, hence the
      // 64-bit arithmetic.
      event.startTimestamp = qv::Timestamp::fromMillis(std::int64_t(e % 300) * 86'400'000LL * 3);
      events.push_back(std::move(event));
    }
    timeline.events = std::move(events);
    input.timelines.push_back(std::move(timeline));
  }
  for (int i = 0; i < 60; ++i) {
    qv::ResearchBoard board{};
    board.name = QStringLiteral("Board %1").arg(i);
    board.folderId = folderOf(qv::PlanningCategory::researchBoard, i);
    QString content = QStringLiteral("{\"elements\":[");
    for (int n = 0; n < 40; ++n) {
      if (n) content += QLatin1Char(',');
      content += QStringLiteral("{\"id\":\"e%1\",\"type\":%2,\"content\":\"Clue %1\"}").arg(n).arg(n % 4);
    }
    content += QStringLiteral("],\"connections\":[");
    for (int n = 1; n < 40; ++n) {
      if (n > 1) content += QLatin1Char(',');
      // The connections form one chain through the board, e0 to e1 to e2 and so on, 39 for 40
      // elements.
      content += QStringLiteral("{\"fromId\":\"e%1\",\"toId\":\"e%2\",\"label\":\"leads\"}").arg(n - 1).arg(n);
    }
    board.content = content + QStringLiteral("]}");
    input.researchBoards.push_back(std::move(board));
  }
  for (int i = 0; i < 60; ++i) {
    qv::Plot plot{};
    plot.name = QStringLiteral("Plot %1").arg(i);
    plot.folderId = folderOf(qv::PlanningCategory::plot, i);
    std::vector<qv::PlotChapter> chapters;
    for (int c = 0; c < 12; ++c) {
      qv::PlotChapter chapter{};
      chapter.title = QStringLiteral("Beat %1").arg(c);
      chapter.sortOrder = c;
      chapter.summary = seaWords(30, c);
      qv::PlotScene scene{};
      scene.title = QStringLiteral("Moment");
      scene.povCharacter = QStringLiteral("Mara");
      scene.goal = QStringLiteral("Cross");
      // Both scenes are copies of one record, equal in every field.
      chapter.scenes = std::vector<qv::PlotScene>{scene, scene};
      chapters.push_back(std::move(chapter));
    }
    plot.chapters = std::move(chapters);
    input.plots.push_back(std::move(plot));
  }
  for (int i = 0; i < 60; ++i) {
    qv::Note note{};
    note.name = QStringLiteral("Note %1").arg(i);
    note.folderId = folderOf(qv::PlanningCategory::note, i);
    note.content = sceneDelta(150, i);
    input.notes.push_back(std::move(note));
  }
  return input;
}

// The input is built once, before the timed loop, so only generating the archive and freeing it
// count.
void BM_ProjectArchive(benchmark::State& state) {
  const qv::ProjectExportInput input = project();
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray archive = qv::ProjectExportGenerator::generate(input);
    bytes = archive.size();
    benchmark::DoNotOptimize(bytes);
  }
  // The size is that of the last archive generated.
  state.counters["archive_kb"] = double(bytes) / 1024;
  state.counters["target_ms"] = 400;
}
// Milliseconds put the reported time in the same unit as target_ms, which is only a number in the
// report: nothing here compares the two.
BENCHMARK(BM_ProjectArchive)->Unit(benchmark::kMillisecond);

}  // namespace

// This main creates no Qt application object, so the code timed here has to work without one.
BENCHMARK_MAIN();
