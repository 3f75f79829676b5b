// The dashboard page, its heat map and community figures, and the activity log page on providers the
// test sets.

#include "studio/components/quest_level_card.h"
#include "studio/dashboard/activity_log_section.h"
#include "studio/dashboard/dashboard_section.h"
#include "studio/dashboard/event_component_look.h"
#include "studio/dashboard/writing_activity_heatmap.h"
#include "studio/providers/discussion_provider.h"
#include "studio/providers/navigation_providers.h"
#include "tests/studio/dashboard/dashboard_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qvtest::dashboard;
using qv::test::pumpUntil;

// Finds a card by its object name, which ends in the visible label. The result is null until the
// card is built, and tests use that to check for absence.
QWidget* statCard(QWidget* page, const QString& label) {
  return page->findChild<QWidget*>(QStringLiteral("dashboardStat:") + label);
}
QString childText(QWidget* parent, const char* name) {
  if (!parent) return QStringLiteral("<none>");
  auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<none>");
}

// An entry counts as done when its completions this period reach repeatable: (2, 2) is done, (3,
// 1) is not.
QuestBoardEntry questEntry(std::int64_t repeatable, std::int64_t done) {
  QuestBoardEntry e{};
  e.quest.name = QStringLiteral("Scene sprint");
  e.quest.goalAmount = 5;
  e.quest.repeatable = repeatable;
  e.completionsThisPeriod = done;
  return e;
}

TEST(DashboardSection, CommunityCardsAndTheModeratorsWayToTheQueue) {
  for (const bool moderator : {false, true}) {
    SCOPED_TRACE(moderator);
    DashboardWorld w;
    // Set before the first w.ref(), as the profile override hands out a copy of this field when it
    // is read.
    w.profile.isModerator = moderator;
    DiscussionPost post{};
    post.upvotes = 1200;
    post.commentCount = 4;
    // The same post twice, so the cards have to add up: 2 x 1,200 upvotes show as "2,400", and the
    // post count is 2.
    w.community.myPosts = {post, post};
    w.community.pendingPosts = 3;
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    page->resize(1200, 900);
    w.window.show();
    ASSERT_TRUE(pumpUntil([&] { return childText(statCard(page, "Upvotes Received"), "statValue") == "2,400"; }));
    EXPECT_EQ(childText(statCard(page, "Discussion Posts"), "statValue"), "2");
    EXPECT_EQ(childText(statCard(page, "Comments"), "statSubLabel"), "across your posts");
    auto* pending = statCard(page, "Posts Pending");
    // The two pending cards exist for a moderator and are absent, not merely empty, for anyone
    // else.
    EXPECT_EQ(pending != nullptr, moderator);
    EXPECT_EQ(statCard(page, "Comments Pending") != nullptr, moderator);
    if (!moderator) continue;
    EXPECT_EQ(childText(pending, "statValue"), "3");
    EXPECT_EQ(childText(statCard(page, "Comments Pending"), "statValue"), "0");
    QTest::mouseClick(pending, Qt::LeftButton);
    // One click sets two providers: which section to open and which part of it to show. Checking
    // only the section would miss a click that opens the wrong tab.
    EXPECT_EQ(w.ref().read(socialSubSectionProvider), SocialSubSection::moderation);
    EXPECT_EQ(w.ref().read(requestedSectionProvider), QuorvantaSection::social);
  }
}

// Notes the paints of a built page that lacked the community cards, and its scroll range then.
class PaintWatch : public QObject {
 public:
  // An event filter runs before the page handles its own event, so each paint is judged by the
  // widgets that exist as it begins.
  explicit PaintWatch(QWidget* page) : m_page(page) { page->installEventFilter(this); }
  int paintsWithoutCards = 0;
  std::vector<int> rangesWithoutCards;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_page || event->type() != QEvent::Paint) return false;
    auto* scroll = m_page->findChild<QScrollArea*>(QStringLiteral("dashboardScroll"));
    // Before the page is built there is no scroll area, and such paints are not counted. Only a
    // page that has its scroll area but still lacks the "Comments" card adds to the number.
    if (scroll && !statCard(m_page, QStringLiteral("Comments"))) {
      ++paintsWithoutCards;
      // The range is noted only from a visible scroll area, so there can be fewer ranges than
      // counted paints.
      if (scroll->isVisible()) rangesWithoutCards.push_back(scroll->verticalScrollBar()->maximum());
    }
    // Returning false lets the paint go on to the page; true would swallow it and leave the page
    // undrawn.
    return false;
  }

 private:
  QWidget* m_page;
};

