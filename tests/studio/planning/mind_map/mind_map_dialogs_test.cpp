#include "studio/planning/mind_map/mind_map_dialogs.h"

#include "tests/studio/providers/manuscript_fixture.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

struct Dialogs {
  Dialogs() {
    f.server.handle("mindMap", "createMindMap", [](const FakeServer::Call& call) {
      return Reply::json(dumpJson(parseJson(call.raw).begin().value()));
    });
    f.server.handle("mindMap", "updateMindMap", [](const FakeServer::Call& call) {
      return Reply::json(dumpJson(parseJson(call.raw).begin().value()));
    });
  }
  ManuscriptFixture f;
};

TEST(MindMapDialogs, PatternGridColumns) {
  struct Case {
    double width;
    int columns;
  };
  for (const Case& c : {Case{200, 2}, Case{419, 2}, Case{420, 3}, Case{559, 3}, Case{560, 4}, Case{2000, 4}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(mindMapPatternColumns(c.width), c.columns);
  }
}

TEST(MindMapDialogs, CreateStoresTheTrimmedNameAndThePatternsContent) {
  Dialogs d;
  NewMindMapDialog blank(d.f.ref(), kProjectId);
  EXPECT_EQ(blank.selectedPattern().id, QStringLiteral("blank"));
  blank.nameField()->setText(QStringLiteral("Empty one"));
  await(blank.handleCreate());
  ASSERT_TRUE(blank.created());
  EXPECT_FALSE(blank.created()->content.has_value());

  NewMindMapDialog radial(d.f.ref(), kProjectId);
  radial.nameField()->setText(QStringLiteral("  Saga  "));
  radial.selectPattern(1);
  await(radial.handleCreate());
  ASSERT_TRUE(radial.created());
  EXPECT_EQ(radial.created()->name, QStringLiteral("Saga"));
  const MindMapContent content = MindMapContent::deserialize(*radial.created()->content);
  ASSERT_EQ(content.nodes.size(), 7u);
  EXPECT_EQ(content.nodes[0].text, QStringLiteral("Saga"));
  EXPECT_EQ(d.f.server.callsOf("mindMap", "createMindMap").size(), 2);
}

TEST(MindMapDialogs, BlankNamesAreRefused) {
  Dialogs d;
  NewMindMapDialog dialog(d.f.ref(), kProjectId);
  dialog.nameField()->setText(QStringLiteral("   "));
  await(dialog.handleCreate());
  EXPECT_FALSE(dialog.created());
  EXPECT_EQ(dialog.findChild<QLabel*>("mindMapNameError")->text(), QStringLiteral("Please enter a name"));
  EXPECT_TRUE(d.f.server.callsOf("mindMap", "createMindMap").isEmpty());
}

TEST(MindMapDialogs, RenamingToTheSameNameSavesNothing) {
  Dialogs d;
  MindMap map{};
  map.projectId = kProjectId;
  map.name = QStringLiteral("Harbour web");
  map.createdAt = Timestamp::fromMillis(1);
  RenameMindMapDialog same(d.f.ref(), map);
  same.nameField()->setText(QStringLiteral("  Harbour web "));
  await(same.handleRename());
  EXPECT_TRUE(d.f.server.callsOf("mindMap", "updateMindMap").isEmpty());

  RenameMindMapDialog other(d.f.ref(), map);
  other.nameField()->setText(QStringLiteral(" Quay web "));
  await(other.handleRename());
  EXPECT_EQ(map.name, QStringLiteral("Quay web"));
  EXPECT_EQ(d.f.server.callsOf("mindMap", "updateMindMap").size(), 1);
}

}  // namespace
}  // namespace qv::test
