// World-node mentions: finding node names in scene text, the mark values, and the scan that marks a
// scene after a pause and reports its mentions to the server.

#include "platform/richtext/rich_text_attributes.h"
#include "studio/manuscript/world_node_mentions.h"
#include "tests/studio/manuscript/world_node_fixture.h"
#include "tests/support/long_scene_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// These ids say nothing about the node's name: each test pairs them with the names it needs, so
// kAnn also stands for "Mira" and kMary for "Thistle". Expected JSON compares against the same
// strings.
const char* const kMary = "10000000-0000-4000-8000-000000000001";
const char* const kAlBo = "10000000-0000-4000-8000-000000000002";
const char* const kKeep = "10000000-0000-4000-8000-000000000003";
const char* const kVellacourt = "10000000-0000-4000-8000-000000000004";
const char* const kAnna = "10000000-0000-4000-8000-000000000005";
const char* const kAnn = "10000000-0000-4000-8000-000000000006";
const char* const kFolder = "10000000-0000-4000-8000-000000000007";

// One expected match. The start and length count QString positions, and the text is the scene's
// own spelling, so "the widow" as a tag is expected back as "The widow".
struct Found {
  int start;
  int length;
  // Order matters here, because the list is compared as a vector.
  std::vector<const char*> ids;
  const char* text;
};

TEST(WorldNodeMatchingTest, FindsNamesWordsAndTags) {
  struct Row {
    const char* name;
    std::vector<WorldNode> nodes;
    const char* text;
    std::vector<Found> expected;
  };
  // The folder's own name stands in the text of its row while its child is reachable through
  // flattening alone, so the row shows both halves: "Keep" at 0 is passed over and "Mary" at 5 is
  // found.
  WorldNode folder = worldNode(kFolder, QStringLiteral("Keep"), WorldNodeType::folder);
  folder.children = std::vector<WorldNode>{worldNode(kMary, QStringLiteral("Mary Anne"))};
  // Offsets are counted by hand. In "The Red Byre. The byre, so red." the full name fills 0 to 11,
  // the second "The" at 14 yields nothing, "byre" starts at 18 and "red" at 27. In the row with
  // two Annas, the expected ids put Vellacourt first although Anna stands first in the node list:
  // the order of a shared span does not follow the order of the input.
  const std::vector<Row> rows{
      {"a name of two words is found whole and word by word",
       {worldNode(kMary, QStringLiteral("Mary Anne"))},
       "Mary Anne met Mary and Anne.\n",
       {{0, 9, {kMary}, "Mary Anne"}, {14, 4, {kMary}, "Mary"}, {23, 4, {kMary}, "Anne"}}},
      {"words under three characters are not searched alone",
       {worldNode(kAlBo, QStringLiteral("Al Bo"))},
       "Al Bo, Al and Bo\n",
       {{0, 5, {kAlBo}, "Al Bo"}}},
      {"\"the\" is never a term",
       {worldNode(kKeep, QStringLiteral("The Red Byre"))},
       "The Red Byre. The byre, so red.\n",
       {{0, 12, {kKeep}, "The Red Byre"}, {18, 4, {kKeep}, "byre"}, {27, 3, {kKeep}, "red"}}},
      {"the longer name claims first; an equal span names both nodes in arrival order",
       {worldNode(kAnna, QStringLiteral("Anna")), worldNode(kVellacourt, QStringLiteral("Anna Vellacourt"))},
       "Anna Vellacourt met Anna.\n",
       {{0, 15, {kVellacourt}, "Anna Vellacourt"}, {20, 4, {kVellacourt, kAnna}, "Anna"}}},
      {"no letter, digit or underscore may touch a match; case is ignored and kept",
       {worldNode(kAnn, QStringLiteral("Ann"))},
       "Annual (Ann) Ann, ann_x 2Ann ann\n",
       {{8, 3, {kAnn}, "Ann"}, {13, 3, {kAnn}, "Ann"}, {29, 3, {kAnn}, "ann"}}},
      {"tags are searched after the name",
       {worldNode(kAnn, QStringLiteral("Ann Voss"), WorldNodeType::character, {QStringLiteral("the widow")})},
       "The widow, Voss.\n",
       {{0, 9, {kAnn}, "The widow"}, {11, 4, {kAnn}, "Voss"}}},
      {"folders are never matched, nodes under them are",
       flattenWorldNodes({folder}),
       "Keep Mary\n",
       {{5, 4, {kMary}, "Mary"}}},
      {"an empty text finds nothing", {worldNode(kAnn, QStringLiteral("Ann"))}, "\n", {}},
  };
  // The whole vector is compared, so an extra match, a missing one or a different order fails the
  // row just as a wrong offset does.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<WorldNodeMentionMatch> expected;
    for (const Found& f : row.expected) {
      std::vector<Uuid> ids;
      for (const char* id : f.ids) ids.push_back(fixedId(id));
      expected.push_back({f.start, f.length, ids, QString::fromUtf8(f.text)});
    }
    EXPECT_EQ(findWorldNodeMentionMatches(QString::fromUtf8(row.text), row.nodes), expected);
  }
}

