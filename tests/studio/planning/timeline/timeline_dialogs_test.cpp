/*
 * Drives the timeline forms through their fields, switches and buttons and checks the messages
 * they show and the values they hand back. A typical test builds a dialog with options, shows it
 * through the fixture, takes its `result` handle, edits fields and clicks the primary button. A
 * refused save leaves the handle empty, so one dialog can go through several bad inputs before a
 * good one closes it. Date and time picks skip the popups and go in through applyPickedDate and
 * applyPickedTime. The number parsing and formatting helpers are checked on their own first.
 */
#include "studio/planning/timeline/timeline_dialogs.h"

#include "studio/planning/timeline/timeline_show_main_row.h"
#include "studio/theme/theme.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/planning/timeline/timeline_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::EntityDialogFixture;

// Pickers that must not be reached: the tests hand picks to the dialogs directly.
TimelinePickers noPickers() {
  // Both coroutines finish at once with no value, so even a picker opened by mistake could not
  // hold up a test waiting for a choice.
  return {[](Theme, QWidget*, QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; },
          [](Theme, QWidget*, QTime) -> QCoro::Task<std::optional<QTime>> { co_return std::nullopt; }};
}

// Shows the dialog over the fixture's window; the answer is read from `result` once it closed.
template <class D>
D* shown(EntityDialogFixture& f, D* dialog) {
  // The task is started, not awaited: waiting here would block until the dialog closed, and the
  // caller still has to fill it in.
  qvtest::start(showEntityDialog(&f.window, dialog));
  return dialog;
}

// The dialogs work in local wall time while the clock gives a Timestamp, hence the conversion
// before comparing.
QDateTime localNow(EntityDialogFixture& f) { return f.clock.now().toDateTime().toLocalTime(); }

TEST(TimelineNumbers, AcceptDecimalNumbersOnlyAndOnlyFiniteOnes) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // An empty optional means the text is refused. Outer spaces are dropped (" 7 " gives 7) but an
  // inner line break is not, a decimal comma fails, and "1e999" is well formed yet too large for a
  // double.
  const Case cases[] = {{"1e3", 1000}, {" 7 ", 7},      {"-2.5", -2.5},    {".5", 0.5},       {"5.", 5},
                        {"+4E-1", 0.4}, {"1,5", {}},    {"1e999", {}},     {"", {}},          {"abc", {}},
                        {"0x10", {}},   {"1e", {}},     {"--1", {}},       {"7\n8", {}},      {"Infinity", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseTimelineNumber(QString::fromLatin1(c.text)), c.value);
  }
  // Blank text gets its own message; text that is present but unusable, such as "1,5", gets the
  // one about finite numbers.
  EXPECT_EQ(validateTimelineNumber("  "), "Enter a number");
  EXPECT_EQ(validateTimelineNumber("1,5"), "Enter a finite number");
  // The end comes first and the start second: 5 against 10 fails, and 5 against 5 passes because a
  // range of zero length is allowed.
  EXPECT_EQ(validateTimelineEndValue("5", "10"), "End value must be greater than or equal to start value");
  EXPECT_EQ(validateTimelineEndValue("5", "5"), std::nullopt);
  EXPECT_EQ(validateTimelineEndValue("5", "letters"), std::nullopt);  // the start reports its own error
  EXPECT_EQ(formatTimelineFormNumber(100), "100");
  EXPECT_EQ(formatTimelineFormNumber(2.5), "2.5");
  EXPECT_EQ(formatTimelineEventNumber(1500), "1500");
  // Twelve digits are kept, so a third is cut to a readable length, while 1500 gains no decimals.
  // A missing number becomes empty text, which is how an event without an end looks in the form.
  EXPECT_EQ(formatTimelineEventNumber(1.0 / 3), "0.333333333333");
  EXPECT_EQ(formatTimelineEventNumber(std::nullopt), "");
}

