/*
 * Checks the style table of the world node types and drives the folder and node dialogs as a user
 * would. Each dialog test starts the `show` coroutine, which leaves a handle on the pending
 * answer, finds the open dialog through the fixture, types and clicks, then pumps the event loop
 * until the handle is done and reads its value. The tests of the two New dialogs look at the
 * returned answer, empty after a cancel. The rename tests also look at the calls sent, the node
 * the server holds, the offline queue and the caller's own folder.
 */
#include "studio/planning/world/new_world_node_dialog.h"
#include "studio/planning/world/world_folder_dialogs.h"
#include "studio/planning/world/world_node_type_style.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/planning/world/world_fixture.h"
#include "tests/support/required_asset.h"
#include "studio/theme/material_icons.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

using qvtest::EntityDialogFixture;
using qvtest::FakeServer;
using qvtest::start;
using Reply = FakeServer::Reply;
// The local server answers the nodes (world_fixture.h). Faults only: a failed node save.

TEST(WorldNodeTypeStyle, EveryTypeHasOneRowWithALabelAnIconAndAnOpaqueColour) {
  // A repeated row fails on its insert, and a missing row fails the size comparison after the
  // loop. Together they demand exactly one row per type, so a new enum value needs a style row as
  // well.
  std::set<WorldNodeType> seen;
  for (const WorldNodeTypeStyle& style : worldNodeTypeStyles()) {
    SCOPED_TRACE(style.label);
    EXPECT_TRUE(seen.insert(style.type).second);
    EXPECT_FALSE(QString::fromLatin1(style.label).isEmpty());
    // qAlpha reads the top byte, so a colour written as 0xCC9966 would have alpha 0 and fail,
    // while 0xFFCC9966 gives 255.
    EXPECT_EQ(qAlpha(style.color), 255);
  }
  EXPECT_EQ(seen.size(), enumValues<WorldNodeType>().size());
  EXPECT_EQ(worldNodeTypeLabel(WorldNodeType::historicalEvent), "Historical Event");
  EXPECT_EQ(worldNodeTypeIconName(WorldNodeType::folder), "folder");
  EXPECT_EQ(worldNodeTypeColor(WorldNodeType::fauna), QColor("#CC9966"));
}

TEST(WorldNodeTypeStyle, EveryIconNameIsInTheInstalledSet) {
  // One icon is probed before the loop, so that an absent icon set shows up as such and not as a
  // wrong name in every style row.
  QV_REQUIRE_INSTALLED(hasMaterialIcon(QStringLiteral("folder")), "The Material icon set");
  for (const WorldNodeTypeStyle& style : worldNodeTypeStyles())
    EXPECT_TRUE(hasMaterialIcon(QString::fromLatin1(style.icon))) << style.icon;
}

TEST(NewWorldFolderDialog, RefusesBlankNamesAndAnswersTheTrimmedName) {
  EntityDialogFixture f;
  auto answer = start(NewWorldFolderDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewWorldFolderDialog>();
  ASSERT_NE(d, nullptr);
  // Three spaces trim to nothing, so Enter has to leave the dialog open with an error on the field
  // and the answer still pending.
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("   "));
  EntityDialogFixture::enter(d->nameField()->edit());
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("Please enter a name"));
  EXPECT_FALSE(answer.done());
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("  Main Cast "));
  EntityDialogFixture::enter(d->nameField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  // The optional tells the two endings apart: a value is the accepted name, nullopt a cancelled
  // dialog.
  EXPECT_EQ(answer.value(), std::optional<QString>("Main Cast"));

  auto cancelled = start(NewWorldFolderDialog::show(&f.window, f.ref()));
  f.dialog<NewWorldFolderDialog>()->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  EXPECT_EQ(cancelled.value(), std::nullopt);
}

