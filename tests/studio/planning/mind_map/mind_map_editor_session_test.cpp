/*
 * Checks the mind map's side of a canvas editing session: what a save puts into the record, what
 * the author is told, and how stored or handed-over content is taken in. The tests act on a
 * session inside a harness, which supplies the clock and gathers sent records and notices. Edits
 * go in through contentChanged and save, and the outcome is read after settle or a clock step.
 */
#include "studio/planning/mind_map/mind_map_editor_session.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/support/canvas_session_harness.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace mind_map_editor_session_test {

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

struct Harness : CanvasSessionHarness<MindMapEditorSession> {
  explicit Harness(std::optional<QString> content = std::nullopt) : CanvasSessionHarness(sampleMap(std::move(content))) {}
};

// The saving itself is the shared canvas session's (tested with it); here the map's own part: what a
// save writes into the record, and what the author is told.
TEST(MindMapEditorSession, SavesWriteTheNodesAndTheirCountAndSpeakOfTheMindMap) {
  Harness h;
  h.session->contentChanged(withNodes(3));
  h.session->save(true);
  h.settle();
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].nodeCount, 3);
  EXPECT_EQ(MindMapContent::deserialize(*h.sent[0].content).nodes.size(), 3u);
  EXPECT_EQ(h.notices, QStringList{"Mind map saved"});

  h.fail = true;
  // With fail set the save is refused: the edit stays unsaved, and the error is announced although
  // save was given false.
  h.session->contentChanged(withNodes(1));
  h.session->save(false);
  h.settle();
  EXPECT_TRUE(h.session->unsaved());
  EXPECT_EQ(h.notices, (QStringList{"Mind map saved", "Error saving mind map: The server is away"}));
}

TEST(MindMapEditorSession, UndecodableContentSaysTheMapCannotOpen) {
  Harness h(QStringLiteral("{not a map"));
  ASSERT_TRUE(h.session->openError());
  EXPECT_TRUE(h.session->openError()->startsWith("Could not open mind map: "));
  // Content that could not be decoded must not be replaced: the one-node edit, the explicit save
  // and ten seconds on the clock send nothing.
  h.session->contentChanged(withNodes(1));
  h.session->save(true);
  h.clock.advance(10s);
  EXPECT_TRUE(h.sent.empty());
}

TEST(MindMapEditorSession, HandedOverRecords) {
  Harness h;  // never saved: no content, which equals the empty map
  // A record whose content equals the session's is turned down and leaves reloadVersion at 0.
  // Different content is taken and raises it to 1, and the same record given again is turned down.
  EXPECT_FALSE(h.session->recordHandedOver(h.session->record()));
  EXPECT_EQ(h.session->reloadVersion(), 0);

  MindMap remote = h.session->record();
  remote.content = withNodes(2).serialize();
  EXPECT_TRUE(h.session->recordHandedOver(remote));
  EXPECT_EQ(h.session->content().nodes.size(), 2u);
  EXPECT_EQ(h.session->reloadVersion(), 1);
  EXPECT_FALSE(h.session->recordHandedOver(remote));
}

}  // namespace mind_map_editor_session_test
}  // namespace qv