TEST(NewTimelineDialog, ReturnsTheRangeOfTheChosenModeOnly) {
  EntityDialogFixture f;
  auto* d = shown(f, new NewTimelineDialog(f.ref(), noPickers()));
  // The handle is taken while the dialog is still open and is read after it closes, so the test
  // need not touch the dialog again.
  auto result = d->result();
  d->primaryButton()->click();
  EXPECT_EQ(d->nameField()->error(), "Please enter a name");

  // The outer spaces are there on purpose: the name must come back as "Main story arc".
  EntityDialogFixture::type(d->nameField()->edit(), "  Main story arc ");
  d->setCoordinateMode(TimelineCoordinateMode::numeric);
  EntityDialogFixture::type(d->startValueField()->edit(), "10");
  EntityDialogFixture::type(d->endValueField()->edit(), "5");
  d->primaryButton()->click();
  EXPECT_EQ(d->endValueField()->error(), "End value must be greater than or equal to start value");
  // With the start unreadable there is nothing to compare the end with, so the earlier error on
  // the end must go away and the start alone reports.
  EntityDialogFixture::type(d->startValueField()->edit(), "harbour");
  d->primaryButton()->click();
  EXPECT_EQ(d->startValueField()->error(), "Enter a finite number");
  EXPECT_EQ(d->endValueField()->error(), std::nullopt);
  EXPECT_FALSE(result->has_value());

  // Back to dates: the numbers typed are kept but neither checked nor returned.
  d->setCoordinateMode(TimelineCoordinateMode::timestamp);
  // The expected start is read from the clock here, after the dialog was built, so the test counts
  // on the fixture's clock standing still in between.
  const QDateTime opened = localNow(f);
  d->primaryButton()->click();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->name, "Main story arc");
  EXPECT_EQ((*result)->startTimestamp, Timestamp::fromDateTime(opened));
  // 2592000 seconds is 30 days of 86400 seconds, the range a new dated timeline gets when its
  // dates are left alone.
  EXPECT_EQ((*result)->endTimestamp, Timestamp::fromDateTime(opened.addSecs(2592000)));
  EXPECT_FALSE((*result)->startValue || (*result)->endValue || (*result)->valuePrefix);

  auto* n = shown(f, new NewTimelineDialog(f.ref(), noPickers()));
  auto numeric = n->result();
  EntityDialogFixture::type(n->nameField()->edit(), "Ages");
  n->modeSelector()->segment(TimelineCoordinateMode::numeric)->click();
  // A single space is a real prefix and is returned untrimmed, unlike the name. The suffix is
  // never typed, so it comes back as no value, not as empty text.
  EntityDialogFixture::type(n->prefixField()->edit(), " ");
  n->primaryButton()->click();
  ASSERT_TRUE(numeric->has_value());
  // Neither number was typed, so 0 and 100 are the form's own starting values.
  EXPECT_EQ((*numeric)->startValue, 0);
  EXPECT_EQ((*numeric)->endValue, 100);
  EXPECT_EQ((*numeric)->valuePrefix, " ");
  EXPECT_EQ((*numeric)->valueSuffix, std::nullopt);
  EXPECT_FALSE((*numeric)->startTimestamp);
}

TEST(NewTimelineDialog, PicksKeepTheOtherHalfAndTheEndNeverBeforeTheStart) {
  EntityDialogFixture f;
  auto* d = shown(f, new NewTimelineDialog(f.ref(), noPickers()));
  using W = TimelineFormDialog::Which;
  const QDateTime start = d->startTime(), end = d->endTime();
  // Three days before the start would turn the range round, so the pick is ignored and the old end
  // stays.
  d->applyPickedDate(W::end, start.date().addDays(-3));
  EXPECT_EQ(d->endTime(), end);  // dropped
  // Moving the start is treated differently: five days past the end is accepted, and the end moves
  // to the same instant so that the range stays valid.
  d->applyPickedDate(W::start, end.date().addDays(5));
  EXPECT_EQ(d->startTime().date(), end.date().addDays(5));
  // The expected time is rebuilt from hour and minute because a pick leaves no seconds behind,
  // whatever the clock held at opening.
  EXPECT_EQ(d->startTime().time(), QTime(start.time().hour(), start.time().minute()));
  EXPECT_EQ(d->endTime(), d->startTime());  // pulled along
  // The 30 seconds are dropped and the end keeps its date. 23:45 is not before the start on that
  // same day, so the pick is not refused.
  d->applyPickedTime(W::end, QTime(23, 45, 30));
  EXPECT_EQ(d->endTime().date(), d->startTime().date());
  EXPECT_EQ(d->endTime().time(), QTime(23, 45));
  // The expected text is built with the English locale, so the check does not depend on the
  // language of the machine running it.
  EXPECT_EQ(d->dateField(W::start)->valueText(), QLocale(QLocale::English).toString(d->startTime().date(), "MMM d, yyyy"));
}

