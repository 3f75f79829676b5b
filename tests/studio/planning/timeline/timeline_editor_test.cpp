/*
 * Runs the timeline editor against a local server double and checks what it shows, what it sends
 * and what ends up stored. The fixture puts the starting timeline on the server, opens the editor
 * on a copy and replaces its dialogs with coroutines that return answers set by the test. A test
 * sets an answer, runs an editor action, then compares the recorded calls, the editor's texts and
 * the stored timelines. Actions are awaited when the outcome alone matters, and merely started
 * when the state during a save is checked.
 */
#include "studio/planning/timeline/timeline_editor.h"

#include "studio/planning/timeline/timeline_widget.h"
#include "studio/providers/timeline_provider.h"
#include "studio/services/thumbnail_service.h"
#include "studio/theme/theme.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/planning/timeline/timeline_fixtures.h"
#include "tests/support/server_double/route_json.h"
#include "platform/state/shared_ref.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::EntityDialogFixture;
using qvtest::FakeServer;
using Reply = FakeServer::Reply;

using qvtest::route_json::body;

// The editor over the timelines the local server keeps, with its dialogs answering what the test sets.
// Faults only: failed saves and deletes, and slow settings saves.
struct EditorFixture : EntityDialogFixture {
  // Each optional answer stands for a dialog's outcome, and leaving it empty is the same as
  // dismissing that dialog.
  std::optional<TimelineSettingsResult> settingsAnswer;
  std::optional<TimelineLaneResult> laneAnswer;
  std::optional<EditTimelineEventResult> eventAnswer;
  // Holds the options the editor last passed to the event dialog, so that prefilled values can be
  // checked even if the dialog is dismissed.
  std::optional<EditTimelineEventOptions> eventAsked;
  bool confirmAnswer = true;
  std::optional<QString> exportPath;
  QString exportSuggested;
  // Counts calls to the editor's closing callback, so a test can tell a tab that stayed open from
  // one closed once.
  int closed = 0;
  std::unique_ptr<TimelineEditor> editor;

  explicit EditorFixture(const Timeline& timeline) {
    // No thumbnails: their uploads would outlive the test.
    extraOverrides.push_back(thumbnailServiceProvider.overrideWithValue(nullptr));
    // Comes after the override is added and before the editor is given its ref().
    restart();
    // The timeline is the local server's, with its lanes and events; the editor's writes go to it.
    serveTimelines(server, timeline.projectId, {timeline});

    // These lambdas keep a pointer to the fixture and read its fields when called, so a test may
    // change an answer between two actions on the same editor.
    TimelineEditorDialogs d;
    d.editSettings = [this](QWidget*, state::SharedRef, Timeline) -> QCoro::Task<std::optional<TimelineSettingsResult>> {
      co_return std::optional(settingsAnswer);  // a copy: co_return of a member would move it
    };
    d.editLane = [this](QWidget*, state::SharedRef, QString, std::optional<QString>,
                        bool) -> QCoro::Task<std::optional<TimelineLaneResult>> { co_return std::optional(laneAnswer); };
    d.editEvent = [this](QWidget*, state::SharedRef,
                         EditTimelineEventOptions o) -> QCoro::Task<std::optional<EditTimelineEventResult>> {
      eventAsked = o;
      co_return std::optional(eventAnswer);
    };
    d.confirm = [this](Theme, QWidget*, QString, QString) -> QCoro::Task<bool> { co_return confirmAnswer; };
    d.chooseExportPath = [this](QWidget*, QString, QString name, QString) -> QCoro::Task<std::optional<QString>> {
      exportSuggested = name;
      co_return std::optional(exportPath);
    };
    editor = std::make_unique<TimelineEditor>(ref(), kProjectId, timeline, [this] { ++closed; }, "timeline:x", nullptr,
                                              d, &window);
    editor->resize(900, 700);
    editor->show();
  }
  // The editor goes first, while the window it was given and the fields its callbacks write to are
  // still alive.
  ~EditorFixture() { editor.reset(); }

