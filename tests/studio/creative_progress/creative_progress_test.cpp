// A document's progress targets: the provider and its write on the local server, the card, the goals
// panel and the targets dialog. Fault injected: a failed targets save (500), which the server does not
// give on request, to show that nothing reloads or is stored after it.

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/components/snack_bar_host.h"
#include "studio/creative_progress/creative_goals_panel.h"
#include "studio/creative_progress/creative_progress_views.h"
#include "studio/providers/creative_progress_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "client/protocol/definitions/screenplay_document.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unordered_set>

namespace qv {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;
using test::pumpUntil;

// Follows a document's word and unit targets from the stored record through the provider and the
// write to the card, the dialog and the goals panel. ProgressWorld joins a server double with
// local storage behind it, a client on a fake clock and a state container in which neighbouring
// providers are replaced, two of them by counters that show what a write reloads. Some tests go
// through that server, while the card and panel tests are handed snapshots and callbacks directly.
// Answers and dialogs arrive through the event loop, so they are awaited or pumped for before they
// are checked.
const Uuid kScript = Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000031"));
const Uuid kComic = Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000032"));

// Each count comes before its own target, first for words and then for units. No target is nullopt
// and not 0, since 0 counts as a target: the goals panel shows it as "of 0 words".
CreativeProgressSnapshot snapshotOf(CreativeDocumentType type, const Uuid& id, std::int64_t words,
                                    std::optional<std::int64_t> wordTarget, std::int64_t units,
                                    std::optional<std::int64_t> unitTarget, CreativeUnitKind kind = CreativeUnitKind::pages) {
  return {type, id, words, wordTarget, units, unitTarget, kind};
}

// Wraps a value in the task type that the replaced providers must return, so they answer without a
// server call.
template <class T>
QCoro::Task<T> readyValue(T value) {
  co_return value;
}

struct ProgressWorld {
  // The order of the members matters. The client needs the server's address and the clock, and the
  // container holds pointers to the client and the clock, so each comes after what it uses. The
  // window is last and so destroyed first, which takes its widgets down while the container they
  // were built with still exists.
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  // Raised each time the provider in question runs, so a reload shows as a step from 1 to 2.
  int projectLoads = 0, wordCountLoads = 0;
  // Read when the provider runs, so a test has to set it before it builds the panel.
  std::optional<AuthorWordGoal> dailyGoal;
  // The progress provider is not replaced: it goes through the client to the server double, so its
  // calls can be counted there.
  state::Container container{{
      serverClientProvider.overrideWithValue(&client),
      clockProvider.overrideWithValue(&clock),
      projectFullListProvider.overrideWith([this](state::Ref&) {
        ++projectLoads;
        return readyValue(std::vector<Project>{});
      }),
      projectWordCountProvider.overrideWith([this](state::Ref&) {
        ++wordCountLoads;
        return readyValue(std::pair<std::int64_t, std::int64_t>{0, 0});
      }),
      authorDailyWordGoalProvider.overrideWith([this](state::Ref&) { return readyValue(dailyGoal); }),
  }};
  QWidget window;
  // The local server behind the double keeps the script and its targets and counts its words and pages.
  // Faults only: a failed targets save.
  ProgressWorld() {
    window.resize(900, 700);
    // Passes these two calls on to the local storage, so a save can be read back later. A reply
    // queued with expect() is given instead of that answer.
    for (const char* method : {"getCreativeProgress", "updateCreativeProgressTargets"})
      qvtest::LocalBacking::of(server).route(QStringLiteral("creativeProgress"), QString::fromLatin1(method), {});
  }
  // The screenplay of kScript as the server holds it: one action line of `words` words, `pages` pages long.
  void script(int words, std::int64_t pages) {
    const Uuid project = Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000030"));
    ScreenplayDocument document;
    document.id = kScript;
    document.projectId = project;
    document.title = QStringLiteral("Tidewater");
    document.pageCount = pages;
    // A fixed time keeps the record the same on every run.
    document.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    ScreenplayBlock line;
    line.documentId = kScript;
    line.sortOrder = 0;
    line.elementType = QStringLiteral("action");
    QStringList text;
    // The record has no field for the number of words, only this text. With words at 120 the
    // server has to count 120 repeats of one word, whereas the page count is stored as given.
    for (int i = 0; i < words; ++i) text << QStringLiteral("gull");
    line.text = text.join(u' ');
    line.createdAt = document.createdAt;
    document.blocks = std::vector<ScreenplayBlock>{line};
    // Storing the same document id again replaces the earlier record, which the reload test uses
    // to go from 300 words to 420.
    qvtest::LocalBacking::of(server).putRecordUnder(QStringLiteral("ScreenplayDocument"), project.toString(),
                                                    project.toString(), toJson(document));
  }
  // The script's progress as the server answers it.
  CreativeProgressSnapshot stored() {
    // Asks the local storage directly and not through the client, so looking at the stored state
    // does not add to the calls counted on the server double.
    const auto answer = qvtest::LocalBacking::of(server).call(
        QStringLiteral("creativeProgress"), QStringLiteral("getCreativeProgress"),
        Json{{"documentType", "screenplay"}, {"documentId", kScript.toString().toStdString()}});
    return answer ? fromJson<CreativeProgressSnapshot>(*answer) : CreativeProgressSnapshot{};
  }
  // The dialog on screen; a closed one may linger until it is deleted.
  CreativeProgressTargetsDialog* dialog() {
    for (auto* d : window.findChildren<CreativeProgressTargetsDialog*>())
      if (!d->isFinished()) return d;
    return nullptr;
  }
  QString snack() { return SnackBarHost::of(&window)->currentText(); }
};

TEST(CreativeProgress, TargetTextsAreReadAsWholeNumbersWithGroupingAllowed) {
  // Commas, spaces between digits and outer blanks are ignored and a sign is allowed, so " 1,000 "
  // gives 1000 and "+7" gives 7. Other characters, or a sign without digits, give no value.
  // Negative numbers pass, so this reading sets no lower limit. The last text has twenty digits,
  // more than a 64-bit integer can hold, and is refused and not wrapped round.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"", std::nullopt},        {"   ", std::nullopt},  {"1000", 1000},        {" 1,000 ", 1000},
      {"1 000", 1000},           {"-5", -5},             {"+7", 7},             {"0", 0},
      {"abc", std::nullopt},     {"12 words", std::nullopt}, {"-", std::nullopt}, {"1.5", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(readCreativeTarget(QString::fromLatin1(text)), value) << text;
}

TEST(CreativeProgress, TargetsAreEqualAndHashedByBothFields) {
  const CreativeProgressTarget a{CreativeDocumentType::comicBook, kComic};
  const CreativeProgressTarget same{CreativeDocumentType::comicBook, kComic};
  // The same id under another kind of document, to show that the id alone does not make two
  // targets equal.
  const CreativeProgressTarget otherKind{CreativeDocumentType::pictureBook, kComic};
  EXPECT_EQ(a, same);
  // Equal targets must hash alike, in Qt's hash as well as the standard one, or a lookup would
  // miss them. Unequal ones are not compared by hash, since they may collide.
  EXPECT_EQ(qHash(a), qHash(same));
  EXPECT_EQ(std::hash<CreativeProgressTarget>{}(a), std::hash<CreativeProgressTarget>{}(same));
  EXPECT_NE(a, otherKind);
  EXPECT_NE(familyKey(a), familyKey(otherKind));
  const std::unordered_set<CreativeProgressTarget> set = {a, same, otherKind};
  // Three go in, but same coincides with a, which leaves two.
  EXPECT_EQ(set.size(), 2u);
}

TEST(CreativeProgress, UpdateTargetsReloadsOnlyAfterTheServerTookThem) {
  ProgressWorld w;
  const CreativeProgressTarget target{CreativeDocumentType::screenplay, kScript};
  // The listeners do nothing themselves. They stay in scope for the whole test, so the providers
  // are in use when a write invalidates them and the reload shows in the counters.
  auto projects = w.container.listen(projectFullListProvider, [](const auto*, const auto&) {});
  auto words = w.container.listen(projectWordCountProvider, [](const auto*, const auto&) {});
  // The document must be stored before the listener on the next line first asks for its progress.
  w.script(120, 3);
  auto progress = w.container.listen(creativeProgressProvider(target), [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return w.container.ref().read(creativeProgressProvider(target)).hasData(); }));
  // The starting point for the counts below: one load each, so that a 2 later means one reload.
  ASSERT_TRUE(pumpUntil([&] { return w.projectLoads == 1 && w.wordCountLoads == 1; }));

  // Meant for one call: the first save fails with it, and the same save made again further down
  // reaches the local storage.
  w.server.expect("creativeProgress", "updateCreativeProgressTargets", Reply::statusOnly(500));
  EXPECT_ANY_THROW(test::await(CreativeProgressActions::updateTargets(w.container.ref(), target, 5000, std::nullopt,
                                                                      CreativeUnitKind::pages)));
  EXPECT_EQ(w.server.callsOf("creativeProgress", "getCreativeProgress").size(), 1) << "nothing reloads after a failure";
  EXPECT_EQ(w.projectLoads, 1);

  EXPECT_FALSE(w.stored().wordTarget) << "the failed save stored nothing";
  // Exactly the arguments of the failed save, so this also shows that a failure does not stand in
  // the way of trying again.
  const CreativeProgressSnapshot answer =
      test::await(CreativeProgressActions::updateTargets(w.container.ref(), target, 5000, std::nullopt, CreativeUnitKind::pages));
  EXPECT_EQ(answer.wordTarget, 5000);
  // The answer to a save is a whole snapshot, so the counts of the stored script, 120 words and 3
  // pages, come back beside the new target.
  EXPECT_EQ(answer.wordCount, 120);
  EXPECT_EQ(answer.unitCount, 3);
  EXPECT_EQ(w.stored().wordTarget, 5000);
  EXPECT_FALSE(w.stored().unitTarget);
  // Reads the body as it was sent. The failed save came earlier, so the last call is the one that
  // succeeded.
  const Json sent = parseJson(w.server.callsOf("creativeProgress", "updateCreativeProgressTargets").last().raw);
  EXPECT_EQ(sent["wordTarget"], 5000);
  EXPECT_TRUE(sent["unitTarget"].is_null()) << "no target is sent as null, which clears it";
  // A successful save reloads three things, the progress, the project list and the word count, and
  // each goes from one load to two.
  ASSERT_TRUE(pumpUntil([&] {
    return w.server.callsOf("creativeProgress", "getCreativeProgress").size() == 2 && w.projectLoads == 2 && w.wordCountLoads == 2;
  }));
}

TEST(CreativeProgress, CardTextsAndTheDialogsSaveAndCancel) {
  ProgressWorld w;
  std::vector<CreativeTargetValues> sent;
  // The outer lambda is a plain function: it records the values as soon as it is called and then
  // returns a finished task. The inner coroutine captures nothing, so it does not depend on a
  // lambda that is gone once the call returns.
  const CreativeTargetsChanged record = [&sent](CreativeTargetValues v) -> QCoro::Task<void> {
    sent.push_back(v);
    return []() -> QCoro::Task<void> { co_return; }();
  };
  auto* card = new CreativeProgressCard(themeOf(w.container.ref()), snapshotOf(CreativeDocumentType::comicBook, kComic, 1200, 5000, 3, 10), record, &w.window);
  EXPECT_EQ(card->unitsText(), "3 / 10 pages");
  EXPECT_EQ(card->wordsText(), "1200 / 5000 words") << "no digit grouping on the card";
  w.window.show();

  // Cancel: nothing is called.
  QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("creative-progress-edit-targets")), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.dialog() != nullptr; }));
  // The dialog opens with the current target filled in, again without digit grouping.
  EXPECT_EQ(w.dialog()->wordField()->text(), "5000");
  QTest::mouseClick(w.dialog()->findChild<QPushButton*>(QStringLiteral("creative-progress-cancel")), Qt::LeftButton);
  // Null here means closed and not necessarily deleted, because dialog() passes over finished
  // dialogs. The next one can thus be opened and found without mixing the two up.
  ASSERT_TRUE(pumpUntil([&] { return w.dialog() == nullptr; }));
  EXPECT_TRUE(sent.empty());

  // The word field emptied, the unit switched to panels, "1,000" typed for the units.
  QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("creative-progress-edit-targets")), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.dialog() != nullptr; }));
  CreativeProgressTargetsDialog* d = w.dialog();
  EXPECT_EQ(d->unitLabel()->text(), "pages target");
  // An emptied field means no target, so it has to arrive as nullopt and not as 0.
  d->wordField()->clear();
  ASSERT_NE(d->unitKindBox(), nullptr);
  // Index 1 is panels. The label must change with the choice, before anything is saved.
  d->unitKindBox()->setCurrentIndex(1);
  EXPECT_EQ(d->unitLabel()->text(), "panels target");
  d->unitField()->setText(QStringLiteral("1,000"));
  QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("creative-progress-save")), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return sent.size() == 1; }));
  // All three edits arrive in one call: the cleared word target, "1,000" read as 1000 and the new
  // unit kind.
  EXPECT_EQ(sent[0], (CreativeTargetValues{std::nullopt, 1000, CreativeUnitKind::panels}));

  // Picture books and screenplays keep their unit kind and have no "Unit" choice.
  const CreativeProgressTargetsDialog plain(Theme::classic(),
                                            snapshotOf(CreativeDocumentType::screenplay, kScript, 0, std::nullopt, 0, std::nullopt));
  // The box is not created at all for such a document, so code that uses unitKindBox() has to
  // allow for null.
  EXPECT_EQ(plain.unitKindBox(), nullptr);
  EXPECT_TRUE(plain.wordField()->text().isEmpty());
}

