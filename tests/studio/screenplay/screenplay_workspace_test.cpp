/*
 * Runs a screenplay workspace widget against a local server, a cache and a clock that moves when a
 * test advances it, and checks what is saved, when, and over which earlier script. A typical test
 * opens the document, changes the script through the editor controller, reports it with
 * scriptChanged(), and then advances the clock, calls saveNow() or flushes as a closing tab does.
 * It pumps the event loop until the save status or the count of server calls settles, then reads
 * the sent request, the stored document and the status label. Further tests cover refused and
 * offline saves, stored block ids, metadata, the side panels and export.
 */
#include "studio/screenplay/screenplay_workspace.h"

#include "studio/screenplay/screenplay_beat_board.h"
#include "studio/screenplay/screenplay_panel_seams.h"
#include "studio/screenplay/screenplay_review_panel.h"
#include "studio/screenplay/screenplay_statistics_bar.h"
#include "studio/screenplay/script_editor_controller.h"
#include "studio/screenplay/script_outline.h"
#include "studio/screenplay/season_board.h"
#include "studio/screenplay/series_bible_panel.h"
#include "tests/studio/screenplay/screenplay_fixture.h"
#include "tests/support/recording_editor_registry.h"

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;
using qvtest::pumpUntil;
using namespace std::chrono_literals;
using Status = ScreenplayWorkspace::SaveStatus;

using RecordingRegistry = qvtest::RecordingEditorRegistry;

// Equals the tab id that open() builds for kDocumentId. The closing tests look the workspace up in
// the registry by this string, so the two must be formed alike.
const QString kTab = QStringLiteral("screenplayDocument:") + kDocumentId.toString();

// The local server keeps the document, its seasons and its title page (screenplay_fixture.h). Faults
// only: a save answered 503, saves held back a while.

struct WorkspaceFixture : ScreenplayFixture {
  // Declared before the workspace, which holds a pointer to it: members are destroyed in reverse
  // order, so the workspace can still take itself off the registry when the fixture ends.
  RecordingRegistry registry;
  std::unique_ptr<ScreenplayWorkspace> workspace;
  // The script both sides start from. Tests also compute the first expected revision token from
  // it, so it has to stay equal to what was stored.
  std::vector<ScreenplayBlock> blocks{storedBlock("sceneHeading", "EXT. PIER - NIGHT", 0),
                                      storedBlock("action", "Gulls wheel overhead.", 1)};

