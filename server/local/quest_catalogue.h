#pragma once

// The quests this server offers, kept in the store as Quest records (kind "Quest", sorted by their sort
// order). A new database gets the server's own catalogue; the administrator may replace it from a file
// of Quest records at the start.

#include "client/protocol/definitions/quest.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv::server {

class Store;

class QuestCatalogue {
 public:
  // The quests a new server starts with, across every goal type and cadence.
  static std::vector<Quest> builtIn();
  // An administrator's catalogue: a JSON list of Quest records, each with at least "name", "cadence",
  // "goalType", "goalAmount" and "pointsReward". A quest without an "id" gets one made from its name, so
  // reading the same file again keeps the authors' progress; one without a "sortOrder" takes its place in the
  // list. Throws Error naming the file and the fault.
  static std::vector<Quest> readFile(const QString& path);
  // Puts a catalogue in place inside the store's open transaction: `replacement` when given (stored
  // quests it does not name go), else the built-in quests when the store has none yet.
  static void install(Store& store, const std::optional<std::vector<Quest>>& replacement);
  // Turns on the built-in quests of goals that earlier servers did not count, where the catalogue still
  // holds them as they were built in and paused.
  static void resumeOnceUncounted(Store& store);
  // The stored quests, decoded once and kept with the store until its quests change, in catalogue order;
  // a row that cannot be read is left out.
  struct Loaded {
    std::vector<Quest> quests;
    // The positions in `quests` of each goal's quests, in catalogue order.
    std::map<QuestGoalType, std::vector<std::size_t>> byGoal;
  };
  static std::shared_ptr<const Loaded> loaded(const Store& store);
  static std::vector<Quest> all(const Store& store);
  // What keeps a quest from being offered (an empty name, a goal below 1 ...); empty when nothing does.
  static QString problemWith(const Quest& quest);
  // An id that stays the same for the same key: quests named in a file, an author's progress in a period.
  static Uuid stableId(const QString& key);
};

}  // namespace qv::server
