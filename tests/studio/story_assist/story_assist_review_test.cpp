// Story Assist's dialogs offscreen, found by their control keys: the pasted source, the review's
// summary, selection, accept and re-run, the source trace, and the whole run as a studio starts it.

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/services/story_assist/layout_suggestion_engine.h"
#include "studio/story_assist/story_assist_flow.h"
#include "tests/support/await_task.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;

// Drives the review and source dialogs by clicking their widgets and checks the labels, the pages
// handed to the accept action and the result of the awaited dialog. The dialogs are coroutines
// that wait for input, so a test starts one without awaiting it, pumps events until the expected
// dialog is on top, acts on it, and pumps again until the result arrives. ReviewFixture holds the
// window, the callbacks and the lookups for this, and the last test runs the complete flow through
// the same window.
const PageSizeMetrics kPage{576, 576, 36};
// Each page yields one panel with one art placeholder, so the script alone accounts for three
// placeholders. Only page 1 has a panel marker, which the source trace test relies on.
const QString kScript = QStringLiteral("[PAGE 1]\n[PANEL 1]\nHero: We sail at dawn.\n// Harbour\n[PAGE 2]\nThe tide turns.\n"
                                       "[PAGE 3]\nMate: Aye.");

LayoutProposal comicProposal(const QString& text) {
  return StoryAssistProvider::_buildProposal(QStringLiteral("comic"), kPage, 0, {}, StorySourceModel::computeContentDigest(text), text);
}

StorySourceModel sourceOf(const QString& text, const char* kind = "comic") {
  return StorySourceModel{QStringLiteral("Tide Book"), QString::fromLatin1(kind), text, StorySourceModel::computeContentDigest(text)};
}

// The flag is set only if the task ends normally; after an exception it stays false. Both
// parameters are taken by value because the coroutine outlives the call that started it, and
// references would dangle.
QCoro::Task<void> markDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}

// A QCoro task starts running when it is called and is not cancelled when its handle is dropped,
// so the task goes on while the test gets the flag to poll.
std::shared_ptr<bool> started(QCoro::Task<void> task) {
  auto done = std::make_shared<bool>(false);
  markDone(std::move(task), done);
  return done;
}

// The result has two layers: the outer optional is filled once the dialog has finished, and the
// inner one is empty when it closed without accepting. rerunner stays empty in tests that never
// re-run, and calling an empty std::function would throw.
struct ReviewFixture {
  state::Container container;
  QWidget window;
  std::vector<std::vector<ProposalPage>> accepted;
  std::function<QCoro::Task<StoryAssistRerunResult>(QString)> rerunner;
  // Shared with the waiting task, which may finish after the fixture when the window goes first.
  std::shared_ptr<std::optional<std::optional<std::vector<ProposalPage>>>> result =
      std::make_shared<std::optional<std::optional<std::vector<ProposalPage>>>>();

  ReviewFixture() {
    window.resize(900, 700);
    window.show();
  }
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }
  template <class W = QWidget>
  W* key(const QString& name) {
    // The newest: a rebuilt view's old widgets linger until the event loop deletes them.
    OverlayDialog* d = top();
    // Only the top dialog is searched, so the same call finds other widgets once a second dialog
    // opens. No dialog or no match gives null. Tests look a widget up again after each action
    // instead of keeping the pointer, since the view may have been rebuilt.
    const QList<W*> found = d ? d->findChildren<W*>(name) : QList<W*>{};
    return found.isEmpty() ? nullptr : found.last();
  }
  StoryAssistReviewDialog* review() { return qobject_cast<StoryAssistReviewDialog*>(top()); }
  // Being static, this coroutine holds no pointer to the fixture, only its own share of the
  // result.
  static QCoro::Task<void> keep(QCoro::Task<std::optional<std::vector<ProposalPage>>> task,
                                std::shared_ptr<std::optional<std::optional<std::vector<ProposalPage>>>> into) {
    into->emplace(co_await std::move(task));
  }
  static QCoro::Task<void> record(std::vector<std::vector<ProposalPage>>* into, std::vector<ProposalPage> pages) {
    into->push_back(std::move(pages));
    co_return;
  }
  void open(LayoutProposal proposal, StorySourceModel source) {
    StoryAssistAcceptAction onAccept = [this](std::vector<ProposalPage> pages) { return record(&accepted, std::move(pages)); };
    // The lambda reads rerunner at the moment of the call, so a test can swap it while the dialog
    // is already open.
    StoryAssistRerunAction onRerun = [this](QString text) { return rerunner(std::move(text)); };
    // The task is not awaited, since it finishes only when the dialog closes. The assertion below
    // leaves just this helper when it fails, not the calling test.
    keep(showStoryAssistDialog(&window, container.ref().shared_from_this(), onAccept, onRerun, std::move(proposal), std::move(source)), result);
    ASSERT_TRUE(pumpUntil([&] { return review() != nullptr; }));
  }
  QString labelText(const QString& name) {
    auto* l = key<QLabel>(name);
    // A missing label gives an empty string, so the comparison in the test fails instead of a null
    // pointer being read.
    return l ? l->text() : QString();
  }
  QString snack() { return SnackBarHost::of(&window)->currentText(); }
  // Answers the source dialog that the re-run opens.
  bool paste(const QString& text) {
    StoryAssistSourceDialog* source = nullptr;
    // The source dialog opens some time after the click, so this polls until it is on top. False
    // on a timeout lets the caller's ASSERT_TRUE stop the test.
    if (!pumpUntil([&] { return (source = qobject_cast<StoryAssistSourceDialog*>(top())) != nullptr; })) return false;
    source->field()->setPlainText(text);
    source->findChild<QPushButton*>(QStringLiteral("storyAssistGenerate"))->click();
    return true;
  }
};