  // With cached false the document is stored on neither side, and the test sets up the state it
  // needs.
  explicit WorkspaceFixture(bool cached = true) {
    serveScreenplays();
    if (cached) keep(screenplay(blocks));
  }
  // The document as both the server and the cache hold it.
  void keep(const ScreenplayDocument& d) {
    // Both copies must agree: a save carries the token of the script it was made over, and the
    // server refuses it when that token does not fit the script it holds.
    storeOnServer(d);
    cacheDocument(d);
  }
  // Opens a document and waits until its script can be edited. A second call builds the new
  // workspace before the old one is destroyed, and references taken from the old one dangle
  // afterwards.
  ScreenplayWorkspace& open(Uuid id = kDocumentId) {
    workspace = std::make_unique<ScreenplayWorkspace>(ref(), id, QStringLiteral("screenplayDocument:") + id.toString(),
                                                      &registry);
    workspace->resize(1200, 800);
    workspace->show();
    // The controller stays null until the document has loaded, and for good if it cannot be
    // opened. Tests of such documents therefore construct the workspace themselves instead of
    // waiting here.
    EXPECT_TRUE(pumpUntil([&] { return workspace->controller() != nullptr; }));
    return *workspace;
  }
  // Dereferences without a check, so it may be used only after open() has succeeded.
  ScriptEditorController& controller() { return *workspace->controller(); }
  QString firstId() { return controller().document().blocks().front().id(); }
  // What the editor reports after a keystroke.
  void type(const QString& text) {
    // Replaces the whole text of the first block rather than adding to it. The document must hold
    // the new text before scriptChanged() runs, as that call carries no text itself.
    controller().replaceText(firstId(), text);
    workspace->scriptChanged();
  }
  QString statusText() { return workspace->documentPanel()->findChild<QLabel*>("screenplaySaveStatus")->text(); }
  // Returns at once if the status is already saved, so a test has to make a change first; type()
  // moves the status to unsaved before it returns.
  bool saved() { return pumpUntil([&] { return workspace->saveStatus() == Status::saved; }); }
  // A save of the first block as `text`, whose answer the network holds back a while, on its way.
  // A second author's save of the document, through the server's own call.
  void saveElsewhere(const char* text) {
    // Stores a script of one action block, so firstOnServer() then reads the given text. The call
    // passes no expectedRevisionToken and must still succeed. A failed ASSERT here ends this
    // helper, not the test that called it.
    const QString other = coAuthor();
    ASSERT_FALSE(other.isEmpty());
    Json args = Json::object();
    args["documentId"] = kDocumentId.toString().toStdString();
    args["blocks"] = Json::array({toJson(storedBlock("action", text, 0))});
    args["now"] = clock.now().toIso().toStdString();
    ASSERT_TRUE(backing().callAs(other, QStringLiteral("screenplay"), QStringLiteral("saveBlocks"), args));
  }
  // The newer script arrives live (a server notice): the document loads again from the server.
  bool reloadFromServer() {
    // Counted before the reload is asked for: the provider may still hold the old document, which
    // has data too, so only a further getDocument call shows that the answer is a new one.
    const int before = calls("getDocument");
    reloadScreenplayDocument(ref(), kDocumentId);
    return pumpUntil([&] {
      const auto& document = ref().read(screenplayDocumentProvider(std::optional<Uuid>(kDocumentId)));
      return calls("getDocument") > before && document.hasData() && !document.isLoading();
    });
  }
  // The choice between the two scripts, once it shows.
  QuorvantaDialog* conflictDialog() {
    // Polls because the dialog opens only after the refusal has come back. The cast gives null
    // while no dialog is on top, and the object name tells this dialog from others of the same
    // type.
    QuorvantaDialog* found = nullptr;
    pumpUntil([&] {
      found = qobject_cast<QuorvantaDialog*>(DialogHost::of(workspace.get())->topDialog());
      return found && found->objectName() == QStringLiteral("screenplayConflictDialog");
    });
    return found;
  }
  // Clicks the button whose label equals the answer exactly, then waits until no dialog is left on
  // top. Gives false when the dialog or the button is not there.
  bool choose(const QString& answer) {
    QuorvantaDialog* dialog = conflictDialog();
    if (!dialog) return false;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() != answer) continue;
      button->click();
      return pumpUntil([&] { return DialogHost::of(workspace.get())->topDialog() == nullptr; });
    }
    return false;
  }
  QString firstText() { return controller().document().blocks().front().text(); }
  QString firstOnServer() { return onServer()->blocks->at(0).text; }
  // The delay function is asked once per save and keeps its own flag: std::exchange yields true
  // the first time and false after that, so the first save is held back by 150 and later ones by
  // 0. On return the request has reached the server and its answer is still to come.
  bool startSlowSave(const QString& text) {
    backing().route(QStringLiteral("screenplay"), QStringLiteral("saveBlocks"), {}, {}, {},
                    [first = true]() mutable { return std::exchange(first, false) ? 150 : 0; });
    type(text);
    workspace->saveNow();
    // The count is absolute, so this has to be the first save the fixture sends.
    return pumpUntil([&] { return calls("saveBlocks") == 1; });
  }
};

// The changes fall at 0, 200 and 400 ms, and each restarts the wait. At 899 ms no save has gone
// out, though 500 ms have long passed since the first change; at 900 ms the single save starts.
TEST(ScreenplayWorkspace, ThreeQuickChangesSaveOnceHalfASecondAfterTheLast) {
  WorkspaceFixture f;
  auto& w = f.open();
  EXPECT_EQ(f.statusText(), "Saved");
  f.type("EXT. PIER");
  f.clock.advance(200ms);
  f.type("EXT. PIER - DAWN");
  f.clock.advance(200ms);
  f.type("EXT. PIER - DUSK");
  EXPECT_EQ(f.statusText(), "Unsaved changes");
  EXPECT_TRUE(w.hasUnsavedChanges());
  f.clock.advance(499ms);
  // Gives a save that started too early the chance to reach the server; without it the count of 0
  // would prove little.
  qvtest::flushEvents();
  EXPECT_EQ(f.calls("saveBlocks"), 0);
  f.clock.advance(1ms);
  EXPECT_EQ(f.statusText(), "Saving…");
  ASSERT_TRUE(f.saved());
  EXPECT_EQ(f.statusText(), "Saved");
  ASSERT_EQ(f.calls("saveBlocks"), 1);
  EXPECT_EQ(f.sent("saveBlocks")["blocks"][0]["text"], "EXT. PIER - DUSK");
  EXPECT_FALSE(w.hasUnsavedChanges());
}