// A mark holds one attribute value for any number of nodes: a single id is written bare, several
// as a JSON array of strings. Decoding has to accept both forms.
TEST(WorldNodeMatchingTest, MarkValues) {
  const Uuid a = fixedId(kMary);
  const Uuid b = fixedId(kAnna);
  EXPECT_EQ(encodeWorldNodeIds({a}), a.toString());
  EXPECT_EQ(encodeWorldNodeIds({a, b}), QStringLiteral("[\"") + a.toString() + QStringLiteral("\",\"") + b.toString() +
                                            QStringLiteral("\"]"));
  // Decoding trims and lowercases, and drops array entries that are not strings, so the 3
  // disappears while "a" and "b" stay. A value that opens like an array but does not parse gives
  // no ids; it is not taken as one bare id. The last row checks the round trip.
  const struct {
    QString value;
    QStringList ids;
  } rows[] = {
      {QStringLiteral("  ABC  "), {QStringLiteral("abc")}},
      {QStringLiteral("[\"ABC\"]"), {QStringLiteral("abc")}},
      {QStringLiteral("[\"a\", 3, \"B\"]"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("[\"a\""), {}},
      {QStringLiteral("   "), {}},
      {encodeWorldNodeIds({a, b}), {a.toString(), b.toString()}},
  };
  for (const auto& row : rows) EXPECT_EQ(decodeWorldNodeIds(row.value), row.ids) << row.value.toStdString();
}

// Holds no state: each test builds its own WorldFixture, so clock, server and nodes start afresh.
class WorldNodeScanTest : public ::testing::Test {};

// Follows one pass from the pause through the marks in the text to the stored mentions. The clock
// is moved by hand, which lets the test stand on both sides of the 800 ms limit.
TEST_F(WorldNodeScanTest, MarksAfterThePauseAndReportsEachMention) {
  WorldFixture f(storedText(QStringLiteral("Mary Anne met Anna.")));
  f.world->list = std::vector<WorldNode>{worldNode(kMary, QStringLiteral("Mary Anne")),
                                         worldNode(kVellacourt, QStringLiteral("Anna Vellacourt")),
                                         worldNode(kAnna, QStringLiteral("Anna"))};
  DocumentEditor& e = f.openReady();
  // Taken before the pass so that the check further down can show that marking left the revision
  // alone.
  const int revision = e.state().revision();
  // One millisecond short of the pause. Together with the single millisecond added below, this
  // pins the delay to exactly 800 ms.
  f.clock.advance(799ms);
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  EXPECT_EQ(f.reports().size(), 0);
  EXPECT_FALSE(WorldFixture::content(e).contains(QStringLiteral("worldNode")));
  f.clock.advance(1ms);
  ASSERT_TRUE(pumpUntil([&] { return f.reports().size() == 1; })) << f.reports().size();
  // The scene's "Anna" is both a whole name and a word of "Anna Vellacourt", so its one mark
  // carries two ids in array form, while "Mary Anne" carries a bare id.
  const QString both = encodeWorldNodeIds({fixedId(kVellacourt), fixedId(kAnna)});
  Json expected = Json::array();
  expected.push_back({{"insert", "Mary Anne"}, {"attributes", {{"worldNode", kMary}}}});
  expected.push_back({{"insert", " met "}});
  expected.push_back({{"insert", "Anna"}, {"attributes", {{"worldNode", both.toStdString()}}}});
  expected.push_back({{"insert", ".\n"}});
  EXPECT_EQ(parseJson(WorldFixture::content(e).toUtf8()), expected);
  // Marking is no edit: nothing to save, no revision for the changes panel.
  EXPECT_FALSE(e.state().isDirty(kSceneId));
  EXPECT_EQ(e.state().revision(), revision);

  const Json report = f.lastReport();
  EXPECT_EQ(report.at("sceneId"), kSceneId.toString().toStdString());
  const Json& mentions = report.at("mentions");
  // Two marks give three mentions, since the shared "Anna" is reported once for each of its nodes.
  ASSERT_EQ(mentions.size(), 3u) << "one mention per match and node";
  // "Mary Anne" takes 9 characters and " met " takes 5, which puts "Anna" at offset 14. Both of
  // its nodes report that same span.
  const std::vector<std::tuple<const char*, int, int, const char*>> rows{
      {kMary, 0, 9, "Mary Anne"}, {kVellacourt, 14, 4, "Anna"}, {kAnna, 14, 4, "Anna"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& [id, offset, length, text] = rows[i];
    EXPECT_EQ(mentions[i].at("worldNodeId"), id) << i;
    EXPECT_EQ(mentions[i].at("sceneId"), kSceneId.toString().toStdString()) << i;
    EXPECT_EQ(mentions[i].at("projectId"), kProjectId.toString().toStdString()) << i;
    EXPECT_EQ(mentions[i].at("charOffset"), offset) << i;
    EXPECT_EQ(mentions[i].at("charLength"), length) << i;
    EXPECT_EQ(mentions[i].at("matchedText"), text) << i;
    EXPECT_EQ(mentions[i].at("updatedAt"), mentions[0].at("updatedAt")) << "one time for the whole report";
  }
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  // The server side is listed by node name, not by matched text: "Anna Vellacourt" appears
  // although the scene says just "Anna". The order also differs from that of the report.
  EXPECT_EQ(f.storedMentions(), (QStringList{"Anna", "Anna Vellacourt", "Mary Anne"}));
}

// Counts reloads of the linked nodes across five passes: one for the first load, one after the
// first report, one when the list becomes empty. The repeated set, the failed report and the pass
// after it add none.
TEST_F(WorldNodeScanTest, LinkedNodesReloadOnlyWhenTheSetChangedAndTheReportArrived) {
  WorldFixture f(storedText(QStringLiteral("Mira waved.")));
  f.world->list = std::vector<WorldNode>{worldNode(kAnn, QStringLiteral("Mira"))};
  DocumentEditor& e = f.openReady();
  RichTextEditor& c = WorldFixture::controller(e);
  // The callback does nothing. The subscription is held in a variable to the end of the test so
  // that the provider stays in use and its reloads can be counted.
  auto linked = f.c().listen(linkedWorldNodesProvider(OptionalId(kSceneId)), [](const auto*, const auto&) {}, true);
  ASSERT_TRUE(pumpUntil([&] { return f.linkedReloads() == 1; }));
  // The argument is the running total of reports, not the number sent by this pass. A report
  // answered with an error counts too, as pass(4) relies on.
  const auto pass = [&](int reports) {
    f.clock.advance(800ms);
    return pumpUntil([&] { return int(f.reports().size()) == reports; });
  };
  ASSERT_TRUE(pass(1));
  ASSERT_TRUE(pumpUntil([&] { return f.linkedReloads() == 2; })) << "the first report counts as a change";

  // The same nodes again: reported, but nothing to reload.
  EditorFixture::type(e, kSceneId, QStringLiteral(" Again."));
  ASSERT_TRUE(pass(2));
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  // A reload that should not happen has to be given the chance to happen: events are flushed and
  // loading is waited out before the count is read.
  flushEvents();
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(linkedWorldNodesProvider(OptionalId(kSceneId))).isLoading(); }));
  EXPECT_EQ(f.linkedReloads(), 2);

  // A letter changed in the only mention: its mark goes and the shorter list is reported.
  c.compose(Delta().retain(3).remove(1).insert(QStringLiteral("k")), ChangeSource::User);
  ASSERT_TRUE(pass(3));
  EXPECT_TRUE(f.lastReport().at("mentions").empty());
  EXPECT_FALSE(WorldFixture::content(e).contains(QStringLiteral("worldNode")));
  ASSERT_TRUE(pumpUntil([&] { return f.linkedReloads() == 3; }));

  // A failed report reloads nothing, and the next pass does not count that change again.
  f.server.handle(QStringLiteral("worldNodeMention"), QStringLiteral("syncMentions"),
                  [](const auto&) { return qvtest::FakeServer::Reply::statusOnly(500); });
  // Restores "Mira", so the set changes from empty to one node in the very pass whose report
  // fails.
  c.compose(Delta().retain(3).remove(1).insert(QStringLiteral("a")), ChangeSource::User);
  ASSERT_TRUE(pass(4));
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  flushEvents();
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(linkedWorldNodesProvider(OptionalId(kSceneId))).isLoading(); }));
  f.serveMentions();
  // Some edit is needed to start another pass. This one leaves the mention alone, so pass 5 finds
  // the same set as the failed pass 4.
  EditorFixture::type(e, kSceneId, QStringLiteral(" Bye."));
  ASSERT_TRUE(pass(5));
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  flushEvents();
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(linkedWorldNodesProvider(OptionalId(kSceneId))).isLoading(); }));
  EXPECT_EQ(f.linkedReloads(), 3);
  EXPECT_EQ(f.lastReport().at("mentions").size(), 1u);
  EXPECT_EQ(f.storedMentions().size(), 1) << "the report after the failed one stored the mention";
  EXPECT_TRUE(EditorFixture::settled(e));
}