TEST(StoryAssistReview, LabelsItsElementsAndCounts) {
  ProposalElement e;
  const struct {
    const char* kind;
    QVariantMap payload;
    std::optional<QString> text;
    std::optional<QString> delta;
    const char* label;
  } cases[] = {
      {"text", {}, std::nullopt, "[{\"insert\":\"Once \"},{\"insert\":\"upon\\n\"}]", "Once upon\n"},
      {"text", {}, std::nullopt, "not json", ""},
      {"text", {}, std::nullopt, std::nullopt, ""},
      {"image", {{"note", "a fox"}}, std::nullopt, std::nullopt, "Art placeholder \u2014 a fox"},
      {"image", {}, std::nullopt, std::nullopt, "Artwork placeholder"},
      {"balloon", {{"speaker", "Hero"}}, "Go!", std::nullopt, "Hero: Go!"},
      {"balloon", {}, "Go!", std::nullopt, "Go!"},
      {"caption", {}, "Later.", std::nullopt, "Later."},
      {"artwork", {{"note", "sky"}}, std::nullopt, std::nullopt, "Artwork placeholder \u2014 sky"},
      {"artwork", {}, std::nullopt, std::nullopt, "Artwork placeholder"},
  };
  // One element is reused for all rows, so each pass has to set all four fields or values from the
  // row before would leak in. A delta that is not JSON gives an empty label and no error.
  for (const auto& c : cases) {
    e.kind = QString::fromLatin1(c.kind);
    e.payload = c.payload;
    e.text = c.text;
    e.delta = c.delta;
    EXPECT_EQ(StoryAssistReviewDialog::elementLabel(e), QString::fromUtf8(c.label)) << c.kind;
  }
  EXPECT_EQ(StoryAssistReviewDialog::pageCountText(1), "1 page");
  // Zero takes the plural; only 1 is singular.
  EXPECT_EQ(StoryAssistReviewDialog::pageCountText(0), "0 pages");
  EXPECT_EQ(StoryAssistReviewDialog::placeholderText(1), "1 art placeholder");
  EXPECT_EQ(StoryAssistReviewDialog::warningText(3), "3 warnings");
  EXPECT_EQ(StoryAssistReviewDialog::sourcePosition({"dialogue", "x", 2, 1}), "page 2 \u00B7 panel 1");
  EXPECT_EQ(StoryAssistReviewDialog::sourcePosition({"dialogue", "x", std::nullopt, 4}), "panel 4");
}

TEST(StoryAssistReview, AnEmptyProposalHasNothingToAccept) {
  ReviewFixture f;
  // A page marker followed by blank lines gives no beats, and so no pages.
  f.open(comicProposal(QStringLiteral("[PAGE 1]\n\n")), sourceOf(QStringLiteral("[PAGE 1]\n\n")));
  EXPECT_EQ(f.labelText("storyAssistPageCount"), "0 pages");
  EXPECT_EQ(f.labelText("storyAssistPlaceholderCount"), "0 art placeholders");
  EXPECT_EQ(f.labelText("storyAssistEmpty"), "Nothing to review yet.");
  EXPECT_FALSE(f.key("storyAssistWarnings"));
  for (const char* name : {"reject-all", "accept-selected", "accept-all"}) EXPECT_FALSE(f.key<QPushButton>(name)->isEnabled()) << name;
  f.key<QToolButton>("story-assist-close")->click();
  ASSERT_TRUE(pumpUntil([&] { return f.result->has_value(); }));
  // The first star goes through the shared pointer and the second opens the outer optional. What
  // is left is the inner optional, empty because closing accepts nothing.
  EXPECT_FALSE(**f.result);
  EXPECT_TRUE(f.accepted.empty());
}