TEST(DashboardSection, CardsBelowTheFirstFrameComeAfterItInTheirPlaces) {
  // A narrow window shows the page down to its tasks. Built while shown, the page builds the community
  // cards once it has been painted, in places held at their size: its scroll range never changes. Built
  // before it is shown, or in a window tall enough to show them, it builds them at once. Either way
  // they end in the same places.
  struct Built {
    // Stays -1 when no scroll area is found, which the test's check for a range above 0 then
    // rejects.
    int range = -1;
    std::vector<QRect> cards;
    int paintsWithoutCards = 0;
    std::vector<int> rangesWithoutCards;
    bool pendingBeforeViewAll = false;  // in the tab order
  };
  // Builds one page in a world of its own and returns plain measurements, so that runs can be
  // compared after their widgets are gone. With builtWhileShown the profile waits for the clock;
  // without it the profile is ready from the start.
  const auto build = [](bool builtWhileShown, int height = 756, bool moderator = false) {
    DashboardWorld w;
    w.profileLater = builtWhileShown;
    w.profile.isModerator = moderator;
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    // Installed before show(), so the very first paint is seen. It is declared after the world and
    // thus destroyed before the page it watches.
    PaintWatch watch(page);
    w.window.resize(585, height);
    page->resize(585, height);
    w.window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // The profile's one-second delay ends only after the window is exposed, which is what makes
    // the page get its author while already on screen.
    if (builtWhileShown) w.clock.advance(std::chrono::seconds(1));
    // EXPECT is used rather than ASSERT because this lambda returns a value, and a fatal assertion
    // needs a function returning void.
    EXPECT_TRUE(pumpUntil([&] {
      return childText(page, "dashboardWelcome").contains("Ilse Marrow") && statCard(page, "Upvotes Received");
    }));
    qv::test::flushEvents();
    Built built;
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("dashboardScroll"));
    built.range = scroll ? scroll->verticalScrollBar()->maximum() : -1;
    for (const char* name : {"Discussion Posts", "Comments", "Upvotes Received"}) {
      QWidget* card = statCard(page, QString::fromLatin1(name));
      // Positions are mapped to the page, since a card's own geometry is relative to its direct
      // parent. A missing card gives a null rectangle, which differs from any real place.
      built.cards.push_back(card ? QRect(card->mapTo(page, QPoint(0, 0)), card->size()) : QRect());
    }
    built.paintsWithoutCards = watch.paintsWithoutCards;
    int step = 0, pendingAt = -1, viewAllAt = -1;
    // The focus chain is a ring, so the walk ends when it comes back to the page; the limit of 500
    // steps guards against a chain that never does.
    for (QWidget* next = page->nextInFocusChain(); next && next != page && step < 500; next = next->nextInFocusChain(), ++step) {
      if (next == statCard(page, "Posts Pending")) pendingAt = step;
      if (next->objectName() == QLatin1String("dashboardViewAll")) viewAllAt = step;
    }
    // Both widgets must have been found: with viewAllAt still at -1, no pendingAt of 0 or more can
    // be smaller.
    built.pendingBeforeViewAll = pendingAt >= 0 && pendingAt < viewAllAt;
    built.rangesWithoutCards = watch.rangesWithoutCards;
    return built;
  };
  const Built later = build(true);
  const Built atOnce = build(false);
  EXPECT_GT(later.range, 0) << "the narrow page scrolls";
  EXPECT_EQ(later.range, atOnce.range);
  // Compares position and size of all three cards, so a placeholder of the wrong height would show
  // up here as shifted cards.
  EXPECT_EQ(later.cards, atOnce.cards);
  // 756 is the default window height, so the last card's top edge lies outside what the first
  // frame can show. Without this the delayed build would have no reason to happen.
  EXPECT_GT(later.cards.back().top(), 756) << "the cards lie below the first frame";
  EXPECT_GT(later.paintsWithoutCards, 0) << "painted before the cards were built";
  for (const int range : later.rangesWithoutCards) EXPECT_EQ(range, later.range) << "the scroll range held while the cards waited";
  EXPECT_EQ(atOnce.paintsWithoutCards, 0) << "built at once before it was shown";
  // The same late profile as the first run, but at a height of 1400 the cards fall within the
  // window, so putting them off would leave a visible gap.
  const Built tall = build(true, 1400);
  EXPECT_EQ(tall.paintsWithoutCards, 0) << "a window that shows them has them in its first frame";
  EXPECT_EQ(tall.cards, later.cards);
  // A moderator's pending cards answer a tap and take focus: built at once, before "View all" in the
  // tab order as they stand on the page.
  const Built moderated = build(true, 756, true);
  EXPECT_EQ(moderated.paintsWithoutCards, 0);
  EXPECT_TRUE(moderated.pendingBeforeViewAll);
}

