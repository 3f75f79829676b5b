// The review and history panel over the server double: which target it reads and writes, what it
// sends, and how replies, resolving and stored snapshots look.

#include "studio/screenplay/screenplay_review_panel.h"

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/services/text_clipboard.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"

#include <optional>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// The ids are fixed so that requests and stored rows can be compared with them. kUnsavedId appears
// in no block list that the tests pass to the panel, so as an active block it is one the panel has
// no record of.
const Uuid kReviewedDocumentId = fixedId("5c000000-0000-4000-8000-000000000001");
const Uuid kHeadingId = fixedId("b1000000-0000-4000-8000-000000000001");
const Uuid kDialogueId = fixedId("b2000000-0000-4000-8000-000000000002");
const Uuid kUnsavedId = fixedId("b9000000-0000-4000-8000-000000000009");

// Stands in for the system clipboard and keeps each copied text in order, so a test can check both
// how many copies were made and what each one held.
class RecordingClipboard : public TextClipboard {
 public:
  QStringList copied;
  QCoro::Task<void> setText(QString text) override {
    copied << text;
    co_return;
  }
};

// Each block gets sort order 0, so the order of a list built from these is simply the order of the
// vector. The metadata is JSON text held as a string, not a parsed value, which is why it shows up
// escaped inside a snapshot payload.
ScreenplayBlock block(Uuid id, const char* type, const char* text, std::optional<QString> metadata = {}) {
  ScreenplayBlock b{};
  b.id = id;
  b.documentId = kReviewedDocumentId;
  b.sortOrder = 0;
  b.elementType = QString::fromUtf8(type);
  b.text = QString::fromUtf8(text);
  b.metadataJson = std::move(metadata);
  b.createdAt = Timestamp::fromMillis(1);
  return b;
}

// The pair covers both payload cases: the heading has metadata, the dialogue has none and must
// come out as null. The quotes in the dialogue text also have to survive escaping.
std::vector<ScreenplayBlock> twoBlocks() {
  return {block(kHeadingId, "sceneHeading", "INT. FERRY - NIGHT", QStringLiteral(R"({"status":"draft"})")),
          block(kDialogueId, "dialogue", "Hold \"on\".")};
}

