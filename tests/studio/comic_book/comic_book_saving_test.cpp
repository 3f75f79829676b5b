// The comic studio's saving on the fake clock against the comic the local server keeps: the 900 ms
// autosave, edits during a save, conflicts with a version another device saved and their resolution,
// undo, and closing.

#include "tests/studio/comic_book/comic_book_fixture.h"

#include "platform/async/user_action.h"
#include "server/local/store.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace qv::test::comic {
namespace {

// The delay runs from the last edit, not the first. The spread is added at 0 ms and the page at
// 300 ms, so the save is due at 1200 ms; the clock stops at 1199 ms and then takes one more step.
// A timer that kept running from the first edit would already have fired at 900 ms.
TEST(ComicStudioSaving, OneSave900MsAfterTheLastEditAndItsReplyIsAdopted) {
  ComicFixture f;
  f.open();
  f.s->_addSpread();
  f.clock.advance(300ms);
  f.s->_addPage();
  f.clock.advance(899ms);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 0);
  f.clock.advance(1ms);
  ASSERT_TRUE(f.idle());
  EXPECT_EQ(f.saves(), 1);
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->saveEnabled());
  // The fixture's comic starts with two spreads, so one added makes three. The added page goes
  // into a spread and leaves this count alone.
  EXPECT_EQ(f.stored().size(), 3u);
  EXPECT_EQ(f.s->document().revision, f.storedDocument().revision) << "the next save claims the version this one stored";
  EXPECT_TRUE(f.s->history().canUndo()) << "a save keeps the undo history";

  // The next edit saves cleanly on top of it.
  f.s->_addSpread();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  EXPECT_EQ(f.saves(), 2);
  // A refusal would leave its text here, so an empty status shows that the second save was
  // accepted.
  EXPECT_FALSE(f.s->status());
}

TEST(ComicStudioSaving, AnEditDuringASaveStaysDirtyAndSavesAgainOnTheReturnedVersion) {
  ComicFixture f;
  f.open();
  f.s->_addSpread();
  f.clock.advance(900ms);
  // The edit below only tests the overlap while the first save is under way; otherwise these would
  // be two separate saves.
  ASSERT_TRUE(f.s->autosave().saving());
  f.s->_addSpread();
  ASSERT_TRUE(f.idle());
  // The reply must not clear the dirty flag, because the second spread was not in what the first
  // save sent.
  EXPECT_TRUE(f.s->dirty());
  EXPECT_EQ(f.saves(), 1);
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  EXPECT_EQ(f.saves(), 2);
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->status()) << "the second save carried the version the first one stored";
  EXPECT_EQ(f.stored().size(), 4u);
}

TEST(ComicStudioSaving, ADocumentChangeDuringASaveIsKeptAndSavedNext) {
  ComicFixture f;
  f.open();
  f.s->_addSpread();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.s->autosave().saving());
  // This copy still carries the revision from before the save. When the reply arrives, the state
  // has to take over the new revision without also taking back the old creator.
  ComicBookDocument changed = f.s->document();
  changed.creator = QStringLiteral("Wren Hollis");
  f.s->replaceDocument(changed);
  ASSERT_TRUE(f.idle());
  EXPECT_EQ(f.s->document().creator, QStringLiteral("Wren Hollis")) << "the save's reply does not undo it";
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  EXPECT_EQ(f.saves(), 2);
  EXPECT_EQ(f.lastSavedDocument().at("creator"), "Wren Hollis");
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->status()) << "the second save carried the version the first one stored";
}

TEST(ComicStudioSaving, AFailedSaveKeepsTheEditsAndSaysSo) {
  ComicFixture f;
  f.open();
  // The failure is used up by the autosave: the direct _save() further down goes to the same
  // method and succeeds.
  f.failMethod("saveDocumentLayout");
  f.s->_addSpread();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  ASSERT_TRUE(f.s->status());
  EXPECT_TRUE(f.s->status()->startsWith(QStringLiteral("Changes are still local. Save failed: ")));
  EXPECT_EQ(f.s->bannerAction(), QStringLiteral("Retry"));
  EXPECT_TRUE(f.s->dirty() && f.s->saveEnabled());
  await(f.s->_save());
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->status());
  EXPECT_EQ(f.stored().size(), 3u);
}

