// Loading, counting and saving each scene of a manuscript editor against the server double, with the
// autosave timers on a fake clock.

#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/manuscript/scene_text_keeper.h"
#include "studio/providers/pending_scene_saves.h"
#include "studio/providers/project_loaders.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/studio/manuscript/editor/held_copy_layer.h"
#include "tests/support/faulty_file_layer.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

struct Step {
  const char* name;
  std::function<void(EditorFixture&)> run;
};

class DocumentEditorSavingTest : public ::testing::Test {};

// Autosave timing: each row runs on a fresh editor with the default delay of 2 s.
TEST_F(DocumentEditorSavingTest, AutosaveTiming) {
  const std::vector<Step> rows{
      {"typing saves nothing until the author pauses for the delay",
       [](EditorFixture& f) {
         DocumentEditor& e = f.openScene();
         for (int i = 0; i < 5; ++i) {
           EditorFixture::type(e, kSceneId, QStringLiteral(" more"));
           f.clock.advance(1500ms);
           ASSERT_TRUE(EditorFixture::savesDone(e));
           EXPECT_EQ(f.saves(), 0) << "after keystroke " << i;
         }
         f.clock.advance(500ms);
         ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !e.state().isSaving(kSceneId); }));
         EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("One two three more more more more more")));
         EXPECT_EQ(f.lastSaveArgs().at("wordCount"), 8);
         EXPECT_EQ(f.lastSaveArgs().at("wordCountDiff"), 5);
         EXPECT_FALSE(e.state().isDirty(kSceneId));
         EXPECT_EQ(e.state().savedWordCount(kSceneId), 8);
       }},
      {"a second scene's timer runs on its own and does not postpone the first",
       [](EditorFixture& f) {
         DocumentEditor& e = f.openChapter();
         EditorFixture::type(e, kSceneId, QStringLiteral(" a"));
         f.clock.advance(1s);
         EditorFixture::type(e, kSecondSceneId, QStringLiteral(" b"));
         f.clock.advance(1s);
         ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
         EXPECT_EQ(f.lastSaveArgs().at("sceneId"), kSceneId.toString().toStdString());
         EXPECT_TRUE(e.state().isDirty(kSecondSceneId));
         f.clock.advance(1s);
         ASSERT_TRUE(pumpUntil([&] { return f.saves() == 2; }));
         EXPECT_EQ(f.lastSaveArgs().at("sceneId"), kSecondSceneId.toString().toStdString());
       }},
      {"a new delay applies from the next change, not to the running timer",
       [](EditorFixture& f) {
         DocumentEditor& e = f.openScene();
         EditorFixture::type(e, kSceneId, QStringLiteral(" a"));
         f.setDelay(5);
         f.clock.advance(2s);
         ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !e.state().isSaving(kSceneId); }));
         EditorFixture::type(e, kSceneId, QStringLiteral(" b"));
         f.clock.advance(4s);
         ASSERT_TRUE(EditorFixture::savesDone(e));
         EXPECT_EQ(f.saves(), 1);
         f.clock.advance(1s);
         EXPECT_TRUE(pumpUntil([&] { return f.saves() == 2; }));
       }},
      {"Ctrl+S on a clean scene does nothing, on a dirty one saves at once and cancels the timer",
       [](EditorFixture& f) {
         DocumentEditor& e = f.openScene();
         e.state().saveFocusedSceneNow();
         ASSERT_TRUE(EditorFixture::savesDone(e));
         EXPECT_EQ(f.saves(), 0);
         EditorFixture::type(e, kSceneId, QStringLiteral(" now"));
         EXPECT_TRUE(e.state().hasAutosavePending(kSceneId));
         e.state().saveFocusedSceneNow();
         EXPECT_FALSE(e.state().hasAutosavePending(kSceneId));
         ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !e.state().isSaving(kSceneId); }));
         f.clock.advance(10s);
         ASSERT_TRUE(EditorFixture::savesDone(e));
         EXPECT_EQ(f.saves(), 1);
       }},
      {"loading never dirties nor saves, and counts from the stored text",
       [](EditorFixture& f) {
         DocumentEditor& e = f.openChapter();
         f.clock.advance(10s);
         ASSERT_TRUE(EditorFixture::savesDone(e));
         EXPECT_EQ(f.saves(), 0);
         EXPECT_FALSE(e.hasUnsavedChanges());
         EXPECT_EQ(e.state().wordCount(kSceneId), 3);
         EXPECT_EQ(e.state().characterCount(kSceneId), 11);
         EXPECT_EQ(e.state().wordCount(kSecondSceneId), 2);
         EXPECT_EQ(e.state().wordCountDiff(kSceneId), 0);
         EXPECT_TRUE(pumpUntil([&] { return e.state().revision() == 2; }));
       }},
  };
  for (const Step& row : rows) {
    SCOPED_TRACE(row.name);
    EditorFixture f;
    row.run(f);
  }
}