TEST(ScreenplayWorkspace, AFailedSaveSaysSoAndTheNextChangeTriesAgain) {
  WorkspaceFixture f;
  f.open();
  // Answers one save with the failure. The save after it reaches the normal server and succeeds.
  f.server.expect("screenplay", "saveBlocks", ScreenplayFixture::Reply::statusOnly(503, "{}"));
  f.type("EXT. PIER - RAIN");
  f.clock.advance(500ms);
  ASSERT_TRUE(pumpUntil([&] { return f.workspace->saveStatus() == Status::failed; }));
  EXPECT_EQ(f.statusText(), "Save failed");
  EXPECT_EQ(f.controller().document().blocks().front().text(), "EXT. PIER - RAIN") << "the edit stays";
  EXPECT_TRUE(f.workspace->hasUnsavedChanges());

  // A new change takes the status from failed back to unsaved and starts the half-second wait
  // again.
  f.type("EXT. PIER - STORM");
  EXPECT_EQ(f.statusText(), "Unsaved changes");
  f.clock.advance(500ms);
  ASSERT_TRUE(f.saved());
  EXPECT_EQ(f.sent("saveBlocks")["blocks"][0]["text"], "EXT. PIER - STORM");
}

// Closes the tab 100 ms after the change, well inside the 500 ms wait, so the flush has to send
// the save that the timer has not sent yet.
TEST(ScreenplayWorkspace, AChangeJustBeforeTheTabClosesIsSaved) {
  WorkspaceFixture f;
  f.open();
  ASSERT_EQ(f.registry.dirtyAware.value(kTab), f.workspace.get());
  f.type("EXT. PIER - LAST LIGHT");
  f.clock.advance(100ms);
  // The workspace flushes, then destroys the tab.
  f.registry.dirtyAware.value(kTab)->flushPendingSaves();
  // Must follow the flush, which needs the workspace still alive and registered. The request is
  // seen only afterwards, so the save has to carry on without the widget.
  f.workspace.reset();
  EXPECT_TRUE(f.registry.dirtyAware.isEmpty());
  ASSERT_TRUE(pumpUntil([&] { return f.calls("saveBlocks") == 1; }));
  EXPECT_EQ(f.sent("saveBlocks")["blocks"][0]["text"], "EXT. PIER - LAST LIGHT");
  // Passes the moment at which the autosave of the same change would have been due; a timer left
  // running would show up as a second call.
  f.clock.advance(1s);
  qvtest::flushEvents();
  EXPECT_EQ(f.calls("saveBlocks"), 1);
}

TEST(ScreenplayWorkspace, SavesNeverOverlapAndASaveAskedForMeanwhileGoesOutOnceWithTheNewestScript) {
  WorkspaceFixture f;
  auto& w = f.open();
  // Read before the first save, because the cache takes over each saved script. The token of the
  // first request is checked against these blocks.
  const std::vector<ScreenplayBlock> before = f.cached()->blocks.value();
  ASSERT_TRUE(f.startSlowSave("ONE"));
  // Two saves are asked for while ONE is in flight. They merge into a single request that takes
  // the script as it stands when it is sent, so TWO never goes out by itself and THREE does.
  f.type("TWO");
  w.saveNow();
  f.type("THREE");
  w.saveNow();
  EXPECT_EQ(f.statusText(), "Saving…");
  qvtest::flushEvents();
  EXPECT_EQ(f.calls("saveBlocks"), 1) << "the second waits for the first";
  ASSERT_TRUE(f.saved());
  ASSERT_EQ(f.calls("saveBlocks"), 2);
  EXPECT_EQ(f.sent("saveBlocks", 0)["expectedRevisionToken"], screenplayRevisionToken(before).toStdString());
  // The second is made over what the first stored: the server, which checks its token, took it.
  EXPECT_TRUE(f.sent("saveBlocks", 1)["expectedRevisionToken"].is_string());
  EXPECT_EQ(f.sent("saveBlocks", 1)["blocks"][0]["text"], "THREE");
  EXPECT_EQ(f.onServer()->blocks->at(0).text, "THREE");
}

// The first save is still unanswered when the tab closes. The flush may not send beside it, so the
// newer text waits, and goes out after the workspace itself has been destroyed.
TEST(ScreenplayWorkspace, ClosingDuringASaveSendsTheNewestScriptAfterThatSave) {
  WorkspaceFixture f;
  f.open();
  ASSERT_TRUE(f.startSlowSave("ONE"));
  f.type("ONE MORE");
  f.registry.dirtyAware.value(kTab)->flushPendingSaves();
  f.workspace.reset();
  qvtest::flushEvents();
  EXPECT_EQ(f.calls("saveBlocks"), 1) << "never beside the save in flight";
  ASSERT_TRUE(pumpUntil([&] { return f.calls("saveBlocks") == 2; }));
  EXPECT_EQ(f.sent("saveBlocks", 1)["blocks"][0]["text"], "ONE MORE");
  // The call count can rise before the server has stored the script, so the stored text is waited
  // for separately.
  ASSERT_TRUE(pumpUntil([&] { return f.onServer()->blocks->at(0).text == "ONE MORE"; }));
}

