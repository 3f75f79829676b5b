// The comic studio's installed Story Assist: a pasted script laid out for the comic's page size and
// reading direction, reviewed, and the accepted pages handed back as new spreads of the comic.

#include "client/protocol/definitions/comic_book_page.h"
#include "studio/comic_book/comic_studio_parts.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/story_assist/story_assist_dialogs.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The flow ends only after both dialogs are answered, so the test cannot simply wait for it and
// runs it beside itself with a flag. Both parameters are taken by value and live in the coroutine,
// so the flag stays valid even if a failed assertion leaves the test early.
QCoro::Task<void> markDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}

TEST(ComicStoryAssistFlow, LaysTheScriptOutAndHandsBackTheAcceptedSpreads) {
  ManuscriptFixture f;
  QWidget window;
  window.resize(900, 700);
  window.show();
  const ComicStudioParts parts = defaultComicStudioParts(f.ref());
  ASSERT_TRUE(parts.storyAssist);
  ComicStoryAssistRequest request;
  request.trimWidthPt = 477;
  request.trimHeightPt = 738;
  request.title = QStringLiteral("The Lantern Keepers");
  request.readingDirection = QStringLiteral("rightToLeft");
  request.defaultBackground = QStringLiteral("#FDF6E3");
  std::vector<ComicSpreads> handed;
  auto done = std::make_shared<bool>(false);
  // A QCoro task starts at once and keeps running when the returned object is dropped.
  markDone(parts.storyAssist(state::SharedRef(f.ref()), &window, request, [&handed](ComicSpreads s) { handed.push_back(std::move(s)); }),
           done);

  // Looked up afresh on each call, because the review dialog takes the source dialog's place
  // during the flow.
  const auto top = [&] { return DialogHost::of(&window)->topDialog(); };
  StoryAssistSourceDialog* source = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil([&] { return (source = qobject_cast<StoryAssistSourceDialog*>(top())) != nullptr; }));
  source->field()->setPlainText(QStringLiteral("[PAGE 1]\n[PANEL 1]\nA: one\n[PANEL 2]\nB: two\n[PAGE 2]\nLater."));
  source->findChild<QPushButton*>(QStringLiteral("storyAssistGenerate"))->click();
  StoryAssistReviewDialog* review = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil([&] { return (review = qobject_cast<StoryAssistReviewDialog*>(top())) != nullptr; }));
  // The two [PAGE] marks give two pages, and later one spread each. Panel 1 is read first, so from
  // right to left it lies in the right half, just past the middle at 0.515.
  ASSERT_EQ(review->proposal().pages.size(), 2u);
  EXPECT_DOUBLE_EQ(review->proposal().pages[0].panels[0].frame.x, 0.515);  // read right to left
  EXPECT_EQ(review->source().title, "The Lantern Keepers");
  review->findChild<QPushButton*>(QStringLiteral("accept-all"))->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return *done; }));
  ASSERT_EQ(handed.size(), 1u);
  ASSERT_EQ(handed[0].size(), 2u);
  EXPECT_EQ(handed[0][0].sortOrder, 0);
  EXPECT_EQ(handed[0][1].sortOrder, 1);
  EXPECT_EQ(handed[0][0].pages->front().backgroundColor, "#FDF6E3");
  // Spreads accepted together carry one creation time, so sortOrder is what tells them apart in
  // order.
  EXPECT_EQ(handed[0][0].createdAt, handed[0][1].createdAt);
  EXPECT_EQ(handed[0][0].pages->front().panels->size(), 2u);
}

}  // namespace
}  // namespace qv::test