TEST(RenameWorldFolderDialog, SavesACopyAndNamesTheCallersFolderOnlyOnceStored) {
  EntityDialogFixture f;
  // The route below captures this by reference, so clearing it later lets renames through without
  // registering a second route.
  bool fail = true;
  WorldNode folder = worldNode("Cast", WorldNodeType::folder);
  // The folder is the local server's; the double refuses the rename while `fail` is set.
  serveNodes(f, {folder});
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("world"), QStringLiteral("updateNode"),
                                           [&](const FakeServer::Call&) -> std::optional<Reply> {
                                             if (fail) return Reply::statusOnly(500);
                                             // No reply from the double hands the call on to the
                                             // local server, which then stores the rename; the
                                             // last check of this test relies on that.
                                             return std::nullopt;
                                           });

  // The same name, with spaces around it: false, nothing sent.
  auto unchanged = start(RenameWorldFolderDialog::show(&f.window, f.ref(), folder, [&folder](const QString& name) { folder.name = name; }));
  auto* same = f.dialog<RenameWorldFolderDialog>();
  ASSERT_NE(same, nullptr);
  EntityDialogFixture::type(same->nameField()->edit(), QStringLiteral("  Cast "));
  EntityDialogFixture::enter(same->nameField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return unchanged.done(); }));
  EXPECT_EQ(unchanged.value(), std::optional<bool>(false));
  EXPECT_EQ(f.callsOf("world", "updateNode"), 0);

  // The callback is the way the new name reaches the caller's folder, so watching `folder.name`
  // shows whether and when the dialog ran it.
  auto renamed = start(RenameWorldFolderDialog::show(&f.window, f.ref(), folder, [&folder](const QString& name) { folder.name = name; }));
  auto* d = f.dialog<RenameWorldFolderDialog>();
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral(" Main Cast "));
  EntityDialogFixture::enter(d->nameField()->edit());
  // The message shows that the refusal has come back; checked earlier, the two expectations below
  // would pass merely because the call was still running.
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Error renaming folder: "); }));
  EXPECT_FALSE(renamed.done()) << "the dialog stays open for another try";
  EXPECT_EQ(folder.name, "Cast") << "a name that was never stored is not shown";
  // The message may appear before the failed attempt has fully ended, and the next click has to
  // start a new one.
  ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));

  fail = false;
  // Nothing is typed again, so this also shows that the failed attempt kept the entered name.
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return renamed.done(); }));
  EXPECT_EQ(renamed.value(), std::optional<bool>(true));
  EXPECT_EQ(folder.name, "Main Cast");
  // The arguments arrive as an object, and its first value is the node that was sent.
  EXPECT_EQ(f.lastCall("world", "updateNode").begin().value()["name"], "Main Cast");
  // Asks the local server directly, past the dialog. A single node in the answer means the rename
  // changed the existing one and added no other.
  const auto stored = qvtest::LocalBacking::of(f.server).call(QStringLiteral("world"), QStringLiteral("getAllNodes"),
                                                              Json{{"projectId", kProjectId.toString().toStdString()}});
  ASSERT_TRUE(stored && stored->size() == 1);
  EXPECT_EQ(stored->at(0).at("name"), "Main Cast") << "the name the server stored";
}

TEST(RenameWorldFolderDialog, OfflineTheRenameIsQueuedAndTheDialogClosesWithTrue) {
  EntityDialogFixture f;
  // Set before the dialog opens, so the rename can only end in the queue. True then means that the
  // change was accepted, not that the server has it.
  f.goOffline();
  WorldNode folder = worldNode("Cast", WorldNodeType::folder);
  auto renamed = start(RenameWorldFolderDialog::show(&f.window, f.ref(), folder, [&folder](const QString& name) { folder.name = name; }));
  auto* d = f.dialog<RenameWorldFolderDialog>();
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("Crew"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return renamed.done(); }));
  EXPECT_EQ(renamed.value(), std::optional<bool>(true));
  EXPECT_EQ(folder.name, "Crew");
  const auto queued = f.stored();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].type, OpType::updateWorldNode);
}

TEST(NewWorldNodeDialog, TheHintAndIconFollowTheTypeAndTheNameComesBackTrimmed) {
  EntityDialogFixture f;
  auto answer = start(NewWorldNodeDialog::show(&f.window, f.ref(), WorldNodeType::location));
  auto* d = f.dialog<NewWorldNodeDialog>();
  ASSERT_NE(d, nullptr);
  QLineEdit* name = d->nameField()->edit();
  // The hint is built from the label of the chosen type, here the one passed to `show`.
  EXPECT_EQ(name->placeholderText(), "e.g., Location");
  EXPECT_EQ(d->typeChoice()->count(), int(enumValues<WorldNodeType>().size())) << "folder included";
  EXPECT_EQ(d->typeChoice()->itemText(0), "Folder");
  EntityDialogFixture::type(name, QStringLiteral("  Old Mill  "));
  d->typeChoice()->setCurrentIndex(d->typeChoice()->findText("Magic"));
  EXPECT_EQ(name->placeholderText(), "e.g., Magic");
  EXPECT_EQ(name->text(), "  Old Mill  ") << "switching the type keeps the typed name";

  // `type` replaces the field's text; if it added to it, "Old Mill" would still be there and the
  // blank check could not fire.
  EntityDialogFixture::type(name, QStringLiteral("  "));
  d->primaryButton()->click();
  EXPECT_EQ(d->nameField()->error(), QStringLiteral("Please enter a name"));
  EntityDialogFixture::type(name, QStringLiteral("  Old Mill  "));
  EntityDialogFixture::enter(name);
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value());
  EXPECT_EQ(answer.value()->name, "Old Mill");
  EXPECT_EQ(answer.value()->type, WorldNodeType::magic);

  auto folder = start(NewWorldNodeDialog::show(&f.window, f.ref(), WorldNodeType::character));
  auto* second = f.dialog<NewWorldNodeDialog>();
  // Index 0 is Folder, as checked above. The dialog opened on character, so a folder in the answer
  // shows that the choice wins over the starting type.
  second->typeChoice()->setCurrentIndex(0);
  EntityDialogFixture::type(second->nameField()->edit(), QStringLiteral("Places"));
  second->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return folder.done(); }));
  ASSERT_TRUE(folder.value());
  EXPECT_EQ(folder.value()->type, WorldNodeType::folder);

  auto cancelled = start(NewWorldNodeDialog::show(&f.window, f.ref(), WorldNodeType::character));
  f.dialog<NewWorldNodeDialog>()->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  EXPECT_EQ(cancelled.value(), std::nullopt);
}

}  // namespace
}  // namespace qv::test