  // Waits for the message instead of looking once, and compares just the beginning because the
  // failure's own details follow the prefix.
  bool snackStarts(const QString& prefix) {
    return qvtest::pumpUntil([&] {
      auto* host = SnackBarHost::of(&window);
      return host->isShowingMessage() && host->currentText().startsWith(prefix);
    });
  }

  template <class T>
  void run(QCoro::Task<T> task) {
    qvtest::await(std::move(task));
  }
};

// The events are listed out of order, 40 before 3, so that the card order shows real sorting. One
// has a lane and an end, the other neither, which covers both forms of the card text.
Timeline withLanesAndEvents() {
  Timeline t = numericTimeline();
  t.projectId = kProjectId;
  t.valueSuffix = "AE";
  t.lanes = std::vector{lane(1, "Flashbacks", 0), lane(2, "Harbour", 1)};
  t.events = std::vector{numericEvent(11, 40, 45, timelineTestId(1), "Siege"), numericEvent(12, 3, std::nullopt, std::nullopt, "Thaw")};
  return t;
}

// The settings of withLanesAndEvents() under `name`.
TimelineSettingsResult settingsNamed(const char* name) {
  // The fields repeat the fixture timeline, so passing its present name gives settings with no
  // change at all, and any other name changes the name alone.
  TimelineSettingsResult settings;
  settings.name = QString::fromUtf8(name);
  settings.coordinateMode = TimelineCoordinateMode::numeric;
  settings.startValue = 0;
  settings.endValue = 100;
  settings.valueSuffix = "AE";
  return settings;
}

TEST(TimelineEditor, ShowsLanesAndEventCardsByStart) {
  EditorFixture f(withLanesAndEvents());
  EXPECT_EQ(f.editor->headerName(), "Harbour chronicle");
  EXPECT_EQ(f.editor->saveIndicatorText(), "Saved");
  EXPECT_EQ(f.editor->laneChipTexts(), (QStringList{"Flashbacks", "Harbour"}));
  EXPECT_EQ(f.editor->eventCardTexts(),
            (QStringList{"Thaw | 3 AE", QString::fromUtf8("Siege | 40 AE \u2013 45 AE | Flashbacks")}));
  EXPECT_TRUE(f.editor->errorText().isEmpty());

  // An event without a start cannot be placed on the numeric axis, so handing over such a timeline
  // must bring up the error text.
  Timeline broken = withLanesAndEvents();
  (*broken.events)[0].startValue.reset();
  f.editor->recordHandedOver(broken);
  EXPECT_FALSE(f.editor->errorText().isEmpty());
}

TEST(TimelineEditor, AFailedSettingsSaveRestoresTheNameAndUnchangedSettingsSaveNothing) {
  EditorFixture f(withLanesAndEvents());
  f.settingsAnswer = settingsNamed("Harbour chronicle");
  // The answer equals the current settings, so the editor must notice that and send no request.
  f.run(f.editor->_editSettings());
  EXPECT_TRUE(f.server.callsOf("timeline", "updateTimeline").isEmpty());

  f.settingsAnswer->name = "Quay chronicle";
  f.server.expect("timeline", "updateTimeline", Reply::statusOnly(500));
  // Started, not awaited, so the new name and the unsaved mark can be seen before the refusal
  // arrives and both are rolled back.
  auto pending = qvtest::start(f.editor->_editSettings());
  EXPECT_EQ(f.editor->headerName(), "Quay chronicle");  // shown at once
  EXPECT_TRUE(f.editor->hasUnsavedChanges());
  ASSERT_TRUE(qvtest::pumpUntil([&] { return pending.done(); }));
  EXPECT_EQ(f.editor->headerName(), "Harbour chronicle");
  EXPECT_FALSE(f.editor->hasUnsavedChanges());
  EXPECT_TRUE(f.snackStarts("Error saving timeline: "));
}