TEST(ScreenplayWorkspace, ARemoteChangeReplacesTheScriptOnlyWhenNothingIsUnsaved) {
  WorkspaceFixture f;
  auto& w = f.open();
  // Someone else saves another script over the same document.
  f.saveElsewhere("Their version.");
  f.type("My unsaved heading");
  ASSERT_TRUE(f.reloadFromServer());
  // Lets the workspace handle the reloaded document, so that the check below would notice the edit
  // being replaced.
  qvtest::flushEvents();
  EXPECT_EQ(f.firstText(), "My unsaved heading");
  EXPECT_TRUE(w.hasUnsavedChanges()) << "live reload reports a conflict instead of reloading";

  // The save is made over the script the author was editing, which the server no longer holds: it is
  // refused, and the author chooses.
  f.clock.advance(500ms);
  // The half second has passed and the autosave was sent with the token of the first script. The
  // server holds theirs by now, so the answer is a refusal and the dialog opens.
  ASSERT_NE(f.conflictDialog(), nullptr);
  EXPECT_EQ(f.firstOnServer(), "Their version.") << "their script stays on the server";
  EXPECT_EQ(f.statusText(), "Save failed");
  ASSERT_TRUE(f.choose(QStringLiteral("Reload latest")));
  ASSERT_TRUE(pumpUntil([&] { return f.firstText() == "Their version."; }));
  EXPECT_FALSE(w.hasUnsavedChanges());
  EXPECT_EQ(f.statusText(), "Saved");

  // With nothing unsaved, the next remote change replaces the script.
  f.saveElsewhere("Their second version.");
  // Waits on the editor's text and not on the provider, since replacing the script is what is
  // being checked here.
  reloadScreenplayDocument(f.ref(), kDocumentId);
  ASSERT_TRUE(pumpUntil([&] { return f.firstText() == "Their second version."; }));
  // And the author's next edit is made over it.
  f.type("My heading over theirs");
  f.clock.advance(500ms);
  // Reaching saved means the server accepted the token, so the workspace now counts their second
  // version as the script it edits over.
  ASSERT_TRUE(f.saved());
  EXPECT_EQ(f.firstOnServer(), "My heading over theirs");
}

