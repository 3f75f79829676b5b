/*
 * Runs the dialogs that create and rename a mind map against a local server, including writes that
 * the server refuses. A dialog is filled in through its name field, submitted, and judged by three
 * things: the result it shares or the name it hands back, the calls that reached the server, and
 * whether it is still open. A dialog that succeeds deletes itself, so anything needed afterwards
 * must be taken from it before submitting.
 */
#include "studio/planning/mind_map/mind_map_dialogs.h"

#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// Faults only: failed map writes.
struct Dialogs {
  // The local server answers the dialogs' writes; the double only refuses them while `fail` is set.
  Dialogs() {
    // The maps are stored under this project, so it has to exist before the first write.
    backing.ensureProject(kProjectId.toString());
    for (const char* op : {"createMindMap", "updateMindMap"}) {
      // The flag is read at each call, so a test can switch failures on and off between dialogs.
      // Returning no reply lets the call go on to the local server.
      backing.route(QStringLiteral("mindMap"), QString::fromLatin1(op), [this](const FakeServer::Call&) -> std::optional<Reply> {
        if (fail) return Reply::statusOnly(500, "The shelf is full");
        return std::nullopt;
      });
    }
  }
  // A map made through the server's own create call.
  void store(const MindMap& map) {
    Json args = Json::object();
    args["mindMap"] = toJson(map);
    EXPECT_TRUE(backing.call(QStringLiteral("mindMap"), QStringLiteral("createMindMap"), args));
  }
  // The names of the project's maps as the server lists them.
  QStringList storedNames() {
    const Json listed = backing
                            .call(QStringLiteral("mindMap"), QStringLiteral("getMindMapsForProject"),
                                  Json{{"projectId", kProjectId.toString().toStdString()}})
                            .value_or(Json::array());
    // Names are listed in the server's order. A call that gives no result counts as an empty list.
    QStringList names;
    for (const Json& map : listed) names << QString::fromStdString(map.at("name").get<std::string>());
    return names;
  }
  // Declared before backing, which is looked up from this fixture's server and so needs it to be
  // constructed already.
  ManuscriptFixture f;
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  bool fail = false;
};

TEST(MindMapDialogs, PatternGridColumns) {
  struct Case {
    double width;
    int columns;
  };
  // The widths sit on both sides of each limit: two columns below 420, three from 420 to just
  // under 560, and four from there on, however wide the dialog gets.
  for (const Case& c : {Case{200, 2}, Case{419, 2}, Case{420, 3}, Case{559, 3}, Case{560, 4}, Case{2000, 4}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(mindMapPatternColumns(c.width), c.columns);
  }
}

// Dialogs delete themselves when they close, so each lives on the heap and results are read from
// what they share.
TEST(MindMapDialogs, CreateStoresTheTrimmedNameAndThePatternsContent) {
  Dialogs d;
  auto* blank = new NewMindMapDialog(d.f.ref(), kProjectId);
  EXPECT_EQ(blank->selectedPattern().id, QStringLiteral("blank"));
  blank->nameField()->setText(QStringLiteral("Empty one"));
  // Taken before submitting, because the dialog is gone afterwards while the shared result stays
  // readable.
  const auto blankResult = blank->created();
  await(blank->handleSubmit());
  ASSERT_TRUE(*blankResult);
  // The blank pattern stores no content at all, not the text of an empty map.
  EXPECT_FALSE((*blankResult)->content.has_value());

  auto* radial = new NewMindMapDialog(d.f.ref(), kProjectId);
  radial->nameField()->setText(QStringLiteral("  Saga  "));
  // Chooses the pattern that gives seven nodes. Its first node takes the map's name, already
  // trimmed, as its text.
  radial->selectPattern(1);
  const auto radialResult = radial->created();
  await(radial->handleSubmit());
  ASSERT_TRUE(*radialResult);
  EXPECT_EQ((*radialResult)->name, QStringLiteral("Saga"));
  const MindMapContent content = MindMapContent::deserialize(*(*radialResult)->content);
  ASSERT_EQ(content.nodes.size(), 7u);
  EXPECT_EQ(content.nodes[0].text, QStringLiteral("Saga"));
  EXPECT_EQ(d.f.server.callsOf("mindMap", "createMindMap").size(), 2);
}

TEST(MindMapDialogs, BlankNamesAreRefused) {
  Dialogs d;
  // A QPointer becomes null when its dialog is destroyed, which is how the test can tell that the
  // dialog stayed open.
  QPointer<NewMindMapDialog> dialog = new NewMindMapDialog(d.f.ref(), kProjectId);
  dialog->nameField()->setText(QStringLiteral("   "));
  await(dialog->handleSubmit());
  ASSERT_TRUE(dialog);  // still open
  EXPECT_FALSE(*dialog->created());
  EXPECT_EQ(dialog->findChild<QLabel*>("mindMapNameError")->text(), QStringLiteral("Please enter a name"));
  EXPECT_TRUE(d.f.server.callsOf("mindMap", "createMindMap").isEmpty());
  // A refused dialog does not close, so the test has to delete it.
  delete dialog;
}

TEST(MindMapDialogs, RenamingSavesOnlyARealChangeAndKeepsTheNameWhenItFails) {
  Dialogs d;
  MindMap map{};
  map.projectId = kProjectId;
  map.name = QStringLiteral("Harbour web");
  map.createdAt = Timestamp::fromMillis(1);
  d.store(map);
  // Stands in for the owner of the map: the dialog calls it with the new name once the save has
  // succeeded.
  const auto keepName = [&map](const QString& name) { map.name = name; };
  auto* same = new RenameMindMapDialog(d.f.ref(), map, keepName);
  // Trimmed, this is the name the map already has, so no write is sent.
  same->nameField()->setText(QStringLiteral("  Harbour web "));
  await(same->handleSubmit());
  EXPECT_TRUE(d.f.server.callsOf("mindMap", "updateMindMap").isEmpty());

  d.fail = true;
  QPointer<RenameMindMapDialog> failing = new RenameMindMapDialog(d.f.ref(), map, keepName);
  failing->nameField()->setText(QStringLiteral("Quay web"));
  await(failing->handleSubmit());
  ASSERT_TRUE(failing);  // still open
  // After a failed save the field must be usable again so that the user can retry.
  EXPECT_TRUE(failing->nameField()->isEnabled());
  EXPECT_EQ(map.name, QStringLiteral("Harbour web"));  // a later save of the map carries no failed rename
  delete failing;

  d.fail = false;
  auto* other = new RenameMindMapDialog(d.f.ref(), map, keepName);
  other->nameField()->setText(QStringLiteral(" Quay web "));
  await(other->handleSubmit());
  EXPECT_EQ(map.name, QStringLiteral("Quay web"));
  // The refused write and the successful one are both counted; the unchanged name added none.
  EXPECT_EQ(d.f.server.callsOf("mindMap", "updateMindMap").size(), 2);
  EXPECT_EQ(d.storedNames(), QStringList{"Quay web"});
}

}  // namespace
}  // namespace qv::test
