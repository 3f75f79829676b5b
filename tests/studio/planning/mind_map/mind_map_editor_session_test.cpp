#include "studio/planning/mind_map/mind_map_editor_session.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

MindMap sampleMap(std::optional<QString> content) {
  MindMap map{};
  map.projectId = Uuid::mint();
  map.name = QStringLiteral("Harbour web");
  map.content = std::move(content);
  map.createdAt = Timestamp::fromMillis(1000);
  return map;
}

MindMapContent withNodes(int count) {
  MindMapContent content;
  for (int i = 0; i < count; ++i) content.nodes.push_back(MindMapNode{.id = QString::number(i), .text = "Idea"});
  return content;
}

// A server that answers each update after 500 ms of fake time, or fails when told to.
struct Harness {
  FakeClock clock;
  bool autoSave = true;
  bool fail = false;
  std::vector<MindMap> sent;
  QStringList notices;
  std::vector<bool> thumbnails;  // force flag of each capture
  std::shared_ptr<MindMapEditorSession> session;

  static QCoro::Task<MindMap> answer(Harness* h, MindMap map) {
    co_await h->clock.delay(500ms);
    if (h->fail) throw Error(QStringLiteral("The server is away"));
    h->sent.push_back(map);
    co_return map;
  }

  explicit Harness(std::optional<QString> content = std::nullopt) {
    MindMapEditorSession::Deps deps;
    deps.clock = &clock;
    deps.update = [this](MindMap map) { return answer(this, std::move(map)); };
    deps.autoSaveEnabled = [this] { return autoSave; };
    deps.delaySeconds = [] { return 2; };
    deps.captureThumbnail = [this](bool force) { thumbnails.push_back(force); };
    deps.notify = [this](const QString& text) { notices << text; };
    session = MindMapEditorSession::create(sampleMap(std::move(content)), deps);
  }
  void settle() { clock.advance(600ms); }
};

TEST(MindMapEditorSession, ThreeChangesWithinTheDelaySaveOnceSilently) {
  Harness h;
  h.session->contentChanged(withNodes(1));
  h.clock.advance(1s);
  h.session->contentChanged(withNodes(2));
  h.clock.advance(1500ms);
  h.session->contentChanged(withNodes(3));
  h.clock.advance(1999ms);
  EXPECT_TRUE(h.session->unsaved());
  h.clock.advance(1ms);
  EXPECT_TRUE(h.session->saving());
  h.settle();
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].nodeCount, 3);
  EXPECT_EQ(MindMapContent::deserialize(*h.sent[0].content).nodes.size(), 3u);
  EXPECT_TRUE(h.notices.isEmpty());
  EXPECT_EQ(h.thumbnails, std::vector<bool>{false});
  EXPECT_FALSE(h.session->unsaved());
  EXPECT_FALSE(h.session->saving());
  EXPECT_EQ(h.session->lastSaved(), h.sent[0].updatedAt);
}

TEST(MindMapEditorSession, ManualSaveConfirmsAndForcesTheThumbnail) {
  Harness h;
  h.autoSave = false;
  h.session->contentChanged(withNodes(1));
  EXPECT_FALSE(h.session->timerRunning());
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
  h.session->save(true);
  h.settle();
  EXPECT_EQ(h.notices, QStringList{"Mind map saved"});
  EXPECT_EQ(h.thumbnails, std::vector<bool>{true});
}

TEST(MindMapEditorSession, ATimerStartedBeforeTheSwitchWentOffStillSavesOnce) {
  Harness h;
  h.session->contentChanged(withNodes(1));
  h.autoSave = false;
  h.clock.advance(2s);
  h.settle();
  EXPECT_EQ(h.sent.size(), 1u);
  h.session->contentChanged(withNodes(2));
  h.clock.advance(10s);
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(MindMapEditorSession, ClosingWithinTheDelayFlushesWithAForcedThumbnail) {
  Harness h;
  h.session->contentChanged(withNodes(2));
  h.session->flushPendingSaves();
  h.session->detach();
  EXPECT_EQ(h.thumbnails, std::vector<bool>{true});
  h.settle();
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].nodeCount, 2);
  h.clock.advance(5s);  // the timer went with the flush
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(MindMapEditorSession, ClosingDuringASaveSendsTheLaterChangesAfterIt) {
  Harness h;
  h.session->contentChanged(withNodes(1));
  h.session->save(false);
  h.clock.advance(100ms);  // the first save is on its way
  h.session->contentChanged(withNodes(4));
  h.session->flushPendingSaves();
  h.session->detach();
  h.settle();
  h.settle();
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_EQ(h.sent[0].nodeCount, 1);
  EXPECT_EQ(h.sent[1].nodeCount, 4);
}

TEST(MindMapEditorSession, ThumbnailPathsWaitForTheRunningSave) {
  Harness h;
  h.session->contentChanged(withNodes(1));
  h.session->save(false);
  h.session->thumbnailStored(QStringLiteral("thumbs/harbour.png"));
  h.settle();
  EXPECT_EQ(h.sent.size(), 1u);  // one update in flight at a time
  h.settle();
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_EQ(h.sent[1].thumbnailPath, QStringLiteral("thumbs/harbour.png"));
}

TEST(MindMapEditorSession, FailedSavesKeepChangesAndSaySo) {
  Harness h;
  h.fail = true;
  h.session->contentChanged(withNodes(1));
  h.session->flushPendingSaves();
  h.settle();
  EXPECT_TRUE(h.session->unsaved());
  EXPECT_FALSE(h.session->saving());
  EXPECT_EQ(h.notices, QStringList{"Error saving mind map: The server is away"});
}

TEST(MindMapEditorSession, UndecodableContentOpensNothingAndIsNeverOverwritten) {
  Harness h(QStringLiteral("{not a map"));
  ASSERT_TRUE(h.session->openError());
  EXPECT_TRUE(h.session->openError()->startsWith("Could not open mind map: "));
  h.session->contentChanged(withNodes(1));
  h.session->save(true);
  h.session->flushPendingSaves();
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
  EXPECT_FALSE(h.session->timerRunning());
}

TEST(MindMapEditorSession, HandedOverRecords) {
  Harness h;  // never saved: no content
  EXPECT_FALSE(h.session->recordHandedOver(h.session->record()));
  EXPECT_EQ(h.session->reloadVersion(), 0);

  MindMap remote = h.session->record();
  remote.content = withNodes(2).serialize();
  EXPECT_TRUE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().nodes.size(), 2u);
  EXPECT_EQ(h.session->reloadVersion(), 1);

  h.session->contentChanged(withNodes(5));  // unsaved: the local content wins
  remote.content = withNodes(3).serialize();
  EXPECT_FALSE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().nodes.size(), 5u);

  MindMap other = sampleMap(withNodes(1).serialize());
  EXPECT_TRUE(h.session->recordHandedOver(other));
  EXPECT_FALSE(h.session->unsaved());
  EXPECT_FALSE(h.session->timerRunning());
  EXPECT_EQ(h.session->content().nodes.size(), 1u);
}

}  // namespace
}  // namespace qv