TEST(ScreenplayWorkspace, AfterASaveRefusedOverAScriptStoredElsewhereTheAuthorsChoiceDecidesWhatTheServerKeeps) {
  struct Case {
    const char* answer;
    const char* onServer;
    const char* inEditor;
    // Whether the edit is still unsaved after the answer; it also selects the follow-up below.
    bool unsaved;
  };
  const Case cases[] = {
      {"Keep my changes", "My unsaved heading", "My unsaved heading", false},
      {"Reload latest", "Their version.", "Their version.", false},
      // Cancel: nothing goes out, the edit stays, and the next save asks again.
      {"Cancel", "Their version.", "My unsaved heading", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    WorkspaceFixture f;
    auto& w = f.open();
    f.type("My unsaved heading");
    f.saveElsewhere("Their version.");
    ASSERT_TRUE(f.reloadFromServer());
    // The workspace has already seen their version and kept the edit, so this save still carries
    // the token of the first script and is refused. Keep my changes then saves over theirs, Reload
    // latest drops the edit, and Cancel leaves both scripts where they are.
    w.saveNow();
    ASSERT_TRUE(f.choose(QString::fromLatin1(c.answer)));
    ASSERT_TRUE(pumpUntil([&] { return f.firstText() == c.inEditor; }));
    if (c.unsaved) {
      // Later counts are compared with this one, so the check does not depend on how many requests
      // led up to the refusal.
      const int refused = f.calls("saveBlocks");
      f.type("My second unsaved heading");
      // Twice the autosave wait, so a save would have gone out by now if typing still started one
      // after Cancel.
      f.clock.advance(1s);
      qvtest::flushEvents();
      EXPECT_EQ(f.calls("saveBlocks"), refused) << "no save while the choice is open";
      EXPECT_EQ(f.statusText(), "Save failed");
      // An explicit save is not held back as the autosave is: it opens the choice again.
      w.saveNow();
      EXPECT_NE(f.conflictDialog(), nullptr);
    } else {
      // Keep my changes sends another save after the dialog has closed; it must be finished before
      // the server's text is read below.
      ASSERT_TRUE(f.saved());
    }
    EXPECT_EQ(w.hasUnsavedChanges(), c.unsaved);
    EXPECT_EQ(f.firstOnServer(), c.onServer);
  }
}

TEST(ScreenplayWorkspace, AnOfflineSaveIsQueuedOverTheScriptTheAuthorWasEditing) {
  WorkspaceFixture f;
  auto& w = f.open();
  f.type("My offline heading");
  f.saveElsewhere("Their version.");
  ASSERT_TRUE(f.reloadFromServer());
  ASSERT_EQ(f.cached()->blocks->at(0).text, "Their version.") << "the cache took the newer script";
  f.goOffline();
  w.saveNow();
  // Offline, the status becomes saved as soon as the save is in the queue; the server has not seen
  // it yet.
  ASSERT_TRUE(f.saved());
  auto stored = f.stored();
  ASSERT_EQ(stored.size(), 1u);
  // The token is that of the starting script, although the cache already holds theirs. A token
  // taken from the cache would fit the server's script, and the replay would silently overwrite
  // it.
  EXPECT_EQ(stored[0].payloadJson()["expectedRevisionToken"], screenplayRevisionToken(f.blocks).toStdString());

  // A second offline save is made over the first.
  const std::vector<ScreenplayBlock> first = f.cached()->blocks.value();
  f.type("My second offline heading");
  w.saveNow();
  ASSERT_TRUE(pumpUntil([&] { return f.stored().size() == 2u && w.saveStatus() == Status::saved; }));
  EXPECT_EQ(f.stored()[1].payloadJson()["expectedRevisionToken"], screenplayRevisionToken(first).toStdString());

  // Back online, the replay meets their script and waits for the author instead of replacing it.
  f.goOnline();
  // The first queued save still names the starting script, while the server holds theirs, so the
  // replay stops at a pending conflict.
  ASSERT_TRUE(pumpUntil([&] { return f.queueState().pendingConflict.has_value(); }));
  EXPECT_EQ(f.firstOnServer(), "Their version.");
}

TEST(ScreenplayWorkspace, StoredIdsStayThroughSavesAndTheReviewPanelGetsThem) {
  WorkspaceFixture f;
  auto& w = f.open();
  const QString headingId = f.firstId();
  // The new block lands between the two stored ones, so the stored ids are expected at positions 0
  // and 2 and the new id at 1.
  f.controller().insertNewBlockAfter(headingId);
  // The insertion moves the focus to the new block, which is how the test learns its editor id.
  const QString added = f.controller().focusedBlockId().value();
  w.scriptChanged();
  w.saveNow();
  ASSERT_TRUE(f.saved());
  const Json first = f.sent("saveBlocks")["blocks"];
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0]["id"], f.blocks[0].id.toString().toStdString());
  EXPECT_EQ(first[2]["id"], f.blocks[1].id.toString().toStdString());
  const std::string addedStored = first[1]["id"].get<std::string>();
  // The editor's id for a block and its stored id are kept apart: the panels are given the one
  // that was sent to the server.
  EXPECT_EQ(w.panelContext().selectedStoredBlockId, std::optional<Uuid>(Uuid::parse(addedStored)));

  f.controller().replaceText(added, "Waves break.");
  w.scriptChanged();
  w.saveNow();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("saveBlocks") == 2 && w.saveStatus() == Status::saved; }));
  const Json second = f.sent("saveBlocks")["blocks"];
  // The new block got its stored id in the first save and must keep it. A fresh id on each save
  // would make the same block look like another one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second[i]["id"], first[i]["id"]) << i;
  EXPECT_EQ(second[1]["sortOrder"], 1);
  EXPECT_EQ(w.panelContext().savedBlocks.size(), 3u);
}

TEST(ScreenplayWorkspace, StoredBlocksBecomeTheScriptInStoredOrderWithOnlyObjectMetadata) {
  struct Case {
    const char* metadata;
    Json expected;
  };
  Json object = Json::object();
  object["summary"] = "Opening";
  // Absent, unreadable and non-object metadata all decode to an empty object, so callers can look
  // up keys without checking the kind first.
  const Case cases[] = {{nullptr, Json::object()},        {"[1,2]", Json::object()}, {"not json", Json::object()},
                        {"{}", Json::object()},           {R"({"summary":"Opening"})", object}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metadata ? c.metadata : "absent");
    EXPECT_EQ(decodeScreenplayMetadata(c.metadata ? std::optional<QString>(c.metadata) : std::nullopt), c.expected);
  }
  // The sort orders 5 and 0 run against the order of the list. The script follows the list, so
  // Second stays first, and saving numbers the two 0 and 1.
  ScreenplayDocument d = screenplay({storedBlock("action", "Second", 5), storedBlock("sceneHeading", "First", 0)});
  d.profile = QStringLiteral("Stage");
  const ScriptDocument script = scriptFromScreenplayDocument(d);
  EXPECT_EQ(script.profile(), ScriptFormatProfile::screen) << "only \"stage\" exactly is a stage play";
  EXPECT_EQ(script.blocks()[0].text(), "Second");
  EXPECT_EQ(script.blocks()[0].id(), d.blocks->at(0).id.toString());

  // Saved again, the stored order is numbered afresh and empty metadata goes out as absent.
  StoredBlockIds ids;
  const auto saved = ids.blocksForSave(script, kDocumentId, *d.blocks, Timestamp::fromMillis(1));
  EXPECT_EQ(saved[0].sortOrder, 0);
  EXPECT_EQ(saved[1].sortOrder, 1);
  EXPECT_EQ(saved[0].text, "Second");
  EXPECT_FALSE(saved[0].metadataJson.has_value());
}

