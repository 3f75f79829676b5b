// Quests on the local server, through the studio's own client: progress per period in the author's time
// zone, points and levels, celebrations until acknowledged, the leaderboard of public profiles, the
// catalogue's file and the arguments a hostile caller might send.

#include "tests/server/server_fixture.h"

#include "server/local/quest_catalogue.h"
#include "server/local/record_io.h"

#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/leaderboard_entry.h"
#include "client/protocol/definitions/quest_board.h"
#include "client/protocol/definitions/quest_board_entry.h"
#include "client/protocol/definitions/quest_completion.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <set>

namespace qvtest {
namespace {

using namespace qv;

// A small catalogue, so each figure below follows from one line of it.
const char kCatalogue[] = R"([
  {"name": "Morning Tasks", "cadence": "daily", "goalType": "tasksCompleted", "goalAmount": 3, "pointsReward": 10},
  {"name": "Week of Tasks", "cadence": "weekly", "goalType": "tasksCompleted", "goalAmount": 5, "pointsReward": 30},
  {"name": "Scene a Day", "cadence": "daily", "goalType": "scenesCreated", "goalAmount": 1, "pointsReward": 40,
   "repeatable": 2},
  {"name": "Plot Month", "cadence": "monthly", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": 100},
  {"name": "Second Act", "cadence": "daily", "goalType": "mindMapsCreated", "goalAmount": 1, "pointsReward": 5,
   "requiredLevel": 2},
  {"name": "Resting Quest", "cadence": "daily", "goalType": "timelinesCreated", "goalAmount": 1, "pointsReward": 5,
   "active": false},
  {"name": "Hundred Words", "cadence": "daily", "goalType": "wordsWritten", "goalAmount": 100, "pointsReward": 10},
  {"name": "Goal Reached", "cadence": "daily", "goalType": "dailyGoalMet", "goalAmount": 1, "pointsReward": 20}
])";

// Month and day count from 1, as in QDate. The result is in milliseconds, the unit of the server's
// quest clock.
qint64 utcMillis(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch();
}

// The catalogue's file and the server's clock, made before the server starts.
struct QuestSetup {
  QTemporaryDir folder;
  // Shared with the clock handed to the server, so a test moves the server's time by assigning to
  // *now. It starts at the real time and then stands still until a test changes it.
  std::shared_ptr<qint64> now = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());

  // Writes the text to a file in the folder, replacing what was there, and returns its path. The
  // QFile closes as the function returns, so the text is complete on disk before a server reads
  // it.
  QString write(const QByteArray& text, const QString& name = QStringLiteral("quests.json")) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
  }

  server::LocalServerOptions options() {
    auto out = memoryServerOptions();
    out.quests.cataloguePath = write(kCatalogue);
    // The capture copies the pointer and not the number, so the server sees later changes of *now,
    // and the value lives as long as the clock does.
    out.quests.clock = [now = now] { return *now; };
    return out;
  }
};

// QuestSetup comes first among the bases because options() needs its folder and clock before
// LocalServerTest is built. Both also outlive the server.
class QuestRoutes : protected QuestSetup, public LocalServerTest {
 protected:
  QuestRoutes() : LocalServerTest(options()) {
    ada = signUp(QStringLiteral("ada@example.test"));
    wren = signUp(QStringLiteral("wren@example.test"));
  }

  // Reports an action through the client and returns the completions that this one report brought
  // about, which is empty when no goal was reached.
  std::vector<QuestCompletion> report(StudioSession& s, QuestGoalType goal, std::int64_t amount = 1) {
    return await(s.client->quest.recordAction(goal, amount));
  }

  QuestBoard board(StudioSession& s) { return await(s.client->quest.getQuestBoard()); }

  // Returns a pointer into the given board, or null if the quest is not on it. The board must be
  // kept in a variable while the pointer is in use; one from a temporary board would dangle.
  static const QuestBoardEntry* entry(const QuestBoard& b, const QString& name) {
    for (const QuestBoardEntry& e : b.entries) {
      if (e.quest.name == name) return &e;
    }
    return nullptr;
  }

  // (current amount, completions this period) of a quest on the author's board.
  std::pair<std::int64_t, std::int64_t> progress(StudioSession& s, const char* name) {
    const QuestBoard b = board(s);
    const QuestBoardEntry* e = entry(b, QString::fromUtf8(name));
    if (!e) {
      ADD_FAILURE() << name << " is not on the board";
      // No expected pair in these tests is negative, so a missing quest cannot pass for real
      // progress.
      return {-1, -1};
    }
    return {e->currentAmount, e->completionsThisPeriod};
  }

  // The time zone kept with the author's stored profile.
  void setTimeZone(StudioSession& s, const char* zone) {
    // Edits the stored JSON itself, because the zone is not part of the profile record that the
    // client sends and receives.
    auto row = server.store().record(QStringLiteral("AuthorProfile"), s.profile.id.toString());
    // In a helper, ASSERT_TRUE leaves only the helper: the failure is recorded but the calling
    // test goes on.
    ASSERT_TRUE(row);
    Json json = row->json();
    json["timeZone"] = zone;
    row->body = QString::fromUtf8(dumpJson(json));
    server.store().begin();
    server.store().put(*row);
    server.store().commit();
  }

  // The pen name and the public flag are the values given; the other public fields are passed as
  // empty.
  void makePublic(StudioSession& s, const QString& penName, bool isPublic = true) {
    await(s.client->author.updateProfile(s.profile.id, penName, std::nullopt, std::nullopt, std::nullopt, isPublic));
  }