TEST_F(WorldNodeScanTest, NothingToMatchChangesNothing) {
  // The text starts with a mark of its own, so the test would notice a pass that clears marks when
  // it has nothing to match. With nodes that can match, outdated marks are removed, as the
  // stepwise test shows for "mill".
  const QString marked = writeQuillDocument(
      Delta().insert(QStringLiteral("Old"), Attributes().with(kWorldNodeAttribute, kAnn)).insert(QStringLiteral(" mark\n")));
  // An empty optional means the nodes are not loaded, an empty vector means they are loaded and
  // there are none. The folder row uses the marked word itself as its name.
  const std::vector<std::pair<const char*, std::optional<std::vector<WorldNode>>>> rows{
      {"nodes not loaded", std::nullopt},
      {"no nodes", std::vector<WorldNode>{}},
      {"only folders", std::vector<WorldNode>{worldNode(kFolder, QStringLiteral("Old"), WorldNodeType::folder)}},
  };
  for (const auto& [name, nodes] : rows) {
    SCOPED_TRACE(name);
    WorldFixture f(marked);
    f.world->list = nodes;
    DocumentEditor& e = f.openReady();
    f.clock.advance(800ms);
    ASSERT_TRUE(WorldFixture::reportsDone(e));
    // The timed pass has had its turn by now. This direct call covers the other way into the
    // scanner, which does not wait for the clock.
    WorldFixture::scanner(e).applyAnnotations(kSceneId);
    ASSERT_TRUE(WorldFixture::reportsDone(e));
    EXPECT_EQ(WorldFixture::content(e), marked);
    EXPECT_EQ(f.reports().size(), 0);
  }
}

