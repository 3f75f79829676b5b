#include "studio/frame/banners/offline_banner.h"

#include "client/protocol/definitions/project.h"
#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/frame/banners/strip_size_animation.h"
#include "studio/frame/banners/write_queue_view.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/project_loaders.h"
#include "tests/studio/screens/palette/project_tree_fixture.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "tests/support/fake_connectivity.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

using qvtest::FakeConnectivity;

// Stands in for the write queue's notifier: what it was asked, and a state the test sets.
class FakeWriteQueue : public WriteQueueView {
 public:
  QueueSnapshot state;
  std::optional<Uuid> conflictScene;
  int flushes = 0;
  std::vector<bool> resolutions;
  QueueSnapshot snapshot() const override { return state; }
  std::optional<Uuid> conflictSceneId() const override { return conflictScene; }
  void flush() override { ++flushes; }
  void resolveConflict(bool keepLocal) override {
    resolutions.push_back(keepLocal);
    state.hasConflict = false;
    conflictScene.reset();
    emit changed();
  }
  void set(QueueSnapshot next) {
    state = next;
    emit changed();
  }
};

int loads = 0;
QCoro::Task<std::optional<Project>> project() {
  ++loads;
  co_return testing::sampleProject();
}

class OfflineBannerTest : public ::testing::Test {
 protected:
  FakeClock clock;
  std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
  state::Container container{
      {connectivitySourceProvider.overrideWithValue(std::shared_ptr<ConnectivitySource>(connectivity)),
       initialLoadProvider.overrideWith([](state::Ref&) { return project(); })}};
  FakeWriteQueue queue;
  QWidget window;
  std::unique_ptr<OfflineBanner> banner;

  void SetUp() override {
    connectivity->current = QStringList{"wifi"};
    qvtest::await(container.future(initialLoadProvider));
    banner = std::make_unique<OfflineBanner>(container.ref(), clock, &queue, &window);
    // In a column, as under the title bar: the column gives the strip its height.
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner.get());
    column->addStretch(1);
    window.resize(800, 300);
    window.show();
    QApplication::processEvents();
  }
  QString text() const { return banner->row().text; }
  // Moves the strip's resize on to `fraction` of its course; at 1 it has finished.
  void advanceResize(double fraction) {
    QPropertyAnimation* resize = banner->sizeAnimation()->animation();
    if (resize->state() == QAbstractAnimation::Running) resize->setCurrentTime(qRound(resize->duration() * fraction));
    QApplication::processEvents();  // the column lays the strip out again
  }
  SyncConflictDialog* waitForDialog() {
    qvtest::pumpUntil([&] { return banner->conflictDialog() != nullptr; });
    return banner->conflictDialog();
  }
};

TEST_F(OfflineBannerTest, FollowsTheConnectionAndShowsBackOnlineForFourSeconds) {
  EXPECT_EQ(banner->row().kind, OfflineBannerRow::Kind::none);
  connectivity->report({"none"});
  EXPECT_EQ(text(), "No internet connection \u2014 your changes will be saved when you reconnect.");
  queue.set({3});
  EXPECT_EQ(text(), "No internet connection \u2014 3 changes queued.");
  queue.set({});
  connectivity->report({"wifi"});
  EXPECT_EQ(text(), "Back online.");
  clock.advance(4s);
  EXPECT_EQ(banner->row().kind, OfflineBannerRow::Kind::none);
}

TEST_F(OfflineBannerTest, RetryReplaysAFailedSyncAndAGoodReplayReloadsTheProject) {
  queue.set({2, true});
  EXPECT_EQ(text(), "Syncing 2 changes...");
  queue.set({2, false, true});
  advanceResize(1);
  EXPECT_TRUE(banner->row().hasRetry);
  EXPECT_FALSE(banner->retryButton()->isHidden());
  QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
  EXPECT_EQ(queue.flushes, 1);

  const int before = loads;
  queue.set({1, true});
  queue.set({});
  qvtest::await(container.future(initialLoadProvider));
  EXPECT_EQ(loads, before + 1);
}