TEST(CreativeProgress, AFailedSaveIsToldInsteadOfDroppingTheTargets) {
  ProgressWorld w;
  const CreativeTargetsChanged failing = [](CreativeTargetValues) -> QCoro::Task<void> {
    // The co_return is not reached, but it makes this lambda a coroutine. The error is then kept
    // in the task and comes out when the task is awaited, as with a failed server call; without
    // it, the call itself would throw.
    return []() -> QCoro::Task<void> {
      throw Error(QStringLiteral("server unreachable"));
      co_return;
    }();
  };
  auto* card = new CreativeProgressCard(themeOf(w.container.ref()), snapshotOf(CreativeDocumentType::screenplay, kScript, 10, std::nullopt, 1, std::nullopt),
                                        failing, &w.window);
  // Without a target the slash and the second number are left out, and only the count and its unit
  // remain.
  EXPECT_EQ(card->unitsText(), "1 pages");
  EXPECT_EQ(card->wordsText(), "10 words");
  w.window.show();
  QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("creative-progress-edit-targets")), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return w.dialog() != nullptr; }));
  w.dialog()->wordField()->setText(QStringLiteral("2000"));
  w.dialog()->save();
  // The failure is reported once the save's task has been awaited, so the message is waited for.
  // It ends with the text of the error itself.
  ASSERT_TRUE(pumpUntil([&] { return !w.snack().isEmpty(); }));
  EXPECT_EQ(w.snack(), "Error saving progress targets: server unreachable");
}