TEST_F(DocumentEditorSavingTest, AFailedSaveGoesToTheQueueAtOnceAndIsSentWhenTheServerAnswers) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  f.tree.failMethod(QStringLiteral("saveSceneContent"));
  EditorFixture::type(e, kSceneId, QStringLiteral(" four"));
  EXPECT_EQ(e.state().wordCountDiff(kSceneId), 1);
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && !e.state().isSaving(kSceneId); }));
  // The text is on this computer, not only in memory, and the status bar says where it is.
  ASSERT_EQ(f.stored().size(), 1u);
  EXPECT_EQ(f.stored()[0].payload->at("content"), storedText(QStringLiteral("One two three four")).toStdString());
  EXPECT_FALSE(e.state().isDirty(kSceneId));
  ASSERT_TRUE(pumpUntil([&] { return e.saveStateLabel()->text() == QStringLiteral("Saved offline"); }));
  EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), storedText(QStringLiteral("One two three")));

  // Unsent words are counted from the last save, never shown as "+0".
  EditorFixture::type(e, kSceneId, QStringLiteral(" five"));
  EXPECT_EQ(e.saveStateLabel()->text(), QStringLiteral("Unsaved changes (+1)"));
  // The next save goes behind the queued one, so the older text can never land after the newer;
  // the queue sends the newest at once.
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return f.queueState().pending.empty() && !f.queueState().syncing; }));
  EXPECT_EQ(f.saves(), 2);
  EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), storedText(QStringLiteral("One two three four five")));
  EXPECT_TRUE(f.stored().empty());
  EXPECT_TRUE(pumpUntil([&] { return e.saveStateLabel()->text() == QStringLiteral("All changes saved"); }));
}

// The copy kept against a crash may still be on its way to the disk when a failed save's text joins the
// queue. The scene's text loads again after the save; it must not find that copy and queue the same text
// a second time, without the stamp the queued save checks the server's text against.
TEST_F(DocumentEditorSavingTest, ACopyStillBeingWrittenWhenASaveIsQueuedIsNotQueuedAgain) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  HeldCopyLayer layer(HeldCopyLayer::Hold::afterTheDisk);
  const CacheFileLayerScope scope(layer);
  f.tree.failMethod(QStringLiteral("saveSceneContent"));
  EditorFixture::type(e, kSceneId, QStringLiteral(" four"));
  f.clock.advance(2s);
  // The copy is on disk, its writer not done yet; the failed save is in the queue.
  ASSERT_TRUE(pumpUntil([&] { return layer.holding() == 1 && f.saves() == 1 && !e.state().isSaving(kSceneId); }));
  ASSERT_TRUE(pumpUntil([&] { return f.queueState().count() == 1; }));
  // The scene's readers wait until the copy is gone.
  EXPECT_TRUE(f.c().read(pendingSceneSavesProvider)->isPending(kSceneId));
  layer.open();
  ASSERT_TRUE(pumpUntil([&] {
    return !SceneTextKeeper::busy(kSceneId) && !f.c().read(pendingSceneSavesProvider)->isPending(kSceneId);
  }));
  ASSERT_TRUE(EditorFixture::savesDone(e));
  const auto queued = f.stored();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].payloadJson().at("content"), storedText(QStringLiteral("One two three four")).toStdString());
  EXPECT_TRUE(queued[0].payloadJson().contains("baseline"));
  EXPECT_FALSE(await(f.cache.get(QStringLiteral("unsaved_scene_") + kSceneId.toString())).has_value());
}

