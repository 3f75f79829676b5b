/*
 * Runs the offline strip against the real write queue, joined by the adapter, instead of a fake
 * one. A scene is saved while offline, changed elsewhere, and the connection returns; the queue
 * then reports a conflict, the strip opens its dialog, and the button clicked decides which text
 * the server ends up with. Both answers are run, each on a fresh fixture.
 */
#include "studio/frame/banners/offline_banner.h"

#include "studio/frame/banners/write_queue_adapter.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/write_queue_notifier.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A queued save of a scene edited elsewhere meanwhile: the strip asks, and the queue settles the
// scene the way the author chose.
TEST(OfflineBannerWithTheQueue, TheConflictDialogsChoiceReachesTheServer) {
  for (const bool keepMine : {true, false}) {
    SCOPED_TRACE(keepMine ? "keep mine" : "use the server's");
    ManuscriptFixture f;
    f.tree.editElsewhere(kSceneId.toString(), "first");
    f.loadProject();
    await(f.c().future(sceneLastUpdatedProvider(kSceneId)));
    QWidget window;
    window.resize(900, 700);
    WriteQueueAdapter adapter(f.ref());
    OfflineBanner banner(f.ref(), f.clock, &adapter, &window);
    f.goOffline();
    await(ProjectActions::saveSceneContent(f.ref(), kSceneId, "mine", 1, 1, 4));
    EXPECT_EQ(banner.row().text, "No internet connection \u2014 1 change queued.");
    // Comes after the save was queued and before the connection returns; this is the edit the
    // replay collides with.
    f.tree.editElsewhere(kSceneId.toString(), "theirs");

    f.goOnline();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return banner.conflictDialog() != nullptr; }));
    SyncConflictDialog* dialog = banner.conflictDialog();
    EXPECT_TRUE(dialog->findChild<QLabel*>("conflictText")->text().startsWith("\"Arrival\" was edited"));
    QTest::mouseClick(keepMine ? dialog->keepMineButton() : dialog->useServerButton(), Qt::LeftButton);
    // An empty store alone could be seen while the replay is still running, so both conditions are
    // awaited before the outcome is read.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return f.stored().empty() && !f.queueState().syncing; }));
    EXPECT_FALSE(f.queueState().pendingConflict.has_value());
    EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), keepMine ? "mine" : "theirs");
  }
}

}  // namespace
}  // namespace qv::test