TEST(ScreenplayWorkspace, AnUnknownElementTypeOrAMissingDocumentShowsAMessage) {
  {
    // Not cached by the constructor, so the only copy is the one with an element type the editor
    // does not know.
    WorkspaceFixture f(false);
    f.cacheDocument(screenplay({storedBlock("montage", "Quick cuts.", 0)}));
    ScreenplayWorkspace w(f.ref(), kDocumentId, kTab, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !w.errorLabel()->text().isEmpty(); }));
    // Only the start of the message is fixed here; the reason follows it.
    EXPECT_TRUE(w.errorLabel()->text().startsWith("This screenplay cannot be opened: "));
    EXPECT_EQ(w.controller(), nullptr);
  }
  {
    WorkspaceFixture f(false);  // neither cached nor on the server
    ScreenplayWorkspace w(f.ref(), kDocumentId, kTab, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !w.errorLabel()->text().isEmpty(); }));
    EXPECT_EQ(w.errorLabel()->text(), "This screenplay document no longer exists.");
  }
}

TEST(ScreenplayWorkspace, BeatEditsWriteTheMetadataKeysAndKeepTheOthers) {
  WorkspaceFixture f;
  // The constructor stored the blocks without metadata, so they are stored again with it, and this
  // has to happen before open() loads them.
  f.blocks[0].metadataJson = QStringLiteral(R"({"beatTag":"Hook","location":"Pier"})");
  f.keep(screenplay(f.blocks));
  auto& w = f.open();
  const QString id = f.firstId();
  // A tag of spaces counts as empty and removes its key, the summary is stored trimmed, and
  // location, which this call does not handle, must survive.
  w.applyBeatDetails(id, QStringLiteral("   "), QStringLiteral("  Mara arrives.  "));
  Json metadata = f.controller().document().blocks().front().metadata();
  EXPECT_FALSE(metadata.contains("beatTag"));
  EXPECT_EQ(metadata["summary"], "Mara arrives.");
  EXPECT_EQ(metadata["location"], "Pier");
  EXPECT_EQ(w.saveStatus(), Status::unsaved);

  // Three statuses are stored under their own name; finalised is the exception and is stored as
  // final.
  const std::pair<const char*, const char*> statuses[] = {
      {"outline", "outline"}, {"draft", "draft"}, {"revised", "revised"}, {"finalised", "final"}};
  for (const auto& [status, stored] : statuses) {
    w.setBeatStatus(id, QString::fromLatin1(status));
    EXPECT_EQ(f.controller().document().blocks().front().metadata()["status"], stored);
  }
}