// A save made at once (Ctrl+S, or closing the tab) can take text newer than the last copy kept against a
// crash. That older copy must go with the save: left on disk, the next load of the scene would queue it
// and send it after the newer text, and the words typed last would be lost.
TEST_F(DocumentEditorSavingTest, ASaveMadeAtOnceDropsTheOlderCopyKeptAgainstACrash) {
  const std::vector<Step> rows{
      {"Ctrl+S", [](EditorFixture& f) { f.editors.back()->state().saveFocusedSceneNow(); }},
      {"closing the tab", [](EditorFixture& f) { f.close(*f.editors.back()); }},
  };
  for (const Step& row : rows) {
    SCOPED_TRACE(row.name);
    EditorFixture f;
    DocumentEditor& e = f.openScene();
    const QString key = QStringLiteral("unsaved_scene_") + kSceneId.toString();
    EditorFixture::type(e, kSceneId, QStringLiteral(" four"));
    f.clock.advance(DocumentEditorState::kKeepDelay);
    ASSERT_TRUE(pumpUntil([&] { return await(f.cache.get(key)).has_value() && !SceneTextKeeper::busy(kSceneId); }));
    EditorFixture::type(e, kSceneId, QStringLiteral(" five"));
    row.run(f);
    ASSERT_TRUE(pumpUntil([&] {
      return f.saves() == 1 && !SceneTextKeeper::busy(kSceneId) &&
             !f.c().read(pendingSceneSavesProvider)->isPending(kSceneId);
    }));
    EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("One two three four five")));
    EXPECT_FALSE(await(f.cache.get(key)).has_value());
    // Long after, and opened again: the newest text stays, on the server and on screen.
    f.clock.advance(WriteQueueNotifier::kRetryInterval);
    ASSERT_TRUE(f.ManuscriptFixture::settled());
    f.editors.clear();
    DocumentEditor& again = f.openScene();
    ASSERT_TRUE(f.ManuscriptFixture::settled());
    EXPECT_TRUE(f.stored().empty());
    EXPECT_EQ(plainText(again.state().controllerFor(kSceneId)->delta()).trimmed().toStdString(), "One two three four five");
    EXPECT_EQ(f.tree.contents().at(kSceneId.toString()).toStdString(),
              storedText(QStringLiteral("One two three four five")).toStdString());
    EXPECT_EQ(f.saves(), 1);
  }
}

TEST_F(DocumentEditorSavingTest, QueuedTextWinsOverTheServersOlderTextUntilItIsSent) {
  EditorFixture f;
  // Written offline in an earlier run: the queue holds it, the server still has the old text.
  Json payload = Json::object();
  payload["sceneId"] = kSceneId.toString().toStdString();
  payload["content"] = storedText(QStringLiteral("Written while away")).toStdString();
  payload["wordCount"] = 3;
  payload["wordCountDiff"] = 0;
  payload["characterCount"] = 18;
  await(OperationQueue(f.cache).enqueue(OperationEntry::make(f.clock, OpType::saveSceneContent, payload)));
  f.tree.failMethod(QStringLiteral("saveSceneContent"), 100);
  f.restart();

  DocumentEditor& e = f.openScene();
  EXPECT_EQ(plainText(e.state().controllerFor(kSceneId)->delta()).trimmed(), QStringLiteral("Written while away"));
  EXPECT_TRUE(pumpUntil([&] { return e.saveStateLabel()->text() == QStringLiteral("Saved offline"); }));

  // The queue's first try at start met the failing server; its next try finds it back.
  ASSERT_TRUE(pumpUntil([&] { return !f.queueState().syncing && f.queueState().lastError.has_value(); }));
  f.tree.failMethod(QStringLiteral("saveSceneContent"), 0);
  f.clock.advance(WriteQueueNotifier::kRetryInterval);
  ASSERT_TRUE(pumpUntil([&] { return f.tree.contents().at(kSceneId.toString()).contains(QStringLiteral("Written while away")); }));
  EXPECT_TRUE(pumpUntil([&] { return e.saveStateLabel()->text() == QStringLiteral("All changes saved"); }));
}

