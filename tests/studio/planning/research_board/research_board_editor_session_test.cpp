#include "studio/planning/research_board/research_board_editor_session.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

ResearchBoard sampleBoard(std::optional<QString> content) {
  ResearchBoard map{};
  map.projectId = Uuid::mint();
  map.name = QStringLiteral("Lighthouse clues");
  map.content = std::move(content);
  map.createdAt = Timestamp::fromMillis(1000);
  return map;
}

ResearchBoardContent withNotes(int count) {
  ResearchBoardContent content;
  for (int i = 0; i < count; ++i) {
    content.elements.push_back(CanvasElement(QString::number(i), ElementType::text, QPointF(i * 300, 0),
                                             QSizeF(250, 100), QStringLiteral("Clue")));
  }
  return content;
}

std::size_t countOf(const ResearchBoard& board) {
  return ResearchBoardContent::deserialize(board.content.value_or(QString())).elements.size();
}

// A server that answers each update after 500 ms of fake time, or fails when told to.
struct Harness {
  FakeClock clock;
  bool autoSave = true;
  bool fail = false;
  std::vector<ResearchBoard> sent;
  QStringList notices;
  std::vector<bool> thumbnails;  // force flag of each capture
  std::shared_ptr<ResearchBoardEditorSession> session;

  static QCoro::Task<ResearchBoard> answer(Harness* h, ResearchBoard map) {
    co_await h->clock.delay(500ms);
    if (h->fail) throw Error(QStringLiteral("The server is away"));
    h->sent.push_back(map);
    co_return map;
  }

  explicit Harness(std::optional<QString> content = std::nullopt) {
    ResearchBoardEditorSession::Deps deps;
    deps.clock = &clock;
    deps.update = [this](ResearchBoard map) { return answer(this, std::move(map)); };
    deps.autoSaveEnabled = [this] { return autoSave; };
    deps.delaySeconds = [] { return 2; };
    deps.captureThumbnail = [this](bool force) { thumbnails.push_back(force); };
    deps.notify = [this](const QString& text) { notices << text; };
    session = ResearchBoardEditorSession::create(sampleBoard(std::move(content)), deps);
  }
  void settle() { clock.advance(600ms); }
};

TEST(ResearchBoardEditorSession, ThreeChangesWithinTheDelaySaveOnceSilently) {
  Harness h;
  h.session->contentChanged(withNotes(1));
  h.clock.advance(1s);
  h.session->contentChanged(withNotes(2));
  h.clock.advance(1500ms);
  h.session->contentChanged(withNotes(3));
  h.clock.advance(1999ms);
  EXPECT_TRUE(h.session->unsaved());
  h.clock.advance(1ms);
  EXPECT_TRUE(h.session->saving());
  h.settle();
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(countOf(h.sent[0]), 3u);
  EXPECT_TRUE(h.notices.isEmpty());
  EXPECT_EQ(h.thumbnails, std::vector<bool>{false});
  EXPECT_FALSE(h.session->unsaved());
  EXPECT_FALSE(h.session->saving());
  EXPECT_EQ(h.session->lastSaved(), h.sent[0].updatedAt);
}

TEST(ResearchBoardEditorSession, ManualSaveConfirmsAndForcesTheThumbnail) {
  Harness h;
  h.autoSave = false;
  h.session->contentChanged(withNotes(1));
  EXPECT_FALSE(h.session->timerRunning());
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
  h.session->save(true);
  h.settle();
  EXPECT_EQ(h.notices, QStringList{"Board saved"});
  EXPECT_EQ(h.thumbnails, std::vector<bool>{true});
}

