// The quest tracker, timeline and settings panels.

#include "platform/state/provider_watcher.h"
#include "platform/core/errors.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/providers/navigation_providers.h"
#include "studio/writing_tools/quest_tracker_panel.h"
#include "studio/writing_tools/settings_panel.h"
#include "studio/writing_tools/timeline_panel.h"
#include "tests/studio/writing_tools/rail_fixture.h"

#include <QCheckBox>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace qv;
using namespace qvtest;
using namespace qvtest::writing_tools;

namespace {

// A quest is open while its completions in the period stay below the repeatable number, so those
// two arguments decide whether it gets listed. The amount of 4 stays under the default goal of 10.
QuestBoardEntry entry(const QString& name, std::int64_t repeatable, std::int64_t done, std::int64_t goal = 10) {
  Quest quest{};
  quest.name = name;
  quest.goalAmount = goal;
  quest.pointsReward = 25;
  quest.repeatable = repeatable;
  QuestBoardEntry e{};
  e.quest = quest;
  e.currentAmount = 4;
  e.completionsThisPeriod = done;
  return e;
}

// The co_return can't be reached, but it makes this function a coroutine. The exception is
// therefore kept in the task and comes out where the task is awaited, as with a failed request,
// instead of being thrown at the call.
QCoro::Task<QuestBoard> failingBoard() {
  throw std::runtime_error("quest service unavailable");
  co_return QuestBoard{};
}

// Of the 13 entries one is finished, with 3 of 3 completions, which leaves 12 open. The cut at
// eight keeps the board's order: the quest done twice of three times, then Quest 1 to Quest 7.
TEST(QuestTrackerPanel, ListsTheFirstEightQuestsStillOpenInTheirPeriod) {
  QuestBoard board{};
  board.questLevel = 3;
  board.questPoints = 140;
  board.nextLevelAt = 200;
  board.entries.push_back(entry(QStringLiteral("Finished three times"), 3, 3));
  board.entries.push_back(entry(QStringLiteral("Twice of three"), 3, 2));
  for (int i = 1; i <= 11; ++i) board.entries.push_back(entry(QStringLiteral("Quest %1").arg(i), 1, 0));
  const auto open = openQuestEntries(board);
  ASSERT_EQ(open.size(), 8u);
  EXPECT_EQ(open.front().quest.name, QStringLiteral("Twice of three"));
  EXPECT_EQ(open.back().quest.name, QStringLiteral("Quest 7"));

  RailFixture f;
  // Has to come before the first call of ref(), which builds the container with the overrides
  // known by then.
  f.extra.push_back(questBoardProvider.overrideWith([board](state::Ref&) { return ready(board); }));
  auto* panel = new QuestTrackerPanel(f.ref(), &f.window);
  ASSERT_TRUE(pumpUntil([&] { return panel->listedQuests().size() == 8; }));
  EXPECT_FALSE(panel->listedQuests().contains(QStringLiteral("Finished three times")));
}

// Each half has a block and a fixture of its own, because a container that is already built can't
// take the other board.
TEST(QuestTrackerPanel, SaysWhenAllIsDoneOrTheBoardFailed) {
  {
    RailFixture f;
    QuestBoard board{};
    board.entries.push_back(entry(QStringLiteral("Done"), 1, 1));
    f.extra.push_back(questBoardProvider.overrideWith([board](state::Ref&) { return ready(board); }));
    auto* panel = new QuestTrackerPanel(f.ref(), &f.window);
    ASSERT_TRUE(pumpUntil([&] { return !panel->message().isEmpty(); }));
    EXPECT_EQ(panel->message(),
              QStringLiteral("All caught up — great work! New quests refresh each day, week and month."));
  }
  {
    RailFixture f;
    // The override makes a new failing task at each attempt. The waits between them are 200, 400,
    // 800, 1600, 3200 and 6400 ms, together 12,600, and four more of 6400 ms bring the sum to the
    // 38,200 by which the clock is moved.
    f.extra.push_back(questBoardProvider.overrideWith([](state::Ref&) { return failingBoard(); }));
    auto* panel = new QuestTrackerPanel(f.ref(), &f.window);
    // The board is tried again ten more times (200 ms doubling to 6.4 s) before its error shows.
    f.clock.advance(std::chrono::milliseconds(38'200));
    ASSERT_TRUE(pumpUntil([&] { return !panel->message().isEmpty(); }));
    EXPECT_EQ(panel->message(), QStringLiteral("Could not load quests."));
  }
  // The fill stays between 0 and 1: 15 of 10 is capped at a full bar, and a goal of 0 is caught
  // before the division.
  EXPECT_EQ(questBarFill(5, 0), 0.0) << "a goal of 0 draws an empty bar";
  EXPECT_EQ(questBarFill(15, 10), 1.0);
  EXPECT_EQ(questBarFill(140, 200), 0.7);
}

// The numeric axis text as the timelines write it: whole numbers without decimals, the trimmed
// prefix and suffix joined with single spaces; a range with a bound that is not finite or an end
// before its start cannot be built.
std::optional<QString> axisText(double start, double end, const QString& prefix, const QString& suffix, double value) {
  if (!std::isfinite(start) || !std::isfinite(end) || end < start) return std::nullopt;
  // The finite test comes first, as infinity equals its own floor and would otherwise reach the
  // conversion to an integer. So 12.0 is written as 12, and 1.5 keeps its decimal.
  const QString number = std::isfinite(value) && value == std::floor(value) ? QString::number(qint64(value))
                                                                            : QString::number(value);
  QStringList parts;
  // A prefix of nothing but spaces is left out, so no stray space is joined in. "Year " with 12
  // gives "Year 12" with a single space.
  if (!prefix.trimmed().isEmpty()) parts << prefix.trimmed();
  parts << number;
  if (!suffix.trimmed().isEmpty()) parts << suffix.trimmed();
  return parts.join(QLatin1Char(' '));
}

// Checks the label text without building a panel. Numeric timelines use the axis function supplied
// above, dated ones write the day in the given locale. An event without a start, or a timeline
// whose range is open or reversed, has no label at all.
TEST(TimelinePanel, PlaceLabelsForNumericAndDatedTimelines) {
  WritingToolSources sources;
  sources.numericTimelineLabel = axisText;
  // Keeps the axis function that was just set and fills the other members.
  sources = withWritingToolDefaults(sources);
  const QLocale dates(QLocale::English, QLocale::UnitedStates);
  Timeline numeric{};
  numeric.coordinateMode = TimelineCoordinateMode::numeric;
  numeric.startValue = 0;
  numeric.endValue = 100;
  numeric.valuePrefix = QStringLiteral("Year ");
  // The variants are copies that differ from the numeric timeline in one field, so a failing case
  // points at that field.
  Timeline plain = numeric;
  plain.valuePrefix.reset();
  Timeline backwards = numeric;
  backwards.endValue = -5;
  Timeline unbounded = numeric;
  unbounded.endValue.reset();
  Timeline dated{};
  dated.coordinateMode = TimelineCoordinateMode::timestamp;

  auto event = [](std::optional<double> start, std::optional<double> end) {
    TimelineEvent e{};
    e.startValue = start;
    e.endValue = end;
    return e;
  };
  TimelineEvent dayOnly{};
  // Noon UTC falls on the same calendar day in zones from 12 hours behind to just under 12 hours
  // ahead, so the expected day doesn't hang on the time zone of the machine there.
  dayOnly.startTimestamp = Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
  TimelineEvent span = dayOnly;
  span.endTimestamp = Timestamp::fromDateTime(QDateTime(QDate(2024, 4, 1), QTime(12, 0), Qt::UTC));
  TimelineEvent undated{};

  struct Case {
    const char* name;
    const Timeline* timeline;
    TimelineEvent event;
    std::optional<QString> label;
  };
  const Case cases[] = {
      {"prefix with a trailing space", &numeric, event(12, std::nullopt), QStringLiteral("Year 12")},
      {"numeric range", &plain, event(1.5, 3), QStringLiteral("1.5 – 3")},
      {"no start value", &numeric, event(std::nullopt, 3), std::nullopt},
      {"timeline without an end", &unbounded, event(12, std::nullopt), std::nullopt},
      {"an end before the start is refused", &backwards, event(12, std::nullopt), std::nullopt},
      {"a date alone", &dated, dayOnly, QStringLiteral("March 5, 2024")},
      {"a date range", &dated, span, QStringLiteral("March 5, 2024 – April 1, 2024")},
      {"no date", &dated, undated, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_sceneTimelineCoordinateLabel(*c.timeline, c.event, sources, dates), c.label);
  }
}

// Goes through the three states in turn: no scene chosen, a scene without events, and a scene with
// two. The messages and cards are read right after each change, without pumping events, so the
// panel has to update within the call itself.
TEST(TimelinePanel, ShowsTheScenesEventsOrSaysThereAreNone) {
  RailFixture f;
  Timeline timeline{};
  timeline.coordinateMode = TimelineCoordinateMode::numeric;
  timeline.startValue = 0;
  timeline.endValue = 50;
  timeline.valuePrefix = QStringLiteral("Year ");
  TimelineEvent siege{};
  siege.title = QStringLiteral("<i>Siege</i> of the harbour");
  siege.description = QStringLiteral("The fleet arrives.");
  siege.startValue = 12;
  TimelineEvent quiet{};
  quiet.title = QStringLiteral("A quiet winter");
  // Both sources are set before the panel asks for the container, because the fixture copies them
  // when the provider is computed.
  f.custom.numericTimelineLabel = axisText;
  f.custom.sceneTimelineEvents = [&](state::ProviderWatcher&, const std::optional<Uuid>& scene) {
    SceneTimelineEvents events;
    if (scene == uuid(11)) events = {{siege, timeline}, {quiet, timeline}};
    return state::AsyncValue<SceneTimelineEvents>::data(events);
  };
  auto* panel = new TimelinePanel(f.ref(), std::nullopt, &f.window);
  EXPECT_EQ(panel->message(), QStringLiteral("Select a scene to view linked timeline events"));
  panel->setSceneId(uuid(12));
  EXPECT_EQ(panel->message(), QStringLiteral("No timeline events linked to this scene."));
  panel->setSceneId(uuid(11));
  const auto cards = panel->cards();
  ASSERT_EQ(cards.size(), 2);
  // The title has to come through with its tags as literal text, neither stripped nor escaped.
  EXPECT_EQ(cards[0], qMakePair(QStringLiteral("<i>Siege</i> of the harbour"), QStringLiteral("Year 12")));
  // An event without a start value still gets its card; just the place text is empty.
  EXPECT_EQ(cards[1], qMakePair(QStringLiteral("A quiet winter"), QString()));
}

// Two contributions each fill one member of the same set, and neither wipes out what the other has
// written. The defaults cover the remaining members, so callers can use them without asking who
// provided them.
TEST(WritingToolSources, ContributionsOfSeveralFeaturesMeetInOneSetWithDefaultsForTheRest) {
  state::Container c({writingToolSourcesOverride({
      [](WritingToolSources& s) { s.spellIssueCount = [](SceneSpellChecker&) { return 4; }; },
      [](WritingToolSources& s) {
        s.numericTimelineLabel = [](double, double, const QString&, const QString&, double) {
          return std::optional<QString>(QStringLiteral("Year 1"));
        };
      },
  })});
  const auto sources = c.read(writingToolSourcesProvider);
  SilentSpellChecker checker;
  EXPECT_EQ(sources->spellIssueCount(checker), 4);
  EXPECT_EQ(sources->numericTimelineLabel(0, 1, {}, {}, 0), QStringLiteral("Year 1"));
  ASSERT_TRUE(sources->characterNodes) << "members nobody filled keep their defaults";
  // The default for creating a tag is callable but fails with an error once its task is awaited,
  // so a missing feature shows up as a failure and not as a crash.
  EXPECT_THROW(await(sources->createAndLinkTag(c.ref(), uuid(1), uuid(2), QStringLiteral("x"))), Error);
}

TEST(SettingsPanel, TheSwitchFlipsTheSharedSceneNamesFlagAndStoresIt) {
  RailFixture f;
  auto* first = new SettingsPanel(f.ref(), &f.window);
  // The second panel is never touched. It shows that the switch follows the shared provider and
  // not just its own clicks.
  auto* second = new SettingsPanel(f.ref(), &f.window);
  // With nothing stored yet, the names are shown by default.
  EXPECT_TRUE(first->showSceneNamesSwitch()->isChecked());
  first->showSceneNamesSwitch()->click();
  EXPECT_FALSE(f.c().read(showSceneNamesProvider));
  // The provider and the clicked switch change at once, while the other panel may hear of it a
  // little later, hence the wait.
  ASSERT_TRUE(pumpUntil([&] { return !second->showSceneNamesSwitch()->isChecked(); }));
  EXPECT_EQ(f.prefs.getBool(QStringLiteral("show_scene_names")), false);
}

}  // namespace