// A thumbnail path that arrives while a settings save is on its way is written after that save, never
// beside it, and carries the new settings.
TEST(TimelineEditor, AThumbnailStoredDuringASettingsSaveIsWrittenAfterIt) {
  EditorFixture f(withLanesAndEvents());
  QStringList indicatorWhenWritten;
  // The server's answers to the saves come slowly.
  qvtest::LocalBacking::of(f.server).route(
      QStringLiteral("timeline"), QStringLiteral("updateTimeline"),
      [&](const FakeServer::Call&) -> std::optional<Reply> {
        // Notes the indicator as each write reaches the server. Returning no reply lets the local
        // server handle the call, so the write really is stored.
        indicatorWhenWritten << f.editor->saveIndicatorText();
        return std::nullopt;
      },
      {}, {}, [] { return 200; });
  f.settingsAnswer = settingsNamed("Quay chronicle");
  auto pending = qvtest::start(f.editor->_editSettings());
  // Waiting for the first request makes sure the thumbnail path arrives while that save is under
  // way, not before it.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.server.callsOf("timeline", "updateTimeline").size() == 1; }));
  f.editor->thumbnailStored("thumbnails/quay.png");
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.server.callsOf("timeline", "updateTimeline").size() == 2; }));
  // The second write finds "Saved", so the first had finished by then. Overlapping writes would
  // have shown the saving text twice.
  EXPECT_EQ(indicatorWhenWritten, (QStringList{QString::fromUtf8("Saving\u2026"), "Saved"}));
  const Json second = body(f.server.callsOf("timeline", "updateTimeline")[1])["timeline"];
  // The write carries the whole timeline, so one built from the state before the save would put
  // the old name back.
  EXPECT_EQ(second["name"], "Quay chronicle");
  EXPECT_EQ(second["thumbnailPath"], "thumbnails/quay.png");
  ASSERT_TRUE(qvtest::pumpUntil([&] { return pending.done(); }));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.editor->saveIndicatorText() == "Saved"; }));
  const Timeline stored = storedTimelines(qvtest::LocalBacking::of(f.server), kProjectId).at(0);
  EXPECT_EQ(stored.name, "Quay chronicle");
  EXPECT_EQ(stored.thumbnailPath, std::optional<QString>("thumbnails/quay.png"));
}