TEST(CreativeProgress, GoalsPanelCardsForTheDayAndTheDocument) {
  ProgressWorld w;
  AuthorWordGoal goal{};
  goal.currentWordCount = 1250;
  goal.targetWordCount = 2500;
  // Set before the panel is built, because the replaced provider copies the goal when it runs.
  w.dailyGoal = goal;
  // Collects a card's texts in the fixed order of these four names, whatever the order of the
  // widgets. Labels that do not exist are left out, so a card without an extra line gives three
  // texts, and a missing card gives an empty list.
  const auto texts = [](QWidget* panel, const char* card) {
    QStringList out;
    if (auto* c = panel->findChild<QWidget*>(QString::fromLatin1(card)))
      for (const char* name : {"statTitle", "statValue", "statSubtitle", "statExtra"})
        if (auto* l = c->findChild<QLabel*>(QString::fromLatin1(name))) out << l->text();
    return out;
  };
  auto* panel = new CreativeGoalsPanel(w.container.ref(), snapshotOf(CreativeDocumentType::comicBook, kComic, 12345, std::nullopt, 3, std::nullopt),
                                       QStringLiteral("Comic Book"), {}, &w.window);
  // The card for the day gets its numbers from a provider, so it is complete only after that has
  // answered; three texts mean title, value and subtitle.
  ASSERT_TRUE(pumpUntil([&] { return texts(panel, "creativeGoalsToday").size() == 3; }));
  EXPECT_EQ(texts(panel, "creativeGoalsToday"), (QStringList{"Today", "1,250", "of 2,500 words written"}));
  // Digits are grouped here, unlike on the progress card. With no word target the subtitle reads
  // "words written" instead of naming a goal.
  EXPECT_EQ(texts(panel, "creativeGoalsDocument"), (QStringList{"Comic Book", "12,345", "words written", "3 pages created"}));
  // A target of 0 still counts as a target, so the subtitle becomes "of 0 words". The texts are
  // read without pumping, so setSnapshot has to update the labels before it returns.
  panel->setSnapshot(snapshotOf(CreativeDocumentType::comicBook, kComic, 40, 0, 3, 24, CreativeUnitKind::panels));
  EXPECT_EQ(texts(panel, "creativeGoalsDocument"), (QStringList{"Comic Book", "40", "of 0 words", "3 / 24 panels"}));
}

