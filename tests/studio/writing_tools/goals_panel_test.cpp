// The goals panel: today's goal and the manuscript, the deadline, the sprint and the chapter counts.

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/events/app_event_bus.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "studio/writing_tools/goals_panel.h"
#include "tests/studio/writing_tools/rail_fixture.h"
#include "tests/support/studio_look_scope.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace qv;
using namespace qvtest;
using namespace qvtest::writing_tools;

namespace {

// The pace is the words still to go divided by the days left, rounded up, with at least one day in
// the division: 10,000 words over 3 days give 3334, and 1 word on the day itself gives 1. Reaching
// the target wins over a passed date, and neither the days nor the words to go drop below 0. The
// line groups its thousands, the headline doesn't.
TEST(GoalsPanel, DeadlineTextsForTheDaysLeftAndTheWordsToGo) {
  const QDate today(2026, 3, 10);
  struct Case {
    const char* name;
    QDate deadline;
    std::int64_t target;
    std::int64_t written;
    const char* headline;
    DeadlineTone tone;
    const char* line;
  };
  const Case cases[] = {
      {"one word short on the day", today, 80000, 79999, "1 words/day to finish", DeadlineTone::pace,
       "2026-03-10 · 0 days left · 1 words to go"},
      {"yesterday, missed", today.addDays(-1), 80000, 50000, "Deadline passed", DeadlineTone::passed,
       "2026-03-09 · 0 days left · 30,000 words to go"},
      {"reached, whatever the date", today.addDays(-5), 1000, 1200, "Target reached! 🎉", DeadlineTone::reached,
       "2026-03-05 · 0 days left · 0 words to go"},
      {"reached exactly", today.addDays(9), 1000, 1000, "Target reached! 🎉", DeadlineTone::reached,
       "2026-03-19 · 9 days left · 0 words to go"},
      {"pace rounds up", today.addDays(3), 10000, 0, "3334 words/day to finish", DeadlineTone::pace,
       "2026-03-13 · 3 days left · 10,000 words to go"},
      {"across a clock change", QDate(2026, 3, 30), 2000, 0, "100 words/day to finish", DeadlineTone::pace,
       "2026-03-30 · 20 days left · 2,000 words to go"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Today is handed in, so the results don't depend on the day of the run. From 10 to 30 March
    // there are 20 calendar days even where the clocks change in between, hence 2000 / 20 = 100.
    const DeadlineSummary s = summarizeDeadline(c.deadline, c.target, c.written, today);
    EXPECT_EQ(s.headline, QString::fromUtf8(c.headline));
    EXPECT_EQ(s.tone, c.tone);
    EXPECT_EQ(s.line, QString::fromUtf8(c.line));
  }
}

TEST(GoalsPanel, ReadingTimeIsWordsOver250WithoutRounding) {
  struct Case {
    std::int64_t words;
    const char* text;
  };
  // 200 words would be 0.8 of a minute and fall under the "less than" text, while 250 are exactly
  // one. Whole results keep one decimal, and 1234 / 250 is shown in full as 4.936.
  for (const Case& c : {Case{0, "Less than 1 min"}, Case{200, "Less than 1 min"}, Case{250, "1.0 min"},
                        Case{1000, "4.0 min"}, Case{1234, "4.936 min"}, Case{2000, "8.0 min"}}) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(readingTimeText(c.words), QString::fromLatin1(c.text));
  }
  EXPECT_EQ(sprintClockText(15 * 60'000), QStringLiteral("15:00"));
  // Part seconds are cut off, not rounded: 61,999 ms are 61 whole seconds and read 01:01. A time
  // below zero reads as 00:00.
  EXPECT_EQ(sprintClockText(61'999), QStringLiteral("01:01"));
  EXPECT_EQ(sprintClockText(-5), QStringLiteral("00:00"));
}

TEST(GoalsPanel, TodayAndManuscriptCardsShowPlainAndGroupedFigures) {
  RailFixture f;
  f.words = {12345, 80000};
  auto* panel = new GoalsPanel(f.ref(), std::nullopt, &f.window);
  // The window isn't shown in this test, so the question is whether the cards would be visible if
  // the panel were. They appear once their data has arrived.
  ASSERT_TRUE(pumpUntil([&] { return panel->todayCard()->isVisibleTo(panel) && panel->manuscriptCard()->isVisibleTo(panel); }));
  EXPECT_EQ(panel->todayCard()->value(), QStringLiteral("0")) << "no goal record reads as 0";
  EXPECT_EQ(panel->todayCard()->caption(), QStringLiteral("of 0 words written"));
  EXPECT_EQ(panel->todayCard()->progress(), 0.0);
  EXPECT_EQ(panel->manuscriptCard()->value(), QStringLiteral("12,345"));
  EXPECT_EQ(panel->manuscriptCard()->caption(), QStringLiteral("of 80,000 words"));

  AuthorWordGoal goal{};
  goal.currentWordCount = 1234;
  goal.targetWordCount = 1000;
  // Changing the member alone has no effect on the panel. The provider reads it again when it is
  // invalidated on the next line.
  f.goal = goal;
  f.c().invalidate(authorDailyWordGoalProvider);
  ASSERT_TRUE(pumpUntil([&] { return panel->todayCard()->value() == QStringLiteral("1234"); })) << "no grouping";
  EXPECT_EQ(panel->todayCard()->caption(), QStringLiteral("of 1,000 words written"));
  // 1234 of 1000 words would be 1.234, so the progress is capped at a full bar.
  EXPECT_EQ(panel->todayCard()->progress(), 1.0);
  EXPECT_NE(panel->todayCard()->settingsButton(), nullptr);
  EXPECT_EQ(panel->manuscriptCard()->settingsButton(), nullptr);

  Chapter chapter{};
  chapter.wordCount = 1234;
  chapter.characterCount = 6543;
  panel->setChapter(chapter);
  EXPECT_EQ(panel->metric(QStringLiteral("Words")), QStringLiteral("1,234"));
  EXPECT_EQ(panel->metric(QStringLiteral("Characters")), QStringLiteral("6,543"));
  EXPECT_EQ(panel->metric(QStringLiteral("Reading time")), QStringLiteral("4.936 min"));
  // Without a chapter the counts go back to 0 and don't keep the last chapter's figures.
  panel->setChapter(std::nullopt);
  EXPECT_EQ(panel->metric(QStringLiteral("Words")), QStringLiteral("0"));
}

// Compares the colours and font sizes that the labels really end up with, since a style sheet can
// override what the panel's code sets.
TEST(GoalsPanel, FiguresAreLightAndLargeOnTheDarkCardsUnderTheStudiosStyleSheet) {
  const StudioLookScope look;
  RailFixture f;
  f.words = {120, 80000};
  auto* panel = new GoalsPanel(f.ref(), std::nullopt, &f.window);
  ASSERT_TRUE(pumpUntil([&] { return panel->manuscriptCard()->isVisibleTo(panel); }));
  QLabel text;
  // Font and palette are final only after polishing. This plain label gives the ordinary text
  // size, against which the card figures are measured.
  text.ensurePolished();
  const int textPixels = QFontInfo(text.font()).pixelSize();
  std::vector<std::pair<QString, QLabel*>> figures;
  for (QLabel* value : panel->findChildren<QLabel*>(QStringLiteral("statCardValue"))) figures.emplace_back("a card's value", value);
  for (const char* metric : {"metric:Words", "metric:Characters", "metric:Reading time"})
    figures.emplace_back(metric, panel->findChild<QLabel*>(QString::fromLatin1(metric)));
  // Two cards with a value and three chapter metrics. The count catches a renamed label, which
  // would otherwise drop out of the check unnoticed.
  ASSERT_EQ(figures.size(), 5u);
  std::vector<std::tuple<QString, double, int>> seen;
  const QColor card = themeOf(f.ref()).interfaceSecondary;
  for (const auto& [name, label] : figures) {
    ASSERT_TRUE(label) << name.toStdString();
    label->ensurePolished();
    seen.emplace_back(name, contrastRatio(label->palette().color(QPalette::WindowText), card),
                      QFontInfo(label->font()).pixelSize());
  }
  for (const auto& [name, contrast, pixels] : seen) {
    SCOPED_TRACE(name.toStdString());
    // 4.5 to 1 is the WCAG minimum for normal-size text. It is required of the large figures as
    // well, although WCAG asks less of those.
    EXPECT_GE(contrast, 4.5);
    if (name == QStringLiteral("a card's value")) {
      // A card's value should be about twice the size of ordinary text; the one pixel less leaves
      // room for rounding.
      EXPECT_GE(pixels, 2 * textPixels - 1);
    }
  }
}

TEST(GoalsPanel, EverythingFitsThePanelsWidthBesideItsScrollBar) {
  const StudioLookScope look;
  RailFixture f;
  f.words = {120, 80000};
  auto* panel = new GoalsPanel(f.ref(), std::nullopt, &f.window);
  Chapter chapter{};
  chapter.wordCount = 1234;
  chapter.characterCount = 6543;
  panel->setChapter(chapter);
  // Shorter than its content, so that the scroll bar takes its share of the width.
  panel->setFixedSize(320, 400);
  f.window.show();
  ASSERT_TRUE(pumpUntil([&] { return panel->manuscriptCard()->isVisible(); }));
  auto* scroll = panel->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // The scroll bar takes its width only after the layout has run, so measuring earlier would use a
  // viewport that is too wide.
  ASSERT_TRUE(pumpUntil([&] {
    QApplication::sendPostedEvents();
    return scroll->verticalScrollBar()->isVisible();
  }));
  const int room = scroll->viewport()->width();
  QStringList cut;
  for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
    // Hidden widgets may have a stale geometry and aren't seen by the user, so they don't count.
    if (!w->isVisible()) continue;
    // The point lies just past the widget's last pixel, so a widget that ends exactly at the
    // viewport's edge gives a value equal to the room and still fits.
    const int right = w->mapTo(scroll->viewport(), QPoint(w->width(), 0)).x();
    if (right > room) cut << QStringLiteral("%1 (%2) ends at %3").arg(w->objectName(), w->metaObject()->className()).arg(right);
  }
  EXPECT_TRUE(cut.isEmpty()) << "in " << room << " px: " << cut.join("; ").toStdString();
}

// Picks a date in the open date dialog and types a target into the next one.
struct DeadlineDriver {
  QWidget* window;
  // Looked up anew at each call, because the date dialog gives way to the target dialog and a
  // stored pointer would go on naming the old one.
  OverlayDialog* top() { return DialogHost::of(window)->topDialog(); }
  // Waits for the dialog by its object name and returns false if it doesn't come up, so that the
  // test can stop there instead of using a null dialog.
  bool pickDate(const QDate& date) {
    if (!pumpUntil([&] { return top() && top()->objectName() == QStringLiteral("deadlineDateDialog"); })) return false;
    top()->findChild<QCalendarWidget*>()->setSelectedDate(date);
    top()->findChild<QPushButton*>(QStringLiteral("deadlineDateOk"))->click();
    return true;
  }
  // Replaces whatever the field offers and saves. It returns once the button has been clicked, so
  // the caller still has to let pending events run before looking at what was stored.
  bool typeTarget(const QString& text) {
    if (!pumpUntil([&] { return top() && top()->objectName() == QStringLiteral("deadlineTargetDialog"); })) return false;
    auto* field = top()->findChild<QLineEdit*>(QStringLiteral("deadlineTargetField"));
    field->setText(text);
    top()->findChild<QPushButton*>(QStringLiteral("deadlineTargetSave"))->click();
    return true;
  }
};

// Runs the whole path from the card's button through both dialogs to the preferences. Spaces
// around the number are accepted; zero, a negative number, a decimal and plain words store neither
// the target nor the date.
TEST(GoalsPanel, ADeadlineIsStoredPerProjectOnlyWithAPositiveWholeTarget) {
  struct Case {
    const char* typed;
    bool stored;
  };
  for (const Case& c : {Case{"abc", false}, Case{"0", false}, Case{"-20", false}, Case{"12.5", false},
                        Case{" 60000 ", true}}) {
    SCOPED_TRACE(c.typed);
    // A new fixture for each case starts with empty preferences, so a deadline stored by one case
    // can't show up in the next.
    RailFixture f;
    f.words = {20000, 90000};
    f.window.show();
    auto* card = new DeadlineCard(f.ref(), &f.window);
    card->show();
    ASSERT_TRUE(pumpUntil([&] { return card->setButton()->isVisibleTo(&f.window); }));
    card->setButton()->click();
    DeadlineDriver drive{&f.window};
    // Taken from the fake clock as a local date, since a date from the system clock would make "10
    // days left" come out differently.
    const QDate today = f.clock.now().toDateTime().toLocalTime().date();
    ASSERT_TRUE(drive.pickDate(today.addDays(10)));
    // The offered text has to be read before the driver overwrites it. The 90000 is the second
    // number of the fixture's word pair, the project's target.
    ASSERT_TRUE(pumpUntil([&] { return drive.top() && drive.top()->objectName() == QStringLiteral("deadlineTargetDialog"); }));
    EXPECT_EQ(drive.top()->findChild<QLineEdit*>(QStringLiteral("deadlineTargetField"))->text(), QStringLiteral("90000"))
        << "without a stored target the project's target is offered";
    ASSERT_TRUE(drive.typeTarget(QString::fromLatin1(c.typed)));
    flushEvents();
    const QString scope = f.project.id.toString();
    // Target and date are checked separately, as half a deadline in the preferences would be wrong
    // too.
    EXPECT_EQ(f.prefs.getInt(QStringLiteral("deadline_target_") + scope).has_value(), c.stored);
    EXPECT_EQ(f.prefs.getString(QStringLiteral("deadline_date_") + scope).has_value(), c.stored);
    if (!c.stored) {
      EXPECT_FALSE(card->deadline());
      continue;
    }
    // The date is stored as midnight with milliseconds and without a time zone, so it names a
    // calendar day and not an instant.
    EXPECT_EQ(f.prefs.getString(QStringLiteral("deadline_date_") + scope),
              today.addDays(10).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"));
    ASSERT_TRUE(pumpUntil([&] { return !card->headline()->text().isEmpty(); }));
    // 60,000 less the 20,000 written leaves 40,000, which over 10 days makes 4000 a day. The count
    // comes from the entered target, not from the project's 90,000.
    EXPECT_EQ(card->headline()->text(), QStringLiteral("4000 words/day to finish"));
    EXPECT_TRUE(card->line()->text().endsWith(QStringLiteral(" · 10 days left · 40,000 words to go")));

    card->clearButton()->click();
    EXPECT_FALSE(f.prefs.getInt(QStringLiteral("deadline_target_") + scope));
    EXPECT_TRUE(card->setButton()->isVisibleTo(&f.window));
  }
}

// With the larger scale set, the dialog still has to be found in the dialog host of the studio
// window. That is the only host the driver asks, so a dialog opened on some other window would
// make the wait fail.
TEST(GoalsPanel, AMagnifiedPanelOpensItsDialogsOnTheStudioWindow) {
  RailFixture f;
  f.prefs.setString(QStringLiteral("ui_scale"), QStringLiteral("larger"));
  WritingRightToolbar* rail = f.rail(f.workspaceInputs());
  ASSERT_TRUE(pumpUntil([&] { return rail->panelContent() != nullptr; }));
  // The cast relies on the fixture's inputs, which name goals as the first tool.
  auto* panel = dynamic_cast<GoalsPanel*>(rail->panelContent());
  ASSERT_NE(panel, nullptr);
  // Asks about the button's own hidden flag, so it doesn't matter whether the panel around it is
  // on screen.
  ASSERT_TRUE(pumpUntil([&] { return !panel->deadlineCard()->setButton()->isHidden(); }));
  panel->deadlineCard()->setButton()->click();
  DeadlineDriver drive{&f.window};
  ASSERT_TRUE(pumpUntil([&] { return drive.top() && drive.top()->objectName() == QStringLiteral("deadlineDateDialog"); }));
  // Ends the dialog as a cancelled one, so the flow doesn't go on to ask for a target.
  drive.top()->closeWithoutResult();
}

// The target stored beside it is valid, yet the two count only together: an unreadable date leaves
// no deadline, and the card offers the set button again.
TEST(GoalsPanel, AStoredDeadlineThatDoesNotParseCountsAsNone) {
  RailFixture f;
  f.project.id = uuid(9);
  f.prefs.setString(QStringLiteral("deadline_date_") + uuid(9).toString(), QStringLiteral("next spring"));
  f.prefs.setInt(QStringLiteral("deadline_target_") + uuid(9).toString(), 5000);
  f.window.show();
  auto* card = new DeadlineCard(f.ref(), &f.window);
  card->show();
  ASSERT_TRUE(pumpUntil([&] { return card->setButton()->isVisibleTo(&f.window); }));
  EXPECT_FALSE(card->deadline());
}

// The fake clock drives the sprint, so no real time passes. The steps add up: 61 s leave 3:59 of
// five minutes, one more second refreshes the words, and four more minutes reach 302 s, just past
// the end at 300 s.
TEST(GoalsPanel, AFiveMinuteSprintReportsTheWordsWrittenOnceAtItsEnd) {
  RailFixture f;
  f.words = {12000, 90000};
  std::vector<std::pair<int, int>> fired;
  // The bus carries every kind of app event, so the handler picks out the finished sprints by
  // their type.
  auto subscription = appEventBus().subscribe([&](const AppEventPtr& event) {
    if (auto* sprint = dynamic_cast<const SprintCompletedEvent*>(event.get())) fired.emplace_back(sprint->minutes, sprint->words);
  });
  auto* card = new SprintCard(f.ref(), &f.window);
  // The sprint counts from the project's words at its start. Waiting for the 12,000 here makes
  // sure that there is a count to start from.
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(projectWordCountProvider).hasData(); }));
  EXPECT_EQ(card->mainLine(), QStringLiteral("15:00"));
  card->chip(5)->click();
  EXPECT_EQ(card->mainLine(), QStringLiteral("05:00"));
  card->startButton()->click();
  ASSERT_TRUE(card->running());
  EXPECT_EQ(card->startButton()->text(), QStringLiteral("Stop"));

  f.clock.advance(std::chrono::seconds(61));
  EXPECT_EQ(card->mainLine(), QStringLiteral("03:59"));
  // New words come in while the sprint runs: 12,350 less the 12,000 at the start gives the 350
  // expected below.
  f.words = {12350, 90000};
  f.c().invalidate(projectWordCountProvider);
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(projectWordCountProvider).value->first == 12350; }));
  // The words on the card are checked after another tick of the clock, once the new count has
  // reached the provider.
  f.clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(card->wordsText(), QStringLiteral("350 words"));
  EXPECT_TRUE(fired.empty()) << "nothing fires before the end";

  f.clock.advance(std::chrono::minutes(4));
  EXPECT_FALSE(card->running());
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], std::make_pair(5, 350));
  EXPECT_EQ(card->mainLine(), QStringLiteral("Sprint done — 350 words in 5 min!"));
  EXPECT_EQ(card->startButton()->text(), QStringLiteral("Start another"));
  // A timer that kept running would report a second time during these five minutes.
  f.clock.advance(std::chrono::minutes(5));
  EXPECT_EQ(fired.size(), 1u) << "the timer ended with the sprint";

  card->startButton()->click();
  f.clock.advance(std::chrono::seconds(30));
  // The same button starts and stops. Stopping midway drops the sprint: no event follows, and the
  // text goes back to the first one instead of "Start another".
  card->startButton()->click();  // Stop
  f.clock.advance(std::chrono::minutes(10));
  EXPECT_EQ(fired.size(), 1u) << "a stopped sprint fires nothing";
  EXPECT_EQ(card->startButton()->text(), QStringLiteral("Start sprint"));
  // The handler refers to a local variable of this test, so it is taken off the bus before that
  // variable goes out of scope.
  subscription.cancel();
}

// Deleting the card halfway has to stop its timer as well. The clock then runs 30 minutes, well
// beyond the 15 that a sprint lasts by default, so a timer left behind would have fired.
TEST(GoalsPanel, ASprintEndsWithoutAnEventWhenItsPanelCloses) {
  RailFixture f;
  int fired = 0;
  auto subscription = appEventBus().subscribe([&](const AppEventPtr& event) {
    if (dynamic_cast<const SprintCompletedEvent*>(event.get())) ++fired;
  });
  auto* card = new SprintCard(f.ref(), &f.window);
  card->startButton()->click();
  delete card;
  f.clock.advance(std::chrono::minutes(30));
  EXPECT_EQ(fired, 0);
  subscription.cancel();
}

}  // namespace