// Builds a note locally, without the server. It serves as the draft in noted() and as direct input
// for threadLine(). The creation time ends in .123 seconds; the resolve time lies about 100
// seconds later, so a line showing the wrong one of the two would differ.
CreativeReviewThread thread(const char* body, std::optional<Uuid> parentId = {}, bool resolved = false,
                            std::optional<QString> penName = QStringLiteral("Ada Quill")) {
  CreativeReviewThread t{};
  t.target = ScreenplayReviewPanel::targetFor(kProjectId, kReviewedDocumentId, kDialogueId);
  t.authorProfileId = kProfileId;
  t.authorPenName = std::move(penName);
  t.parentId = parentId;
  t.body = QString::fromUtf8(body);
  t.createdAt = Timestamp::fromMicros(1'700'000'000'123'000);
  if (resolved) t.resolvedAt = Timestamp::fromMillis(1'700'000'100'000);
  return t;
}

// The target is the whole document, since no block id is passed. snapshot() takes only the target
// from this value, so the digest, author and time set here are not part of what it sends.
CreativeRevision revision(const char* title, const QString& payload) {
  CreativeRevision r{};
  r.target = ScreenplayReviewPanel::targetFor(kProjectId, kReviewedDocumentId, std::nullopt);
  r.title = QString::fromUtf8(title);
  r.payload = payload;
  r.digest = QStringLiteral("d");
  r.authorProfileId = kProfileId;
  r.kind = CreativeRevisionKind::manual;
  r.createdAt = Timestamp::fromMicros(1'700'000'000'000'456);
  return r;
}

// The review notes and snapshots of the manuscript fixture's project on the local server, written by
// the author ("Ada Quill") through its own calls. Faults only: the double fails a call.
struct ReviewFixture : ManuscriptFixture {
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  // Messages passed to the user error reporter, in order. Tests wait for the first one to know
  // that a failing call has finished, and expect the list to be empty after calls that should
  // succeed.
  QStringList reported;
  // Optional because it is filled in the constructor body. Its callback writes to reported, so it
  // is declared after that list and therefore destroyed before it.
  std::optional<UserErrorReporterScope> reporter;
  QWidget window;
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);

  ReviewFixture() {
    // The cast pointer shares ownership with the clipboard member, so the tests read back the same
    // object that code under the provider writes to.
    extraOverrides.push_back(textClipboardProvider.overrideWith(
        [this](state::Ref&) { return std::static_pointer_cast<TextClipboard>(clipboard); }));
    restart();
    backing.setPenName(QStringLiteral("Ada Quill"));
    // These methods are routed with no handler of their own. LoadFailuresShowInPlace later routes
    // listThreads again with a handler that returns a 500.
    for (const char* method : {"listThreads", "listRevisions", "createThread", "reply", "resolve", "createRevision"})
      backing.route(QStringLiteral("creativeReview"), QString::fromLatin1(method), {});
    reporter.emplace([this](QObject*, const QString& message) { reported << message; });
    window.resize(900, 700);
    window.show();
  }
  // A note on the block (none: on the document), as the server stored it.
  CreativeReviewThread noted(const char* body, std::optional<Uuid> blockId = kDialogueId) {
    // thread() aims at the dialogue block, so the target is replaced here; without a block id it
    // becomes the document. The returned note is the server's version, whose id replied() and
    // resolved() need.
    CreativeReviewThread draft = thread(body);
    draft.target = ScreenplayReviewPanel::targetFor(kProjectId, kReviewedDocumentId, blockId);
    // Calls made through backing change the store but do not appear in server.callsOf(). The tests
    // rely on this: after setup has resolved one note this way, the panel's own resolve request is
    // still counted as the first.
    return fromJson<CreativeReviewThread>(*backing.call(QStringLiteral("creativeReview"), QStringLiteral("createThread"),
                                                        Json{{"draft", toJson(draft)}}));
  }
  // Sends just the parent's id and the body. The reply carries no target of its own in the
  // request.
  CreativeReviewThread replied(const CreativeReviewThread& to, const char* body) {
    return fromJson<CreativeReviewThread>(*backing.call(QStringLiteral("creativeReview"), QStringLiteral("reply"),
                                                        Json{{"parentId", to.id.toString().toStdString()}, {"body", body}}));
  }
  // Marks the note as resolved and returns the updated row. The panel's reopen button sends the
  // same call with resolved set to false.
  CreativeReviewThread resolved(const CreativeReviewThread& t) {
    return fromJson<CreativeReviewThread>(*backing.call(QStringLiteral("creativeReview"), QStringLiteral("resolve"),
                                                        Json{{"threadId", t.id.toString().toStdString()}, {"resolved", true}}));
  }
  CreativeRevision snapshot(const char* title, const QString& payload) {
    const CreativeRevision r = revision(title, payload);
    return fromJson<CreativeRevision>(*backing.call(
        QStringLiteral("creativeReview"), QStringLiteral("createRevision"),
        Json{{"target", toJson(r.target)}, {"title", title}, {"payload", payload.toStdString()}, {"summary", nullptr},
             {"notes", nullptr}, {"kind", "manual"}}));
  }
  // Reads the rows straight from the store rather than through listThreads. That returns notes for
  // all targets and adds nothing to the recorded calls.
  std::vector<CreativeReviewThread> storedThreads() {
    std::vector<CreativeReviewThread> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("CreativeReviewThread")))
      out.push_back(fromJson<CreativeReviewThread>(row.json()));
    return out;
  }
  std::vector<CreativeRevision> storedRevisions() {
    std::vector<CreativeRevision> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("CreativeRevision"))) out.push_back(fromJson<CreativeRevision>(row.json()));
    return out;
  }

  // The panel has the window as its Qt parent but is owned by the returned pointer. It has to be
  // destroyed before the window, or both would delete it; the tests ensure this by declaring the
  // panel after the fixture.
  std::unique_ptr<ScreenplayReviewPanel> panel(std::optional<Uuid> blockId, std::vector<ScreenplayBlock> blocks) {
    auto p = std::make_unique<ScreenplayReviewPanel>(ref(), kProjectId, kReviewedDocumentId, blockId, std::move(blocks), &window);
    p->resize(400, 650);
    p->show();
    return p;
  }
  // Waits until both lists for the panel's current target have stopped loading, which includes
  // ending in an error. Call it again after setInputs() changes the target, because the providers
  // are keyed by it. The widgets may follow a little later, so tests wait separately for rows and
  // messages.
  bool loaded(const ScreenplayReviewPanel& p) {
    return pumpUntil([&] {
      return !c().read(creativeThreadsProvider(p.target())).isLoading() &&
             !c().read(creativeRevisionsProvider(p.target())).isLoading();
    });
  }
  // Parses the newest recorded request of the method. At least one must exist, since back() on an
  // empty list is undefined; tests wait for the call or for its effect first.
  Json lastCall(const char* method) { return parseJson(server.callsOf("creativeReview", method).back().raw); }
  // Null while no dialog is open, so tests use it to wait for closing as well as for opening.
  OverlayDialog* topDialog() { return DialogHost::of(&window)->topDialog(); }
};