TEST(EditTimelineSettingsDialog, LocksTheModeOnceThereAreEventsAndKeepsTheMainRowSwitch) {
  EntityDialogFixture f;
  Timeline t = numericTimeline(0, 2.5);
  // A single event is enough to lock the mode.
  t.events->push_back(numericEvent(1, 1));
  auto* d = shown(f, new EditTimelineSettingsDialog(f.ref(), t, noPickers()));
  ASSERT_NE(d->lockNote(), nullptr);
  EXPECT_EQ(d->lockNote()->text(), QString::fromUtf8("Coordinate mode can\u2019t be changed after events have been added."));
  // The click on the other segment must have no effect; the numeric mode and its fields stay.
  d->modeSelector()->segment(TimelineCoordinateMode::timestamp)->click();
  EXPECT_EQ(d->coordinateMode(), TimelineCoordinateMode::numeric);
  EXPECT_EQ(d->startValueField()->text(), "0");
  EXPECT_EQ(d->endValueField()->text(), "2.5");

  d->mainRowSwitch()->click();
  d->cancelButton()->click();
  EXPECT_TRUE(f.c().read(timelineShowMainRowProvider));  // the switch outlives Cancel

  // Here the event list is absent altogether, not just empty, which must count as no events. The
  // missing range shows as 0 to 100.
  Timeline open = numericTimeline();
  open.events.reset();
  open.startValue.reset();
  open.endValue.reset();
  auto* e = shown(f, new EditTimelineSettingsDialog(f.ref(), open, noPickers()));
  EXPECT_EQ(e->lockNote(), nullptr);
  // The switch starts on because the first dialog's click is still held in the same fixture's
  // state.
  EXPECT_TRUE(e->mainRowSwitch()->isChecked());
  EXPECT_EQ(e->startValueField()->text(), "0");
  EXPECT_EQ(e->endValueField()->text(), "100");
  auto result = e->result();
  // Changing the mode drops the numeric range and affixes from the result, and the start, having
  // no stored date, falls back to the clock.
  e->modeSelector()->segment(TimelineCoordinateMode::timestamp)->click();
  e->primaryButton()->click();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->coordinateMode, TimelineCoordinateMode::timestamp);
  EXPECT_EQ((*result)->startTimestamp, f.clock.now());
  EXPECT_FALSE((*result)->startValue || (*result)->valuePrefix);
}

// A baseline for numeric events: a range of 0 to 100 and one lane on offer. Tests add a prefill or
// an existing event on top.
EditTimelineEventOptions numericOptions() {
  EditTimelineEventOptions o;
  o.projectId = kProjectId;
  o.timelineId = timelineTestId(900);
  o.coordinateMode = TimelineCoordinateMode::numeric;
  o.timelineStartValue = 0;
  o.timelineEndValue = 100;
  o.lanes = {lane(1, "Flashbacks", 0)};
  return o;
}

