#pragma once

// The quest endpoint: the catalogue, each author's progress in the current periods, points and levels,
// completions waiting for their celebration, the history and the leaderboard.

#include <QString>

#include <functional>

namespace qv::server {

class Router;
class Store;

struct QuestOptions {
  // A JSON list of Quest records that replaces the stored catalogue at the start; empty keeps it.
  QString cataloguePath;
  // Milliseconds since the epoch; the system clock when not set.
  std::function<qint64()> clock;
};

// Puts the catalogue in place (seeded on the first start, or read from the options' file, which throws
// Error when it cannot be used) and installs the quest routes.
void installQuestRoutes(Router& router, Store& store, const QuestOptions& options);

}  // namespace qv::server