TEST(ScreenplayReviewPanel, TimesAndPayloadsReadTheWayTheyAreStored) {
  struct TimeCase {
    std::int64_t micros;
    const char* expected;
  };
  // The suite runs in UTC, so local time is UTC here.
  const TimeCase times[] = {{1'700'000'000'000'000, "2023-11-14 22:13:20.000"},
                            {1'700'000'000'123'000, "2023-11-14 22:13:20.123"},
                            {1'700'000'000'123'045, "2023-11-14 22:13:20.123045"},
                            {1'700'000'000'000'400, "2023-11-14 22:13:20.000400"}};
  // The fraction has three digits when the time is a whole number of milliseconds and six
  // otherwise: 123'000 microseconds give .123, 123'045 give .123045, and 400 give .000400 with the
  // leading zeros kept.
  for (const TimeCase& t : times) {
    SCOPED_TRACE(t.expected);
    EXPECT_EQ(ScreenplayReviewPanel::localTimeText(Timestamp::fromMicros(t.micros)), t.expected);
  }
  EXPECT_EQ(ScreenplayReviewPanel::prettyPayload(QStringLiteral(R"([{"a":1,"b":[true,null]}])")),
            "[\n  {\n    \"a\": 1,\n    \"b\": [\n      true,\n      null\n    ]\n  }\n]");
  EXPECT_EQ(ScreenplayReviewPanel::prettyPayload(QStringLiteral("[]")), "[]");
  // Text that does not parse as JSON comes back unchanged instead of raising an error or turning
  // empty, so a damaged snapshot can still be shown and copied.
  EXPECT_EQ(ScreenplayReviewPanel::prettyPayload(QStringLiteral("not {json")), "not {json");
  // The line joins pen name, creation time and state. Without a pen name its separator goes too,
  // so the line starts with the time.
  EXPECT_EQ(ScreenplayReviewPanel::threadLine(thread("x")), "Ada Quill \u00B7 2023-11-14 22:13:20.123 \u00B7 Open");
  // A note without its writer's pen name, which the server never sends (it stamps the writer's), names nobody.
  EXPECT_EQ(ScreenplayReviewPanel::threadLine(thread("x", {}, true, std::nullopt)),
            "2023-11-14 22:13:20.123 \u00B7 Resolved");
}

TEST(ScreenplayReviewPanel, FollowsTheActiveBlockAndKeepsItsTargetWhileTheIdsStay) {
  ReviewFixture f;
  f.noted("Cut this line.");
  f.noted("Whole script note.", std::nullopt);
  auto panel = f.panel(std::nullopt, twoBlocks());
  ASSERT_TRUE(f.loaded(*panel));
  EXPECT_EQ(panel->scopeLabel()->text(), "Document");
  EXPECT_EQ(panel->target().nodeType, CreativeNodeType::document);
  EXPECT_EQ(panel->target().assetType, CreativeAssetType::screenplay);
  EXPECT_EQ(panel->target().assetId, kReviewedDocumentId);
  // The document's notes hold its blocks' notes too, as the server lists them.
  ASSERT_TRUE(pumpUntil([&] { return panel->threadRows().size() == 2; })) << panel->threadRows().size();
  // The bodies are sorted before comparing, so this check does not depend on the order in which
  // the rows are listed.
  QStringList bodies;
  for (auto* row : panel->threadRows()) bodies << row->body();
  bodies.sort();
  EXPECT_EQ(bodies, (QStringList{"Cut this line.", "Whole script note."}));

  // Making the dialogue block active moves the target from document to block. The label takes the
  // element type from the block in the list whose id matches.
  panel->setInputs(kProjectId, kReviewedDocumentId, kDialogueId, twoBlocks());
  EXPECT_EQ(panel->scopeLabel()->text(), "Active block \u00B7 dialogue");
  EXPECT_EQ(panel->target(), ScreenplayReviewPanel::targetFor(kProjectId, kReviewedDocumentId, kDialogueId));
  ASSERT_TRUE(f.loaded(*panel));
  // The document's own note has to disappear: a block target lists just that block's notes.
  // Waiting for the body as well as the count makes sure it is the right one that stays.
  ASSERT_TRUE(pumpUntil([&] { return panel->threadRows().size() == 1 && panel->threadRows()[0]->body() == "Cut this line."; }));
  const Json asked = f.lastCall("listThreads")["target"];
  EXPECT_EQ(asked["nodeType"], "block");
  EXPECT_EQ(asked["nodeId"], kDialogueId.toString().toStdString());

  // New blocks with the same ids: the same target, no second load.
  const auto listed = f.server.callsOf("creativeReview", "listThreads").size();
  // The block's type and text change while project, document and block ids stay the same. The
  // label must follow the new type, but the target stays equal, so the rows and the request count
  // must not move.
  panel->setInputs(kProjectId, kReviewedDocumentId, kDialogueId, {block(kDialogueId, "action", "Changed.")});
  EXPECT_EQ(panel->scopeLabel()->text(), "Active block \u00B7 action");
  EXPECT_EQ(panel->threadRows().size(), 1);  // still shown: nothing started loading again
  EXPECT_EQ(panel->commentsMessage(), "");
  EXPECT_EQ(f.server.callsOf("creativeReview", "listThreads").size(), listed);

  // A block the saved record does not hold yet: the header says "Document", comments go to the block.
  panel->setInputs(kProjectId, kReviewedDocumentId, kUnsavedId, twoBlocks());
  EXPECT_EQ(panel->scopeLabel()->text(), "Document");
  // The spaces and the line break around the text check the trimming. The field is cleared once
  // the comment has been sent, and the next wait uses that as its signal.
  panel->commentField()->setPlainText(QStringLiteral("  On the new block \n"));
  panel->sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->commentField()->toPlainText().isEmpty(); }));
  const Json draft = f.lastCall("createThread")["draft"];
  EXPECT_EQ(draft["body"], "On the new block");
  EXPECT_EQ(draft["target"]["nodeType"], "block");
  EXPECT_EQ(draft["target"]["nodeId"], kUnsavedId.toString().toStdString());
  EXPECT_TRUE(f.reported.isEmpty());
  // Counts instead of stopping at the first match, so that a comment stored twice would fail the
  // test.
  int onNewBlock = 0;
  for (const CreativeReviewThread& t : f.storedThreads())
    if (t.body == "On the new block" && t.target.nodeId == kUnsavedId && t.authorPenName == "Ada Quill") ++onNewBlock;
  EXPECT_EQ(onNewBlock, 1) << "the server holds the note on the block, by its author";
}

TEST(ScreenplayReviewPanel, CommentsAreSentTrimmedAndAFailureKeepsTheText) {
  ReviewFixture f;
  auto panel = f.panel(kHeadingId, twoBlocks());
  ASSERT_TRUE(f.loaded(*panel));
  EXPECT_EQ(panel->commentsMessage(), "No comments on this target yet.");
  EXPECT_EQ(panel->historyMessage(), "No snapshots yet.");

  // A comment of nothing but whitespace is dropped before any request is made; the call count
  // further down proves it.
  panel->commentField()->setPlainText(QStringLiteral(" \n\t "));
  panel->addComment();
  // Makes the next createThread call fail with a 500, so it must be set before the real comment is
  // added.
  f.server.expect("creativeReview", "createThread", Reply::statusOnly(500));
  panel->commentField()->setPlainText(QStringLiteral("Too long."));
  panel->addComment();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
  EXPECT_TRUE(f.reported[0].startsWith("Error adding comment: ")) << f.reported[0].toStdString();
  // After a failure the text stays in the field, so the user can try again without typing it anew.
  EXPECT_EQ(panel->commentField()->toPlainText(), "Too long.");
  ASSERT_EQ(f.server.callsOf("creativeReview", "createThread").size(), 1);  // the blank one never went
  EXPECT_EQ(f.lastCall("createThread")["draft"]["body"], "Too long.");
  // The 500 takes the place of the store's own answer, so no note may have been written.
  EXPECT_TRUE(f.storedThreads().empty());
}

TEST(ScreenplayReviewPanel, SnapshotsStoreTheSavedBlocksInTokenOrder) {
  ReviewFixture f;
  auto panel = f.panel(std::nullopt, {});
  ASSERT_TRUE(f.loaded(*panel));
  // A blank name falls back to "Manual snapshot", and an empty block list still makes a valid
  // snapshot whose payload is "[]".
  panel->snapshotNameField()->setText(QStringLiteral("   "));
  panel->snapshotButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("creativeReview", "createRevision").size() == 1; }));
  Json sent = f.lastCall("createRevision");
  EXPECT_EQ(sent["payload"], "[]");
  EXPECT_EQ(sent["title"], "Manual snapshot");
  EXPECT_EQ(sent["target"]["nodeType"], "document");
  EXPECT_EQ(panel->snapshotNameField()->text(), "   ");  // the field keeps its text

  EXPECT_EQ(panel->snapshotNameField()->placeholderText(), "Snapshot name");
  // The heading is now the active block, yet the payload must hold both blocks: a snapshot covers
  // the full list, not just the active one.
  panel->setInputs(kProjectId, kReviewedDocumentId, kHeadingId, twoBlocks());
  panel->snapshotNameField()->setText(QStringLiteral(" Before the storm "));
  panel->createSnapshot();
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("creativeReview", "createRevision").size() == 2; }));
  sent = f.lastCall("createRevision");
  EXPECT_EQ(sent["title"], "Before the storm");
  // Compared as exact text, so key order and compact spacing count. The keys come as elementType,
  // text, metadataJson, not alphabetically. Metadata is stored as a string with its quotes
  // escaped, and missing metadata is written as null rather than left out.
  EXPECT_EQ(sent["payload"],
            R"([{"elementType":"sceneHeading","text":"INT. FERRY - NIGHT","metadataJson":"{\"status\":\"draft\"}"},)"
            R"({"elementType":"dialogue","text":"Hold \"on\".","metadataJson":null}])");

  // The snapshots the server holds, titled and with the blocks in token order.
  std::vector<CreativeRevision> held = f.storedRevisions();
  ASSERT_EQ(held.size(), 2u);
  // Sorting by title gives fixed positions whatever order the store returns: "Before the storm"
  // comes ahead of "Manual snapshot".
  std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.title < b.title; });
  EXPECT_EQ(held[0].title, "Before the storm");
  EXPECT_EQ(held[0].payload, jsonToQString(sent["payload"].get<std::string>()));
  EXPECT_EQ(held[1].title, "Manual snapshot");

  // The name field still holds its text, so this repeats the same snapshot with a failing reply.
  // The error must be reported and the store must stay at two.
  f.server.expect("creativeReview", "createRevision", Reply::statusOnly(500));
  panel->createSnapshot();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
  EXPECT_TRUE(f.reported[0].startsWith("Error creating snapshot: "));
  EXPECT_EQ(f.storedRevisions().size(), 2u);
}