TEST(DashboardSection, WaitsForTheAuthorsProfileOrItsFirstPaint) {
  // Shown or not, the page is built once with the author when the profile comes first; when the
  // window paints before the profile, the page is built then and again with the author.
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    DashboardWorld w;
    w.profileLater = true;
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    // Checked straight after construction, before the event loop has run, so nothing can have
    // answered yet.
    EXPECT_TRUE(page->isLoading());
    EXPECT_EQ(statCard(page, "Projects"), nullptr) << "nothing built before the author is known";
    if (shown) {
      page->resize(1200, 900);
      w.window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
      ASSERT_TRUE(pumpUntil([&] { return statCard(page, "Projects") != nullptr; }));
      // The clock has not moved, so this first build cannot know the pen name; it was started by
      // the paint and not by the profile.
      EXPECT_EQ(childText(page, "dashboardWelcome").contains("Ilse Marrow"), false);
    }
    // In the round without a window no event loop has run since construction, so the profile's
    // delay has to have been started by the constructor for this step to end it.
    w.clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return childText(page, "dashboardWelcome").contains("Ilse Marrow"); }));
    EXPECT_NE(statCard(page, "Projects"), nullptr);
  }
}

TEST(DashboardSection, QuestGroupOnlyWithABoardAndTheSpinnerWhileItLoads) {
  {
    DashboardWorld w;  // the board never arrives
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    // Waits for the value and not just the card: "0" comes from the empty project list having been
    // read.
    ASSERT_TRUE(pumpUntil([&] { return statCard(page, "Projects") && childText(statCard(page, "Projects"), "statValue") == "0"; }));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("dashboardGroup:Quests")), nullptr);
    // The board's task is still waiting on the clock, so the page counts as loading although its
    // other figures are already shown.
    EXPECT_TRUE(page->isLoading());
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("dashboardSpinner")), nullptr);
    EXPECT_EQ(childText(statCard(page, "Words Written"), "statSubLabel"), "~0 per scene");
    EXPECT_EQ(childText(page, "dashboardWelcome"), "Welcome back, Ilse Marrow. Here's a snapshot of your writing.");
  }
  // In the first board only the entry with 2 of 2 completions is done, hence "1 completed". In the
  // second none is, and the sub-label is left out instead of reading "0 completed".
  const std::pair<std::vector<QuestBoardEntry>, const char*> boards[] = {
      {{questEntry(1, 0), questEntry(2, 2), questEntry(3, 1)}, "1 completed"},
      {{questEntry(1, 0), questEntry(2, 1), questEntry(3, 1)}, "<none>"},
  };
  for (const auto& [entries, sub] : boards) {
    DashboardWorld w;
    QuestBoard board{};
    board.questLevel = 1;
    board.questPoints = 0;
    board.nextLevelAt = 100;
    board.entries = entries;
    w.board = board;
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    // Also waits for loading to end, because the spinner is expected to be gone further down and
    // the card may appear before that.
    ASSERT_TRUE(pumpUntil([&] { return statCard(page, "Active Quests") != nullptr && !page->isLoading(); }));
    EXPECT_EQ(childText(statCard(page, "Active Quests"), "statValue"), "3");
    EXPECT_EQ(childText(statCard(page, "Active Quests"), "statSubLabel"), QString::fromLatin1(sub));
    auto* banner = page->findChild<QuestLevelCard*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->titleText(), "Level 1");
    EXPECT_EQ(banner->pointsText(), "0 / 100 pts");
    // Level 1 starts at 0 points, so with 0 earned and the next level at 100 the whole 100 remain
    // and the bar stands at 0.
    EXPECT_EQ(banner->remainingText(), "100 points to level 2");
    EXPECT_EQ(banner->barFraction(), 0.0);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("dashboardSpinner")), nullptr);
  }
}

