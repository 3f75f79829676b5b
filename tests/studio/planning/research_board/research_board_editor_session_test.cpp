/*
 * Checks what a research board adds to the shared canvas session: the record a save sends, the
 * wording of its notices, the error for unreadable content, the handling of records from elsewhere
 * and the refresh of link titles. Most tests start a Harness on a sample board, pass edits in
 * through contentChanged(), call save() and let it settle before they read the sent records and
 * notices. The last test creates its session directly so that it can supply its own title refresh.
 */
#include "studio/planning/research_board/research_board_editor_session.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/support/canvas_session_harness.h"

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

// Ids are "0", "1" and so on. Notes 250 wide start 300 apart, so they leave gaps of 50 and do not
// overlap.
ResearchBoardContent withNotes(int count) {
  ResearchBoardContent content;
  for (int i = 0; i < count; ++i) {
    content.elements.push_back(CanvasElement(QString::number(i), ElementType::text, QPointF(i * 300, 0),
                                             QSizeF(250, 100), QStringLiteral("Clue")));
  }
  return content;
}

// A record without content counts as an empty board, since empty text decodes to no elements.
std::size_t countOf(const ResearchBoard& board) {
  return ResearchBoardContent::deserialize(board.content.value_or(QString())).elements.size();
}

struct Harness : CanvasSessionHarness<ResearchBoardEditorSession> {
  explicit Harness(std::optional<QString> content = std::nullopt) : CanvasSessionHarness(sampleBoard(std::move(content))) {}
};

// The saving itself is the shared canvas session's (tested with it); here the board's own part: what a
// save writes into the record, and what the author is told.
TEST(ResearchBoardEditorSession, SavesWriteTheElementsAndSpeakOfTheBoard) {
  Harness h;
  h.session->contentChanged(withNotes(3));
  h.session->save(true);
  h.settle();
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(countOf(h.sent[0]), 3u);
  EXPECT_EQ(h.notices, QStringList{"Board saved"});

  // The failure is told even with save(false), and the edit stays marked as unsaved. The list
  // still holds the first notice, so both are compared in order.
  h.fail = true;
  h.session->contentChanged(withNotes(1));
  h.session->save(false);
  h.settle();
  EXPECT_TRUE(h.session->unsaved());
  EXPECT_EQ(h.notices, (QStringList{"Board saved", "Error saving board: The server is away"}));
}

TEST(ResearchBoardEditorSession, UndecodableContentSaysTheBoardCannotOpen) {
  Harness h(QStringLiteral("{not a map"));
  ASSERT_TRUE(h.session->openError());
  EXPECT_TRUE(h.session->openError()->startsWith("Could not open research board: "));
  // An edit, a save and ten seconds on the fake clock must all send nothing; a write here would
  // replace stored text that could not be read.
  h.session->contentChanged(withNotes(1));
  h.session->save(true);
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
}

TEST(ResearchBoardEditorSession, HandedOverRecords) {
  Harness h;  // never saved: no content, which equals the empty board
  EXPECT_FALSE(h.session->recordHandedOver(h.session->record()));
  EXPECT_EQ(h.session->reloadVersion(), 0);

  // Differing content is taken over and raises the reload version from 0 to 1. Handing over the
  // same record again returns false, because the session already holds it.
  ResearchBoard remote = h.session->record();
  remote.content = withNotes(2).serialize();
  EXPECT_TRUE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().elements.size(), 2u);
  EXPECT_EQ(h.session->reloadVersion(), 1);
  EXPECT_FALSE(h.session->recordHandedOver(remote));
}

TEST(ResearchBoardEditorSession, TitlesAreRefreshedOnEveryLoadWithoutCountingAsAChange) {
  ResearchBoardContent linked;
  ElementProperties properties;
  properties.setString(QStringLiteral("entityKind"), QStringLiteral("note"));
  properties.setString(QStringLiteral("entityId"), QStringLiteral("n1"));
  properties.setString(QStringLiteral("entityTitle"), QStringLiteral("Old name"));
  linked.elements.push_back(CanvasElement(QStringLiteral("e"), ElementType::entityLink, QPointF(), QSizeF(250, 64), {},
                                          std::nullopt, std::nullopt, properties));
  // Counts the runs of the refresh: one when the session is created and one when a record is
  // handed over, hence 2 at the end.
  int refreshes = 0;
  ResearchBoardEditorSession::Deps deps;
  FakeClock clock;
  // The session gets a bare pointer, so the clock must outlive it; declared earlier, it is
  // destroyed later.
  deps.clock = &clock;
  deps.refreshTitles = [&](ResearchBoardContent& content) {
    ++refreshes;
    content.elements.front().properties.setString(QStringLiteral("entityTitle"), QStringLiteral("New name"));
    return true;
  };
  auto session = ResearchBoardEditorSession::create(sampleBoard(linked.serialize()), deps);
  EXPECT_EQ(session->content().elements.front().properties.string(QStringLiteral("entityTitle")), QStringLiteral("New name"));
  // The title on screen now differs from the stored one, yet merely opening a board must not leave
  // it with something to save.
  EXPECT_FALSE(session->unsaved());
  // The same stored text again: equal once its titles are refreshed too, so the canvas stays.
  EXPECT_FALSE(session->recordHandedOver(session->record()));
  EXPECT_EQ(session->reloadVersion(), 0);
  EXPECT_EQ(refreshes, 2);
}

}  // namespace
}  // namespace qv
