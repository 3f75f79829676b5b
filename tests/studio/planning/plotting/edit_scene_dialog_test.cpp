// The plot scene dialog: what Save makes of the typed fields, its refusals, Delete and Cancel, the
// status kept when the author does not pick one, and the world-node pickers over a faked node list.

#include "studio/planning/plotting/edit_scene_dialog.h"

#include "client/protocol/record_codec.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/project_tree_lists.h"
#include "tests/studio/planning/plotting/plot_canvas_fixture.h"
#include "tests/support/await_task.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::plotting {
namespace {

using qvtest::pumpUntil;
using test::makeScene;

// Tests the scene dialog at two levels. The table test calls EditSceneForm::fromScene and
// editedScene directly, without widgets, while the fixture tests drive a real dialog in a shown
// window with clicks and key presses. In the fixture, open() starts the dialog's coroutine, keep()
// puts its result into the shared answer slot, and closed() pumps events until that slot is
// filled. World nodes come from one shared NodeSource that the provider override reads on each
// load, so a test can make loads fail or count them. The scene built here has its optional texts
// filled, so a field lost on the way through the form shows up.
PlotScene richScene() {
  PlotScene s = makeScene(3, 3, QStringLiteral("Crossing the bar"));
  s.summary = QStringLiteral("The pilot boat leaves.");
  s.povCharacter = QStringLiteral("Ysolde Marr");
  s.location = QStringLiteral("Outer harbour");
  s.status = QStringLiteral("planned");
  s.sceneType = QStringLiteral("Action");
  s.beatTag = QStringLiteral("Catalyst");
  s.goal = QStringLiteral("Reach the wreck");
  s.conflict = QStringLiteral("The storm");
  s.outcome = QStringLiteral("They turn back");
  s.targetWordCount = 2500;
  s.notes = QStringLiteral("Check tides");
  s.linkedSceneId = Uuid::mint();
  return s;
}

TEST(EditSceneSave, TitleAndTargetAreCheckedAndTextsTrimmedOrCleared) {
  const PlotScene scene = richScene();
  // A row sets either error or check. Refusal rows leave check empty, and the loop never calls it
  // for them; a row expected to succeed must supply one, because calling an empty std::function
  // throws.
  struct Case {
    const char* name;
    std::function<void(EditSceneForm&)> edit;
    std::optional<QString> error;
    std::function<void(const PlotScene&)> check;
  };
  const std::vector<Case> cases = {
      {"untouched", [](EditSceneForm&) {}, std::nullopt,
       [&](const PlotScene& s) {
         // Comparing the JSON covers whatever the record codec writes in one go, so a field the
         // form drops or rewrites fails here even when no other row names it.
         EXPECT_EQ(toJson(s), toJson(scene)) << "opening and saving changes nothing";
       }},
      {"blank title", [](EditSceneForm& f) { f.title = "   "; }, QStringLiteral("Scene title is required"), {}},
      {"target 2500", [](EditSceneForm& f) { f.targetWordCount = "2500"; }, std::nullopt,
       [](const PlotScene& s) { EXPECT_EQ(s.targetWordCount, 2500); }},
      {"target with blanks", [](EditSceneForm& f) { f.targetWordCount = " 300 "; }, std::nullopt,
       [](const PlotScene& s) { EXPECT_EQ(s.targetWordCount, 300); }},
      {"signed targets", [](EditSceneForm& f) { f.targetWordCount = "-40"; }, std::nullopt,
       [](const PlotScene& s) { EXPECT_EQ(s.targetWordCount, -40); }},
      {"largest 64-bit target", [](EditSceneForm& f) { f.targetWordCount = "+9223372036854775807"; }, std::nullopt,
       [](const PlotScene& s) { EXPECT_EQ(s.targetWordCount, std::numeric_limits<std::int64_t>::max()); }},
      {"empty target clears it", [](EditSceneForm& f) { f.targetWordCount = ""; }, std::nullopt,
       [](const PlotScene& s) { EXPECT_FALSE(s.targetWordCount.has_value()); }},
      {"2.5k", [](EditSceneForm& f) { f.targetWordCount = "2.5k"; },
       QStringLiteral("Target word count must be a valid number"), {}},
      {"abc", [](EditSceneForm& f) { f.targetWordCount = "abc"; },
       QStringLiteral("Target word count must be a valid number"), {}},
      {"blanks only", [](EditSceneForm& f) { f.targetWordCount = "   "; },
       QStringLiteral("Target word count must be a valid number"), {}},
      {"sign apart from the digits", [](EditSceneForm& f) { f.targetWordCount = "- 3"; },
       QStringLiteral("Target word count must be a valid number"), {}},
      {"beyond 64 bits", [](EditSceneForm& f) { f.targetWordCount = "9223372036854775808"; },
       QStringLiteral("Target word count must be a valid number"), {}},
      {"cleared and padded texts",
       [](EditSceneForm& f) {
         // Texts are trimmed first and judged afterwards: "  Crossing  " is stored as "Crossing",
         // while " " and "\n" have nothing left and end as absent values, not as empty strings.
         f.title = "  Crossing  ";
         f.summary = " ";
         f.sceneType = "";
         f.goal = "\n";
         f.conflict = "";
         f.outcome = "  Calm  ";
         f.notes = "";
       },
       std::nullopt,
       [](const PlotScene& s) {
         EXPECT_EQ(s.title, "Crossing");
         // The five optionals are tested together, so the expectation fails as soon as one of them
         // still holds a value, even an empty text.
         EXPECT_FALSE(s.summary || s.sceneType || s.goal || s.conflict || s.notes);
         EXPECT_EQ(s.outcome, "Calm");
       }},
      {"POV cleared", [](EditSceneForm& f) { f.povName.reset(); }, std::nullopt,
       [&](const PlotScene& s) {
         EXPECT_FALSE(s.povCharacter.has_value());
         // Clearing the POV must not touch its neighbours: the location goes through a picker of
         // the same kind, and the linked scene and id have to come from the scene passed in.
         EXPECT_EQ(s.location, scene.location);
         EXPECT_EQ(s.beatTag, "Catalyst");
         EXPECT_EQ(s.linkedSceneId, scene.linkedSceneId);
         EXPECT_EQ(s.id, scene.id);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh form, so one row's edit can't leak into the next.
    EditSceneForm form = EditSceneForm::fromScene(scene);
    c.edit(form);
    const auto result = editedScene(scene, form);
    if (c.error) {
      // The alternative is asserted before std::get, which would throw on the wrong one. A failed
      // assertion leaves the whole test, so the rows after it don't run.
      ASSERT_TRUE(std::holds_alternative<QString>(result));
      EXPECT_EQ(std::get<QString>(result), *c.error);
    } else {
      ASSERT_TRUE(std::holds_alternative<PlotScene>(result));
      c.check(std::get<PlotScene>(result));
    }
  }
}

// The project's world nodes as the faked provider serves them.
struct NodeSource {
  // Held through a shared_ptr by both the fixture and the provider override, so a change a test
  // makes after the dialog has opened is seen by the next load.
  std::vector<WorldNode> nodes;
  bool fail = false;
  int loads = 0;
};

// The source is taken by value so that the coroutine frame owns a share of it for as long as the
// load runs. The load is counted before the failure check, so failed loads count too. The
// exception is kept in the task and reaches whoever awaits it.
QCoro::Task<std::vector<WorldNode>> serve(std::shared_ptr<NodeSource> source) {
  ++source->loads;
  if (source->fail) throw Error(QStringLiteral("the server could not be reached"));
  std::vector<WorldNode> copy = source->nodes;  // the source serves every load
  co_return copy;
}

WorldNode node(const Uuid& projectId, const char* name, WorldNodeType type) {
  WorldNode n;
  n.projectId = projectId;
  n.name = QString::fromUtf8(name);
  n.type = type;
  // All nodes share one sort order, and the rows the tests expect follow the order of
  // NodeSource::nodes: "Ysolde Marr" comes before "Bram Kettle", which is not alphabetical.
  n.sortOrder = 0;
  return n;
}

struct EditSceneDialogTest : ::testing::Test {
  Uuid projectId = Uuid::mint();
  std::shared_ptr<NodeSource> source = std::make_shared<NodeSource>();
  // The initialiser reads projectId and source, so both must stay declared above the container.
  // The window is declared below it and is therefore destroyed first, while the container whose
  // ref open() hands to the dialog still exists.
  state::Container container{{worldNodesProvider(ListOwnerId(projectId)).overrideWith([s = source](state::Ref&) {
    return serve(s);
  })}};
  QWidget window;
  int deletes = 0;
  // The two optionals tell three states apart. Outer empty means the dialog has not answered yet;
  // outer set with inner empty means it closed without a scene, as after Cancel or Delete; both
  // set means Save returned a scene.
  std::shared_ptr<std::optional<std::optional<PlotScene>>> answer =
      std::make_shared<std::optional<std::optional<PlotScene>>>();
  EditSceneDialog* dialog = nullptr;

  EditSceneDialogTest() {
    source->nodes = {node(projectId, "Ysolde Marr", WorldNodeType::character),
                     node(projectId, "Outer harbour", WorldNodeType::location),
                     node(projectId, "Bram Kettle", WorldNodeType::character),
                     node(projectId, "Old Kettle Inn", WorldNodeType::location)};
    window.resize(1000, 900);
    window.show();
  }

  // Static, with the slot passed by value, so the waiting coroutine holds its own share of the
  // slot and needs no fixture pointer. Calling emplace with an empty optional still sets the outer
  // one, which is how closed() notices a Cancel.
  static QCoro::Task<void> keep(QCoro::Task<std::optional<PlotScene>> task,
                                std::shared_ptr<std::optional<std::optional<PlotScene>>> slot) {
    slot->emplace(co_await std::move(task));
  }

  void open(PlotScene scene) {
    keep(EditSceneDialog::show(&window, container.ref(), projectId, std::move(scene), [this] { ++deletes; }), answer);
    // The predicate assigns dialog as a side effect. While there is no top dialog, or one of
    // another type, the cast gives null and pumping goes on.
    ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<EditSceneDialog*>(DialogHost::of(&window)->topDialog())); }));
  }
  bool closed() { return pumpUntil([&] { return answer->has_value(); }); }
  QStringList rows(WorldNodePicker* picker) {
    QStringList result;
    for (int i = 0; i < picker->list()->count(); ++i) result << picker->list()->item(i)->text();
    return result;
  }
};