TEST(EditTimelineEventDialog, NumericChecksRunInOrderWhenSaving) {
  EntityDialogFixture f;
  EditTimelineEventOptions options = numericOptions();
  // 100 is the upper bound itself, so the final save also shows that the bounds are inclusive.
  options.prefillValue = 100;
  options.prefillLaneId = timelineTestId(1);
  auto* d = shown(f, new EditTimelineEventDialog(f.ref(), options, noPickers()));
  EXPECT_EQ(d->laneChoice()->currentText(), "Flashbacks");
  EXPECT_EQ(d->startValueField()->text(), "100");
  auto result = d->result();
  EntityDialogFixture::type(d->titleField()->edit(), "Siege");

  // An empty error means that the field must show none, so each row also checks that the other
  // field stays quiet.
  struct Case {
    const char* start;
    bool hasEnd;
    const char* end;
    std::optional<QString> startError, endError;
  };
  // The rows cover both fields: 100.5 lies past the range, "x" is no number, 40 comes before the
  // start of 50, an end switched on but left empty is refused, and 101 follows its start but
  // passes the upper bound.
  const Case cases[] = {
      {"100.5", false, "", "Start must be between 0 and 100", std::nullopt},
      {"x", false, "", "Enter a finite start value", std::nullopt},
      {"50", true, "40", std::nullopt, "End must be greater than or equal to start"},
      {"50", true, "", std::nullopt, "Enter a finite end value"},
      {"50", true, "101", std::nullopt, "End must be between 0 and 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The start is typed before the switch is set, because switching the end on may copy the
    // start's text. Typing the end afterwards replaces that copy, even with empty text.
    EntityDialogFixture::type(d->startValueField()->edit(), c.start);
    d->_toggleEnd(c.hasEnd);
    EntityDialogFixture::type(d->endValueField()->edit(), c.end);
    d->primaryButton()->click();
    EXPECT_EQ(d->startValueField()->error(), c.startError);
    EXPECT_EQ(d->endValueField()->error(), c.endError);
    EXPECT_FALSE(result->has_value());
  }

  // The end still holds "101" from the last row. Switching it off empties the field, so switching
  // it on again finds nothing to keep and copies "50".
  d->_toggleEnd(false);
  EXPECT_EQ(d->endValueField()->text(), "");
  d->_toggleEnd(true);  // an empty end takes the start's text
  EXPECT_EQ(d->endValueField()->text(), "50");
  d->_toggleEnd(false);
  EntityDialogFixture::type(d->startValueField()->edit(), "100");
  d->primaryButton()->click();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->event.startValue, 100);
  EXPECT_FALSE((*result)->event.endValue);
  EXPECT_EQ((*result)->event.laneId, timelineTestId(1));
  EXPECT_EQ((*result)->event.timelineId, timelineTestId(900));
}

TEST(EditTimelineEventDialog, TimestampChecksAndTheEndSwitch) {
  EntityDialogFixture f;
  // The bounds are built in local time, as the picks are, so 9:00 below means the same instant in
  // whatever time zone the test runs.
  const Timestamp first = Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
  const Timestamp last = Timestamp::fromDateTime(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
  EditTimelineEventOptions o;
  o.projectId = kProjectId;
  o.timelineId = timelineTestId(900);
  o.timelineStart = first;
  o.timelineEnd = last;
  auto* d = shown(f, new EditTimelineEventDialog(f.ref(), o, noPickers()));
  using W = EditTimelineEventDialog::Which;
  EXPECT_EQ(d->startTime(), first.toDateTime().toLocalTime());  // no event, no prefill: the timeline's start
  EXPECT_FALSE(d->endSwitch()->isChecked());
  auto result = d->result();
  EntityDialogFixture::type(d->titleField()->edit(), "Harbour fire");

  d->applyPickedTime(W::start, QTime(8, 59));  // a minute before the first instant
  d->primaryButton()->click();
  EXPECT_EQ(d->timestampError()->text(), "Start must be within the timeline bounds");
  d->applyPickedTime(W::start, QTime(9, 0));
  EXPECT_TRUE(d->timestampError()->isHidden());  // a pick clears the message

  d->endSwitch()->click();
  ASSERT_TRUE(d->endTime());
  EXPECT_EQ(*d->endTime(), d->startTime());
  // This form accepts an end before the start when it is picked and complains on saving, whereas
  // NewTimelineDialog drops such a pick.
  d->applyPickedDate(W::end, QDate(2024, 2, 1));
  d->primaryButton()->click();
  EXPECT_EQ(d->timestampError()->text(), "End must be greater than or equal to start");
  d->endSwitch()->click();
  d->endSwitch()->click();
  EXPECT_EQ(*d->endTime(), d->startTime());  // the earlier end is not remembered
  d->primaryButton()->click();
  ASSERT_TRUE(result->has_value());
  // Start and end both equal the first bound, so the lower bound is inclusive and an event of no
  // length is valid.
  EXPECT_EQ((*result)->event.startTimestamp, first);
  EXPECT_EQ((*result)->event.endTimestamp, first);
  EXPECT_FALSE((*result)->event.startValue);
}

TEST(EditTimelineEventDialog, EditingKeepsIdentityAndLinksAndFilteredTicksStay) {
  EntityDialogFixture f;
  EditTimelineEventOptions o = numericOptions();
  // Lane 99 is not among the options, which offer lane 1 alone; a plain lookup in the offered
  // lanes would lose it.
  TimelineEvent event = numericEvent(5, 20, 30, timelineTestId(99));
  event.updatedAt = Timestamp::fromMillis(77);
  TimelineEventSceneLink link{};
  link.eventId = event.id;
  link.sceneId = kSceneId;
  link.createdAt = Timestamp::fromMillis(1);
  // The links stored on the event are what ticks its scenes when the form opens.
  event.sceneLinks = std::vector{link};
  o.event = event;
  auto* d = shown(f, new EditTimelineEventDialog(f.ref(), o, noPickers()));
  EXPECT_EQ(d->primaryButton()->text(), "Save Changes");
  EXPECT_EQ(d->endValueField()->text(), "30");
  EXPECT_EQ(d->sceneList()->selected(), std::vector<Uuid>{kSceneId});

  // The items arrive after the tick was set from the link, and replacing them must not clear it.
  d->sceneList()->setItems({{kSceneId, "The Dark Harbour"}, {timelineTestId(71), "Quiet winter"}});
  // The filter ignores case and matches inside words: "ARK" finds "Dark" and leaves out "Quiet
  // winter".
  d->sceneList()->setQuery("ARK");
  EXPECT_EQ(d->sceneList()->shownTitles(), QStringList{"The Dark Harbour"});
  // This scene is hidden by the filter while it is ticked, so ticks must be kept by id and not by
  // visible row.
  d->sceneList()->setTicked(timelineTestId(71), true);
  d->sceneList()->setQuery("nothing like it");
  EXPECT_EQ(d->sceneList()->shownTitles(), QStringList{"No matches"});
  auto result = d->result();
  d->primaryButton()->click();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->event.id, event.id);
  EXPECT_EQ((*result)->event.laneId, timelineTestId(99));  // a lane no longer offered is kept
  EXPECT_EQ((*result)->event.createdAt, event.createdAt);
  EXPECT_EQ((*result)->event.updatedAt, event.updatedAt);
  EXPECT_EQ((*result)->sceneIds, (std::vector<Uuid>{kSceneId, timelineTestId(71)}));
  // The chosen scenes travel as `sceneIds` beside the event, so the event itself carries no links.
  EXPECT_FALSE((*result)->event.sceneLinks);
}