TEST(ScreenplayReviewPanel, RepliesHaveNoButtonsAndTopLevelThreadsReplyAndResolve) {
  ReviewFixture f;
  // Leaves three rows on the dialogue block: an open note, its reply directly below it, and a
  // resolved note. The checks below use these positions.
  const CreativeReviewThread open = f.noted("Why the ferry?");
  f.replied(open, "Because of the storm.");
  const CreativeReviewThread done = f.resolved(f.noted("Typo fixed."));
  auto panel = f.panel(kDialogueId, twoBlocks());
  ASSERT_TRUE(f.loaded(*panel));
  ASSERT_TRUE(pumpUntil([&] { return panel->threadRows().size() == 3; }));
  const auto rows = panel->threadRows();
  // Names the buttons by their tooltips, in order. The clicks further down depend on that order: 0
  // is Reply, 1 is Resolve or Reopen.
  const auto tooltips = [](ReviewThreadRow* row) {
    QStringList tips;
    for (QToolButton* b : row->buttons()) tips << b->toolTip();
    return tips;
  };
  EXPECT_EQ(tooltips(rows[0]), (QStringList{"Reply", "Resolve"}));
  EXPECT_EQ(tooltips(rows[1]), QStringList{});
  EXPECT_EQ(tooltips(rows[2]), (QStringList{"Reply", "Reopen"}));
  EXPECT_EQ(rows[0]->indent(), 0);
  // A reply is set in by 20 under its thread, while a top-level note starts at 0.
  EXPECT_EQ(rows[1]->indent(), 20);
  EXPECT_TRUE(rows[1]->line().startsWith("Ada Quill \u00B7 ")) << rows[1]->line().toStdString();
  EXPECT_TRUE(rows[1]->line().endsWith(" \u00B7 Open")) << rows[1]->line().toStdString();

  // Reopening can change the list of rows, so the rows fetched earlier are not used after this
  // click; later steps ask the panel for them again.
  rows[2]->buttons()[1]->click();  // reopen
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("creativeReview", "resolve").size() == 1; }));
  EXPECT_EQ(f.lastCall("resolve")["resolved"], false);
  EXPECT_EQ(f.lastCall("resolve")["threadId"], done.id.toString().toStdString());
  // The recorded request shows only what was sent. This waits for its effect: the resolve time of
  // the stored note must be gone.
  ASSERT_TRUE(pumpUntil([&] {
    for (const CreativeReviewThread& t : f.storedThreads())
      if (t.id == done.id) return !t.resolvedAt.has_value();
    return false;
  })) << "the server holds it open again";

  // A reply of blanks is not sent; a real one is, trimmed, under its thread.
  ASSERT_TRUE(pumpUntil([&] { return panel->threadRows().size() == 3; }));
  panel->threadRows()[0]->buttons()[0]->click();
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ReviewReplyDialog*>(f.topDialog()) != nullptr; }));
  auto* dialog = qobject_cast<ReviewReplyDialog*>(f.topDialog());
  // Submitting blanks closes the dialog without sending anything. The later checks prove it:
  // exactly one reply call is recorded, and its body is "Agreed.".
  dialog->replyField()->setPlainText(QStringLiteral("   "));
  dialog->findChild<QPushButton*>("submit-review-reply")->click();
  // The first dialog has to be gone before the second is opened, or the next wait would find the
  // old one.
  ASSERT_TRUE(pumpUntil([&] { return f.topDialog() == nullptr; }));

  // Opens the dialog through the method directly, where the first one was opened by the row's
  // button.
  panel->replyTo(open);
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ReviewReplyDialog*>(f.topDialog()) != nullptr; }));
  dialog = qobject_cast<ReviewReplyDialog*>(f.topDialog());
  dialog->replyField()->setPlainText(QStringLiteral("  Agreed.\n"));
  dialog->findChild<QPushButton*>("submit-review-reply")->click();
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("creativeReview", "reply").size() == 1; }));
  EXPECT_EQ(parseJson(f.server.callsOf("creativeReview", "reply")[0].raw)["body"], "Agreed.");
  EXPECT_EQ(f.lastCall("reply")["parentId"], open.id.toString().toStdString());
  EXPECT_TRUE(f.reported.isEmpty());
  // The store holds two replies although one call was recorded, because the first was written by
  // the fixture during setup.
  QStringList replies;
  for (const CreativeReviewThread& t : f.storedThreads())
    if (t.parentId == open.id) replies << t.body;
  replies.sort();
  EXPECT_EQ(replies, (QStringList{"Agreed.", "Because of the storm."}));
}