TEST_F(EditSceneDialogTest, OpensFilledFromTheSceneAndSavesTheEditedCopy) {
  PlotScene scene = richScene();
  // This status is outside the choices on offer, so what the box shows and what the scene stores
  // differ. Only then can the test tell a kept status from one read back from the box.
  scene.status = QStringLiteral("revising");
  open(scene);
  bool titled = false;
  for (QLabel* l : dialog->findChildren<QLabel*>()) titled = titled || l->text() == "Edit Scene 3";
  EXPECT_TRUE(titled);
  EXPECT_EQ(dialog->targetField()->text(), "2500");
  EXPECT_EQ(dialog->titleField()->text(), "Crossing the bar");
  EXPECT_EQ(dialog->summaryField()->toPlainText(), "The pilot boat leaves.");
  EXPECT_EQ(dialog->statusChoice()->currentText(), "Outlined") << "a status outside the five shows as Outlined";
  EXPECT_EQ(dialog->povPicker()->name(), "Ysolde Marr");
  EXPECT_FALSE(dialog->povPicker()->isOpen());

  dialog->summaryField()->setPlainText(QStringLiteral("  Rewritten.  "));
  QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(closed());
  ASSERT_TRUE(answer->value().has_value());
  const PlotScene saved = *answer->value();
  EXPECT_EQ(saved.status, "revising") << "kept unless the author picks a status";
  EXPECT_EQ(saved.summary, "Rewritten.");
  EXPECT_EQ(saved.povCharacter, "Ysolde Marr") << "kept although untouched";
  EXPECT_EQ(saved.beatTag, "Catalyst");
  EXPECT_EQ(deletes, 0);
}