TEST(DashboardSection, RecentActivityShowsTwentyEntriesOrSaysWhatIsWrong) {
  {
    DashboardWorld w;
    // A pen name of blanks only is treated like a missing one, so the greeting falls back to
    // "Author".
    w.profile.penName = QStringLiteral("  ");
    // 25 entries are five more than the page shows. Each is 59 seconds old, one short of "1m ago",
    // and the fake clock keeps it so however long the test runs. The sub-description is present
    // but empty, which is a different case from having none.
    for (int i = 0; i < 25; ++i)
      w.activity.push_back(logEntry(EventComponent::scene, QStringLiteral("<b>Scene %1</b>").arg(i), QString(),
                                    Timestamp::fromMicros(w.clock.now().micros() - 59'000'000)));
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    ASSERT_TRUE(pumpUntil([&] { return page->findChildren<QWidget*>(QStringLiteral("activityItem")).size() == 20; }));
    auto* first = page->findChildren<QWidget*>(QStringLiteral("activityItem")).front();
    EXPECT_EQ(childText(first, "activityTime"), "Just now");
    auto* description = first->findChild<QLabel*>(QStringLiteral("activityDescription"));
    EXPECT_EQ(description->textFormat(), Qt::PlainText) << "an entry's text is never read as markup";
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("activitySubDescription")), nullptr) << "an empty second line is left out";
    EXPECT_EQ(childText(page, "dashboardWelcome"), "Welcome back, Author. Here's a snapshot of your writing.");
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("dashboardViewAll")), Qt::LeftButton);
    EXPECT_EQ(w.ref().read(requestedSectionProvider), QuorvantaSection::activityLog);
  }
  // Both rounds have no entries to show; only the failure differs, so an error must not be passed
  // off as an empty list.
  for (const bool fails : {false, true}) {
    DashboardWorld w;
    w.activityFails = fails;
    auto* page = new DashboardSection(w.ref(), nullptr, &w.window);
    const QString expected = fails ? QStringLiteral("Could not load activity") : QStringLiteral("No recent activity");
    ASSERT_TRUE(pumpUntil([&] { return childText(page, "activityMessage") == expected; })) << childText(page, "activityMessage").toStdString();
  }
}

// The page is a raw pointer because the world's window owns it as its parent; both live as long as
// this struct.
struct LogPage {
  DashboardWorld w;
  ActivityLogSection* page = nullptr;
  explicit LogPage(std::vector<ActivityLog> entries) {
    // The entries go in before w.ref() is called for the page, so that its first read already
    // finds them.
    w.activity = std::move(entries);
    page = new ActivityLogSection(w.ref(), nullptr, &w.window);
  }
  bool loaded() {
    // The summary starts with "Showing" once the log has answered, even for an empty one, so this
    // also works with no entries.
    return pumpUntil([&] { return page->summaryText().startsWith(QStringLiteral("Showing")); });
  }
};

TEST(ActivityLogSection, EmptyLogCountsZeroEverywhere) {
  LogPage log({});
  ASSERT_TRUE(log.loaded());
  EXPECT_EQ(log.page->summaryText(), "Showing 0 of 0 entries");
  EXPECT_EQ(log.page->emptyText(), "No activity recorded yet.");
  // The label and its count are separated by two spaces, and a count of zero is written out.
  EXPECT_EQ(log.page->chipText(std::nullopt), "All  0");
  for (const EventComponent c : allEventComponents()) EXPECT_TRUE(log.page->chipText(c).endsWith(QStringLiteral("  0")));
  EXPECT_EQ(log.page->chipText(EventComponent::mindMap), "Mind Map  0");
}