TEST_F(DocumentEditorSavingTest, TextTypedJustBeforeTheStudioIsKilledIsThereAtTheNextStart) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  EditorFixture::type(e, kSceneId, QStringLiteral(" killed"));
  // Long before the autosave's delay, the text is on disk.
  f.clock.advance(DocumentEditorState::kKeepDelay);
  ASSERT_TRUE(pumpUntil([&] { return await(f.cache.get(QStringLiteral("unsaved_scene_") + kSceneId.toString())).has_value(); }));
  // Killed: no flush, no save.
  f.close(e, /*flush=*/false);
  f.restart();
  EXPECT_EQ(f.saves(), 0);

  DocumentEditor& again = f.openScene();
  EXPECT_EQ(plainText(again.state().controllerFor(kSceneId)->delta()).trimmed(), QStringLiteral("One two three killed"));
  // It went to the offline queue, which sends it (at once or at its next try).
  ASSERT_TRUE(pumpUntil([&] { return !f.queueState().syncing; }));
  f.clock.advance(WriteQueueNotifier::kRetryInterval);
  EXPECT_TRUE(pumpUntil([&] { return f.tree.contents().at(kSceneId.toString()) == storedText(QStringLiteral("One two three killed")); }));
  EXPECT_FALSE(await(f.cache.get(QStringLiteral("unsaved_scene_") + kSceneId.toString())).has_value());
}

// The keep after a pause never comes while the author types on, so a burst has a deadline of its own:
// at every moment of a long burst the disk holds every keystroke older than a second.
TEST_F(DocumentEditorSavingTest, TextTypedWithoutAPauseReachesTheDiskWithinASecond) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  RichTextEditor* controller = e.state().controllerFor(kSceneId);
  const QString key = QStringLiteral("unsaved_scene_") + kSceneId.toString();
  // A document's text without the line end that closes every document.
  const auto body = [](const Delta& document) { return plainText(document).chopped(1); };
  const auto keptText = [&]() -> QString {
    const std::optional<QString> kept = await(f.cache.get(key));
    if (!kept) return {};
    const Json json = parseJson(kept->toUtf8());
    return body(parseQuillDocument(jsonToQString(json.at("content").get<std::string>())));
  };
  const QString sentence = QStringLiteral(" the lantern keeper walked along the quay and counted boats");
  // The text after each keystroke, with the moment it was typed.
  std::vector<std::pair<std::chrono::milliseconds, QString>> typed;
  std::chrono::milliseconds now{0};
  for (int i = 0; now < 3s; ++i) {
    EditorFixture::type(e, kSceneId, sentence.mid(i % sentence.size(), 1));
    typed.emplace_back(now, body(controller->delta()));
    f.clock.advance(50ms);
    now += 50ms;
    ASSERT_TRUE(pumpUntil([] { return !SceneTextKeeper::busy(kSceneId); }));
    // The newest keystroke that is a second old or more must be on disk, and nothing newer than the editor.
    const QString kept = keptText();
    const auto due = std::find_if(typed.rbegin(), typed.rend(), [&](const auto& k) { return now - k.first >= 1s; });
    if (due != typed.rend()) {
      ASSERT_TRUE(kept.startsWith(due->second))
          << "at " << now.count() << " ms the disk holds \"" << kept.toStdString() << "\"";
    }
    EXPECT_TRUE(body(controller->delta()).startsWith(kept)) << "at " << now.count() << " ms";
  }
  ASSERT_GE(typed.size(), 60u);
  // Once the author stops, the pause keeps the whole burst.
  f.clock.advance(DocumentEditorState::kKeepDelay);
  ASSERT_TRUE(pumpUntil([] { return !SceneTextKeeper::busy(kSceneId); }));
  EXPECT_EQ(keptText(), body(controller->delta()));
  // The burst was never sent: only the disk copy stands between a kill and the lost words.
  EXPECT_EQ(f.saves(), 0);
}