TEST(ScreenplayReviewPanel, StoredSnapshotsShowPrettyAndCopyThroughTheClipboard) {
  ReviewFixture f;
  // Created before "Act one", so it must come second in a list that shows the newest first. The
  // returned values are kept because the server sets the creation time that the list and dialog
  // display.
  const CreativeRevision broken = f.snapshot("Broken", QStringLiteral("{not json"));
  const CreativeRevision actOne =
      f.snapshot("Act one", QStringLiteral(R"([{"elementType":"action","text":"Fog.","metadataJson":null}])"));
  auto panel = f.panel(std::nullopt, {});
  ASSERT_TRUE(f.loaded(*panel));
  ASSERT_TRUE(pumpUntil([&] { return panel->revisionList()->count() == 2; }));
  EXPECT_EQ(panel->revisionList()->item(0)->text(),
            "Act one\nManual \u00B7 " + ScreenplayReviewPanel::localTimeText(actOne.createdAt)) << "the newest first";

  panel->openRevision(actOne);
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ReviewRevisionDialog*>(f.topDialog()) != nullptr; }));
  auto* dialog = qobject_cast<ReviewRevisionDialog*>(f.topDialog());
  // Formatting adds line breaks and two-space indents but keeps the stored key order, with text
  // ahead of metadataJson.
  const QString pretty =
      "[\n  {\n    \"elementType\": \"action\",\n    \"text\": \"Fog.\",\n    \"metadataJson\": null\n  }\n]";
  // "Manual snapshot" is the label for the kind here, not the title, which is "Act one". With
  // summary and notes null, only a blank line separates the time from the payload.
  EXPECT_EQ(dialog->shownText(), "Manual snapshot\n" + ScreenplayReviewPanel::localTimeText(actOne.createdAt) + "\n\n" + pretty);
  // The button copies the formatted text that the dialog shows, not the compact payload as stored.
  dialog->findChild<QPushButton*>("copyRevisionPayload")->click();
  ASSERT_TRUE(pumpUntil([&] { return f.clipboard->copied.size() == 1; }));
  EXPECT_EQ(f.clipboard->copied[0], pretty);
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText() == "Snapshot payload copied"; }));
  dialog->closeWithoutResult();

  panel->openRevision(broken);
  // Checks the payload as well as the type, because the first dialog has the same type and could
  // otherwise be taken for the new one.
  ASSERT_TRUE(pumpUntil([&] {
    auto* d = qobject_cast<ReviewRevisionDialog*>(f.topDialog());
    return d && d->prettyPayload() == "{not json";
  }));
  qobject_cast<ReviewRevisionDialog*>(f.topDialog())->copyPayload();
  ASSERT_TRUE(pumpUntil([&] { return f.clipboard->copied.size() == 2; }));
  // The unparsable payload is copied exactly as stored, the same text the dialog shows.
  EXPECT_EQ(f.clipboard->copied[1], "{not json");
}

TEST(ScreenplayReviewPanel, LoadFailuresShowInPlace) {
  ReviewFixture f;
  // Set before the panel is created, so that its first load already fails. The handler answers
  // each listThreads call with a 500, unlike expect(), which the other tests use to fail a single
  // call.
  f.backing.route(QStringLiteral("creativeReview"), QStringLiteral("listThreads"),
                  [](const FakeServer::Call&) { return std::optional(Reply::statusOnly(500)); });
  auto panel = f.panel(kHeadingId, twoBlocks());
  ASSERT_TRUE(f.loaded(*panel));
  ASSERT_TRUE(pumpUntil([&] { return panel->commentsMessage().startsWith("Unable to load comments: "); }));
  // Some detail must follow the prefix; its wording is left open.
  EXPECT_GT(panel->commentsMessage().size(), QStringLiteral("Unable to load comments: ").size());
  EXPECT_TRUE(panel->threadRows().isEmpty());
  // Comments and history load separately, so a failure in one must leave the other with its normal
  // empty message.
  EXPECT_EQ(panel->historyMessage(), "No snapshots yet.");
}

}  // namespace
}  // namespace qv::test