  // Sends a body exactly as written, with the author's own token. The tests use it for arguments
  // that the typed client could not express.
  server::HttpReply raw(StudioSession& s, const QByteArray& body) {
    return server.call(QStringLiteral("quest"), body, "Bearer " + s.keys->current()->token.toUtf8());
  }

  // Keeps the order of the completions, so comparing the names checks the order as well.
  static QStringList names(const std::vector<QuestCompletion>& completions) {
    QStringList out;
    for (const QuestCompletion& c : completions) out << c.questName;
    return out;
  }

  std::unique_ptr<StudioSession> ada, wren;
};

TEST_F(QuestRoutes, APeriodEndsAtMidnightInTheAuthorsOwnTimeZone) {
  setTimeZone(*wren, "Pacific/Auckland");  // 13 hours ahead of UTC in March
  // 10:30 UTC on 10 March is 23:30 the same day in Auckland.
  *now = utcMillis(2026, 3, 10, 10, 30);
  // Two tasks stay under both goals, 3 for the day and 5 for the week, so neither author completes
  // anything yet.
  for (auto* s : {ada.get(), wren.get()}) EXPECT_TRUE(report(*s, QuestGoalType::tasksCompleted, 2).empty());

  // An hour later Auckland's day has turned, UTC's has not.
  *now = utcMillis(2026, 3, 10, 11, 30);
  // For Ada it is still 10 March: 2 + 1 reaches the daily goal of 3. The weekly quest, now at 3 of
  // 5, is not completed.
  EXPECT_EQ(names(report(*ada, QuestGoalType::tasksCompleted)), QStringList{QStringLiteral("Morning Tasks")});
  // For Wren it is 00:30 on the 11th, so the two earlier tasks belong to yesterday and this one
  // starts the new day at 1 of 3.
  EXPECT_TRUE(report(*wren, QuestGoalType::tasksCompleted).empty());
  // A completion uses up its amount: 3 - 3 leaves 0, with one completion in the period.
  EXPECT_EQ(progress(*ada, "Morning Tasks"), std::make_pair(std::int64_t(0), std::int64_t(1)));
  EXPECT_EQ(progress(*wren, "Morning Tasks"), std::make_pair(std::int64_t(1), std::int64_t(0)));
  // The week goes on for both.
  EXPECT_EQ(progress(*ada, "Week of Tasks").first, 3);
  EXPECT_EQ(progress(*wren, "Week of Tasks").first, 3);

  // UTC's midnight starts Ada's day again; Wren's day of the 11th goes on.
  *now = utcMillis(2026, 3, 11, 0, 30);
  EXPECT_EQ(progress(*ada, "Morning Tasks"), std::make_pair(std::int64_t(0), std::int64_t(0)));
  // It is 13:30 on the 11th in Auckland, the same day as Wren's last report.
  EXPECT_EQ(progress(*wren, "Morning Tasks"), std::make_pair(std::int64_t(1), std::int64_t(0)));

  // Monday 16 March begins a new week (the 15th is a Sunday), and the month goes on.
  report(*ada, QuestGoalType::plotsCreated);
  *now = utcMillis(2026, 3, 16, 9, 0);
  EXPECT_EQ(progress(*ada, "Week of Tasks").first, 0);
  // The plot was reported on 11 March, so on the 16th it still counts for the month although the
  // week has changed.
  EXPECT_EQ(progress(*ada, "Plot Month").second, 1);
  *now = utcMillis(2026, 4, 1, 9, 0);
  EXPECT_EQ(progress(*ada, "Plot Month").second, 0);

  // Paying Wren's points keeps Wren's time zone with the profile.
  ASSERT_EQ(report(*wren, QuestGoalType::plotsCreated).size(), 1u);
  const auto row = server.store().record(QStringLiteral("AuthorProfile"), wren->profile.id.toString());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->json().value("timeZone", std::string()), "Pacific/Auckland");
  // The points come from the plot quest alone, as Wren never completed a task quest. Reading the
  // row directly is what shows that the payment rewrote the profile without losing the zone.
  EXPECT_EQ(row->json().value("questPoints", 0), 100);
}

TEST_F(QuestRoutes, AZoneTheServerDoesNotKnowCountsAsUtc) {
  setTimeZone(*wren, "Atlantis/Lost_City");
  *now = utcMillis(2026, 3, 10, 23, 30);
  // Reported at 23:30 UTC. An hour later UTC has a new day, so an amount of 0 shows that the day
  // turned at UTC's midnight and that the unknown name caused no error.
  report(*wren, QuestGoalType::tasksCompleted, 2);
  *now = utcMillis(2026, 3, 11, 0, 30);
  EXPECT_EQ(progress(*wren, "Morning Tasks").first, 0);
}