TEST_F(DocumentEditorSavingTest, TextKeptFromAKilledStudioJoinsTheQueueAtTheNextStartWithoutItsSceneOpened) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  EditorFixture::type(e, kSceneId, QStringLiteral(" killed"));
  f.clock.advance(DocumentEditorState::kKeepDelay);
  const QString kept = QStringLiteral("unsaved_scene_") + kSceneId.toString();
  ASSERT_TRUE(pumpUntil([&] { return await(f.cache.get(kept)).has_value(); }));
  f.close(e, /*flush=*/false);
  f.goOffline();

  // The next start finds the disk full: the text cannot join the queue, so it stays where it was kept.
  {
    qvtest::FaultyFileLayer full;
    full.writeError = ENOSPC;
    const CacheFileLayerScope scope(full);
    f.restart();
    f.queueState();
    ASSERT_TRUE(pumpUntil([&] { return full.writes > 0; }));
  }
  EXPECT_TRUE(f.stored().empty());
  EXPECT_TRUE(await(f.cache.get(kept)).has_value());

  // A start with room queues it in the name of the author who wrote it, and sends it once the server
  // answers, though nobody opens the scene.
  f.restart();
  f.queueState();
  ASSERT_TRUE(pumpUntil([&] { return f.queueState().count() == 1; }));
  const auto queued = f.stored();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].userId, f.appContext->id.toString());
  EXPECT_EQ(queued[0].payloadJson().at("content"), storedText(QStringLiteral("One two three killed")).toStdString());
  EXPECT_FALSE(await(f.cache.get(kept)).has_value());
  f.goOnline();
  EXPECT_TRUE(pumpUntil([&] { return f.tree.contents().at(kSceneId.toString()) == storedText(QStringLiteral("One two three killed")); }));
  EXPECT_EQ(f.saves(), 1);
}

TEST_F(DocumentEditorSavingTest, OfflineSavesQueueWithTheBaselineAndReportTheLocalTime) {
  EditorFixture f;
  const std::shared_ptr<TopWindowBarState> reported = f.c().read(topWindowBarStateProvider);
  const TopWindowBarState& bar = *reported;
  DocumentEditor& e = f.openScene();
  ASSERT_TRUE(pumpUntil([&] { return e.state().lastSavedLabel(kSceneId).has_value(); }));
  const QString stamp = f.tree.stampOf(kSceneId.toString());
  f.goOffline();
  EditorFixture::type(e, kSceneId, QStringLiteral(" offline"));
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return !e.state().isDirty(kSceneId) && !e.state().isSaving(kSceneId); }));
  EXPECT_EQ(f.saves(), 0);
  const auto queued = f.stored();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].payload->at("content"), storedText(QStringLiteral("One two three offline")).toStdString());
  EXPECT_EQ(queued[0].payload->at("baseline"), stamp.toStdString());
  EXPECT_EQ(await(f.cache.get(CK::sceneContent(kSceneId))), storedText(QStringLiteral("One two three offline")));
  ASSERT_TRUE(bar.lastSaved().has_value());
  EXPECT_EQ(*bar.lastSaved(), f.clock.now());
  EXPECT_EQ(e.state().lastSavedLabel(kSceneId), DocumentEditorState::formatDateTime(f.clock.now()));
}