TEST(ResearchBoardEditorSession, ATimerStartedBeforeTheSwitchWentOffStillSavesOnce) {
  Harness h;
  h.session->contentChanged(withNotes(1));
  h.autoSave = false;
  h.clock.advance(2s);
  h.settle();
  EXPECT_EQ(h.sent.size(), 1u);
  h.session->contentChanged(withNotes(2));
  h.clock.advance(10s);
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(ResearchBoardEditorSession, ClosingWithinTheDelayFlushesWithAForcedThumbnail) {
  Harness h;
  h.session->contentChanged(withNotes(2));
  h.session->flushPendingSaves();
  h.session->detach();
  EXPECT_EQ(h.thumbnails, std::vector<bool>{true});
  h.settle();
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(countOf(h.sent[0]), 2u);
  h.clock.advance(5s);  // the timer went with the flush
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(ResearchBoardEditorSession, ClosingDuringASaveSendsTheLaterChangesAfterIt) {
  Harness h;
  h.session->contentChanged(withNotes(1));
  h.session->save(false);
  h.clock.advance(100ms);  // the first save is on its way
  h.session->contentChanged(withNotes(4));
  h.session->flushPendingSaves();
  h.session->detach();
  h.settle();
  h.settle();
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_EQ(countOf(h.sent[0]), 1u);
  EXPECT_EQ(countOf(h.sent[1]), 4u);
}

TEST(ResearchBoardEditorSession, ThumbnailPathsWaitForTheRunningSave) {
  Harness h;
  h.session->contentChanged(withNotes(1));
  h.session->save(false);
  h.session->thumbnailStored(QStringLiteral("thumbs/lighthouse.png"));
  h.settle();
  EXPECT_EQ(h.sent.size(), 1u);  // one update in flight at a time
  h.settle();
  ASSERT_EQ(h.sent.size(), 2u);
  EXPECT_EQ(h.sent[1].thumbnailPath, QStringLiteral("thumbs/lighthouse.png"));
}

TEST(ResearchBoardEditorSession, FailedSavesKeepChangesAndSaySo) {
  Harness h;
  h.fail = true;
  h.session->contentChanged(withNotes(1));
  h.session->flushPendingSaves();
  h.settle();
  EXPECT_TRUE(h.session->unsaved());
  EXPECT_FALSE(h.session->saving());
  EXPECT_EQ(h.notices, QStringList{"Error saving board: The server is away"});
}

TEST(ResearchBoardEditorSession, UndecodableContentOpensNothingAndIsNeverOverwritten) {
  Harness h(QStringLiteral("{not a map"));
  ASSERT_TRUE(h.session->openError());
  EXPECT_TRUE(h.session->openError()->startsWith("Could not open research board: "));
  h.session->contentChanged(withNotes(1));
  h.session->save(true);
  h.session->flushPendingSaves();
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
  EXPECT_FALSE(h.session->timerRunning());
}

TEST(ResearchBoardEditorSession, HandedOverRecords) {
  Harness h;  // never saved: no content
  EXPECT_FALSE(h.session->recordHandedOver(h.session->record()));
  EXPECT_EQ(h.session->reloadVersion(), 0);

  ResearchBoard remote = h.session->record();
  remote.content = withNotes(2).serialize();
  EXPECT_TRUE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().elements.size(), 2u);
  EXPECT_EQ(h.session->reloadVersion(), 1);

  h.session->contentChanged(withNotes(5));  // unsaved: the local content wins
  remote.content = withNotes(3).serialize();
  EXPECT_FALSE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().elements.size(), 5u);

  ResearchBoard other = sampleBoard(withNotes(1).serialize());
  EXPECT_TRUE(h.session->recordHandedOver(other));
  EXPECT_FALSE(h.session->unsaved());
  EXPECT_FALSE(h.session->timerRunning());
  EXPECT_EQ(h.session->content().elements.size(), 1u);
}

TEST(ResearchBoardEditorSession, TitlesAreRefreshedOnEveryLoadWithoutCountingAsAChange) {
  ResearchBoardContent linked;
  ElementProperties properties;
  properties.setString(QStringLiteral("entityKind"), QStringLiteral("note"));
  properties.setString(QStringLiteral("entityId"), QStringLiteral("n1"));
  properties.setString(QStringLiteral("entityTitle"), QStringLiteral("Old name"));
  linked.elements.push_back(CanvasElement(QStringLiteral("e"), ElementType::entityLink, QPointF(), QSizeF(250, 64), {},
                                          std::nullopt, std::nullopt, properties));
  int refreshes = 0;
  ResearchBoardEditorSession::Deps deps;
  FakeClock clock;
  deps.clock = &clock;
  deps.refreshTitles = [&](ResearchBoardContent& content) {
    ++refreshes;
    content.elements.front().properties.setString(QStringLiteral("entityTitle"), QStringLiteral("New name"));
    return true;
  };
  auto session = ResearchBoardEditorSession::create(sampleBoard(linked.serialize()), deps);
  EXPECT_EQ(session->content().elements.front().properties.string(QStringLiteral("entityTitle")), QStringLiteral("New name"));
  EXPECT_FALSE(session->unsaved());
  // The same stored text again: equal once its titles are refreshed too, so the canvas stays.
  EXPECT_FALSE(session->recordHandedOver(session->record()));
  EXPECT_EQ(session->reloadVersion(), 0);
  EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace qv