TEST_F(WorldNodeScanTest, VisibilityOffStopsScanningAndTurningItOnMarksAtOnce) {
  WorldFixture f(storedText(QStringLiteral("Ann left.")));
  f.world->list = std::vector<WorldNode>{worldNode(kAnn, QStringLiteral("Ann"))};
  // The field is set directly before the editor opens. Later changes go through setMode, so that
  // the open editor is told of them.
  f.world->mode = WorldNodeLinksVisibility::off;
  DocumentEditor& e = f.openReady();
  // Well past the 800 ms pause, so the absence of a report cannot be put down to waiting too
  // briefly.
  f.clock.advance(2s);
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  EXPECT_EQ(f.reports().size(), 0);
  EXPECT_FALSE(WorldFixture::scanner(e).hasPendingScan(kSceneId));
  // The clock is not moved after this line, so a mark that appears cannot have come from a pass
  // waiting for the pause.
  f.world->setMode(WorldNodeLinksVisibility::always);
  ASSERT_TRUE(pumpUntil([&] { return WorldFixture::content(e).contains(QStringLiteral("worldNode")); }))
      << "marked without waiting for the pause";
  EXPECT_TRUE(pumpUntil([&] { return f.reports().size() == 1; }));
}

TEST_F(WorldNodeScanTest, NewNodesRescanLoadedScenes) {
  WorldFixture f(storedText(QStringLiteral("Ann left.")));
  f.world->list = std::vector<WorldNode>{};
  DocumentEditor& e = f.openReady();
  f.clock.advance(800ms);
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  // Unlike switching visibility on, new nodes do not mark at once: a scan becomes pending and runs
  // when the clock has moved another 800 ms.
  f.world->setNodes(std::vector<WorldNode>{worldNode(kAnn, QStringLiteral("Ann"))});
  EXPECT_TRUE(WorldFixture::scanner(e).hasPendingScan(kSceneId));
  f.clock.advance(800ms);
  ASSERT_TRUE(pumpUntil([&] { return WorldFixture::content(e).contains(QStringLiteral("worldNode")); }));
}