// The profile record does not carry the zone; the author's own edits of their profile must not drop it.
TEST_F(QuestRoutes, TheAuthorsZoneOutlivesEditsOfTheirProfile) {
  setTimeZone(*wren, "Pacific/Auckland");
  // Three different writes follow, each of which stores the profile again: the public fields, the
  // word goal and the current project. The zone has to come through all of them.
  await(wren->client->author.updateProfile(wren->profile.id, QStringLiteral("Wren of the Reeds"), std::nullopt,
                                           std::nullopt, std::nullopt, true));
  await(wren->client->author.updateDailyWordGoal(wren->profile.id, 900));
  projectWithBook(*wren);  // a first project becomes the current one
  const auto row = server.store().record(QStringLiteral("AuthorProfile"), wren->profile.id.toString());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->json().value("timeZone", std::string()), "Pacific/Auckland");
  EXPECT_EQ(row->json().value("penName", std::string()), "Wren of the Reeds");
  // And it still turns Wren's day: 11:30 UTC on 10 March is the 11th in Auckland.
  *now = utcMillis(2026, 3, 10, 10, 30);
  report(*wren, QuestGoalType::tasksCompleted, 1);
  *now = utcMillis(2026, 3, 10, 11, 30);
  // The report was made at 23:30 on the 10th in Auckland and an hour has passed. Had the zone been
  // lost, both times would fall on the same UTC day and the amount would still be 1.
  EXPECT_EQ(progress(*wren, "Morning Tasks").first, 0);
}

TEST_F(QuestRoutes, CompletionsPayPointsAndRaiseTheLevel) {
  // The board of an author who has done nothing yet: level 1, with level 2 starting at 50 × 2 × 1
  // = 100 points.
  const QuestBoard fresh = board(*ada);
  EXPECT_EQ(fresh.questLevel, 1);
  EXPECT_EQ(fresh.questPoints, 0);
  EXPECT_EQ(fresh.nextLevelAt, 100);
  // Only the quests offered at level 1: the paused one and the level-2 one are not there.
  EXPECT_EQ(fresh.entries.size(), 6u);
  EXPECT_FALSE(entry(fresh, QStringLiteral("Resting Quest")));
  EXPECT_FALSE(entry(fresh, QStringLiteral("Second Act")));

  // The monthly quest pays 100, exactly the start of level 2, so reaching the threshold is enough
  // to rise.
  const auto plot = report(*ada, QuestGoalType::plotsCreated);
  ASSERT_EQ(plot.size(), 1u);
  EXPECT_EQ(plot[0].pointsAwarded, 100);
  EXPECT_EQ(plot[0].levelAfter, 2);
  EXPECT_TRUE(plot[0].leveledUp);
  EXPECT_FALSE(plot[0].acknowledged);
  EXPECT_EQ(plot[0].authorId, ada->profile.id);

  const QuestBoard levelTwo = board(*ada);
  EXPECT_EQ(levelTwo.questLevel, 2);
  EXPECT_EQ(levelTwo.questPoints, 100);
  // Level 3 begins at 50 × 3 × 2 = 300.
  EXPECT_EQ(levelTwo.nextLevelAt, 300);
  // This quest requires level 2, so the rise has brought it onto the board.
  EXPECT_TRUE(entry(levelTwo, QStringLiteral("Second Act")));
  // The points and the level must also be in the profile that the studio fetches, not only on the
  // board.
  const auto profile = await(ada->client->author.getAuthorProfile(ada->profile.authUserId));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->questPoints, 100);
  EXPECT_EQ(profile->questLevel, 2);

  // One report large enough for several completions counts up to the quest's repeats, no further.
  const auto scenes = report(*ada, QuestGoalType::scenesCreated, 5);
  // Scene a Day asks for 1 scene and may be completed twice a day, so 5 scenes give two
  // completions and not five.
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_FALSE(scenes[0].leveledUp);
  EXPECT_EQ(scenes[0].levelAfter, 2);
  EXPECT_FALSE(scenes[1].leveledUp);  // 180 points: level 3 begins at 300
  EXPECT_EQ(scenes[1].levelAfter, 2);
  // Both repeats of the day are used up, so another scene completes nothing and pays nothing.
  EXPECT_TRUE(report(*ada, QuestGoalType::scenesCreated).empty());
  // Six scenes were reported and two were used by completions, yet the amount shown is 1: what is
  // left over does not pile up beyond the goal.
  EXPECT_EQ(progress(*ada, "Scene a Day"), std::make_pair(std::int64_t(1), std::int64_t(2)));
  // 100 for the plot and 2 × 40 for the scenes.
  EXPECT_EQ(board(*ada).questPoints, 180);
  // Wren's board knows nothing of it.
  EXPECT_EQ(board(*wren).questPoints, 0);
  EXPECT_EQ(progress(*wren, "Scene a Day"), std::make_pair(std::int64_t(0), std::int64_t(0)));
}

TEST_F(QuestRoutes, TheLevelFollowsOneRuleOfPoints) {
  // Level L begins at 50 × L × (L − 1) points.
  struct Case {
    std::int64_t points, level, nextLevelAt;
  };
  // The cases stand on both sides of a boundary. Level 11 begins at 50 × 11 × 10 = 5500, so 5499
  // is still level 10, and the level after it begins at 50 × 12 × 11 = 6600. Negative points count
  // as level 1.
  for (const Case& c : {Case{0, 1, 100}, Case{99, 1, 100}, Case{100, 2, 300}, Case{299, 2, 300}, Case{300, 3, 600},
                        Case{5499, 10, 5500}, Case{5500, 11, 6600}, Case{-50, 1, 100}}) {
    SCOPED_TRACE(c.points);
    auto row = server.store().record(QStringLiteral("AuthorProfile"), ada->profile.id.toString());
    ASSERT_TRUE(row);
    Json json = row->json();
    // Only the points are changed and the stored level is left as it was, so the board has to work
    // out the level from the points.
    json["questPoints"] = c.points;
    row->body = QString::fromUtf8(dumpJson(json));
    server.store().begin();
    server.store().put(*row);
    server.store().commit();
    const QuestBoard b = board(*ada);
    EXPECT_EQ(b.questLevel, c.level);
    EXPECT_EQ(b.nextLevelAt, c.nextLevelAt);
  }
}