TEST(ScreenplayWorkspace, AnEpisodesScreenplayShowsItsSeasonBoardAndEpisodeDetails) {
  WorkspaceFixture f;
  // The override has to be in the list before restart() for the restarted state to use it. The
  // same order holds in the panel and export tests below.
  f.extraOverrides.push_back(screenplayPanelSeamsOverride());
  f.restart();
  f.serveScreenplays();
  // A season of two episodes, made through the server's own calls.
  const auto call = [&](const char* method, Json args) {
    const auto answer = f.backing().call(QStringLiteral("screenplay"), QString::fromLatin1(method), std::move(args));
    EXPECT_TRUE(answer && answer->is_object()) << method;
    // After a failed call the test goes on with an empty object; the EXPECT above has already
    // recorded which method failed.
    return answer.value_or(Json::object());
  };
  Json seasonArgs = Json::object();
  seasonArgs["projectId"] = kProjectId.toString().toStdString();
  seasonArgs["name"] = "Season One";
  seasonArgs["sortOrder"] = 0;
  seasonArgs["now"] = f.clock.now().toIso().toStdString();
  const ScreenplaySeason season = fromJson<ScreenplaySeason>(call("createSeason", seasonArgs));
  const auto episodeDocument = [&](const char* code, const char* title, int order) {
    Json args = Json::object();
    args["seasonId"] = season.id.toString().toStdString();
    args["code"] = code;
    args["title"] = title;
    args["sortOrder"] = order;
    args["now"] = f.clock.now().toIso().toStdString();
    return fromJson<ScreenplayDocument>(call("createEpisodeDocument", args));
  };
  const ScreenplayDocument pilot = episodeDocument("S1E1", "Low Tide", 0);
  episodeDocument("S1E2", "Spring Tide", 1);

  auto& w = f.open(pilot.id);
  auto* details = w.documentPanel()->findChild<QPushButton*>("screenplayEpisodeDetails");
  ASSERT_NE(details, nullptr);
  // The episodes arrive with a later answer than the document, so open() returning is not enough.
  ASSERT_TRUE(pumpUntil([&] { return w.panelContext().seasonEpisodes.size() == 2; }));
  EXPECT_EQ(f.sent("getSeasonBoard")["seasonId"], season.id.toString().toStdString());
  ASSERT_TRUE(w.panelContext().currentEpisodeId.has_value());
  // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
  EXPECT_FALSE(details->isHidden());

  // The board shows the server's episodes in their order, the open one marked.
  auto* board = w.findChild<SeasonBoard*>();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return board->cards().size() == 2; }));
  const std::pair<const char*, const char*> shown[] = {{"S1E1", "Low Tide"}, {"S1E2", "Spring Tide"}};
  for (int i = 0; i < 2; ++i) {
    const EpisodeCard* card = board->cards()[i];
    EXPECT_EQ(card->texts().value(0), QString::fromLatin1(shown[i].first));
    EXPECT_EQ(card->texts().value(1), QString::fromLatin1(shown[i].second));
    EXPECT_EQ(card->isCurrent(), i == 0) << shown[i].first;
  }
  EXPECT_EQ(board->cards()[0]->episode().id, *w.panelContext().currentEpisodeId);

  // A standalone screenplay of the same project: no entry, an empty board.
  auto& standalone = f.open(kDocumentId);
  auto* none = standalone.documentPanel()->findChild<QPushButton*>("screenplayEpisodeDetails");
  // Waits for the project's seasons. Before they are loaded no document has an episode, and the
  // checks below would hold for the wrong reason.
  ASSERT_TRUE(pumpUntil([&] {
    const auto& seasons = f.ref().read(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId)));
    return seasons.hasData() && !seasons.isLoading();
  }));
  qvtest::flushEvents();
  EXPECT_FALSE(standalone.panelContext().currentEpisodeId.has_value());
  EXPECT_TRUE(none->isHidden());
  EXPECT_TRUE(standalone.panelContext().seasonEpisodes.empty());
}

TEST(ScreenplayWorkspace, AnEmptyTitlePageIsStoredAsNull) {
  WorkspaceFixture f;
  auto& w = f.open();
  w.saveTitlePage(QStringLiteral(R"({"title":"Harbour Lights"})"));
  // The count is checked along with the status, which may still be saved from opening the
  // document.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("updateTitlePage") == 1 && w.saveStatus() == Status::saved; }));
  EXPECT_EQ(f.sent("updateTitlePage")["titlePageJson"], R"({"title":"Harbour Lights"})");
  EXPECT_EQ(f.onServer()->titlePageJson, std::optional<QString>(R"({"title":"Harbour Lights"})"));
  w.saveTitlePage(QStringLiteral("{}"));
  ASSERT_TRUE(pumpUntil([&] { return f.calls("updateTitlePage") == 2 && w.saveStatus() == Status::saved; }));
  // An empty object carries no title page, so it is sent as null and the server drops the page it
  // had.
  EXPECT_TRUE(f.sent("updateTitlePage")["titlePageJson"].is_null());
  EXPECT_FALSE(f.onServer()->titlePageJson.has_value());
}

TEST(ScreenplayWorkspace, TheInstalledPanelsShowTheScriptAndFollowItsChanges) {
  WorkspaceFixture f;
  f.extraOverrides.push_back(screenplayPanelSeamsOverride());
  f.restart();
  f.cacheDocument(screenplay(f.blocks));
  auto& w = f.open();
  auto* outline = w.findChild<ScriptOutline*>();
  ASSERT_NE(outline, nullptr);
  EXPECT_NE(w.findChild<ScreenplayBeatBoard*>(), nullptr);
  EXPECT_NE(w.findChild<SeriesBiblePanel*>(), nullptr);
  EXPECT_NE(w.findChild<ScreenplayReviewPanel*>(), nullptr);
  EXPECT_NE(w.findChild<ScreenplayStatisticsBar*>(), nullptr);
  // Of the two blocks only the scene heading makes a row; the action line does not.
  ASSERT_EQ(outline->rows().size(), 1);

  auto shows = [&](const QString& text) {
    const auto labels = outline->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().contains(text); });
  };
  EXPECT_TRUE(shows(QStringLiteral("EXT. PIER - NIGHT")));
  f.type(QStringLiteral("INT. BOATHOUSE - DAY"));
  // Pumped, because the outline may follow the change a few events later.
  EXPECT_TRUE(pumpUntil([&] { return shows(QStringLiteral("INT. BOATHOUSE - DAY")); }));
}

// The export dialog stands in as a recorder: what document it was handed, and what became of a save.
struct ExportRecorder {
  struct Seen {
    std::optional<ScreenplayDocument> handed;
    std::optional<QString> saveFailure;
    bool saved = false;
    int opened = 0;
  };
  // Shared with the save it awaits, which may outlast the opener that started it.
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();