TEST_F(OfflineBannerTest, TheStripGrowsToItsContentAndShrinksAwayWhateverHappensOnTheWay) {
  EXPECT_TRUE(banner->isHidden());

  connectivity->report({"none"});
  EXPECT_TRUE(banner->isVisible());
  advanceResize(0.5);
  const int full = banner->sizeHint().height();
  ASSERT_GT(full, 0);
  EXPECT_GT(banner->height(), 0);
  EXPECT_LT(banner->height(), full);

  // Halfway up the failed row with its Retry button replaces the offline row.
  connectivity->report({"wifi"});
  queue.set({2, false, true});
  clock.advance(4s);  // past "Back online."
  advanceResize(1);
  EXPECT_EQ(banner->row().kind, OfflineBannerRow::Kind::failed);
  EXPECT_EQ(banner->height(), banner->sizeHint().height());
  EXPECT_TRUE(banner->rect().contains(banner->retryButton()->geometry()));
  // At rest nothing caps the strip: content that grows later is not cut off.
  EXPECT_EQ(banner->maximumHeight(), QWIDGETSIZE_MAX);

  // Shrinking, then needed again halfway down: it ends fully open, not hidden.
  queue.set({});
  EXPECT_EQ(banner->row().kind, OfflineBannerRow::Kind::none);
  advanceResize(0.5);
  EXPECT_TRUE(banner->isVisible());
  connectivity->report({"none"});
  advanceResize(1);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->height(), banner->sizeHint().height());

  // Back online: "Back online." for 4 s, then the strip shrinks away and takes no room.
  connectivity->report({"wifi"});
  advanceResize(1);
  EXPECT_EQ(text(), "Back online.");
  clock.advance(4s);
  advanceResize(1);
  EXPECT_TRUE(banner->isHidden());

  // Going away while it animates is harmless.
  connectivity->report({"none"});
  ASSERT_TRUE(banner->sizeAnimation()->isRunning());
  const int resizeLasts = banner->sizeAnimation()->animation()->duration();
  banner.reset();
  EXPECT_TRUE(qvtest::runAnimationsFor(std::chrono::milliseconds(resizeLasts + 50)));
}

TEST_F(OfflineBannerTest, AConflictAsksOnceAndPassesTheChoiceToTheQueue) {
  struct Case {
    const char* scene;
    const char* expectedName;
    bool keepMine;
  };
  const Case cases[] = {{"scene3", "\"scene3\"", true}, {"unknown", "\"A scene\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    queue.resolutions.clear();
    queue.conflictScene = testing::id(c.scene);
    queue.set({1, false, false, true});
    EXPECT_EQ(banner->row().kind, OfflineBannerRow::Kind::none);
    SyncConflictDialog* dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    const auto* body = dialog->findChild<QLabel*>("conflictText");
    EXPECT_TRUE(body->text().startsWith(QString::fromUtf8(c.expectedName)));
    EXPECT_TRUE(body->text().endsWith("was edited on another device while you were offline. Which version would "
                                      "you like to keep?"));
    queue.set({1, false, false, true});  // the same conflict again: no second dialog
    // Must be answered: neither Escape nor a tap on the scrim closes it.
    QTest::keyClick(DialogHost::of(dialog), Qt::Key_Escape);
    QTest::mouseClick(DialogHost::of(dialog), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(dialog->isFinished());
    EXPECT_TRUE(dialog->closeButton()->isHidden());
    QTest::mouseClick(c.keepMine ? dialog->keepMineButton() : dialog->useServerButton(), Qt::LeftButton);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !queue.resolutions.empty(); }));
    EXPECT_EQ(queue.resolutions, std::vector<bool>({c.keepMine}));
    QPointer<SyncConflictDialog> closed(dialog);
    // Closing deletes the dialog later; deferred deletions run here as the event loop would run them.
    EXPECT_TRUE(qvtest::pumpUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return closed.isNull();
    }));
  }
}

}  // namespace
}  // namespace qv