// The server keeps its catalogue decoded between calls; a quest changed in the store meanwhile is offered
// and counted as it now stands, and one paused drops off the board.
TEST_F(QuestRoutes, AQuestChangedWhileTheServerRunsIsCountedAsItNowStands) {
  EXPECT_TRUE(report(*ada, QuestGoalType::tasksCompleted).empty());
  EXPECT_EQ(progress(*ada, "Morning Tasks"), std::make_pair(std::int64_t(1), std::int64_t(0)));
  // Rewrites the quest of that name in the store directly, without a call to the server's routes.
  // The edit works on the decoded quest, and everything happens between one begin and commit.
  const auto change = [this](const char* name, const std::function<void(Quest&)>& edit) {
    server::Store& store = server.store();
    store.begin();
    for (const server::StoredRecord& row : store.ofKind(QStringLiteral("Quest"))) {
      Quest q = server::decode<Quest>(row);
      if (q.name != QString::fromLatin1(name)) continue;
      edit(q);
      server::rewrite(store, row, q);
    }
    store.commit();
  };
  // Lowering the goal from 3 to 2 leaves the one task already counted, so the next report
  // completes the quest.
  change("Morning Tasks", [](Quest& q) { q.goalAmount = 2; });
  change("Week of Tasks", [](Quest& q) { q.active = false; });
  const auto done = report(*ada, QuestGoalType::tasksCompleted);
  // With the old goal of 3 this would be empty, so one completion shows that the changed quest was
  // used for counting.
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].questName, QStringLiteral("Morning Tasks"));
  const QuestBoard b = board(*ada);
  const QuestBoardEntry* morning = entry(b, QStringLiteral("Morning Tasks"));
  ASSERT_TRUE(morning);
  EXPECT_EQ(morning->quest.goalAmount, 2);
  EXPECT_EQ(morning->completionsThisPeriod, 1);
  // It had progress this week, but a paused quest is not shown whatever its progress.
  EXPECT_FALSE(entry(b, QStringLiteral("Week of Tasks")));
}

TEST_F(QuestRoutes, CelebrationsWaitUntilTheAuthorAcknowledgesThem) {
  // Two reports in a known order, on a clock that stands still. The order of the lists below
  // therefore cannot come from differing times.
  const auto first = report(*ada, QuestGoalType::plotsCreated);
  const auto second = report(*ada, QuestGoalType::scenesCreated);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  report(*wren, QuestGoalType::plotsCreated);

  // Celebrations come oldest first, the opposite of the history further down.
  EXPECT_EQ(names(await(ada->client->quest.getPendingCelebrations())),
            (QStringList{QStringLiteral("Plot Month"), QStringLiteral("Scene a Day")}));

  // Another author cannot acknowledge Ada's, nor learn that it exists.
  await(wren->client->quest.acknowledgeCompletions({first[0].id}));
  // Wren's call raises no error, which would have told Wren something about the id. The count
  // shows that it had no effect.
  EXPECT_EQ(await(ada->client->quest.getPendingCelebrations()).size(), 2u);

  await(ada->client->quest.acknowledgeCompletions({first[0].id}));
  const auto pending = await(ada->client->quest.getPendingCelebrations());
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, second[0].id);
  // Twice, or with an id nobody has, changes nothing and fails nothing.
  await(ada->client->quest.acknowledgeCompletions({first[0].id, Uuid::mint()}));
  EXPECT_EQ(await(ada->client->quest.getPendingCelebrations()).size(), 1u);

  // The history keeps both, newest first, acknowledged or not; Wren's holds only Wren's.
  const auto history = await(ada->client->quest.getHistory());
  // Acknowledging takes a completion off the pending list but not out of the history.
  EXPECT_EQ(names(history), (QStringList{QStringLiteral("Scene a Day"), QStringLiteral("Plot Month")}));
  EXPECT_TRUE(history[1].acknowledged);
  EXPECT_EQ(await(wren->client->quest.getHistory()).size(), 1u);
  EXPECT_EQ(await(wren->client->quest.getPendingCelebrations()).size(), 1u);
}

TEST_F(QuestRoutes, TheLeaderboardShowsOnlyPublicProfiles) {
  auto milo = signUp(QStringLiteral("milo@example.test"));
  makePublic(*ada, QStringLiteral("Ada Quill"));
  makePublic(*wren, QStringLiteral("Wren Hollow"));
  // Milo gets a pen name like the others and differs only in not being public. With 140 points
  // Milo would lead the list otherwise.
  makePublic(*milo, QStringLiteral("Milo Fenn"), false);
  report(*ada, QuestGoalType::scenesCreated);   // 40
  report(*wren, QuestGoalType::plotsCreated);   // 100
  report(*milo, QuestGoalType::plotsCreated);   // 100 ...
  report(*milo, QuestGoalType::scenesCreated);  // ... and 40, but private

  const auto rows = await(ada->client->quest.getLeaderboard());
  // Two rows for three authors, and the ranks run 1 and 2 without a gap for the author left out.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].rank, 1);
  EXPECT_EQ(rows[0].penName, QStringLiteral("Wren Hollow"));
  EXPECT_EQ(rows[0].questPoints, 100);
  EXPECT_EQ(rows[0].questLevel, 2);
  EXPECT_FALSE(rows[0].isCurrentUser);
  EXPECT_EQ(rows[1].rank, 2);
  EXPECT_EQ(rows[1].penName, QStringLiteral("Ada Quill"));
  // The flag depends on who asks: it marks Ada's row because Ada made the call.
  EXPECT_TRUE(rows[1].isCurrentUser);

  // A private author sees the public ones and is not among them.
  const auto seenByMilo = await(milo->client->quest.getLeaderboard());
  ASSERT_EQ(seenByMilo.size(), 2u);
  for (const LeaderboardEntry& e : seenByMilo) EXPECT_FALSE(e.isCurrentUser);

  // The limit is sent in a raw body here. Two public profiles exist, so a single row shows that it
  // was applied.
  const auto one = raw(*ada, R"({"method":"getLeaderboard","limit":1})");
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(parseJson(one.body).size(), 1u);
}