TEST_F(DocumentEditorSavingTest, ClosingADirtyTabSavesAfterTheEditorIsGoneAndDisposalAloneSavesNothing) {
  EditorFixture f;
  const std::shared_ptr<TopWindowBarState> reported = f.c().read(topWindowBarStateProvider);
  const TopWindowBarState& bar = *reported;
  DocumentEditor& flushed = f.openScene();
  EditorFixture::type(flushed, kSceneId, QStringLiteral(" closing"));
  QPointer<DocumentEditorState> state = &flushed.state();
  f.close(flushed);
  EXPECT_TRUE(state.isNull());
  ASSERT_TRUE(pumpUntil([&] { return f.tree.contents().at(kSceneId.toString()).contains(QStringLiteral("closing")); }));
  EXPECT_TRUE(pumpUntil([&] { return bar.lastSaved().has_value(); }));

  DocumentEditor& dropped = f.openScene(kSecondSceneId);
  EditorFixture::type(dropped, kSecondSceneId, QStringLiteral(" dropped"));
  f.close(dropped, /*flush=*/false);
  f.clock.advance(10s);
  flushEvents();
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(pendingSceneSavesProvider)->isPending(kSecondSceneId); }));
  EXPECT_EQ(f.saves(), 1);
}

TEST_F(DocumentEditorSavingTest, ASaveFailingAfterItsEditorIsGoneGoesToTheCacheAndTheQueue) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  ASSERT_TRUE(pumpUntil([&] { return e.state().lastSavedLabel(kSceneId).has_value(); }));
  EditorFixture::type(e, kSceneId, QStringLiteral(" rescued"));
  // The network looks up, but the server cannot be reached.
  f.tree.setReachable(false);
  f.close(e);
  ASSERT_TRUE(pumpUntil([&] { return f.stored().size() == 1; }));
  const auto queued = f.stored();
  EXPECT_EQ(queued[0].payload->at("content"), storedText(QStringLiteral("One two three rescued")).toStdString());
  EXPECT_EQ(queued[0].payload->at("wordCountDiff"), 1);
  EXPECT_TRUE(queued[0].payload->contains("baseline"));
  EXPECT_EQ(await(f.cache.get(CK::sceneContent(kSceneId))), storedText(QStringLiteral("One two three rescued")));
}

TEST_F(DocumentEditorSavingTest, QuittingFlushesEveryDirtySceneAndWaitsForTheSaves) {
  EditorFixture f;
  DocumentEditor& chapter = f.openChapter();
  DocumentEditor& scene = f.openScene(kSecondSceneId);
  EditorFixture::type(chapter, kSceneId, QStringLiteral(" one"));
  EditorFixture::type(scene, kSecondSceneId, QStringLiteral(" two"));
  f.tree.failMethod(QStringLiteral("saveSceneContent"));  // the first save fails and is queued instead
  const bool ended = await(DocumentEditorState::flushOpenEditors(3s));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(chapter.hasUnsavedChanges());
  EXPECT_FALSE(scene.hasUnsavedChanges());
  // The failed one went to the offline queue, whose next try sends it.
  f.clock.advance(WriteQueueNotifier::kRetryInterval);
  EXPECT_TRUE(pumpUntil([&] {
    const auto contents = f.tree.contents();
    return contents.at(kSceneId.toString()) == storedText(QStringLiteral("One two three one")) &&
           contents.at(kSecondSceneId.toString()) == storedText(QStringLiteral("Four five two"));
  }));
}

