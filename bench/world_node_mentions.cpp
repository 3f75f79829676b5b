// Matching a long scene against a project's world nodes, as the mention scan does on the UI thread
// after each pause in typing, and the tracked-changes rewrite of one keystroke in the same scene.
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/tracked_changes.h"
#include "studio/manuscript/world_node_mentions.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

const char* const kWords[] = {"the", "quiet", "harbour", "light", "fell", "across", "her", "hands", "and",
                              "she", "remembered", "winter", "letters", "never", "sent", "Ilse", "Fenmouth"};

// About 20,000 words in 200 paragraphs.
qv::Delta scene() {
  qv::Delta delta;
  int w = 0;
  for (int paragraph = 0; paragraph < 200; ++paragraph) {
    QString text;
    for (int i = 0; i < 100; ++i) {
      text += QString::fromLatin1(kWords[(w++ * 7) % 17]);
      text += i == 99 ? QStringLiteral(".") : QStringLiteral(" ");
    }
    delta.insert(text + QStringLiteral("\n"));
  }
  return delta;
}

// 200 nodes: two-word names, a tag each, a few of them named in the text.
std::vector<qv::WorldNode> nodes() {
  std::vector<qv::WorldNode> list;
  for (int i = 0; i < 200; ++i) {
    qv::WorldNode node{};
    node.projectId = qv::Uuid::mint();
    node.type = qv::WorldNodeType::character;
    node.sortOrder = i;
    node.name = i == 0 ? QStringLiteral("Ilse Morrow") : i == 1 ? QStringLiteral("Fenmouth Keep")
                                                                : QStringLiteral("Node%1 Name%2").arg(i).arg(i * 3);
    node.tags = std::vector<QString>{QStringLiteral("tag%1").arg(i)};
    list.push_back(node);
  }
  return list;
}

void BM_MatchScene(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  const QString text = qv::plainText(scene());
  const auto list = nodes();
  for (auto _ : state) benchmark::DoNotOptimize(qv::findWorldNodeMentionMatches(text, list));
}
BENCHMARK(BM_MatchScene)->Unit(benchmark::kMillisecond);

void BM_TrackKeystroke(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  const qv::Delta before = scene();
  const int middle = before.length() / 2;
  const qv::Delta change = qv::Delta().retain(middle).insert(QStringLiteral("a"));
  for (auto _ : state) benchmark::DoNotOptimize(qv::toTrackingDelta(change, before, QStringLiteral("Mira Vale")));
}
BENCHMARK(BM_TrackKeystroke)->Unit(benchmark::kMicrosecond);

void BM_TrackDeletion(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  const qv::Delta before = scene();
  const int middle = before.length() / 2;
  const qv::Delta change = qv::Delta().retain(middle).remove(1);
  for (auto _ : state) benchmark::DoNotOptimize(qv::toTrackingDelta(change, before, QStringLiteral("Mira Vale")));
}
BENCHMARK(BM_TrackDeletion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