TEST_F(QuestRoutes, HostileArgumentsAreAnsweredWithBadRequest) {
  // Gives Ada 100 points and one pending celebration, so the checks after the loop would notice if
  // a refused call had changed either.
  const auto completion = report(*ada, QuestGoalType::plotsCreated);
  ASSERT_EQ(completion.size(), 1u);
  QByteArray manyIds = R"({"method":"acknowledgeCompletions","ids":[)";
  // Every id is well formed, so only the number of them, 1001, can be the reason for the refusal.
  for (int i = 0; i < 1001; ++i) manyIds += (i ? ",\"" : "\"") + Uuid::mint().toString().toUtf8() + '"';
  manyIds += "]}";
  // For each argument there are cases of it missing, of the wrong JSON type or out of range. Types
  // are strict: 1.0 is refused as an amount though it equals 1, and "ScenesCreated" fails for its
  // capital letter alone.
  const QByteArray bad[] = {
      R"({"method":"recordAction","amount":1})",
      R"({"method":"recordAction","goalType":null,"amount":1})",
      R"({"method":"recordAction","goalType":3,"amount":1})",
      R"({"method":"recordAction","goalType":"ScenesCreated","amount":1})",
      R"({"method":"recordAction","goalType":["scenesCreated"],"amount":1})",
      R"({"method":"recordAction","goalType":"scenesCreated"})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":"1"})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":1.0})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":true})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":0})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":-5})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":-9223372036854775808})",
      R"({"method":"recordAction","goalType":"scenesCreated","amount":{"n":1}})",
      R"({"method":"acknowledgeCompletions"})",
      R"({"method":"acknowledgeCompletions","ids":"one"})",
      R"({"method":"acknowledgeCompletions","ids":{"a":1}})",
      R"({"method":"acknowledgeCompletions","ids":[7]})",
      R"({"method":"acknowledgeCompletions","ids":["not-an-id"]})",
      R"({"method":"acknowledgeCompletions","ids":[null]})",
      manyIds,
      R"({"method":"getLeaderboard","limit":"100"})",
      R"({"method":"getLeaderboard","limit":2.5})",
      R"({"method":"getLeaderboard","limit":[100]})",
  };
  for (const QByteArray& body : bad) {
    // Only the start of the body is shown, since the one with the many ids is very long.
    SCOPED_TRACE(body.left(120).toStdString());
    EXPECT_EQ(raw(*ada, body).status, 400);
  }
  // None of it counted, paid or acknowledged anything.
  EXPECT_EQ(board(*ada).questPoints, 100);
  // The celebration from the start of the test is still waiting, so no acknowledgement in the bad
  // bodies took effect.
  EXPECT_EQ(await(ada->client->quest.getPendingCelebrations()).size(), 1u);

  // Amounts past any action's size are held to one action's most; the points stay whole numbers.
  for (const QByteArray& amount : {QByteArray("18446744073709551615"), QByteArray("9223372036854775807")}) {
    // The first amount is the largest unsigned 64-bit number, which does not fit the signed type;
    // the second is the largest that does. Both are accepted and neither may overflow what is
    // already counted.
    const auto reply = raw(*ada, R"({"method":"recordAction","goalType":"tasksCompleted","amount":)" + amount + "}");
    EXPECT_EQ(reply.status, 200);
  }
  // 100 + 10 + 30. Neither task quest sets a repeat in the catalogue, so the second huge report
  // pays nothing more.
  EXPECT_EQ(board(*ada).questPoints, 140);  // Morning Tasks and Week of Tasks, once each
  // A caller without a sign-in gets nothing.
  EXPECT_EQ(server.call(QStringLiteral("quest"), R"({"method":"getQuestBoard"})", {}).status, 401);
}

