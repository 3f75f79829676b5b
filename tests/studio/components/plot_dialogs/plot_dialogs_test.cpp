// The New Plot and Rename Plot dialogs against the server double's plots, online and offline.

#include "studio/components/dialogs/entity/new_plot_dialog.h"
#include "studio/components/dialogs/entity/rename_plot_dialog.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/local/operation_queue.h"
#include "studio/planning/plotting/plot_commands.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/providers/plot_store/plot_fixture.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// Adds a plot server, holding one sample plot, and the registered palette commands to the entity
// dialog fixture.
struct PlotDialogFixture : EntityDialogFixture {
  PaletteCommandsScope commands;
  PlotServer plots{server, kProjectId.toString()};
  PlotDialogFixture() {
    // The scope member is built before this body runs, so the registration happens while the scope
    // exists.
    registerPlotCommands();
    Json list = Json::array();
    list.push_back(toJson(samplePlot()));
    plots.setPlots(list);
  }
  // The palette's New Plot for the sample project; what it made, once it has.
  QCoro::Task<void> newPlot(std::shared_ptr<std::optional<PaletteCreated>> made) {
    PaletteCommandContext context;
    context.anchor = &window;
    context.ref = ref().shared_from_this();
    context.target = kProjectId;
    // The callback holds its own share of the result, so it can still write there after newPlot
    // has returned.
    context.created = [made](const PaletteCreated& item) { *made = item; };
    // This function is not a coroutine itself: it hands over the command's task, so the context is
    // moved in rather than left as a local that ends here.
    return (*registeredPaletteCommandRun("newPlot"))(std::move(context));
  }
  void goOffline() {
    // The plot double and the base fixture each keep their own offline state, so both have to be
    // switched.
    plots.setReachable(false);
    EntityDialogFixture::goOffline();
  }
};

// Name and description are trimmed, and a description of spaces alone becomes no value at all.
TEST(NewPlotDialog, AnswersTheTrimmedNameNoBlankDescriptionAndTheChosenTemplate) {
  struct Case {
    const char* name;
    QString typedName;
    QString typedDescription;
    int templateIndex;
    NewPlotDialogResult expected;
  };
  // An index of -1 leaves the template choice untouched, so the first case also proves the
  // default: threeAct. Index 2 gives herosJourney and 3 gives custom.
  const std::vector<Case> cases = {
      {"padded name, blank description", "  Heist Line  ", "   ", -1, {"Heist Line", std::nullopt, "threeAct"}},
      {"a description and Hero's Journey", "Quest", " Who seeks the lamp ", 2, {"Quest", "Who seeks the lamp", "herosJourney"}},
      {"custom", "Free", "", 3, {"Free", std::nullopt, "custom"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotDialogFixture f;
    // The dialog is started without waiting for it, since the test itself has to fill it in and
    // press the button before the task can finish.
    auto answer = start(NewPlotDialog::show(&f.window, f.ref()));
    auto* d = f.dialog<NewPlotDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->templateChoice()->count(), 4);
    EXPECT_EQ(d->templateChoice()->currentText(), "Three-Act Structure");
    EXPECT_EQ(d->templateChoice()->itemText(2), "Hero's Journey");
    EntityDialogFixture::type(d->nameField()->edit(), c.typedName);
    EntityDialogFixture::type(d->descriptionField()->edit(), c.typedDescription);
    if (c.templateIndex >= 0) d->templateChoice()->setCurrentIndex(c.templateIndex);
    QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    ASSERT_TRUE(answer.value().has_value());
    EXPECT_EQ(*answer.value(), c.expected);
    // The dialog only returns what was typed; creating the plot is left to the caller, as the
    // palette test below shows.
    EXPECT_EQ(f.callsOf("plot", "createPlotFromRequest"), 0) << "the dialog writes nothing";
  }
}

TEST(NewPlotDialog, EnterInTheNameMovesOnAndABlankNameIsRefused) {
  PlotDialogFixture f;
  auto answer = start(NewPlotDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewPlotDialog>();
  ASSERT_NE(d, nullptr);
  // Focus arrives through the event loop, so it is waited for before typing.
  ASSERT_TRUE(pumpUntil([&] { return d->nameField()->edit()->hasFocus(); }));
  EntityDialogFixture::type(d->nameField()->edit(), "Subplot");
  // Enter here moves to the description instead of submitting, so the answer must still be
  // pending.
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_TRUE(d->descriptionField()->edit()->hasFocus());
  EXPECT_FALSE(answer.done());

  // Spaces alone count as blank: the field shows an error and the dialog stays open.
  EntityDialogFixture::type(d->nameField()->edit(), "   ");
  QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
  EXPECT_EQ(d->nameField()->error(), "Please enter a name");
  EXPECT_FALSE(answer.done());
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  // Cancelling finishes the task with an empty optional, which a caller can tell apart from any
  // answer.
  EXPECT_FALSE(answer.value().has_value());
}

TEST(NewPlotDialog, TheRequestTakesOverTheAnswerWithNoBookOrColour) {
  // The dialog asks for neither a book nor a colour, so the request leaves both unset.
  const NewPlotRequest request =
      NewPlotDialog::toRequest(kProjectId, NewPlotDialogResult{"Quest", QStringLiteral("Lamp"), "saveTheCat"});
  EXPECT_EQ(request.projectId, kProjectId);
  EXPECT_EQ(request.name, "Quest");
  EXPECT_EQ(request.description, "Lamp");
  EXPECT_EQ(request.structureTemplate, "saveTheCat");
  EXPECT_FALSE(request.bookId.has_value());
  EXPECT_FALSE(request.color.has_value());
}

// The palette's New Plot command: the dialog's answer becomes the created plot, named for its tab.
TEST(NewPlotDialog, ThePaletteCreatesThePlotFromTheAnswer) {
  PlotDialogFixture f;
  const auto made = std::make_shared<std::optional<PaletteCreated>>();
  auto making = start(f.newPlot(made));
  auto* d = f.dialog<NewPlotDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->nameField()->edit(), " Heist ");
  QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return making.done(); }));
  ASSERT_TRUE(made->has_value());
  EXPECT_EQ((*made)->title, "Heist");
  // A new plot is appended after the sample one, so the last entry is the one just made.
  const Json created = f.plots.plots().back();
  EXPECT_EQ(created["id"], (*made)->id.toString().toStdString());
  EXPECT_EQ(created["structureTemplate"], "threeAct");
  // A missing description and a null one both pass; only a real value would fail.
  EXPECT_FALSE(created.contains("description") && !created["description"].is_null());

  const auto none = std::make_shared<std::optional<PaletteCreated>>();
  auto cancelled = start(f.newPlot(none));
  QTest::mouseClick(f.dialog<NewPlotDialog>()->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  EXPECT_FALSE(none->has_value());
  // The one call is from the first run; the cancelled run added none and never called the created
  // callback.
  EXPECT_EQ(f.callsOf("plot", "createPlotFromRequest"), 1);
}