TEST(TimelineEditor, LaneAndEventActionsWriteThenChangeTheWorkingCopy) {
  EditorFixture f(withLanesAndEvents());
  f.laneAnswer = TimelineLaneResult{"Exile", "#8A6FB0"};
  f.run(f.editor->_addLane());
  const auto lanes = f.server.callsOf("timeline", "createTimelineLane");
  ASSERT_EQ(lanes.size(), 1);
  // The existing lanes have orders 0 and 1, so a lane added at the end gets 2.
  EXPECT_EQ(body(lanes[0])["lane"]["sortOrder"], 2);
  EXPECT_EQ(f.editor->laneChipTexts().size(), 3);
  // Asks the server afresh at each call, so later checks see the writes made in between.
  const auto stored = [&f] { return storedTimelines(qvtest::LocalBacking::of(f.server), kProjectId); };
  EXPECT_EQ(stored().at(0).lanes.value_or(std::vector<TimelineLane>{}).size(), 3u);

  f.run(f.editor->_deleteLane(lane(1, "Flashbacks", 0)));
  EXPECT_EQ(f.editor->timeline().events->size(), 2u);  // its events stay, without a lane line
  EXPECT_EQ(f.editor->eventCardTexts()[1], QString::fromUtf8("Siege | 40 AE \u2013 45 AE"));

  // A drag keeps the length; an event without an end stays without one.
  f.run(f.editor->_moveEvent((*f.editor->timeline().events)[0], NumericCoordinate{70}));
  // The event ran from 40 to 45, a length of 5, so moving its start to 70 puts its end at 75.
  const Json moved = body(f.server.callsOf("timeline", "updateTimelineEvent").last())["event"];
  EXPECT_EQ(moved["startValue"], 70.0);
  EXPECT_EQ(moved["endValue"], 75.0);
  f.run(f.editor->_moveEvent((*f.editor->timeline().events)[1], NumericCoordinate{9}));
  // The key must be missing altogether; sending the start as the end would turn a single point
  // into a range.
  EXPECT_FALSE(body(f.server.callsOf("timeline", "updateTimelineEvent").last())["event"].contains("endValue"));
  // Two lanes, plus the one added, less the one deleted.
  EXPECT_EQ(stored().at(0).lanes.value_or(std::vector<TimelineLane>{}).size(), 2u) << "the lane is gone";
  QStringList starts;
  for (const TimelineEvent& e : stored().at(0).events.value_or(std::vector<TimelineEvent>{}))
    starts << e.title + " " + QString::number(e.startValue.value_or(-1));
  // Sorted so that the check does not depend on the order in which the server lists events.
  starts.sort();
  EXPECT_EQ(starts, (QStringList{"Siege 70", "Thaw 9"}));

  // The view's click on a lane presets that lane and the clicked value.
  f.eventAnswer.reset();
  f.run(f.editor->_addEvent(timelineTestId(2), std::nullopt, 33.0));
  ASSERT_TRUE(f.eventAsked);
  EXPECT_EQ(f.eventAsked->prefillLaneId, timelineTestId(2));
  EXPECT_EQ(f.eventAsked->prefillValue, 33.0);
  EXPECT_TRUE(f.server.callsOf("timeline", "createTimelineEvent").isEmpty());  // dismissed: nothing written

  f.confirmAnswer = false;
  f.run(f.editor->_deleteTimeline());
  EXPECT_EQ(f.closed, 0);
  f.confirmAnswer = true;
  // The refusal covers one call: the delete after it reaches the server, closes the tab and leaves
  // nothing stored.
  f.server.expect("timeline", "deleteTimeline", Reply::statusOnly(500));
  f.run(f.editor->_deleteTimeline());
  EXPECT_EQ(f.closed, 0);  // the tab stays after a failure
  EXPECT_TRUE(f.snackStarts("Error deleting timeline: "));
  f.run(f.editor->_deleteTimeline());
  EXPECT_EQ(f.closed, 1);
  EXPECT_TRUE(stored().empty());
}

TEST(TimelineEditor, ExportsThePngUnderACleanedName) {
  EXPECT_EQ(timelineExportBaseName("a/b:c"), "abc");
  // All of these characters, control characters included, are removed or trimmed, and a name with
  // nothing left falls back to "timeline".
  EXPECT_EQ(timelineExportBaseName(QStringLiteral(" <>:\"/\\|?* \x01\x1f ")), "timeline");
  Timeline t = withLanesAndEvents();
  t.name = "a/b:c";
  EditorFixture f(t);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  f.exportPath = dir.filePath("out.png");
  f.run(f.editor->_exportImage());
  // The suggestion comes from the cleaned timeline name. The message repeats it even though the
  // chosen file is out.png.
  EXPECT_EQ(f.exportSuggested, "abc.png");
  EXPECT_TRUE(f.snackShows("Exported \"abc.png\".")) << f.snack().toStdString();
  QFile written(*f.exportPath);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // A PNG file begins with the byte 0x89 and the letters PNG, so this checks that an image was
  // written and not just an empty file.
  EXPECT_TRUE(written.read(8).startsWith("\x89PNG"));

  // The folder does not exist and opening a file for writing does not create it, so the export has
  // to fail and say so.
  f.exportPath = dir.filePath("missing-folder/out.png");
  f.run(f.editor->_exportImage());
  EXPECT_TRUE(f.snackStarts("Error exporting image: "));
}

}  // namespace
}  // namespace qv::test