TEST(ComicStudioSaving, ARefusalInAnyCaseSaysChangedElsewherePausesAndStopsSaving) {
  ComicFixture f;
  f.open();
  // The refusal is a plain 400 whose text has capitals, so the conflict has to be recognised from
  // the message without regard to case.
  f.server.expect(QStringLiteral("comicBook"), QStringLiteral("saveDocumentLayout"),
                  qvtest::FakeServer::Reply::statusOnly(400, "\"This comic was Changed Elsewhere\""));
  f.s->_addSpread();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  EXPECT_TRUE(f.s->paused());
  EXPECT_EQ(f.s->status(), ComicBookStudioState::kConflictText);
  EXPECT_EQ(f.s->bannerAction(), QStringLiteral("Resolve"));
  // An edit normally starts the 900 ms delay. Five seconds is well past it, so a count still at 1,
  // the refused save, shows that the pause holds the autosave back.
  f.s->_addPage();
  f.clock.advance(5s);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 1) << "nothing is sent while paused";
  EXPECT_TRUE(f.s->hasUnsavedChanges());
}

// Starts a test with a conflict already open: the save made on the old version has been refused,
// so saves() is 1 when the test body begins. savedElsewhere() has to come after open(), or the
// studio would load the newer version and nothing would clash.
struct ConflictFixture : ComicFixture {
  ConflictFixture() {
    open();
    savedElsewhere();
    s->_addSpread();
    clock.advance(900ms);
    // The ASSERT_ macros return from the function they stand in and cannot be used in a
    // constructor, so a test body runs on even if one of these checks fails.
    EXPECT_TRUE(idle());
    EXPECT_TRUE(s->paused());
  }
};

TEST(ComicStudioSaving, CancelLeavesTheConflictOpen) {
  ConflictFixture f;
  // No answer at all stands for a cancelled dialog; the other tests answer "reload" or
  // "overwrite".
  f.conflictAnswer.reset();
  await(f.s->_resolveConflict());
  EXPECT_EQ(f.conflictAsked, 1);
  EXPECT_TRUE(f.s->paused());
  EXPECT_EQ(f.s->status(), ComicBookStudioState::kConflictText);
  EXPECT_FALSE(f.s->saving());
  EXPECT_EQ(f.saves(), 1);
}

TEST(ComicStudioSaving, ReloadLatestTakesTheServersVersionAndEmptiesUndo) {
  ConflictFixture f;
  f.s->chooseElement(*f.elementOf(kPageA, kBalloon));
  // Moves the selection off the first page, so that finding kPageA selected below shows a reset
  // and not a selection that never changed.
  f.s->choosePage(kPageB);
  f.conflictAnswer = QStringLiteral("reload");
  await(f.s->_resolveConflict());
  EXPECT_FALSE(f.s->paused());
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->status());
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_FALSE(f.s->history().canRedo());
  EXPECT_EQ(f.s->spreads().size(), 2u) << "the spread added here is dropped";
  EXPECT_EQ(f.s->selectedSpreadId(), kSpread1);
  EXPECT_EQ(f.s->selectedPageId(), kPageA);
  EXPECT_FALSE(f.s->selectedElementId());
  EXPECT_EQ(f.s->document().revision, f.storedDocument().revision) << "the version the other device stored";
  // Two seconds is more than twice the delay: the dropped edit must leave no save behind that
  // would write over the version just loaded.
  f.clock.advance(2s);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 1);
}

TEST(ComicStudioSaving, KeepMyChangesSendsTheLocalLayoutOnceOnTheServersVersion) {
  ConflictFixture f;
  // Read before the conflict is resolved, because the overwriting save stores a new revision.
  const std::int64_t theirs = f.storedDocument().revision;
  f.s->_addPage();  // an edit while paused joins what is sent
  f.conflictAnswer = QStringLiteral("overwrite");
  await(f.s->_resolveConflict());
  // The refused autosave and the one overwriting save.
  EXPECT_EQ(f.saves(), 2);
  EXPECT_EQ(f.lastSavedDocument().at("revision"), theirs);
  EXPECT_FALSE(f.s->paused());
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->status());
  ASSERT_EQ(f.stored().size(), 3u);
  // The third spread holds the page it was created with and the one added during the pause.
  EXPECT_EQ(f.stored()[2].pages->size(), 2u);
  EXPECT_TRUE(f.s->history().canUndo()) << "keeping the local layout keeps its history";
}