TEST(CreativeProgress, TheScreenplayCardAppearsOnceLoadedAndFollowsAReload) {
  ProgressWorld w;
  w.script(300, 2);
  auto* host = makeCreativeProgressCardHost(w.container.ref(), QStringLiteral("screenplay"), kScript,
                                            QStringLiteral("screenplay-creative-progress"), &w.window);
  EXPECT_EQ(host->objectName(), "screenplay-creative-progress");
  // Checked before the event loop has had a turn, so the progress cannot have arrived yet.
  EXPECT_EQ(host->findChild<CreativeProgressCard*>(), nullptr) << "nothing until the progress has loaded";
  ASSERT_TRUE(pumpUntil([&] { return host->findChild<CreativeProgressCard*>() != nullptr; }));
  EXPECT_EQ(host->findChild<CreativeProgressCard*>()->objectName(), "creative-progress-card");
  EXPECT_EQ(host->findChild<CreativeProgressCard*>()->wordsText(), "300 words");
  // A script save invalidates the document's progress.
  w.script(420, 3);
  // The host was given its type as the text "screenplay". It must have turned that into this same
  // kind and id, or the invalidation would miss the provider it follows.
  w.container.ref().invalidate(creativeProgressProvider(CreativeProgressTarget{CreativeDocumentType::screenplay, kScript}));
  ASSERT_TRUE(pumpUntil([&] {
    // Looked up again on each pass, because a reload may replace the card and a pointer kept from
    // before could be stale.
    auto* card = host->findChild<CreativeProgressCard*>();
    return card && card->wordsText() == "420 words";
  }));
}

}  // namespace
}  // namespace qv
