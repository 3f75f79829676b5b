// The quest endpoint. An author's progress on a quest is one QuestProgress record per period, under an
// id made from the author, the quest and the period, so the current one is found without a search.
// Periods are the author's calendar days, ISO weeks ("2026-W05") and months ("2026-03") in the time zone
// named under "timeZone" in the author's stored profile (an IANA name such as "Europe/Lisbon"), or UTC
// when it names none or none this computer knows.
//
// Points and levels, one rule: level L begins at 50 × L × (L − 1) points (level 1 at 0, level 2 at 100,
// level 3 at 300, level 4 at 600, ...), so each level asks 100 points more than the one before, and
// `nextLevelAt` is the start of level L + 1, 50 × L × (L + 1). The level always follows from the points.

#include "server/local/quest_routes.h"

#include "server/local/quest_catalogue.h"
#include "server/local/record_io.h"
#include "server/local/routes.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/quest_progress.h"

#include <QDate>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace qv::server {

namespace {

const QString kQuestProgress = QStringLiteral("QuestProgress");
const QString kQuestCompletion = QStringLiteral("QuestCompletion");
const QString kQuestAuthor = QStringLiteral("AuthorProfile");
// The word-goal days that have counted as a goal met, one row each (id: the AuthorWordGoal's), so that
// writing, deleting and writing again does not meet the same day's goal twice.
const QString kGoalDayCounted = QStringLiteral("QuestGoalDayCounted");

// Points stop here: far beyond any author, and every sum below stays far inside 64 bits.
constexpr std::int64_t kMostPoints = 1'000'000'000'000;
// One report counts at most this much (a report is one action; a save counts its new words).
constexpr std::int64_t kMostPerReport = 1'000'000;
constexpr std::size_t kMostAcknowledged = 1000;
constexpr std::size_t kMostPending = 100;
constexpr std::size_t kMostHistory = 200;
constexpr std::int64_t kMostLeaderboardRows = 100;
constexpr qsizetype kMostTimeZoneName = 64;

std::int64_t levelStart(std::int64_t level) { return 50 * level * (level - 1); }

std::int64_t levelFor(std::int64_t points) {
  points = std::clamp<std::int64_t>(points, 0, kMostPoints);
  auto level = std::int64_t((1.0 + std::sqrt(1.0 + double(points) / 12.5)) / 2.0);
  level = std::max<std::int64_t>(level, 1);
  while (levelStart(level + 1) <= points) ++level;
  while (level > 1 && levelStart(level) > points) --level;
  return level;
}

QTimeZone zoneOf(const Json& profile) {
  const auto it = profile.find("timeZone");
  if (it == profile.end() || !it->is_string()) return QTimeZone::utc();
  const QString name = jsonToQString(it->get<std::string>());
  if (name.isEmpty() || name.size() > kMostTimeZoneName) return QTimeZone::utc();
  const QTimeZone zone(name.toUtf8());
  return zone.isValid() ? zone : QTimeZone::utc();
}

QString periodKey(QuestCadence cadence, const QDate& day) {
  switch (cadence) {
    case QuestCadence::daily:
      return day.toString(Qt::ISODate);
    case QuestCadence::weekly: {
      int year = 0;
      const int week = day.weekNumber(&year);
      return QStringLiteral("%1-W%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }
    case QuestCadence::monthly:
      return day.toString(QStringLiteral("yyyy-MM"));
  }
  return day.toString(Qt::ISODate);
}

QString progressId(const QString& profileId, const Uuid& questId, const QString& period) {
  return QuestCatalogue::stableId(QStringLiteral("progress/%1/%2/%3").arg(profileId, questId.toString(), period)).toString();
}

// The author as the quests see them: the stored profile, its points and level, and today in its zone.
struct Standing {
  StoredRecord row;
  Json json;
  AuthorProfile profile;
  std::int64_t points = 0;
  std::int64_t level = 1;
  QDate today;
};

Standing standingOf(const Store& store, const QString& profileId, qint64 nowMillis) {
  const auto row = store.record(kQuestAuthor, profileId);
  if (!row) throw CallError::unauthorized();
  Json json = row->json();
  AuthorProfile profile = fromJson<AuthorProfile>(json);
  Standing s{*row, std::move(json), std::move(profile), 0, 1, {}};
  s.points = std::clamp<std::int64_t>(s.profile.questPoints, 0, kMostPoints);
  s.level = levelFor(s.points);
  s.today = QDateTime::fromMSecsSinceEpoch(nowMillis, zoneOf(s.json)).date();
  return s;
}

bool offered(const Quest& quest, std::int64_t level) { return quest.active && quest.requiredLevel <= level; }

// The author's progress on a quest in the current period; a fresh one when there is none yet.
QuestProgress progressOf(const Store& store, const Standing& s, const Quest& quest) {
  const QString period = periodKey(quest.cadence, s.today);
  const QString id = progressId(s.row.id, quest.id, period);
  if (const auto row = store.record(kQuestProgress, id)) {
    try {
      QuestProgress p = decode<QuestProgress>(*row);
      p.currentAmount = std::clamp<std::int64_t>(p.currentAmount, 0, quest.goalAmount);
      p.completionsThisPeriod = std::clamp<std::int64_t>(p.completionsThisPeriod, 0, quest.repeatable);
      return p;
    } catch (const std::exception&) {
      // A row that cannot be read starts the period again.
    }
  }
  QuestProgress p;
  p.id = Uuid::parse(id);
  p.authorId = s.profile.id;
  p.questId = quest.id;
  p.periodKey = period;
  return p;
}

// Counts `amount` of `goal` for the author now, and stores and returns the completions it makes.
std::vector<QuestCompletion> countAction(Store& store, const QString& profileId, QuestGoalType goal,
                                         std::int64_t amount, qint64 nowMillis) {
  amount = std::clamp<std::int64_t>(amount, 0, kMostPerReport);
  std::vector<QuestCompletion> made;
  if (amount == 0) return made;
  Standing s = standingOf(store, profileId, nowMillis);
  const Timestamp now = Timestamp::fromMillis(nowMillis);
  // The quests offered when the action came count it, even where it raises the level on the way.
  const std::int64_t levelBefore = s.level;
  const auto catalogue = QuestCatalogue::loaded(store);
  const auto ofGoal = catalogue->byGoal.find(goal);
  if (ofGoal == catalogue->byGoal.end()) return made;
  for (const std::size_t at : ofGoal->second) {
    const Quest& quest = catalogue->quests[at];
    if (!offered(quest, levelBefore)) continue;
    QuestProgress p = progressOf(store, s, quest);
    if (p.completionsThisPeriod >= quest.repeatable) continue;
    p.currentAmount += amount;
    while (p.currentAmount >= quest.goalAmount && p.completionsThisPeriod < quest.repeatable) {
      p.currentAmount -= quest.goalAmount;
      ++p.completionsThisPeriod;
      const std::int64_t was = s.level;
      s.points = std::min(s.points + quest.pointsReward, kMostPoints);
      s.level = levelFor(s.points);
      QuestCompletion c;
      c.authorId = s.profile.id;
      c.questId = quest.id;
      c.questName = quest.name;
      c.pointsAwarded = quest.pointsReward;
      c.levelAfter = s.level;
      c.leveledUp = s.level > was;
      c.completedAt = now;
      // Listed under its author while it waits for its celebration (the pending list is one look-up).
      store.put(storedOf(c, profileId, QString(), profileId, nowMillis));
      made.push_back(std::move(c));
    }
    p.currentAmount = std::min(p.currentAmount, quest.goalAmount);
    p.updatedAt = now;
    store.put(storedOf(p, quest.id.toString(), QString(), profileId, nowMillis));
  }
  if (!made.empty()) {
    AuthorProfile profile = s.profile;
    profile.questPoints = s.points;
    profile.questLevel = s.level;
    profile.updatedAt = now;
    // Written from the stored JSON, so what the record does not know of (the time zone) stays.
    Json out = toJson(profile);
    for (auto it = s.json.begin(); it != s.json.end(); ++it) {
      if (!out.contains(it.key())) out[it.key()] = it.value();
    }
    StoredRecord row = s.row;
    row.body = QString::fromUtf8(dumpJson(out));
    store.put(row);
  }
  return made;
}

QuestGoalType goalArgument(const CallContext& ctx) {
  const Json& v = ctx.value("goalType");
  if (!v.is_string()) throw CallError::badRequest(QStringLiteral("goalType must be a quest goal"));
  try {
    return enumFromName<QuestGoalType>(v.get_ref<const std::string&>());
  } catch (const std::exception&) {
    throw CallError::badRequest(QStringLiteral("goalType must be a quest goal"));
  }
}

// The caller's completions, oldest first: all of them, or only those waiting for their celebration.
std::vector<QuestCompletion> ownCompletions(const CallContext& ctx, bool onlyPending = false) {
  std::vector<QuestCompletion> out;
  const QString& me = ctx.me().profileId;
  const std::vector<StoredRecord> rows =
      onlyPending ? ctx.store.children(kQuestCompletion, me) : ctx.store.ofOwner(kQuestCompletion, me);
  for (const StoredRecord& row : rows) {
    if (row.owner != me) continue;
    try {
      out.push_back(decode<QuestCompletion>(row));
    } catch (const std::exception&) {
      qWarning("A stored quest completion (%s) cannot be read", qPrintable(row.id));
    }
  }
  return out;
}

}  // namespace

void countWritingForQuests(Store& store, const QString& profileId, std::int64_t wordsAdded,
                           const std::optional<StoredRecord>& todaysWordGoal) {
  // Quests never stand in the way of a save: what goes wrong here is undone alone and logged.
  store.mark();
  try {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (wordsAdded > 0) countAction(store, profileId, QuestGoalType::wordsWritten, wordsAdded, now);
    if (todaysWordGoal && !store.record(kGoalDayCounted, todaysWordGoal->id)) {
      const AuthorWordGoal day = decode<AuthorWordGoal>(*todaysWordGoal);
      std::optional<std::int64_t> target = day.targetWordCount;
      if (!target || *target < 1) {
        if (const auto profile = store.record(kQuestAuthor, profileId)) target = decode<AuthorProfile>(*profile).dailyWordGoal;
      }
      if (target && *target >= 1 && day.currentWordCount.value_or(0) >= *target) {
        StoredRecord counted;
        counted.kind = kGoalDayCounted;
        counted.id = todaysWordGoal->id;
        counted.owner = profileId;
        counted.sort = now;
        Json body = Json::object();
        body["wordGoalId"] = todaysWordGoal->id.toStdString();
        counted.body = QString::fromUtf8(dumpJson(body));
        store.put(counted);
        countAction(store, profileId, QuestGoalType::dailyGoalMet, 1, now);
      }
    }
    store.keepMark();
  } catch (const std::exception& e) {
    store.undoToMark();
    qWarning("Writing could not be counted for quests: %s", e.what());
  }
}

void countCreationsForQuests(Store& store, const QString& profileId, QuestGoalType goal, std::int64_t created) {
  if (created < 1) return;
  // As with writing: a save never fails for its quests.
  store.mark();
  try {
    countAction(store, profileId, goal, created, QDateTime::currentMSecsSinceEpoch());
    store.keepMark();
  } catch (const std::exception& e) {
    store.undoToMark();
    qWarning("A save could not be counted for quests: %s", e.what());
  }
}

void installQuestRoutes(Router& router, Store& store, const QuestOptions& options) {
  std::optional<std::vector<Quest>> replacement;
  if (!options.cataloguePath.isEmpty()) replacement = QuestCatalogue::readFile(options.cataloguePath);
  store.begin();
  try {
    QuestCatalogue::install(store, replacement);
    store.commit();
  } catch (...) {
    store.rollback();
    throw;
  }

  const std::function<qint64()> clock =
      options.clock ? options.clock : std::function<qint64()>([] { return QDateTime::currentMSecsSinceEpoch(); });
  const QString Q = QStringLiteral("quest");

  router.reads(Q, QStringLiteral("getQuestBoard"), [clock](CallContext& ctx) {
    const Standing s = standingOf(ctx.store, ctx.me().profileId, clock());
    QuestBoard board;
    board.questLevel = s.level;
    board.questPoints = s.points;
    board.nextLevelAt = levelStart(s.level + 1);
    const auto catalogue = QuestCatalogue::loaded(ctx.store);
    for (const Quest& quest : catalogue->quests) {
      if (!offered(quest, s.level)) continue;
      const QuestProgress p = progressOf(ctx.store, s, quest);
      board.entries.push_back(QuestBoardEntry{quest, p.currentAmount, p.completionsThisPeriod});
    }
    return toJson(board);
  });

  router.on(Q, QStringLiteral("recordAction"), [clock](CallContext& ctx) {
    const QuestGoalType goal = goalArgument(ctx);
    const Json& amount = ctx.value("amount");
    // A whole number from 1; more than one action can carry is counted as that much.
    if (!amount.is_number_integer() ||
        (amount.is_number_unsigned() ? amount.get<std::uint64_t>() == 0 : amount.get<std::int64_t>() < 1)) {
      throw CallError::badRequest(QStringLiteral("amount must be a whole number from 1"));
    }
    const std::int64_t count =
        amount.is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(amount.get<std::uint64_t>(), kMostPerReport))
                                    : amount.get<std::int64_t>();
    return listJson(countAction(ctx.store, ctx.me().profileId, goal, count, clock()));
  });

  router.reads(Q, QStringLiteral("getPendingCelebrations"), [](CallContext& ctx) {
    std::vector<QuestCompletion> pending;
    for (QuestCompletion& c : ownCompletions(ctx, true)) {
      if (c.acknowledged) continue;
      pending.push_back(std::move(c));
      if (pending.size() == kMostPending) break;
    }
    return listJson(pending);
  });

  router.on(Q, QStringLiteral("acknowledgeCompletions"), [](CallContext& ctx) {
    const Json& ids = ctx.value("ids");
    if (!ids.is_array()) throw CallError::badRequest(QStringLiteral("ids must be a list of ids"));
    if (ids.size() > kMostAcknowledged) {
      throw CallError::badRequest(QStringLiteral("At most %1 completions are acknowledged at once").arg(kMostAcknowledged));
    }
    QSet<QString> wanted;
    for (const Json& each : ids) {
      Uuid id;
      if (!each.is_string() || !Uuid::tryParse(jsonToQString(each.get<std::string>()), id)) {
        throw CallError::badRequest(QStringLiteral("ids must be a list of ids"));
      }
      wanted.insert(id.toString());
    }
    // Another author's completion, or one that is gone, is passed over without a word.
    for (const QString& id : wanted) {
      const auto row = ctx.store.record(kQuestCompletion, id);
      if (!row || row->owner != ctx.me().profileId) continue;
      QuestCompletion c = decode<QuestCompletion>(*row);
      c.acknowledged = true;
      StoredRecord seen = *row;
      seen.parent.clear();
      rewrite(ctx.store, seen, c);
    }
    return Json();
  });

  router.reads(Q, QStringLiteral("getHistory"), [](CallContext& ctx) {
    std::vector<QuestCompletion> all = ownCompletions(ctx);
    std::reverse(all.begin(), all.end());
    if (all.size() > kMostHistory) all.resize(kMostHistory);
    return listJson(all);
  });

  router.reads(Q, QStringLiteral("getLeaderboard"), [](CallContext& ctx) {
    const Json& limitArg = ctx.value("limit");
    std::int64_t limit = kMostLeaderboardRows;
    if (!limitArg.is_null()) {
      if (!limitArg.is_number_integer()) throw CallError::badRequest(QStringLiteral("limit must be a whole number"));
      limit = limitArg.is_number_unsigned()
                  ? std::int64_t(std::min<std::uint64_t>(limitArg.get<std::uint64_t>(), kMostLeaderboardRows))
                  : std::clamp<std::int64_t>(limitArg.get<std::int64_t>(), 0, kMostLeaderboardRows);
    }
    struct Row {
      AuthorProfile profile;
      std::int64_t points;
    };
    std::vector<Row> rows;
    for (const StoredRecord& stored : ctx.store.ofKind(kQuestAuthor)) {
      try {
        AuthorProfile p = decode<AuthorProfile>(stored);
        if (!p.isPublic) continue;
        const std::int64_t points = std::clamp<std::int64_t>(p.questPoints, 0, kMostPoints);
        rows.push_back(Row{std::move(p), points});
      } catch (const std::exception&) {
        qWarning("A stored author profile (%s) cannot be read", qPrintable(stored.id));
      }
    }
    // Most points first; among equals, who got there first (the earlier profile), then by id.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      if (a.points != b.points) return a.points > b.points;
      const std::int64_t am = a.profile.createdAt ? a.profile.createdAt->millis() : 0;
      const std::int64_t bm = b.profile.createdAt ? b.profile.createdAt->millis() : 0;
      if (am != bm) return am < bm;
      return a.profile.id < b.profile.id;
    });
    std::vector<LeaderboardEntry> out;
    for (const Row& r : rows) {
      if (std::int64_t(out.size()) >= limit) break;
      LeaderboardEntry e;
      e.rank = std::int64_t(out.size()) + 1;
      e.penName = r.profile.penName;
      e.avatarUrl = r.profile.avatarUrl;
      e.questPoints = r.points;
      e.questLevel = levelFor(r.points);
      e.isCurrentUser = r.profile.id.toString() == ctx.me().profileId;
      out.push_back(std::move(e));
    }
    return listJson(out);
  });
}

}  // namespace qv::server