TEST(EditTimelineLaneDialog, MarksTheMatchingSwatchAndReturnsTheColourAsGiven) {
  EntityDialogFixture f;
  auto* d = shown(f, new EditTimelineLaneDialog(f.ref()));
  EXPECT_EQ(d->selectedSwatch(), 0);
  EXPECT_EQ(d->primaryButton()->text(), "Add Lane");
  d->primaryButton()->click();
  EXPECT_EQ(d->nameField()->error(), "Please enter a name");

  // `marked` is the index of the highlighted swatch, with -1 for none; `tap` is a swatch to click
  // before saving, if any.
  struct Case {
    const char* given;
    int marked;
    std::optional<int> tap;
    const char* returned;
  };
  // Matching ignores case, yet "#c08457" is returned in the lower case it came in. "#123456"
  // matches no swatch and survives unless one is tapped: tapping swatch 2 swaps it for "#5B7FA6".
  const Case cases[] = {{"#6B7280", 7, {}, "#6B7280"},
                        {"#c08457", 1, {}, "#c08457"},
                        {"#123456", -1, {}, "#123456"},
                        {"#123456", -1, 2, "#5B7FA6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    auto* e = shown(f, new EditTimelineLaneDialog(f.ref(), " Flashbacks ", QString::fromLatin1(c.given), false));
    EXPECT_EQ(e->primaryButton()->text(), "Save");
    EXPECT_EQ(e->selectedSwatch(), c.marked);
    if (c.tap) e->swatch(*c.tap)->click();
    auto result = e->result();
    // Enter in the name field must submit just as the button does.
    EntityDialogFixture::enter(e->nameField()->edit());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->name, "Flashbacks");
    EXPECT_EQ((*result)->color, QString::fromLatin1(c.returned));
  }
}

}  // namespace
}  // namespace qv::test
