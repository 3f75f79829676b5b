// A mixed stream of values (notifications, activity entries, a quest board), decoded once through
// the class-name envelopes the streams carry and once by the type each caller already knows. The
// envelope road should cost no more than 1.3 times the known-type road.

#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/quest.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_cadence.h"
#include "client/protocol/definitions/quest_goal_type.h"
#include "client/protocol/record_codec.h"

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {
using namespace qv;

// Widening n first matters here too: the largest step used, 199, comes to about 12 billion
// microseconds, which does not fit a 32-bit int.
Timestamp at(int n) { return Timestamp::fromMicros(1'700'000'000'000'000 + std::int64_t(n) * 61'000'123); }

// Takes the data by value and moves it in, so the temporaries that mixedReply passes are not
// copied. Both benchmarks depend on these two keys.
Json envelope(const char* className, Json data) {
  Json out = Json::object();
  out["className"] = className;
  out["data"] = std::move(data);
  return out;
}

// 200 notifications, 200 activity entries and one board of 30 quests, interleaved as a stream
// would deliver them.
Json mixedReply() {
  const Uuid author = Uuid::mint();
  Json items = Json::array();
  for (int i = 0; i < 200; ++i) {
    AppNotification n{.authorId = author,
                      .component = EventComponent(i % 14),
                      .title = QStringLiteral("Chapter %1 was shared with you").arg(i),
                      .createdAt = at(i)};
    n.body = QStringLiteral("Maren added a comment before dawn on scene %1.").arg(i);
    items.push_back(envelope("AppNotification", toJson(n)));
    ActivityLog a{.component = EventComponent((i + 3) % 14),
                  .description = QStringLiteral("Scene %1 created").arg(i),
                  .authorId = author};
    a.timestamp = at(i);
    a.subDescription = QStringLiteral("In chapter %1").arg(i / 10);
    items.push_back(envelope("ActivityLog", toJson(a)));
  }
  QuestBoard board{.questLevel = 3, .questPoints = 420, .nextLevelAt = 600, .entries = {}};
  for (int q = 0; q < 30; ++q) {
    Quest quest{.name = QStringLiteral("Write %1 scenes").arg(q + 1),
                .cadence = QuestCadence(q % 3),
                .goalType = QuestGoalType(q % 21),
                .goalAmount = q + 1,
                .pointsReward = 10 * (q + 1)};
    quest.description = QStringLiteral("Keep the streak going.");
    quest.createdAt = at(q);
    // Progress stays below the goal for each quest: the last one, q = 29, stands at 14 of 30.
    board.entries.push_back(QuestBoardEntry{.quest = quest, .currentAmount = q / 2, .completionsThisPeriod = 0});
  }
  items.push_back(envelope("QuestBoard", toJson(board)));
  return items;
}

void ByClassName(benchmark::State& state) {
  qvbench::peer(state, "ByKnownType", 1.3);
  const Json items = mixedReply();
  const Protocol& protocol = Protocol::instance();
  for (auto _ : state) {
    // One iteration decodes the whole stream of 401 envelopes, so the reported time is for the
    // stream and not for one value.
    for (const Json& item : items) benchmark::DoNotOptimize(protocol.deserializeByClassName(item));
  }
}
BENCHMARK(ByClassName)->Unit(benchmark::kMicrosecond);

void ByKnownType(benchmark::State& state) {
  qvbench::reference(state);
  const Json items = mixedReply();
  const Protocol& protocol = Protocol::instance();
  for (auto _ : state) {
    for (const Json& item : items) {
      const Json& data = item["data"];
      // Borrows the string from the JSON instead of copying it, so the reference pays for little
      // beyond the lookup and the comparisons below.
      const std::string& name = item["className"].get_ref<const std::string&>();
      if (name == "AppNotification") {
        benchmark::DoNotOptimize(protocol.deserialize<AppNotification>(data));
      } else if (name == "ActivityLog") {
        benchmark::DoNotOptimize(protocol.deserialize<ActivityLog>(data));
      } else {
        benchmark::DoNotOptimize(protocol.deserialize<QuestBoard>(data));
      }
    }
  }
}
BENCHMARK(ByKnownType)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