// Reports are not ordered on the wire: while one is on its way, newer passes wait, and only the newest
// of them is sent, so the server never ends with an older list.
TEST_F(WorldNodeScanTest, OneReportInFlightAndOnlyTheNewestWaits) {
  WorldFixture f(storedText(QStringLiteral("Ann and Mary Anne.")));
  f.world->list = std::vector<WorldNode>{worldNode(kAnn, QStringLiteral("Ann")), worldNode(kMary, QStringLiteral("Mary Anne"))};
  // Slows the server's answer so that the first report is still under way while the two later
  // passes run.
  f.serveMentions(150);
  DocumentEditor& e = f.openReady();
  WorldNodeMentionScanner& scanner = WorldFixture::scanner(e);
  scanner.applyAnnotations(kSceneId);
  ASSERT_TRUE(pumpUntil([&] { return f.reports().size() == 1; }));
  RichTextEditor& c = WorldFixture::controller(e);
  // Removes "Ann ", so the second pass has a list of its own, with Mary Anne alone. That is the
  // report that must be skipped.
  c.compose(Delta().remove(4), ChangeSource::User);  // "and Mary Anne."
  scanner.applyAnnotations(kSceneId);
  // Ten characters take the name together with its full stop. No name is left, so the third and
  // newest list is empty.
  c.compose(Delta().retain(4).remove(10), ChangeSource::User);  // "and ."
  scanner.applyAnnotations(kSceneId);
  ASSERT_TRUE(pumpUntil([&] { return f.reports().size() == 2; }));
  // Two reports having arrived does not rule out a third. Waiting for the reports to finish before
  // counting again does.
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  EXPECT_EQ(f.reports().size(), 2) << "the middle report was replaced before it was sent";
  EXPECT_TRUE(f.lastReport().at("mentions").empty());
  EXPECT_TRUE(f.storedMentions().isEmpty()) << "the server ends with the newest list";
}