TEST(ComicStudioSaving, AFailedRefreshSaysSoAndFreesTheSaveButton) {
  ConflictFixture f;
  // Deleted from another device (the server has no call for it: the record goes).
  f.backing.store().run(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"),
                        {QStringLiteral("ComicBookDocument"), kComicId.toString()});
  f.conflictAnswer = QStringLiteral("reload");
  await(f.s->_resolveConflict());
  // The latest version is fetched before the author is asked, so when that fails the prepared
  // answer is never used.
  EXPECT_EQ(f.conflictAsked, 0);
  EXPECT_EQ(f.s->status(), QStringLiteral("Conflict refresh failed: Comic book not found."));
  EXPECT_FALSE(f.s->saving());
  EXPECT_TRUE(f.s->saveEnabled());
  EXPECT_TRUE(f.s->paused());
}

TEST(ComicStudioSaving, UndoAndRedoClearThePanelAndSave) {
  ComicFixture f;
  f.open();
  EXPECT_FALSE(f.s->history().canUndo());
  f.s->_undo();  // nothing to undo
  // An undo with an empty history must not mark the comic dirty, or it would set off a needless
  // save.
  EXPECT_FALSE(f.s->dirty());
  f.s->_addPage();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  f.s->choosePanel(kPanel1);
  f.s->_undo();
  EXPECT_FALSE(f.s->selectedPanelId());
  // Undo takes the spread from three pages back to two. It counts as an edit of its own, so it is
  // autosaved like the others.
  EXPECT_EQ(f.s->spreads()[0].pages->size(), 2u);
  EXPECT_TRUE(f.s->dirty());
  EXPECT_TRUE(f.s->history().canRedo());
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  EXPECT_EQ(f.saves(), 2);
  EXPECT_EQ(f.stored()[0].pages->size(), 2u);
  EXPECT_FALSE(f.s->dirty());
}

TEST(ComicStudioSaving, ClosingWithin900MsStillWritesTheEdit) {
  ComicFixture f;
  f.open();
  f.s->_addSpread();
  // Only 300 of the 900 ms pass and the clock is not moved again, so the save awaited below has to
  // come from closing.
  f.clock.advance(300ms);
  f.s.reset();
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1 && f.stored().size() == 3u; }));
}

TEST(ComicStudioSaving, ClosingDuringASaveWritesTheLaterEditAfterIt) {
  ComicFixture f;
  f.open();
  f.s->_addSpread();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.s->autosave().saving());
  f.s->_addPage();
  f.s.reset();
  // The later save has to wait for the first one's reply to learn the new revision. Sent at once,
  // it would claim the old version and be refused.
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return f.stored().size() == 3u && f.stored()[2].pages->size() == 2u; }))
      << "the later save went through on the version the first one stored";
}

TEST(ComicStudioSaving, ClosingWithAConflictOpenSaysTheEditsWereNotSaved) {
  ConflictFixture f;
  // Closing writes pending edits in the tests above, but here it must send nothing and leave a
  // notice instead.
  f.s.reset();
  EXPECT_EQ(f.notices, QStringList{ComicBookStudioState::kClosedInConflictText});
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 1);
  EXPECT_EQ(f.stored().size(), 2u) << "the stored book is left as it is";
}

TEST(ComicStudioSaving, ClosingWithASaveThatFailsTellsTheAuthor) {
  QStringList userErrors;
  // A closed studio has no banner, so the failure goes to this reporter. It is declared before the
  // fixture and after the list it fills, so it outlives the one and never outlasts the other.
  const UserErrorReporterScope reporter{[&](QObject*, const QString& message) { userErrors << message; }};
  ComicFixture f;
  f.open();
  f.failMethod("saveDocumentLayout");
  f.s->_addSpread();
  f.s.reset();
  ASSERT_TRUE(pumpUntil([&] { return !userErrors.isEmpty(); }));
  EXPECT_TRUE(userErrors.front().startsWith(QStringLiteral("Error saving the closed comic book: ")))
      << userErrors.front().toStdString();
  EXPECT_EQ(f.stored().size(), 2u);
}

TEST(ComicStudioSaving, ASaveThatFindsNothingDirtyDoesNothing) {
  ComicFixture f;
  f.open();
  await(f.s->_save());
  EXPECT_EQ(f.saves(), 0);
  f.s->_addSpread();
  await(f.s->_save());
  EXPECT_EQ(f.saves(), 1) << "Save does not wait for the delay";
  // The manual save has to leave nothing for the delay that _addSpread() started, even once that
  // delay has run out.
  f.clock.advance(900ms);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 1);
}

}  // namespace
}  // namespace qv::test::comic