TEST(StoryAssistReview, AcceptsTheSelectedPagesInProposalOrder) {
  ReviewFixture f;
  QString script = kScript + QStringLiteral("\n[PAGE 4]");
  // Eight loose lines on page 4 want eight panels but get six, which causes the one warning. The
  // six placeholders of those panels and the three from kScript make the nine expected below.
  for (int i = 0; i < 8; ++i) script += QStringLiteral("\nline %1").arg(i);
  f.open(comicProposal(script), sourceOf(script));
  EXPECT_EQ(f.labelText("storyAssistPageCount"), "4 pages");
  EXPECT_EQ(f.labelText("storyAssistPlaceholderCount"), "9 art placeholders");
  EXPECT_EQ(f.labelText("storyAssistWarnings"), "1 warning");
  EXPECT_TRUE(f.key<QLabel>("storyAssistWarnings")->toolTip().startsWith("Page 4 has 8 panels"));
  ASSERT_TRUE(f.key("story-page-3"));
  EXPECT_TRUE(f.key<QPushButton>("source-trace-balloon-1-0-0"));
  EXPECT_FALSE(f.key<QPushButton>("accept-selected")->isEnabled());

  // Accepting a page only marks it. The clicks select 3, 1 and 2, then reject 2, which leaves two
  // pages selected and the dialog open.
  f.key<QToolButton>("accept-page-3")->click();
  f.key<QToolButton>("accept-page-1")->click();
  f.key<QToolButton>("accept-page-2")->click();
  f.key<QToolButton>("reject-page-2")->click();
  EXPECT_TRUE(f.key<QCheckBox>("select-page-3")->isChecked());
  EXPECT_EQ(f.key<QPushButton>("accept-selected")->text(), "Accept selected (2)");
  f.key<QPushButton>("reject-all")->click();
  EXPECT_EQ(f.key<QPushButton>("accept-selected")->text(), "Accept selected (0)");
  ASSERT_TRUE(f.review());  // still open
  // The boxes are ticked in the order 3, 1, while the pages must arrive as 1, 3.
  f.key<QCheckBox>("select-page-3")->setChecked(true);
  f.key<QCheckBox>("select-page-1")->setChecked(true);
  f.key<QPushButton>("accept-selected")->click();
  ASSERT_TRUE(pumpUntil([&] { return f.result->has_value(); }));
  ASSERT_EQ(f.accepted.size(), 1u);
  ASSERT_EQ(f.accepted[0].size(), 2u);
  EXPECT_EQ(f.accepted[0][0].pageNumber, 1);
  EXPECT_EQ(f.accepted[0][1].pageNumber, 3);
  // The accepted pages go to the action and also come back as the result of the dialog, so both
  // are checked.
  ASSERT_TRUE(**f.result);
  EXPECT_EQ((**f.result)->size(), 2u);
}

TEST(StoryAssistReview, ShowsWhereAPlacedTextCameFrom) {
  ReviewFixture f;
  f.open(comicProposal(kScript), sourceOf(kScript));
  f.key<QPushButton>("source-trace-balloon-1-0-0")->click();
  // The trace opens as a second dialog over the review. Waiting for its name matters because
  // labelText() searches whichever dialog is on top.
  ASSERT_TRUE(pumpUntil([&] { return f.top() && f.top()->objectName() == "storyAssistSourceReference"; }));
  EXPECT_EQ(f.labelText("storyAssistSourcePosition"), "\u2026 page 1 \u00B7 panel 1 \u2026");
}