TEST_F(WorldNodeScanTest, ControlKeyShowsLinksWhileHeld) {
  WorldFixture f(storedText(QStringLiteral("Ann left.")));
  f.world->list = std::vector<WorldNode>{worldNode(kAnn, QStringLiteral("Ann"))};
  f.world->mode = WorldNodeLinksVisibility::whileControlPressed;
  DocumentEditor& e = f.openReady();
  WorldNodeMentionScanner& scanner = WorldFixture::scanner(e);
  // Scanning goes on while links are hidden.
  f.clock.advance(800ms);
  ASSERT_TRUE(pumpUntil([&] { return f.reports().size() == 1; }));
  EXPECT_FALSE(scanner.linksVisible());
  RichTextEditor& c = WorldFixture::controller(e);
  // The look of a mention is found among the editor's extra selections, by its text colour. The
  // marks in the document are there whether links are shown or hidden, so they could not answer
  // this question.
  const auto mentionStyle = [&] {
    for (const auto& selection : c.extraSelections())
      if (selection.format.foreground().color() == QColor::fromRgba(0xFF4F46E5)) return true;
    return false;
  };
  EXPECT_FALSE(mentionStyle());
  // sendEvent delivers the event before it returns, so the checks follow directly without pumping
  // the event loop.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(&c, &press);
  EXPECT_TRUE(scanner.linksVisible());
  EXPECT_TRUE(mentionStyle());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(&c, &release);
  EXPECT_FALSE(scanner.linksVisible());
  EXPECT_FALSE(mentionStyle());
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// A long scene is marked a line per step. Whatever changes the text between two steps, the pass ends
// with the marks and the report one whole pass over the final text gives: it finds nothing to change.
TEST_F(WorldNodeScanTest, StepwisePassMarksWhatTheWholePassWouldAcrossEdits) {
  const Attributes bold(Json{{"bold", true}});
  const Attributes staleMark = Attributes().with(kWorldNodeAttribute, kAnn);
  Delta stored;
  for (int line = 0; line < 30; ++line) {
    stored.insert(QStringLiteral("Mary Anne saw "));
    stored.insert(QStringLiteral("Anna"), line % 3 == 0 ? bold : Attributes());
    stored.insert(QStringLiteral(" by the "));
    // A mark left from an older world on a word no node names any more.
    stored.insert(QStringLiteral("mill"), line % 4 == 1 ? staleMark : Attributes());
    stored.insert(line % 5 == 2 ? QStringLiteral(", and Ann.\n") : QStringLiteral(" at dusk.\n"));
  }
  struct Row {
    const char* name;
    // Applied once the pass has marked its first line.
    std::function<void(RichTextEditor&)> edit;
    // The edit asks for a new pass after the pause instead of restarting the one running.
    bool waitsForPause;
  };
  // Rows with a User change expect the pass to stop and wait for the pause, rows with a Silent
  // change expect it to carry on without one. Offset 200 falls just before the line break of the
  // fifth line, as the first five lines take 40, 40, 41, 40 and 40 characters.
  const std::vector<Row> rows{
      {"a line typed at the top moves every later mention",
       [](RichTextEditor& c) { c.compose(Delta().insert(QStringLiteral("Ann came first.\n")), ChangeSource::User); }, true},
      {"a change applied without an edit of the author's",
       [](RichTextEditor& c) { c.compose(Delta().retain(200).insert(QStringLiteral(" Anna Vellacourt ")), ChangeSource::Silent); },
       false},
      {"a mention cut in two further down",
       [](RichTextEditor& c) { c.compose(Delta().retain(c.delta().length() - 20).insert(QStringLiteral("x")), ChangeSource::Silent); },
       false},
      {"a mention deleted where the pass already was",
       [](RichTextEditor& c) { c.compose(Delta().remove(9), ChangeSource::User); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WorldFixture f(writeQuillDocument(stored));
    f.world->list = std::vector<WorldNode>{worldNode(kMary, QStringLiteral("Mary Anne")),
                                           worldNode(kVellacourt, QStringLiteral("Anna Vellacourt")),
                                           worldNode(kAnna, QStringLiteral("Anna")), worldNode(kAnn, QStringLiteral("Ann"))};
    DocumentEditor& e = f.openReady();
    WorldNodeMentionScanner& scanner = WorldFixture::scanner(e);
    // With no time allowed per step the pass gives way as early as it can, which leaves a gap
    // between steps for the edit to fall into.
    scanner.setStepBudget(0us);
    RichTextEditor& c = WorldFixture::controller(e);
    int finished = 0;
    QObject::connect(&scanner, &WorldNodeMentionScanner::scanFinished, &scanner, [&](const Uuid& id) {
      if (id == kSceneId) ++finished;
    });
    // How many runs reading `text` carry a mark.
    const auto marked = [&](const QString& text) {
      int count = 0;
      for (const DeltaOp& op : c.delta().ops())
        if (op.text == text && op.attributes.find(kWorldNodeAttribute)) ++count;
      return count;
    };
    f.clock.advance(800ms);
    ASSERT_TRUE(scanner.isScanning(kSceneId));
    // Waits for the first mark and then edits, so that the change meets a pass with some lines
    // done and others still to come.
    ASSERT_TRUE(pumpUntil([&] { return marked(QStringLiteral("Mary Anne")) > 0; }));
    ASSERT_TRUE(scanner.isScanning(kSceneId)) << "the pass ended in one step";
    EXPECT_EQ(f.reports().size(), 0) << "nothing is reported before the pass ends";
    row.edit(c);
    if (row.waitsForPause) {
      EXPECT_FALSE(scanner.isScanning(kSceneId));
      // The clock is moved just for User changes. For Silent ones the wait below succeeds without
      // it, which is what shows that the running pass restarted by itself.
      f.clock.advance(800ms);
    }
    // The interrupted pass must not announce an end, so the count stands at one although scanning
    // began twice.
    ASSERT_TRUE(pumpUntil([&] { return finished == 1; }));
    ASSERT_TRUE(WorldFixture::reportsDone(e));
    const QString stepwise = WorldFixture::content(e);
    const Json stepwiseReport = f.lastReport().at("mentions");
    EXPECT_EQ(marked(QStringLiteral("mill")), 0) << "stale marks went";
    // There are 30 lines with one "Mary Anne" each, and the edit that deletes nine characters at
    // the top takes one of them away.
    EXPECT_GE(marked(QStringLiteral("Mary Anne")), 29);

    // Runs a whole pass in one go over the text the steps have already marked. If the steps missed
    // or misplaced anything, the content or the report would differ from what was saved above.
    scanner.applyAnnotations(kSceneId);
    ASSERT_TRUE(WorldFixture::reportsDone(e));
    EXPECT_EQ(WorldFixture::content(e), stepwise);
    Json wholeReport = f.lastReport().at("mentions");
    ASSERT_EQ(wholeReport.size(), stepwiseReport.size());
    for (size_t i = 0; i < wholeReport.size(); ++i) {
      // Copies, because the fields that differ between reports are erased before comparing.
      Json a = wholeReport[i];
      Json b = stepwiseReport[i];
      // Each report mints its own record ids and time.
      for (Json* mention : {&a, &b}) {
        mention->erase("id");
        mention->erase("updatedAt");
      }
      EXPECT_EQ(a, b) << i;
    }
    // Keeps the comparison from passing on short lists. Before the edit the scene gives 96
    // mentions: three on each of 30 lines, as "Anna" counts for two nodes, and six for "Ann".
    EXPECT_GT(wholeReport.size(), 60u);
  }
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Swallows the timer events that drive a text layout's steps: a long text's layout stays where it is
// until released.
class LayoutHold : public QObject {
 public:
  explicit LayoutHold(QObject* layout) : m_layout(layout) { layout->installEventFilter(this); }
  ~LayoutHold() override { release(); }
  // Runs twice when the test releases the hold itself, as the destructor calls it again. The
  // pointer is cleared the first time, so the second call does nothing.
  void release() {
    if (m_layout) m_layout->removeEventFilter(this);
    m_layout = nullptr;
  }
  int held = 0;

 protected:
  // Returning true keeps the event from the layout, so no layout step runs. The timer goes on
  // firing, and the growing count shows how many steps were held back. Other events pass through.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Timer) return false;
    ++held;
    return true;
  }

 private:
  // Becomes null by itself if the document destroys its layout first, so release() does not touch
  // a deleted object.
  QPointer<QObject> m_layout;
};

// Marking is a change, and a change lays out at once what the layout of a long text has not reached:
// the pass waits for the layout to get to the end by itself, then marks what a whole pass would.
TEST_F(WorldNodeScanTest, ALongSceneIsMarkedOnceItsLayoutIsDoneWithoutForcingIt) {
  WorldFixture f(qvtest::longStoredScene(200));
  f.world->list = std::vector<WorldNode>{worldNode(kMary, QStringLiteral("Thistle")), worldNode(kAnna, QStringLiteral("Amber Quay"))};
  DocumentEditor& e = f.openReady();
  WorldNodeMentionScanner& scanner = WorldFixture::scanner(e);
  RichTextEditor& c = WorldFixture::controller(e);
  int finished = 0;
  QObject::connect(&scanner, &WorldNodeMentionScanner::scanFinished, &scanner, [&](const Uuid& id) {
    if (id == kSceneId) ++finished;
  });
  const auto marked = [&] {
    int count = 0;
    for (const DeltaOp& op : c.delta().ops())
      if (op.attributes.find(kWorldNodeAttribute)) ++count;
    return count;
  };
  // Installed after the scene is open, since the filter belongs to the layout of the document the
  // editor holds now.
  LayoutHold hold(c.document()->documentLayout());
  // If the layout were already complete, the pass would have nothing to wait for and the rest of
  // the test would prove nothing.
  ASSERT_FALSE(c.isLaidOut()) << "the scene must still be being laid out";
  f.clock.advance(800ms);
  ASSERT_TRUE(scanner.isScanning(kSceneId));
  // Many of the layout's steps go by, held: the pass marks nothing and lays nothing out meanwhile.
  ASSERT_TRUE(pumpUntil([&] { return hold.held >= 200 || c.isLaidOut() || marked() > 0; }));
  EXPECT_FALSE(c.isLaidOut());
  EXPECT_EQ(marked(), 0);
  EXPECT_TRUE(scanner.isScanning(kSceneId));
  hold.release();
  // Layout and marking of the long text now run in real time, hence the longer limit.
  ASSERT_TRUE(pumpUntil([&] { return finished == 1; }, 30s));
  EXPECT_TRUE(c.isLaidOut());
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  const QString stepwise = WorldFixture::content(e);
  const size_t reported = f.lastReport().at("mentions").size();
  EXPECT_GT(marked(), 200);
  // As in the stepwise test, a whole pass over the finished text must find nothing to change. The
  // reports are compared by their number of mentions here, not entry by entry.
  scanner.applyAnnotations(kSceneId);
  ASSERT_TRUE(WorldFixture::reportsDone(e));
  EXPECT_EQ(WorldFixture::content(e), stepwise);
  EXPECT_EQ(f.lastReport().at("mentions").size(), reported);
}

}  // namespace
}  // namespace qv::test