TEST_F(EditSceneDialogTest, APickedStatusReplacesTheStoredOne) {
  PlotScene scene = makeScene(1);
  scene.status = QStringLiteral("revising");
  open(scene);
  // The box already shows index 0 because "revising" falls back to Outlined, and Qt sends
  // activated only for user interaction, not for setCurrentIndex. The signal is therefore emitted
  // by hand; without it the dialog would see no pick and keep "revising".
  dialog->statusChoice()->setCurrentIndex(0);
  emit dialog->statusChoice()->activated(0);  // picking Outlined itself counts as a pick
  QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(closed());
  EXPECT_EQ(answer->value()->status, "outlined");
}

TEST_F(EditSceneDialogTest, RefusalsShowInTheSnackBarAndKeepTheDialogOpen) {
  open(richScene());
  dialog->titleField()->setText(QStringLiteral("   "));
  QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
  EXPECT_TRUE(pumpUntil([&] { return SnackBarHost::of(&window)->currentText() == "Scene title is required"; }));
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(dialog->titleField()->text(), "   ") << "everything stays as typed";

  dialog->titleField()->setText(QStringLiteral("Crossing"));
  dialog->targetField()->setText(QStringLiteral("2.5k"));
  QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
  EXPECT_TRUE(pumpUntil(
      [&] { return SnackBarHost::of(&window)->currentText() == "Target word count must be a valid number"; }));
  EXPECT_FALSE(answer->has_value());
}