TEST_F(QuestRoutes, SavedWordsAndAMetDailyGoalCountWithoutAReport) {
  *now = QDateTime::currentMSecsSinceEpoch();  // the saves count on the server's own clock
  // The next lines walk down from the project through book, draft and chapter to the first scene,
  // which the saves below need by its id.
  const Project project = projectWithBook(*ada);
  const auto books = await(ada->client->projects.getBooksForProject(project.id));
  ASSERT_FALSE(books.empty());
  const auto drafts = await(ada->client->projects.getDraftsForBook(books.front().id));
  ASSERT_FALSE(drafts.empty());
  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(drafts.front().id));
  ASSERT_FALSE(chapters.empty());
  ASSERT_TRUE(chapters.front().scenes && !chapters.front().scenes->empty());
  const Uuid scene = chapters.front().scenes->front().id;
  // The goal of 60 lies between the first two saves, at 40 and 70 words, so the second one is the
  // save that meets it.
  await(ada->client->author.updateDailyWordGoal(ada->profile.id, 60));

  // After the content come the scene's word count and the change since the last save: 40 words,
  // all of them new. That is under the goal of 60, so nothing is celebrated.
  await(ada->client->projects.saveSceneContent(scene, QStringLiteral("[]"), 40, 40, 200));
  EXPECT_TRUE(await(ada->client->quest.getPendingCelebrations()).empty());
  await(ada->client->projects.saveSceneContent(scene, QStringLiteral("[]"), 70, 30, 350));
  // 70 words meet the daily goal of 60 but not the 100 of the other quest.
  EXPECT_EQ(names(await(ada->client->quest.getPendingCelebrations())), QStringList{QStringLiteral("Goal Reached")});
  // Words taken out and written again neither count twice nor meet the day's goal again.
  await(ada->client->projects.saveSceneContent(scene, QStringLiteral("[]"), 50, -20, 250));
  await(ada->client->projects.saveSceneContent(scene, QStringLiteral("[]"), 80, 30, 400));
  // The added words, 40 + 30 + 30, make the 100 that Hundred Words asks for, though the scene
  // itself holds 80. Going from 50 back over 60 brings no second Goal Reached.
  EXPECT_EQ(names(await(ada->client->quest.getPendingCelebrations())),
            (QStringList{QStringLiteral("Goal Reached"), QStringLiteral("Hundred Words")}));
}

// Pages, panels and scenes the studio never reports: the server counts what each save adds.
class CountedSaves : public LocalServerTest {
 protected:
  // A fixed moment in the past for the created fields. The pages and panels still count in the
  // current period, so these fields do not decide when something counts.
  static constexpr Timestamp kThen = Timestamp::fromMillis(1'700'000'000'000);
  // Returns the amount of the first weekly quest with this goal on the built-in board. For comic
  // pages a quest of any cadence will do. If there is none the test fails and gets -1, which is no
  // valid amount.
  std::int64_t progress(StudioSession& s, QuestGoalType goal) {
    for (const QuestBoardEntry& entry : await(s.client->quest.getQuestBoard()).entries) {
      if (entry.quest.goalType == goal && entry.quest.cadence == QuestCadence::weekly) return entry.currentAmount;
      if (entry.quest.goalType == goal && goal == QuestGoalType::comicPagesCreated) return entry.currentAmount;
    }
    ADD_FAILURE() << "no quest of that goal is offered";
    return -1;
  }
  // Builds a page with the given number of panels. The panels refer to the page's id before the
  // server has seen the page, so the ids are the client's own.
  static ComicBookPage comicPage(const ComicBookSpread& spread, int panels) {
    ComicBookPage page;
    page.spreadId = spread.id;
    page.sortOrder = 0;
    page.createdAt = kThen;
    std::vector<ComicPanel> list;
    for (int i = 0; i < panels; ++i) {
      ComicPanel panel;
      panel.pageId = page.id;
      panel.sortOrder = i;
      panel.readingOrder = i;
      panel.geometryJson = QStringLiteral("{}");
      panel.styleJson = QStringLiteral("{}");
      panel.createdAt = kThen;
      list.push_back(panel);
    }
    page.panels = list;
    return page;
  }
  static ScreenplayBlock block(const char* type, const char* text) {
    ScreenplayBlock b;
    b.elementType = QString::fromLatin1(type);
    b.text = QString::fromLatin1(text);
    b.createdAt = kThen;
    return b;
  }
};