TEST_F(DocumentEditorSavingTest, AnEditDuringASaveIsSavedNextAndNeverTwoSavesAtOnce) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  // Long enough that a loaded machine still sees the first save in flight after the pause below.
  f.tree.slowNext(QStringLiteral("saveSceneContent"), 1000);
  EditorFixture::type(e, kSceneId, QStringLiteral(" first"));
  e.state().saveFocusedSceneNow();
  ASSERT_TRUE(e.state().isSaving(kSceneId));
  EditorFixture::type(e, kSceneId, QStringLiteral(" second"));
  // Falls due while the first save is in flight: waits for it.
  e.state().saveFocusedSceneNow();
  ASSERT_TRUE(pumpUntil([&] { return f.saves() >= 1; }));
  flushEvents();
  EXPECT_EQ(f.saves(), 1);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 2 && !e.state().isSaving(kSceneId); }));
  EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("One two three first second")));
  EXPECT_EQ(f.lastSaveArgs().at("wordCountDiff"), 1);
  EXPECT_FALSE(e.state().isDirty(kSceneId));
  EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), storedText(QStringLiteral("One two three first second")));

  // An edit during a save with no save falling due keeps the scene dirty until its own timer.
  f.tree.slowNext(QStringLiteral("saveSceneContent"), 300);
  EditorFixture::type(e, kSceneId, QStringLiteral(" third"));
  e.state().saveFocusedSceneNow();
  EditorFixture::type(e, kSceneId, QStringLiteral(" fourth"));
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 3 && !e.state().isSaving(kSceneId); }));
  EXPECT_TRUE(e.state().isDirty(kSceneId));
  EXPECT_EQ(e.state().wordCountDiff(kSceneId), 1);
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 4 && !e.state().isSaving(kSceneId); }));
  EXPECT_FALSE(e.state().isDirty(kSceneId));
  EXPECT_EQ(f.tree.contents().at(kSceneId.toString()), storedText(QStringLiteral("One two three first second third fourth")));
}

// Types into the scene and closes its editor while the save of what was typed is still on its way.
void closeDuringASave(EditorFixture& f) {
  DocumentEditor& editor = f.openScene();
  f.slowSaves(300);
  EditorFixture::type(editor, kSceneId, QStringLiteral(" newest"));
  f.close(editor);
}

TEST_F(DocumentEditorSavingTest, ReopeningDuringASaveShowsTheTextBeingSaved) {
  EditorFixture f;
  closeDuringASave(f);
  ASSERT_TRUE(f.c().read(pendingSceneSavesProvider)->isPending(kSceneId));
  f.c().invalidate(sceneContentProvider(kSceneId));
  DocumentEditor& again = f.openScene();
  EXPECT_EQ(plainText(again.state().controllerFor(kSceneId)->delta()), QStringLiteral("One two three newest\n"));
  EXPECT_FALSE(again.hasUnsavedChanges());
}

// Words typed while a save is on its way, in a tab closed before that save ends and before they were
// kept on disk, reach the server after it: the close asked for them.
TEST_F(DocumentEditorSavingTest, ClosingDuringASaveSendsWhatWasTypedMeanwhileAfterIt) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  f.slowSaves(300);
  EditorFixture::type(e, kSceneId, QStringLiteral(" first"));
  e.state().saveFocusedSceneNow();
  ASSERT_TRUE(e.state().isSaving(kSceneId));
  EditorFixture::type(e, kSceneId, QStringLiteral(" second"));
  f.close(e);
  ASSERT_TRUE(pumpUntil([&] {
    return f.saves() == 2 && !f.c().read(pendingSceneSavesProvider)->isPending(kSceneId);
  }));
  EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("One two three first second")));
  EXPECT_EQ(f.lastSaveArgs().at("wordCountDiff"), 1);
  EXPECT_TRUE(pumpUntil([&] {
    return f.tree.contents().at(kSceneId.toString()) == storedText(QStringLiteral("One two three first second"));
  }));
}

// A load that waits for a save and is dropped meanwhile (asked for again, or its studio closed) asks the
// server nothing once the save is done: only the load that replaced it reads the scene.
TEST_F(DocumentEditorSavingTest, ALoadDroppedWhileASaveIsPendingAsksTheServerNothing) {
  EditorFixture f;
  closeDuringASave(f);
  ASSERT_TRUE(f.c().read(pendingSceneSavesProvider)->isPending(kSceneId));
  auto reads = [&] { return f.server.callsOf(QStringLiteral("projects"), QStringLiteral("getSceneContent")).size(); };
  const auto readsBefore = reads();
  const state::Subscription held = f.c().listen(sceneContentProvider(kSceneId), [](const auto*, const auto&) {});
  flushEvents();
  f.c().invalidate(sceneContentProvider(kSceneId));
  ASSERT_TRUE(pumpUntil([&] {
    return !f.c().read(pendingSceneSavesProvider)->isPending(kSceneId) && !f.c().read(sceneContentProvider(kSceneId)).isLoading();
  }));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(reads(), readsBefore + 1);
}