TEST(StoryAssistReview, RerunsOnlyAChangedSource) {
  ReviewFixture f;
  // The re-runs act on this container, not on the one the fixture passes to the dialog. The
  // generate() call must come first, as rerun() throws while there is no proposal.
  state::Container container;
  StoryAssistProvider& assist = container.notifier(storyAssistProvider);
  qvtest::await(assist.generate(QStringLiteral("comic"), kPage, kScript, QStringLiteral("Tide Book")));
  f.rerunner = [&assist](QString text) { return assist.rerun(std::move(text)); };
  f.open(*container.read(storyAssistProvider).proposal, *container.read(storyAssistProvider).source);
  // A page is selected beforehand so that the two outcomes can be told apart: an unchanged source
  // keeps the selection, and a replaced proposal empties it.
  f.key<QToolButton>("accept-page-2")->click();

  f.key<QToolButton>("story-assist-rerun")->click();
  ASSERT_TRUE(f.paste(kScript));
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "Source unchanged \u2014 the layout is still up to date."; }));
  EXPECT_EQ(f.review()->selected().size(), 1);
  EXPECT_EQ(f.review()->proposal().revision, 1);

  f.key<QToolButton>("story-assist-rerun")->click();
  ASSERT_TRUE(f.paste(QStringLiteral("One line only")));
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "Regenerated from the updated source (1 page). Review and accept."; }));
  EXPECT_EQ(f.review()->proposal().revision, 2);
  EXPECT_TRUE(f.review()->selected().isEmpty());
  EXPECT_EQ(f.review()->source().text, "One line only");
  EXPECT_FALSE(f.review()->isRerunning());

  // Blank text starts nothing; a failing re-run is reported and the review keeps its proposal.
  f.key<QToolButton>("story-assist-rerun")->click();
  ASSERT_TRUE(f.paste(QStringLiteral("  \n ")));
  // Seeing the review on top again means the source dialog has closed.
  ASSERT_TRUE(pumpUntil([&] { return f.review() != nullptr; }));
  QStringList reported;
  // The reporter writes to the list by reference. It is declared after the list, so it is removed
  // before the list is destroyed.
  const UserErrorReporterScope reporting([&reported](QObject*, const QString& message) { reported << message; });
  // The lambda contains no co_await or co_return, so it is no coroutine and throws from the call
  // itself, before there is a task to await.
  f.rerunner = [](QString) -> QCoro::Task<StoryAssistRerunResult> { throw Error(QStringLiteral("No page size recorded for the pending proposal.")); };
  f.key<QToolButton>("story-assist-rerun")->click();
  ASSERT_TRUE(f.paste(QStringLiteral("changed again")));
  ASSERT_TRUE(pumpUntil([&] { return !reported.isEmpty(); }));
  EXPECT_TRUE(reported[0].contains("No page size recorded for the pending proposal.")) << reported[0].toStdString();
  // A failed re-run has to clear the running state and enable the button again, or the user could
  // not try once more.
  EXPECT_FALSE(f.review()->isRerunning());
  EXPECT_EQ(f.review()->proposal().revision, 2);
  EXPECT_TRUE(f.key<QToolButton>("story-assist-rerun")->isEnabled());
}

TEST(StoryAssistFlow, PastesGeneratesReviewsAndInsertsWhatIsAccepted) {
  ReviewFixture f;
  auto container = std::make_shared<state::Container>();
  const state::SharedRef ref(container->ref());
  std::vector<std::vector<ProposalPage>> inserted;
  const StoryAssistAcceptAction onAccept = [&inserted](std::vector<ProposalPage> pages) {
    return ReviewFixture::record(&inserted, std::move(pages));
  };
  const StoryAssistRequest request{QStringLiteral("picture-book"), storyAssistPageSize(576, 576, 0), QStringLiteral("Fox Tale")};
  // The request was made with a margin of 0, which comes out as 36 points for this page size.
  EXPECT_EQ(request.pageSize.safeMarginPt, 36);

  // Blank text: nothing runs.
  auto blank = started(runStoryAssist(ref, &f.window, request, onAccept));
  StoryAssistSourceDialog* source = nullptr;
  // The dialog is awaited here, ahead of paste(), because its labels and placeholder have to be
  // read while it is still open.
  ASSERT_TRUE(pumpUntil([&] { return (source = qobject_cast<StoryAssistSourceDialog*>(f.top())) != nullptr; }));
  QStringList texts;
  for (QLabel* l : source->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Paste a manuscript"));
  EXPECT_EQ(source->field()->placeholderText(), "Once upon a time there was a fox.\n\nThe fox found a lantern\u2026");
  ASSERT_TRUE(f.paste(QStringLiteral("   ")));
  ASSERT_TRUE(pumpUntil([&] { return *blank; }));
  // The flow ended at the source dialog, so the container has no proposal and the second run below
  // starts from the same state.
  EXPECT_FALSE(container->read(storyAssistProvider).proposal);

  auto run = started(runStoryAssist(ref, &f.window, request, onAccept));
  ASSERT_TRUE(f.paste(QStringLiteral("Once upon a time.\n// a fox\nFox: Hello")));
  ASSERT_TRUE(pumpUntil([&] { return f.review() != nullptr; }));
  EXPECT_EQ(container->read(storyAssistProvider).source->title, "Fox Tale");
  EXPECT_EQ(f.labelText("storyAssistPlaceholderCount"), "1 art placeholder");  // the picture book's image placeholder
  f.key<QPushButton>("accept-all")->click();
  // The flow finishes only after the accept action, so the inserted pages are read once the flag
  // is set. Three light lines fit on one page, hence a single call with one page.
  ASSERT_TRUE(pumpUntil([&] { return *run; }));
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].size(), 1u);
  EXPECT_EQ(inserted[0][0].bookKind, "picture-book");
}

}  // namespace
}  // namespace qv::test