TEST_F(CountedSaves, PagesPanelsAndScenesCountOnceWhenASaveAddsThem) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;

  ComicBookDocument comic;
  comic.projectId = project.id;
  comic.title = QStringLiteral("Gull Patrol");
  comic.trimWidthPt = 477;
  comic.trimHeightPt = 738;
  comic.createdAt = kThen;
  comic = await(c.comicBook.createDocument(comic));
  ComicBookSpread spread;
  spread.documentId = comic.id;
  spread.sortOrder = 0;
  spread.createdAt = kThen;
  // Two pages with 2 + 1 = 3 panels, the numbers expected after the save.
  spread.pages = std::vector{comicPage(spread, 2), comicPage(spread, 1)};
  comic = await(c.comicBook.saveDocumentLayout(comic, {spread}));
  EXPECT_EQ(progress(*ada, QuestGoalType::comicPagesCreated), 2);
  EXPECT_EQ(progress(*ada, QuestGoalType::comicPanelsCreated), 3);
  // Saved again with one more panel on the first page: only that panel is new.
  ComicPanel extra = spread.pages->front().panels->front();
  // The copy has the first panel's id. Without a new one it would not be a further panel, and the
  // count below would not rise from 3 to 4.
  extra.id = Uuid::mint();
  spread.pages->front().panels->push_back(extra);
  // The whole layout is sent again with the same ids for the known pages and panels. Only ids that
  // were not there before may add to the progress.
  comic = await(c.comicBook.saveDocumentLayout(comic, {spread}));
  EXPECT_EQ(progress(*ada, QuestGoalType::comicPagesCreated), 2);
  EXPECT_EQ(progress(*ada, QuestGoalType::comicPanelsCreated), 4);

  PictureBookDocument story;
  story.projectId = project.id;
  story.title = QStringLiteral("Moss and the Moon");
  story.trimWidthPt = 576;
  story.trimHeightPt = 576;
  story.createdAt = kThen;
  story = await(c.pictureBook.createDocument(story));
  PictureBookSpread pages;
  pages.documentId = story.id;
  pages.sortOrder = 0;
  pages.createdAt = kThen;
  std::vector<PictureBookPage> two(2);
  for (PictureBookPage& page : two) {
    page.spreadId = pages.id;
    page.sortOrder = 0;
    page.createdAt = kThen;
  }
  pages.pages = two;
  story = await(c.pictureBook.saveDocumentLayout(story, {pages}));
  // The same layout a second time: the count has to stay at 2.
  story = await(c.pictureBook.saveDocumentLayout(story, {pages}));
  EXPECT_EQ(progress(*ada, QuestGoalType::storybookPagesCreated), 2);

  // A scene counts once its heading says something, and once only.
  const ScreenplayDocument pilot = await(c.screenplay.createDocument(project.id, QStringLiteral("Pier at Dusk"), kThen));
  // Two headings, but the last one is still empty, so the first save counts one scene. The action
  // block is no scene.
  std::vector<ScreenplayBlock> blocks{block("sceneHeading", "INT. PIER - NIGHT"), block("action", "Gulls circle."),
                                      block("sceneHeading", "")};
  ScreenplayDocument saved = await(c.screenplay.saveBlocks(pilot.id, blocks, kThen));
  EXPECT_EQ(progress(*ada, QuestGoalType::screenplayScenesCreated), 1);
  // Continues from the blocks the server returned, so that the next save changes the stored
  // heading and does not add a new one.
  blocks = *saved.blocks;
  blocks[2].text = QStringLiteral("EXT. HARBOUR - DAWN");
  saved = await(c.screenplay.saveBlocks(pilot.id, blocks, kThen));
  // Saves once more without a change, to show that the heading filled in before is not counted
  // again.
  saved = await(c.screenplay.saveBlocks(pilot.id, *saved.blocks, kThen));
  EXPECT_EQ(progress(*ada, QuestGoalType::screenplayScenesCreated), 2);
}

// A server that kept these quests paused while it could not count them gets them going, unless whoever
// runs it changed them.
TEST(QuestCatalogueUpgrade, BuiltInQuestsPausedForWantOfCountingResumeAndChangedOnesStay) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  server::LocalServerOptions options = memoryServerOptions();
  // The database is a file because the second server has to find what the first one stored.
  options.databasePath = dir.filePath(QStringLiteral("quests.sqlite"));
  // Finds a quest's stored row by its name. If there is none, the test is marked as failed and an
  // empty record is returned.
  const auto byName = [](server::Store& store, const char* name) {
    for (const server::StoredRecord& row : store.ofKind(QStringLiteral("Quest"))) {
      if (server::decode<Quest>(row).name == QString::fromLatin1(name)) return row;
    }
    ADD_FAILURE() << name;
    return server::StoredRecord{};
  };
  {
    // Lives only in this block, so the first server has shut down before the second one opens the
    // same file.
    server::LocalServer server(options);
    server.store().begin();
    for (const char* name : {"Panel by Panel", "Lights, Camera", "Comic Pages"}) {
      const server::StoredRecord row = byName(server.store(), name);
      Quest q = server::decode<Quest>(row);
      q.active = false;
      // Pausing alone leaves the quest otherwise as it was built in. The other goal amount is what
      // marks it as changed, so this one must stay paused.
      if (QString::fromLatin1(name) == u"Comic Pages") q.goalAmount = 20;  // changed by whoever runs the server
      server::rewrite(server.store(), row, q);
    }
    // Paused in the same way and not changed otherwise, but its goal is not among those that once
    // went uncounted.
    const server::StoredRecord words = byName(server.store(), "Daily Pages");
    Quest paused = server::decode<Quest>(words);
    paused.active = false;
    server::rewrite(server.store(), words, paused);
    server.store().commit();
  }
  // Starting on the same file is what resumes the paused quests; the test makes no further call
  // for it.
  server::LocalServer server(options);
  const auto active = [&](const char* name) { return server::decode<Quest>(byName(server.store(), name)).active; };
  EXPECT_TRUE(active("Panel by Panel"));
  EXPECT_TRUE(active("Lights, Camera"));
  EXPECT_FALSE(active("Comic Pages"));
  EXPECT_FALSE(active("Daily Pages")) << "a quest the server always counted was paused on purpose";
}