TEST_F(EditSceneDialogTest, DeleteClosesWithoutAResultThenRunsTheActionOnce) {
  open(richScene());
  QPushButton* remove = dialog->deleteButton();
  QTest::mouseClick(remove, Qt::LeftButton);
  ASSERT_TRUE(closed());
  // The outer optional is set and the inner one empty, the same answer Cancel gives. Only the
  // callback count tells the two apart: 1 here, 0 after Cancel.
  EXPECT_FALSE(answer->value().has_value());
  EXPECT_EQ(deletes, 1);
}

TEST_F(EditSceneDialogTest, AClickOutsideOrEscapeDoesNotCloseItButCancelDoes) {
  open(richScene());
  EXPECT_FALSE(dialog->isDismissible());
  DialogHost* host = DialogHost::of(&window);
  QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  QTest::keyClick(host, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isFinished()) << "a dismissible dialog closes on the spot";
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(host->topDialog(), dialog);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(closed());
  EXPECT_FALSE(answer->value().has_value());
  EXPECT_EQ(deletes, 0);
}

TEST_F(EditSceneDialogTest, PickersFilterByTypingAndSetTheNameOnlyByPicking) {
  open(makeScene(1));
  WorldNodePicker* pov = dialog->povPicker();
  EXPECT_EQ(pov->searchField()->placeholderText(), "Search or type POV Character");
  EXPECT_EQ(dialog->locationPicker()->searchField()->placeholderText(), "Search or type Location");
  EXPECT_EQ(pov->refreshButton()->toolTip(), "Refresh characters");
  EXPECT_EQ(dialog->locationPicker()->refreshButton()->toolTip(), "Refresh locations");

  // "kett" matches inside "Bram Kettle" despite the lower case. It also occurs in "Old Kettle
  // Inn", but that node is a location, so the single row expected below checks both the text
  // filter and the type filter.
  QTest::keyClicks(pov->searchField(), QStringLiteral("kett"));
  EXPECT_FALSE(pov->isOpen()) << "typing does not open the list";
  EXPECT_EQ(pov->query(), "kett");

  QTest::mouseClick(pov->searchField(), Qt::LeftButton);  // a tap on the field opens it
  ASSERT_TRUE(pov->isOpen());
  ASSERT_TRUE(pumpUntil([&] { return rows(pov) == QStringList{"Bram Kettle"}; })) << rows(pov).join(",").toStdString();

  // Item views receive mouse events on their viewport, and visualItemRect gives viewport
  // coordinates, so the click must go there and not to the list widget itself.
  QTest::mouseClick(pov->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    pov->list()->visualItemRect(pov->list()->item(0)).center());
  EXPECT_EQ(pov->name(), "Bram Kettle");
  EXPECT_FALSE(pov->isOpen());
  EXPECT_TRUE(pov->searchField()->text().isEmpty());
  EXPECT_TRUE(pov->chip()->isVisibleTo(pov));
  EXPECT_EQ(pov->chip()->text(), "Bram Kettle");

  QTest::mouseClick(pov->toggleButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return rows(pov) == QStringList{"Ysolde Marr", "Bram Kettle"}; }))
      << "reopened, the list shows every character";

  QTest::keyClicks(pov->searchField(), QStringLiteral("nobody"));
  ASSERT_TRUE(pumpUntil([&] { return pov->message()->isVisibleTo(pov) && pov->message()->text() == "No characters found"; }));
  EXPECT_EQ(pov->name(), "Bram Kettle") << "unmatched typing changes nothing";

  QTest::mouseClick(pov->clearButton(), Qt::LeftButton);
  EXPECT_FALSE(pov->name().has_value());
  EXPECT_FALSE(pov->clearButton()->isVisibleTo(pov));
  QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(closed());
  EXPECT_FALSE(answer->value()->povCharacter.has_value());
}

TEST_F(EditSceneDialogTest, AFailedListSaysSoAndRefreshLoadsAgain) {
  source->fail = true;
  open(makeScene(1));
  WorldNodePicker* place = dialog->locationPicker();
  QTest::mouseClick(place->toggleButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return place->message()->text() == "Error loading locations"; }));
  // The count so far is taken as a baseline because the number of loads made on opening is not
  // what is tested; Refresh only has to add to it.
  const int loads = source->loads;
  // Must be cleared before the click, since serve() reads the flag when the load runs.
  source->fail = false;
  QTest::mouseClick(place->refreshButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return rows(place) == QStringList{"Outer harbour", "Old Kettle Inn"}; }));
  EXPECT_GT(source->loads, loads);
  EXPECT_FALSE(place->message()->isVisibleTo(place));
}

}  // namespace
}  // namespace qv::plotting