TEST_F(DocumentEditorSavingTest, AFailedLoadIsReadOnlyNeverSavedAndRetryLoadsIt) {
  EditorFixture f;
  f.tree.setReachable(false);
  DocumentEditor& e = f.open(f.config(kSceneId), /*waitForLoad=*/false);
  // Three attempts, 300 ms and 600 ms apart, then the empty cache.
  ASSERT_TRUE(pumpUntil([&] {
    f.clock.advance(100ms);
    return e.state().loadFailed(kSceneId);
  }));
  EXPECT_FALSE(e.state().isLoaded(kSceneId));
  QWidget* box = e.loadFailureBox(kSceneId);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  RichTextEditor* controller = e.state().controllerFor(kSceneId);
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->isReadOnly());
  // Even a change that reaches the document is never sent over the stored text.
  controller->compose(Delta().insert(QStringLiteral("oops")), ChangeSource::User);
  EXPECT_FALSE(e.hasUnsavedChanges());
  EXPECT_FALSE(e.state().insertGeneratedText(QStringLiteral("x"), false));
  e.flushPendingSaves();
  f.clock.advance(5s);
  ASSERT_TRUE(EditorFixture::savesDone(e));
  EXPECT_EQ(f.saves(), 0);

  f.tree.setReachable(true);
  auto* retry = box->findChild<QPushButton*>(QStringLiteral("retryLoad"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  ASSERT_TRUE(pumpUntil([&] { return e.state().isLoaded(kSceneId); }));
  EXPECT_FALSE(box->isVisible());
  EXPECT_FALSE(controller->isReadOnly());
  EXPECT_EQ(plainText(controller->delta()), QStringLiteral("One two three\n"));
}

TEST_F(DocumentEditorSavingTest, ASceneWithoutStoredTextOpensEmptyAndEditable) {
  EditorFixture f;
  f.tree.editElsewhere(kSecondSceneId.toString(), QString());
  DocumentEditor& e = f.openScene(kSecondSceneId);
  EXPECT_FALSE(e.state().loadFailed(kSecondSceneId));
  EXPECT_EQ(e.state().wordCount(kSecondSceneId), 0);
  EditorFixture::type(e, kSecondSceneId, QStringLiteral("Begin"));
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_EQ(f.lastSaveArgs().at("wordCountDiff"), 1);
}

TEST_F(DocumentEditorSavingTest, ReconfiguringToAnotherSceneFlushesAndLoadsAfresh) {
  EditorFixture f;
  DocumentEditor& e = f.openScene();
  EditorFixture::type(e, kSceneId, QStringLiteral(" before"));
  e.reconfigure(f.config(kSecondSceneId));
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_EQ(f.lastSaveArgs().at("sceneId"), kSceneId.toString().toStdString());
  ASSERT_TRUE(pumpUntil([&] { return e.state().isLoaded(kSecondSceneId); }));
  EXPECT_EQ(e.state().focusedSceneId(), kSecondSceneId);
  EXPECT_EQ(e.sceneBlock(kSceneId), nullptr);

  // Back to the first scene: its text is read again, after its save.
  e.reconfigure(f.config(kSceneId));
  ASSERT_TRUE(pumpUntil([&] { return e.state().isLoaded(kSceneId); }));
  EXPECT_EQ(plainText(e.state().controllerFor(kSceneId)->delta()), QStringLiteral("One two three before\n"));
}

}  // namespace
}  // namespace qv::test
