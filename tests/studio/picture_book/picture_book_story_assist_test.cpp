// Story Assist's pages inserted into an open picture book: appended after its spreads and numbered on
// from them, the last one selected, one undo step, the autosave armed and the count told.

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/picture_book/picture_book_story_assist.h"
#include "studio/picture_book/picture_book_studio_state.h"
#include "studio/services/story_assist/layout_suggestion_engine.h"
#include "studio/services/story_assist/story_assist_accept.h"
#include "studio/story_assist/story_assist_dialogs.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Takes text through the parser, the layout engine and the accept step with no dialog, so a test
// can hand the result straight to _acceptStoryAssist. The timestamp is fixed, which keeps the wall
// clock out of the result.
std::vector<PictureBookSpread> proposedSpreads(const PictureBookDocument& document, const QString& text) {
  const LayoutProposal proposal = LayoutSuggestionEngine::suggestForPictureBook(StoryBeatParser::parseFreeformText(text),
                                                                                PageSizeMetrics{576, 576, 36});
  return StoryAssistAccept::pictureBookSpreads(document, proposal.pages, Timestamp::fromMillis(1'760'000'000'000));
}

// Mints a new id on each call, so a test that needs the book twice must keep one copy, as the
// first test does for the studio and for proposedSpreads.
PictureBookDocument lanternFox() {
  PictureBookDocument document{};
  document.id = Uuid::mint();
  document.projectId = kProjectId;
  document.title = QStringLiteral("Lantern Fox");
  document.trimWidthPt = 576;
  document.trimHeightPt = 576;
  document.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return document;
}

TEST(PictureBookStoryAssist, AppendsTheAcceptedPagesAsOneUndoStep) {
  ManuscriptFixture f;
  const PictureBookDocument document = lanternFox();
  // The book opens with one spread at sortOrder 0, so the inserted ones have to go on from 1.
  PictureBookSpread existing{};
  existing.documentId = document.id;
  existing.sortOrder = 0;
  existing.createdAt = document.createdAt;
  PictureBookPage first{};
  first.spreadId = existing.id;
  first.sortOrder = 0;
  first.createdAt = document.createdAt;
  existing.pages = std::vector<PictureBookPage>{first};
  QStringList notices;
  PictureBookStudioQuestions questions;
  questions.notify = [&notices](const QString& text) { notices << text; };
  PictureBookStudioState s(f.ref(), f.clock, document, {existing}, nullptr, std::move(questions));

  // Accepting no pages must be a full no-op: nothing is told and the book stays clean, so no save
  // can follow from it.
  s._acceptStoryAssist({});
  EXPECT_TRUE(notices.isEmpty());
  EXPECT_FALSE(s.dirty());

  QString text;
  for (int i = 0; i < 11; ++i) text += QStringLiteral("Line %1.\n").arg(i);  // three pages of 5, 5 and 1
  s._acceptStoryAssist(proposedSpreads(document, text));
  // The one existing spread plus the three inserted.
  ASSERT_EQ(s.spreads().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s.spreads()[i].sortOrder, std::int64_t(i));
  EXPECT_EQ(s.selectedSpreadId(), s.spreads().back().id);
  EXPECT_EQ(s.selectedPageId(), s.spreads().back().pages->front().id);
  EXPECT_FALSE(s.selectedElementId());
  EXPECT_TRUE(s.dirty());
  EXPECT_TRUE(s.saveArmed());
  EXPECT_EQ(notices, QStringList{"Inserted 3 pages."});
  s._acceptStoryAssist(proposedSpreads(document, QStringLiteral("One more.")));
  EXPECT_EQ(notices.last(), "Inserted 1 page.");
  // One undo per insert: 5 spreads go to 4, then to 1. A step for each page would leave 3 here.
  s._undo();
  s._undo();
  EXPECT_EQ(s.spreads().size(), 1u);
}

TEST(PictureBookStoryAssist, RunsFromTheStudioAndTellsAFailure) {
  ManuscriptFixture f;
  QWidget window;
  window.resize(900, 700);
  window.show();
  QStringList notices;
  PictureBookStudioQuestions questions;
  questions.notify = [&notices](const QString& text) { notices << text; };
  PictureBookStudioState s(f.ref(), f.clock, lanternFox(), {}, nullptr, std::move(questions));
  // Looked up afresh on each poll, because the top dialog changes as the flow moves on.
  const auto top = [&] { return DialogHost::of(&window)->topDialog(); };
  const auto paste = [&](const QString& text) {
    // Set inside the polled condition, so it points at the dialog once pumpUntil succeeds. Failure
    // comes back as false, since a fatal gtest assertion cannot be used in a lambda that returns a
    // value.
    StoryAssistSourceDialog* source = nullptr;
    if (!qvtest::pumpUntil([&] { return (source = qobject_cast<StoryAssistSourceDialog*>(top())) != nullptr; })) return false;
    source->field()->setPlainText(text);
    source->findChild<QPushButton*>(QStringLiteral("storyAssistGenerate"))->click();
    return true;
  };

  startPictureBookStoryAssist(state::SharedRef(f.ref()), &window, &s);
  // Twenty digits are more than a 64-bit integer holds, so the number has to be reported as too
  // large and not wrapped into some other page.
  ASSERT_TRUE(paste(QStringLiteral("[PAGE 99999999999999999999]\nToo far.")));
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    return SnackBarHost::of(&window)->currentText() == "Story assist failed: The page number 99999999999999999999 is too large.";
  }));

  startPictureBookStoryAssist(state::SharedRef(f.ref()), &window, &s);
  ASSERT_TRUE(paste(QStringLiteral("The fox woke.\n// a lantern")));
  StoryAssistReviewDialog* review = nullptr;
  // The cast gives null while another kind of dialog is on top, so this waits for the review
  // itself.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return (review = qobject_cast<StoryAssistReviewDialog*>(top())) != nullptr; }));
  review->findChild<QPushButton*>(QStringLiteral("accept-all"))->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return s.spreads().size() == 1; }));
  // The list holds the insert alone: the earlier failure went to the snack bar and not through
  // notify.
  EXPECT_EQ(notices, QStringList{"Inserted 1 page."});
  // The plain line and the "//" line share one page as two elements, and the second of them is the
  // image.
  const auto& elements = *s.spreads()[0].pages->front().elements;
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[1].type, "image");
}

}  // namespace
}  // namespace qv::test