TEST(ActivityLogSection, SearchAndFilterNarrowTheListButNeverTheChipCounts) {
  LogPage log({
      logEntry(EventComponent::scene, QStringLiteral("Created scene \"Harbour light\""), QStringLiteral("in Chapter 2"),
               utcAt(2026, 3, 4, 23, 30)),
      logEntry(EventComponent::chapter, QStringLiteral("Renamed chapter"), QStringLiteral("Harbour chapter")),
      logEntry(EventComponent::scene, QStringLiteral("Deleted"), std::nullopt),
      logEntry(EventComponent::task, QStringLiteral("Finished"), std::nullopt),
  });
  ASSERT_TRUE(log.loaded());
  struct Case {
    const char* query;
    std::optional<EventComponent> filter;
    int shown;
    const char* empty;
  };
  // The cases run in order on one page, and each starts from the query and filter the one before
  // left behind. The single space finds the two descriptions that contain one; "Deleted" and
  // "Finished" do not.
  const Case cases[] = {
      {"", std::nullopt, 4, ""},
      {"HARBOUR", std::nullopt, 2, ""},          // capitals find lower case; a sub-description alone counts
      {" ", std::nullopt, 2, ""},                // one space, not trimmed
      {"harbour", EventComponent::scene, 1, ""},  // both must match
      {"", EventComponent::scene, 2, ""},
      {"nothing like it", std::nullopt, 0, "No results for the current search or filter."},
      {"", EventComponent::plot, 0, "No results for the current search or filter."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    log.page->setQuery(QString::fromLatin1(c.query));
    // Taps only when the filter has to change, since tapping the selected chip clears it. For a
    // case without a filter the selected chip itself is tapped: after the two scene cases,
    // "nothing like it" taps scene again and so returns to no filter.
    if (log.page->filter() != c.filter) log.page->tapChip(c.filter ? c.filter : log.page->filter());
    ASSERT_EQ(log.page->filter(), c.filter);
    EXPECT_EQ(log.page->summaryText(), QStringLiteral("Showing %1 of 4 entries").arg(c.shown));
    EXPECT_EQ(log.page->model().rowCount(), c.shown);
    EXPECT_EQ(log.page->emptyText(), QString::fromLatin1(c.empty));
    // The chip counts are checked in each round against the whole log: four entries, two of them
    // scenes, even when the list shows none.
    EXPECT_EQ(log.page->chipText(std::nullopt), "All  4");
    EXPECT_EQ(log.page->chipText(EventComponent::scene), "Scene  2");
  }
  // The selected chip again shows all; so does "All".
  log.page->setQuery(QString());
  // The last case left plot selected, so the first tap moves the filter to task and only the
  // second clears it.
  log.page->tapChip(EventComponent::task);
  log.page->tapChip(EventComponent::task);
  EXPECT_EQ(log.page->filter(), std::nullopt);
  log.page->tapChip(EventComponent::task);
  log.page->tapChip(std::nullopt);
  EXPECT_EQ(log.page->filter(), std::nullopt);
  // The field's edits set the query at once.
  auto* field = log.page->findChild<QLineEdit*>(QStringLiteral("activityLogSearch"));
  // Real key events go through the field, unlike the setQuery() calls above. "fin" matches
  // "Finished" alone.
  QTest::keyClicks(field, QStringLiteral("fin"));
  EXPECT_EQ(log.page->query(), "fin");
  EXPECT_EQ(log.page->model().rowCount(), 1);
}

TEST(ActivityLogSection, TimesComeFromTheRecordsOwnFields) {
  EXPECT_EQ(activityLogTime(utcAt(2026, 3, 4, 23, 30)), "Mar 4, 2026 · 11:30 PM");
  // Five past midnight is the edge of the 12-hour clock: hour 0 has to read 12 AM, not 0 AM.
  EXPECT_EQ(activityLogTime(utcAt(2026, 1, 9, 0, 5)), "Jan 9, 2026 · 12:05 AM");
  EXPECT_EQ(activityLogTime(std::nullopt), "—");
  DashboardWorld failing;
  failing.activityFails = true;
  auto* page = new ActivityLogSection(failing.ref(), nullptr, &failing.window);
  // The log page words its failure with a full stop, unlike the dashboard's "Could not load
  // activity", so the two texts are not interchangeable.
  ASSERT_TRUE(pumpUntil([&] {
    auto* state = page->findChild<QLabel*>(QStringLiteral("activityLogState"));
    return state && state->text() == QStringLiteral("Could not load activity.");
  }));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(WritingActivityHeatmap, TheTooltipWaitsUntilThePointerRestsForFourHundredMilliseconds) {
  qvtest::dashboard::DashboardWorld w;
  auto* heatmap = new WritingActivityHeatmap(w.ref(), false, &w.window);
  // There is no layout to size the heat map, and the squares' places are asked for below, so it
  // gets its preferred size by hand.
  heatmap->resize(heatmap->sizeHint());
  w.window.show();
  ASSERT_TRUE(test::pumpUntil([&] { return heatmap->grid().today.isValid(); }));
  // Today (Thursday 5 March 2026 on the fake clock) is the fourth square of the last column.
  const QRect today = heatmap->squareRect(19, 3);
  ASSERT_FALSE(today.isEmpty());
  EXPECT_TRUE(heatmap->squareRect(19, 4).isEmpty()) << "no square for a day after today";
  // No timer may be waiting yet; otherwise the wait after the mouse move could be satisfied by a
  // timer that has nothing to do with the pointer.
  ASSERT_EQ(w.clock.pendingTimers(), 0);
  QTest::mouseMove(heatmap, today.center());
  // The clock may be advanced only once the hover timer is registered; time that passes earlier
  // would not count towards the rest.
  ASSERT_TRUE(test::pumpUntil([&] { return w.clock.pendingTimers() > 0; }));
  // 399 ms and then 1 ms pin the limit from both sides: nothing just before 400 ms, the text
  // exactly at it.
  w.clock.advance(std::chrono::milliseconds(399));
  EXPECT_TRUE(heatmap->shownTooltip().isEmpty());
  w.clock.advance(std::chrono::milliseconds(1));
  // The world's word-goal history is always empty, so today's square has no words to report.
  EXPECT_EQ(heatmap->shownTooltip(), "No words · Mar 5");
}

}  // namespace
}  // namespace qv