TEST(QuestCatalogueFile, AFileThatCannotBeUsedStopsTheStart) {
  QTemporaryDir folder;
  struct Case {
    const char* what;
    QByteArray text;
  };
  // Each text has one thing wrong, and the first field says what. Among the single-quest cases the
  // other fields are valid, so the file can only be refused for the reason named.
  const Case cases[] = {
      {"not JSON", "[{\"name\": "},
      {"not a list", R"({"name": "Lone Quest"})"},
      {"an empty list", "[]"},
      {"a quest that is not a record", R"(["Morning Tasks"])"},
      {"a quest without a name",
       R"([{"cadence": "daily", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": 5}])"},
      {"a blank name",
       R"([{"name": "  ", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": 5}])"},
      {"an unknown goal",
       R"([{"name": "Odd", "cadence": "daily", "goalType": "cakesBaked", "goalAmount": 1, "pointsReward": 5}])"},
      {"an unknown cadence",
       R"([{"name": "Odd", "cadence": "hourly", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": 5}])"},
      {"a goal of nothing",
       R"([{"name": "Odd", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": 0, "pointsReward": 5}])"},
      {"negative points",
       R"([{"name": "Odd", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": -5}])"},
      {"points past every bound", R"([{"name": "Odd", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": 1,
       "pointsReward": 9223372036854775807}])"},
      {"no repeats",
       R"([{"name": "Odd", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": 5,
       "repeatable": 0}])"},
      {"one name twice",
       R"([{"name": "Twin", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": 1, "pointsReward": 5},
           {"name": "Twin", "cadence": "weekly", "goalType": "plotsCreated", "goalAmount": 2, "pointsReward": 9}])"},
      {"a text for a number",
       R"([{"name": "Odd", "cadence": "daily", "goalType": "plotsCreated", "goalAmount": "1", "pointsReward": 5}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = folder.filePath(QStringLiteral("quests.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.text);
    // Closed before the server starts, so the server reads the whole text and not one still held
    // in the buffer.
    file.close();
    auto options = memoryServerOptions();
    options.quests.cataloguePath = path;
    try {
      // The constructor reads the catalogue, so an unusable file has to throw here, and the next
      // line is reached only if it did not.
      server::LocalServer server(options);
      ADD_FAILURE() << "the server started";
    } catch (const Error& e) {
      // The message must name the file, so that whoever starts the server knows which one to
      // correct.
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("The quest file ") + path + QStringLiteral(" cannot be used: ")))
          << e.message().toStdString();
    }
  }
  auto options = memoryServerOptions();
  options.quests.cataloguePath = folder.filePath(QStringLiteral("missing.json"));
  // A file that is not there stops the start too and does not fall back to the built-in quests.
  // The braces matter: with parentheses the statement would declare a variable called options.
  EXPECT_THROW(server::LocalServer{options}, Error);
}

// One call as the studio's client sends it, signed in with a fresh session of the account.
server::HttpReply questCall(server::LocalServer& server, const QByteArray& body) {
  // Signs in directly through the accounts, between begin and commit, and then makes the call with
  // the new token. The account must already exist.
  server.store().begin();
  const Json signIn = server.accounts().login(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  server.store().commit();
  return server.call(QStringLiteral("quest"), body, "Bearer " + QByteArray::fromStdString(signIn["token"].get<std::string>()));
}

TEST(QuestCatalogueFile, ANewFileKeepsTheProgressOfTheQuestsItKeeps) {
  // Used as a plain object and not as a fixture, because the test starts two servers itself. Its
  // clock stands still, so midnight cannot come between them and reset the daily quest.
  QuestSetup setup;
  auto options = setup.options();
  options.databasePath = setup.folder.filePath(QStringLiteral("server.sqlite"));
  {
    server::LocalServer server(options);
    server.store().begin();
    server.accounts().create(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    server.store().commit();
    // Leaves Morning Tasks at 2 of 3, unfinished, so that there is progress to carry over.
    EXPECT_EQ(questCall(server, R"({"method":"recordAction","goalType":"tasksCompleted","amount":2})").status, 200);
  }
  // The next start names one quest again, by its name alone, asks more of it, and drops the others.
  options.quests.cataloguePath = setup.write(R"([
    {"name": "Fresh Face", "cadence": "weekly", "goalType": "draftsCreated", "goalAmount": 1, "pointsReward": 8},
    {"name": "Morning Tasks", "cadence": "daily", "goalType": "tasksCompleted", "goalAmount": 4, "pointsReward": 12}
  ])", QStringLiteral("second.json"));
  server::LocalServer server(options);
  const auto reply = questCall(server, R"({"method":"getQuestBoard"})");
  ASSERT_EQ(reply.status, 200);
  const QuestBoard board = fromJson<QuestBoard>(parseJson(reply.body));
  QStringList shown;
  for (const QuestBoardEntry& e : board.entries) {
    shown << QStringLiteral("%1 %2/%3").arg(e.quest.name).arg(e.currentAmount).arg(e.quest.goalAmount);
  }
  // The order is that of the new file. Morning Tasks keeps its 2 although its goal rose from 3 to
  // 4, and the quests missing from the file are no longer offered.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Fresh Face 0/1"), QStringLiteral("Morning Tasks 2/4")}));
}

TEST(QuestCatalogueFile, ANewServerOffersQuestsOfEveryGoalAndCadence) {
  server::LocalServer server(memoryServerOptions());
  std::set<QuestGoalType> goals;
  std::set<QuestCadence> cadences;
  // Without a catalogue file the store is filled with the built-in quests, which have to pass the
  // same check as any other.
  for (const Quest& q : server::QuestCatalogue::all(server.store())) {
    EXPECT_TRUE(server::QuestCatalogue::problemWith(q).isEmpty()) << q.name.toStdString();
    goals.insert(q.goalType);
    cadences.insert(q.cadence);
  }
  // A set keeps each goal once, so equal sizes mean that no goal type is without a quest. A new
  // member of the enum fails here until a built-in quest uses it.
  EXPECT_EQ(goals.size(), EnumTraits<QuestGoalType>::members.size());
  EXPECT_EQ(cadences.size(), 3u);
  // Starting on an empty store writes each built-in quest exactly once.
  EXPECT_EQ(server.store().ofKind(QStringLiteral("Quest")).size(), server::QuestCatalogue::builtIn().size());
}

}  // namespace
}  // namespace qvtest