// Runs the same two dialogs online and offline. The counts at the end cover both, so a single call
// or a single queued operation also shows that the unchanged name sent nothing.
TEST(RenamePlotDialog, SkipsAnUnchangedNameAndSendsACaseChange) {
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    PlotDialogFixture f;
    if (offline) f.goOffline();
    // Unchanged but for the spaces: false and nothing sent.
    auto unchanged = start(RenamePlotDialog::show(&f.window, f.ref(), samplePlot(), kProjectId));
    auto* d = f.dialog<RenamePlotDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameField()->text(), "Main Arc");
    // Trimmed, this is "Main Arc" again, equal to the current name. Unlike in the New Plot dialog,
    // Enter in the name submits.
    EntityDialogFixture::type(d->nameField()->edit(), "  Main Arc ");
    EntityDialogFixture::enter(d->nameField()->edit());
    ASSERT_TRUE(pumpUntil([&] { return unchanged.done(); }));
    EXPECT_EQ(unchanged.value(), std::optional<bool>(false));

    // Another letter case is a new name; offline it is queued and the dialog closes at once.
    auto renamed = start(RenamePlotDialog::show(&f.window, f.ref(), samplePlot(), kProjectId));
    d = f.dialog<RenamePlotDialog>();
    EntityDialogFixture::type(d->nameField()->edit(), "main arc");
    QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return renamed.done(); }));
    EXPECT_EQ(renamed.value(), std::optional<bool>(true));
    if (offline) {
      EXPECT_EQ(f.callsOf("plot", "updatePlot"), 0);
      const auto queued = f.stored();
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0].type, OpType::updatePlot);
      // The queued payload holds the plot as a JSON string inside the JSON, so it has to be parsed
      // a second time.
      const Json sent = parseJson(QByteArray::fromStdString(queued[0].payloadJson()["plotJson"].get<std::string>()));
      EXPECT_EQ(sent["name"], "main arc");
      EXPECT_EQ(sent["books"], toJson(samplePlot())["books"]) << "every other field as the dialog received it";
    } else {
      EXPECT_EQ(f.callsOf("plot", "updatePlot"), 1);
      EXPECT_EQ(f.plots.plots()[0]["name"], "main arc");
    }
  }
}

TEST(RenamePlotDialog, CancelAnswersFalseAndAFailureKeepsTheDialogOpen) {
  PlotDialogFixture f;
  auto cancelled = start(RenamePlotDialog::show(&f.window, f.ref(), samplePlot(), kProjectId));
  auto* d = f.dialog<RenamePlotDialog>();
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  EXPECT_EQ(cancelled.value(), std::optional<bool>(false));

  // From here the server double fails updatePlot, so the rename reaches the server and comes back
  // as an error.
  f.plots.failMethod(QStringLiteral("updatePlot"));
  auto failing = start(RenamePlotDialog::show(&f.window, f.ref(), samplePlot(), kProjectId));
  d = f.dialog<RenamePlotDialog>();
  EntityDialogFixture::type(d->nameField()->edit(), "Spine");
  QTest::mouseClick(d->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(f.snackShows("Error renaming plot: Internal server error"));
  // The task stays pending and the typed name is kept, so the user can try again without retyping.
  EXPECT_FALSE(failing.done());
  EXPECT_EQ(d->nameField()->text(), "Spine");
  // The message may appear before the dialog has left its busy state, so wait for that before
  // checking the button.
  ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));
  EXPECT_TRUE(d->cancelButton()->isEnabled());
}

}  // namespace