namespace qv {
namespace {

// Two equal posts that answer at once, giving a list length the test can wait for.
class TwoPosts : public MyPostsNotifier {
 public:
  QCoro::Task<std::vector<DiscussionPost>> build(state::SharedRef) override {
    DiscussionPost post{};
    post.upvotes = 7;
    post.commentCount = 2;
    return qvtest::dashboard::ready(std::vector<DiscussionPost>{post, post});
  }
};
class ThreePendingComments : public PendingCommentsNotifier {
 public:
  QCoro::Task<std::vector<DiscussionComment>> build(state::SharedRef) override {
    // Three default-made comments: only their number matters to the figure under test.
    return qvtest::dashboard::ready(std::vector<DiscussionComment>(3));
  }
};
class PendingPostsNeverAnswer : public PendingPostsNotifier {
 public:
  // The clock is borrowed, so it has to outlive the container that holds this notifier.
  explicit PendingPostsNeverAnswer(Clock* clock) : m_clock(clock) {}
  QCoro::Task<std::vector<DiscussionPost>> build(state::SharedRef) override {
    return qvtest::dashboard::pending<std::vector<DiscussionPost>>(m_clock);
  }

 private:
  Clock* m_clock;
};

TEST(DashboardCommunity, ReadsTheDiscussionListsAndCountsAMissingOneAsEmpty) {
  // Declared before the container and so destroyed after it, as the posts that never answer are
  // still waiting on this clock when the test ends.
  FakeClock clock;
  state::Container c({
      myPostsProvider.overrideWith([] { return std::make_unique<TwoPosts>(); }),
      pendingCommentsProvider.overrideWith([] { return std::make_unique<ThreePendingComments>(); }),
      pendingPostsProvider.overrideWith([&clock] { return std::make_unique<PendingPostsNeverAnswer>(&clock); }),
  });
  // The callback is empty because the test polls the value with read() instead of reacting to
  // changes.
  auto watch = c.listen(dashboardCommunityProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(test::pumpUntil([&] { return c.ref().read(dashboardCommunityProvider).myPosts.size() == 2; }));
  // The lists answer independently of each other, so the posts being there does not mean the
  // comments are; each gets its own wait.
  ASSERT_TRUE(test::pumpUntil([&] { return c.ref().read(dashboardCommunityProvider).pendingComments == 3; }));
  const DashboardCommunity& community = c.ref().read(dashboardCommunityProvider);
  EXPECT_FALSE(community.postsLoading);
  EXPECT_EQ(community.pendingPosts, 0) << "still loading: counted as empty";
  // The flag is what tells "none pending" from "not known yet", as the count is 0 in both cases.
  EXPECT_TRUE(community.pendingLoading);
}

}  // namespace
}  // namespace qv
