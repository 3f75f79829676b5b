/*
 * Decides which quests the store holds and reads them back for the quest routes. The quests come
 * from the table below or from an administrator's JSON file, and install() puts one of the two in
 * place. Ids made from names tie the same quest to the same record at each start. Limits are
 * checked by problemWith() both for a file and for stored rows: readFile() refuses the whole file
 * for one fault, while loaded() leaves out just the row. The writing methods open no transaction
 * themselves and count on the caller's.
 */
#include "server/local/quest_catalogue.h"

#include "server/local/record_io.h"

#include <QFile>
#include <QSet>
#include <QUuid>

namespace qv::server {

namespace {

// Names the records and also the value that loaded() keeps with the store.
const QString kQuestKind = QStringLiteral("Quest");

// What one file may hold: far more than any catalogue needs, little enough to read at every start.
constexpr qint64 kMostFileBytes = 1024 * 1024;
// Checked for a file alone; the limits below it hold for stored quests as well, so lowering one of
// those takes stored quests beyond it off offer.
constexpr std::size_t kMostQuests = 500;
constexpr qsizetype kMostNameLength = 120;
constexpr qsizetype kMostDescriptionLength = 1000;
constexpr qsizetype kMostIconNameLength = 64;
// Progress is held to the goal before a report of at most 1,000,000 is added, so the sum stays far
// inside 64 bits.
constexpr std::int64_t kMostGoalAmount = 1'000'000'000;
constexpr std::int64_t kMostPointsReward = 100'000;
// Also bounds the work of one report, since countAction() goes round once for each completion of a
// quest.
constexpr std::int64_t kMostRepeats = 100;
constexpr std::int64_t kMostRequiredLevel = 10'000;

// The namespace of the ids made from names; any fixed UUID of our own would do.
const QUuid kIdNamespace(QStringLiteral("6f1d2c4e-8a3b-4e57-9c21-5b7a0e93d4f8"));

// The table fills these by position, so a field moved or added here must be moved or added in each
// row too.
struct Seed {
  // The quest's id is made from this text. A renamed quest is a new one to the store, and progress
  // under the old id does not follow it.
  const char* name;
  const char* description;
  QuestCadence cadence;
  QuestGoalType goal;
  // Counted in the goal's own unit: 500 is words for "Daily Pages", while 5 is days for "Five Good
  // Days".
  std::int64_t amount;
  std::int64_t points;
  // Completions allowed in one period. "Scene Starter" has 3, so three new scenes in a day
  // complete it three times, for 30 points.
  std::int64_t repeatable;
  // Quests above the author's level are not offered. "A Helping Hand" asks for level 2, which
  // begins at 100 points.
  std::int64_t requiredLevel;
  const char* icon;
  bool active;
};

using QC = QuestCadence;
using QG = QuestGoalType;

// The order of the rows is the order of the catalogue, as builtIn() numbers them from 0. The
// descriptions repeat the amounts in words, so change both together.
const Seed kSeeds[] = {
    {"Daily Pages", "Write 500 words today.", QC::daily, QG::wordsWritten, 500, 20, 1, 1, "edit", true},
    {"Goal Keeper", "Reach your daily word goal.", QC::daily, QG::dailyGoalMet, 1, 25, 1, 1, "flag", true},
    {"Scene Starter", "Start a new scene.", QC::daily, QG::scenesCreated, 1, 10, 3, 1, "auto_stories", true},
    {"Tick It Off", "Complete three tasks.", QC::daily, QG::tasksCompleted, 3, 15, 1, 1, "task", true},
    {"Sprint Session", "Finish a writing sprint.", QC::daily, QG::sprintsCompleted, 1, 15, 2, 1, "bolt", true},
    {"Note in the Margin", "Leave two comments on your scenes.", QC::daily, QG::commentsCreated, 2, 10, 1, 1, "forum",
     true},
    {"Keep a Copy", "Save a snapshot of a scene.", QC::daily, QG::snapshotsCreated, 1, 5, 1, 1, "history", true},
    {"Weekly Word Count", "Write 5,000 words this week.", QC::weekly, QG::wordsWritten, 5000, 100, 1, 1, "edit", true},
    {"Five Good Days", "Reach your daily word goal on five days this week.", QC::weekly, QG::dailyGoalMet, 5, 150, 1, 1,
     "flag", true},
    {"Chapter Builder", "Add two chapters.", QC::weekly, QG::chaptersCreated, 2, 60, 1, 1, "menu_book", true},
    {"A Fresh Draft", "Begin a new draft of a book.", QC::weekly, QG::draftsCreated, 1, 40, 1, 1, "auto_stories", true},
    {"Worldsmith", "Add five entries to your world.", QC::weekly, QG::worldNodesCreated, 5, 50, 1, 1, "public", true},
    {"Join the Conversation", "Write a post for the discussion board.", QC::weekly, QG::discussionPosts, 1, 30, 1, 1,
     "forum", true},
    {"Out Into the World", "Export a book.", QC::weekly, QG::exportsCompleted, 1, 40, 1, 1, "download", true},
    {"Map Your Thoughts", "Start a mind map.", QC::weekly, QG::mindMapsCreated, 1, 30, 1, 1, "bolt", true},
    {"Plot Weaver", "Plan a new plot.", QC::weekly, QG::plotsCreated, 1, 40, 1, 1, "flag", true},
    {"A Helping Hand", "Use three AI drafts in your writing.", QC::weekly, QG::aiDraftsAccepted, 3, 30, 1, 2, "bolt",
     true},
    {"Storybook Spreads", "Add five pages to a picture book.", QC::weekly, QG::storybookPagesCreated, 5, 50, 1, 1,
     "auto_stories", true},
    {"Panel by Panel", "Draw up twelve comic panels.", QC::weekly, QG::comicPanelsCreated, 12, 50, 1, 1, "movie", true},
    {"Lights, Camera", "Write three screenplay scenes.", QC::weekly, QG::screenplayScenesCreated, 3, 50, 1, 1, "movie",
     true},
    {"Monthly Marathon", "Write 20,000 words this month.", QC::monthly, QG::wordsWritten, 20000, 400, 1, 1, "edit", true},
    {"Novel Pace", "Write 50,000 words this month.", QC::monthly, QG::wordsWritten, 50000, 800, 1, 3, "edit", true},
    {"Keeper of Time", "Build a timeline.", QC::monthly, QG::timelinesCreated, 1, 60, 1, 1, "history", true},
    {"Research Wall", "Pin up a research board.", QC::monthly, QG::researchBoardsCreated, 1, 60, 1, 1, "menu_book",
     true},
    {"Task Master", "Complete thirty tasks this month.", QC::monthly, QG::tasksCompleted, 30, 200, 1, 1, "task", true},
    {"Sprinter's Month", "Finish twelve writing sprints this month.", QC::monthly, QG::sprintsCompleted, 12, 150, 1, 1,
     "bolt", true},
    {"Comic Pages", "Lay out eight comic pages.", QC::monthly, QG::comicPagesCreated, 8, 150, 1, 1, "movie", true},
};

// Always throws, so the code after a call can rely on the check having passed.
[[noreturn]] void fileFault(const QString& path, const QString& what) {
  throw Error(QStringLiteral("The quest file %1 cannot be used: %2").arg(path, what));
}

}  // namespace

// A version 5 UUID is a hash of the namespace and the key, so no table of ids is needed. The start
// of the key ("quest/" here, "progress/" in the routes) keeps the uses apart; changing it or the
// namespace would cut stored progress off from its quests.
Uuid QuestCatalogue::stableId(const QString& key) {
  return Uuid::parse(QUuid::createUuidV5(kIdNamespace, key).toString(QUuid::WithoutBraces));
}

std::vector<Quest> QuestCatalogue::builtIn() {
  std::vector<Quest> out;
  std::int64_t order = 0;
  for (const Seed& s : kSeeds) {
    Quest q;
    q.name = QString::fromUtf8(s.name);
    // Needs the name set first. The times are left unset for install() to fill.
    q.id = stableId(QStringLiteral("quest/") + q.name);
    q.description = QString::fromUtf8(s.description);
    q.cadence = s.cadence;
    q.goalType = s.goal;
    q.goalAmount = s.amount;
    q.pointsReward = s.points;
    q.repeatable = s.repeatable;
    q.active = s.active;
    q.requiredLevel = s.requiredLevel;
    q.iconName = QString::fromLatin1(s.icon);
    q.sortOrder = order++;
    out.push_back(std::move(q));
  }
  return out;
}

// Gives the first problem found, not a full list. A missing description or icon name is no
// problem; one that is too long is.
QString QuestCatalogue::problemWith(const Quest& q) {
  if (q.name.trimmed().isEmpty()) return QStringLiteral("a quest needs a name");
  if (q.name.size() > kMostNameLength) return QStringLiteral("a name is longer than %1 characters").arg(kMostNameLength);
  if (q.description && q.description->size() > kMostDescriptionLength) {
    return QStringLiteral("a description is longer than %1 characters").arg(kMostDescriptionLength);
  }
  if (q.iconName && q.iconName->size() > kMostIconNameLength) return QStringLiteral("an icon name is too long");
  // The lower bound matters to countAction(), which takes goalAmount off the progress for each
  // completion: with 0 nothing would be taken off, and one action would use up all the repeats.
  if (q.goalAmount < 1 || q.goalAmount > kMostGoalAmount) {
    return QStringLiteral("goalAmount must be from 1 to %1").arg(kMostGoalAmount);
  }
  if (q.pointsReward < 0 || q.pointsReward > kMostPointsReward) {
    return QStringLiteral("pointsReward must be from 0 to %1").arg(kMostPointsReward);
  }
  if (q.repeatable < 1 || q.repeatable > kMostRepeats) return QStringLiteral("repeatable must be from 1 to %1").arg(kMostRepeats);
  if (q.requiredLevel < 1 || q.requiredLevel > kMostRequiredLevel) {
    return QStringLiteral("requiredLevel must be from 1 to %1").arg(kMostRequiredLevel);
  }
  return {};
}

std::vector<Quest> QuestCatalogue::readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fileFault(path, file.errorString());
  if (file.size() > kMostFileBytes) fileFault(path, QStringLiteral("it is larger than 1 MB"));
  // Asks for one byte beyond the limit, so a file that grew after the size check, or whose size
  // was reported too small, is still noticed below.
  const QByteArray text = file.read(kMostFileBytes + 1);
  if (text.size() > kMostFileBytes) fileFault(path, QStringLiteral("it is larger than 1 MB"));
  Json list;
  try {
    list = parseJson(text);
  } catch (const std::exception& e) {
    fileFault(path, QStringLiteral("it is not JSON (%1)").arg(QString::fromUtf8(e.what())));
  }
  if (!list.is_array()) fileFault(path, QStringLiteral("it must hold a list of quests"));
  // An empty list would make install() remove every stored quest, so pausing is done with "active"
  // instead.
  if (list.empty()) fileFault(path, QStringLiteral("it holds no quests (set \"active\" to false to pause one)"));
  if (list.size() > kMostQuests) fileFault(path, QStringLiteral("it holds more than %1 quests").arg(kMostQuests));
  std::vector<Quest> out;
  QSet<QString> ids;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& item = list[i];
    // Counted from 1 for the person reading the message: list[0] is "quest 1".
    const QString which = QStringLiteral("quest %1").arg(i + 1);
    if (!item.is_object()) fileFault(path, which + QStringLiteral(" is not a record"));
    Quest q;
    try {
      q = fromJson<Quest>(item);
    } catch (const std::exception& e) {
      fileFault(path, which + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Trimmed before the check and the id, so a stray space round a name does not make another
    // quest of it.
    q.name = q.name.trimmed();
    if (const QString problem = problemWith(q); !problem.isEmpty()) fileFault(path, which + QStringLiteral(": ") + problem);
    const auto id = item.find("id");
    // Looks at the JSON itself, where a null counts as no id. The key is made as in builtIn(), so
    // a file's "Daily Pages" without an id takes over the built-in quest's record and the progress
    // on it.
    if (id == item.end() || id->is_null()) q.id = stableId(QStringLiteral("quest/") + q.name);
    // Without sort orders the file's own order is the catalogue's.
    const auto order = item.find("sortOrder");
    // The place counts from 0 over the whole list: the third quest gets 2 even when the two before
    // it name orders of their own.
    if (order == item.end() || order->is_null()) q.sortOrder = std::int64_t(i);
    // Two quests of one name without ids end up with the same id and are caught here, or they
    // would claim one record. Equal names with different ids of their own pass.
    if (ids.contains(q.id.toString())) {
      fileFault(path, which + QStringLiteral(" has the id or the name of an earlier one"));
    }
    ids.insert(q.id.toString());
    out.push_back(std::move(q));
  }
  return out;
}

void QuestCatalogue::install(Store& store, const std::optional<std::vector<Quest>>& replacement) {
  const std::vector<StoredRecord> stored = store.ofKind(kQuestKind);
  // Without a file, a catalogue already in place stays, whichever way it came there; only paused
  // quests that are now counted may change.
  if (!replacement && !stored.empty()) {
    resumeOnceUncounted(store);
    return;
  }
  const std::vector<Quest> quests = replacement ? *replacement : builtIn();
  const Timestamp now = serverNow();
  QSet<QString> kept;
  for (const Quest& q : quests) kept.insert(q.id.toString());
  for (const StoredRecord& row : stored) {
    // Only the quest's own record goes; progress and completions are not touched here.
    if (!kept.contains(row.id)) store.remove(kQuestKind, row.id);
  }
  for (Quest q : quests) {
    const auto before = store.record(kQuestKind, q.id.toString());
    // A creation time in the file wins, then that of the record being replaced, then now. Reading
    // the same file at each start thus keeps the first time.
    if (!q.createdAt) {
      std::optional<Timestamp> made;
      if (before) {
        try {
          // An old record that cannot be read only loses its creation time; it is about to be
          // written over anyway.
          made = decode<Quest>(*before).createdAt;
        } catch (const std::exception&) {
        }
      }
      q.createdAt = made.value_or(now);
    }
    q.updatedAt = now;
    // The sort order is handed over as the record's own, which is what puts the catalogue in order
    // when it is read.
    store.put(storedOf(q, QString(), QString(), QString(), q.sortOrder));
  }
}

void QuestCatalogue::resumeOnceUncounted(Store& store) {
  // The picture book's and comic's pages and panels and screenplay scenes were not counted by earlier
  // servers, which kept their built-in quests paused. A catalogue that holds such a quest exactly as it
  // was built in, paused, gets it going; any other (a file's, or one changed since) is left as it is.
  for (const Quest& built : builtIn()) {
    const auto row = store.record(kQuestKind, built.id.toString());
    // A built-in quest that is no longer stored is not brought back.
    if (!row) continue;
    Quest q;
    try {
      q = decode<Quest>(*row);
    } catch (const std::exception&) {
      continue;
    }
    const bool onceUncounted = built.goalType == QuestGoalType::storybookPagesCreated ||
                               built.goalType == QuestGoalType::comicPagesCreated ||
                               built.goalType == QuestGoalType::comicPanelsCreated ||
                               built.goalType == QuestGoalType::screenplayScenesCreated;
    // Builds what the untouched record would look like, taking the two times from the stored one
    // because install() set them. Comparing as JSON covers the written fields together: a
    // "Storybook Spreads" changed from 50 points to 60 differs and stays paused.
    Quest paused = built;
    paused.active = false;
    paused.createdAt = q.createdAt;
    paused.updatedAt = q.updatedAt;
    if (!onceUncounted || q.active || toJson(q) != toJson(paused)) continue;
    q.active = true;
    q.updatedAt = serverNow();
    rewrite(store, *row, q);
  }
}

// The shared pointer keeps the list alive for a caller that writes to the store while going
// through it, as countAction() does.
std::shared_ptr<const QuestCatalogue::Loaded> QuestCatalogue::loaded(const Store& store) {
  return store.derived<Loaded>(kQuestKind, [&store] {
    Loaded out;
    for (const StoredRecord& row : store.ofKind(kQuestKind)) {
      try {
        Quest q = decode<Quest>(row);
        // Left out without a warning; only a row that cannot be decoded is logged.
        if (!problemWith(q).isEmpty()) continue;
        // The size before the quest is added is the position it will get: with two quests in, the
        // third is noted as 2. This must come before the move below, which empties q.
        out.byGoal[q.goalType].push_back(out.quests.size());
        out.quests.push_back(std::move(q));
      } catch (const std::exception&) {
        qWarning("A stored quest (%s) cannot be read and is not offered", qPrintable(row.id));
      }
    }
    return out;
  });
}

// Copies the whole list; loaded() gives the shared one without a copy.
std::vector<Quest> QuestCatalogue::all(const Store& store) { return loaded(store)->quests; }

}  // namespace qv::server