  ScreenplayExportOpener opener() {
    // The opener copies the shared pointer, so each opening writes to the same record that the
    // test reads through the recorder.
    return [seen = seen](QWidget*, state::SharedRef, ScreenplayDocument document,
                         std::function<QCoro::Task<void>(QString, QString)> saveExport) {
      seen->handed = document;
      ++seen->opened;
      // The coroutine takes its values as parameters and captures none. Parameters are copied into
      // the coroutine frame, whereas captures would live in this temporary lambda, which is gone
      // once the statement ends and before the save resumes.
      return [](std::shared_ptr<Seen> out, std::function<QCoro::Task<void>(QString, QString)> save) -> QCoro::Task<void> {
        try {
          // The dialog's payload of a script with text; a blank script still reaches the save.
          co_await save(QStringLiteral("INT. HARBOUR - NIGHT\n"), QStringLiteral("fountain"));
          out->saved = true;
        } catch (const std::exception& e) {
          // A refused export reaches the dialog as an exception from the save; its text is the
          // reason the author would see.
          out->saveFailure = QString::fromUtf8(e.what());
        }
      }(seen, std::move(saveExport));
    };
  }
};

TEST(ScreenplayWorkspace, ExportIsMadeOfTheScriptAsWrittenAndAScriptWithoutTextIsRefused) {
  WorkspaceFixture f;
  ExportRecorder recorder;
  f.extraOverrides.push_back(screenplayPanelSeamsOverride(recorder.opener()));
  f.restart();
  // A new screenplay: loaded without blocks; the author writes a scene with a speech in it.
  f.cacheDocument(screenplay({}));
  auto& w = f.open();
  auto* exportEntry = w.documentPanel()->findChild<QPushButton*>("screenplayExport");
  ASSERT_NE(exportEntry, nullptr);

  // Nothing written yet: the save is refused with a reason, never written as an empty file.
  exportEntry->click();
  // Waits for either outcome, so an export that wrongly succeeds fails the next check instead of
  // running into the timeout.
  ASSERT_TRUE(pumpUntil([&] { return recorder.seen->opened == 1 && (recorder.seen->saveFailure || recorder.seen->saved); }));
  EXPECT_FALSE(recorder.seen->saved);
  EXPECT_EQ(recorder.seen->saveFailure, QStringLiteral("This screenplay has no text yet, so there is nothing to export."));

  ScriptEditorController& c = f.controller();
  // Each index equals the number of blocks so far, so the three are appended in order. The
  // workspace is told once at the end, when the script is complete.
  c.insertBlockAt(0, ScriptElementType::sceneHeading);
  c.replaceText(c.document().blocks()[0].id(), QStringLiteral("INT. HARBOUR OFFICE - NIGHT"));
  c.insertBlockAt(1, ScriptElementType::character);
  c.replaceText(c.document().blocks()[1].id(), QStringLiteral("MARGIT"));
  c.insertBlockAt(2, ScriptElementType::dialogue);
  c.replaceText(c.document().blocks()[2].id(), QStringLiteral("The tide waits for nobody."));
  w.scriptChanged();

  recorder.seen->saveFailure.reset();
  // The clock has not moved since the change, so no autosave is due. The single save seen below
  // can only come from the export click.
  EXPECT_EQ(f.calls("saveBlocks"), 0);
  exportEntry->click();
  // The first opening filled handed as well, so the count of 2 is what shows that this is the new
  // document.
  ASSERT_TRUE(pumpUntil([&] { return recorder.seen->opened == 2 && recorder.seen->handed->blocks; }));
  // What the server exports itself (FDX, PDF) is the stored script: the unsaved one goes out at once.
  EXPECT_TRUE(pumpUntil([&] { return f.calls("saveBlocks") == 1; }));
  EXPECT_EQ(f.sent("saveBlocks")["blocks"].size(), 3u);
  // Refers into the record, which the next opening would overwrite.
  const std::vector<ScreenplayBlock>& blocks = *recorder.seen->handed->blocks;
  ASSERT_EQ(blocks.size(), 3u);
  const char* const types[] = {"sceneHeading", "character", "dialogue"};
  const char* const texts[] = {"INT. HARBOUR OFFICE - NIGHT", "MARGIT", "The tide waits for nobody."};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].elementType, QString::fromLatin1(types[i]));
    EXPECT_EQ(blocks[i].text, QString::fromUtf8(texts[i]));
    EXPECT_EQ(blocks[i].sortOrder, std::int64_t(i));
  }
  EXPECT_EQ(recorder.seen->handed->title, QStringLiteral("Harbour Lights"));
}

}  // namespace
}  // namespace qv::test
