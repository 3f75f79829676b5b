// The batch dialog over the local server and its image model (illustrations_over_local_server.h): when
// "Generate all" can run, a run one page at a time in book order that skips what is not pending and
// goes on after a failure, a regenerated page, the shared references, and what "Done" gives; each
// checked against the drafts, pictures and generation log the server kept. The pages are the caller's:
// the dialog sends none of their ids.

#include "studio/components/busy_ring.h"
#include "studio/illustrations/batch_illustration_dialog.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "tests/studio/illustrations/illustrations_over_local_server.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace batch_dialog {
namespace {

using namespace qv;

// Pads the number to twelve digits to form a fixed, well-formed id: pageId(3) ends in 000000000003
// and is the same on each call.
Uuid pageId(int n) { return Uuid::parse(QStringLiteral("9a9a9a9a-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

// Fixture for both groups of dialog tests, with the image model as its parameter. It keeps one
// dialog open at a time and gets the server, the project and the images from its base. That base
// depends on Model, so its members have to be reached through this->.
template <class Model>
class Batch : public IllustrationsOverLocalServer<Model> {
 protected:
  // Becomes null when the dialog is destroyed, so the deletes in open and TearDown cannot free it
  // twice.
  QPointer<BatchIllustrationDialog> dialog;
  // The two levels tell three outcomes apart. The outer one is empty until the dialog finishes,
  // the inner one is empty when it finished without a result, and an inner list, even one with no
  // entries, is what the dialog gave.
  std::optional<std::optional<BatchIllustrationResult>> closedWith;

  // The dialog goes first because it holds a pointer to the fixture's images and works on its
  // state, and both must outlive it.
  void TearDown() override {
    delete dialog.data();
    IllustrationsOverLocalServer<Model>::TearDown();
  }
  // Replaces an earlier dialog, so one test can call it more than once. The pages are numbered
  // from 1 in book order and are all portrait, which is why the requests checked below ask for
  // 1024x1536.
  BatchIllustrationDialog& open(int pages, std::vector<IllustrationAsset> references = {}) {
    delete dialog.data();
    // Cleared after the old dialog has gone, so a value found here later comes from the new one.
    closedWith.reset();
    std::vector<BatchIllustrationPage> list;
    for (int n = 1; n <= pages; ++n) list.push_back({pageId(n), n, QStringLiteral("portrait")});
    dialog = new BatchIllustrationDialog(state::SharedRef(this->ref()), this->project.id, std::move(list),
                                         std::move(references), &this->images);
    // The dialog is also the context object of the connection, so the handler cannot run once the
    // dialog is destroyed.
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [this](const std::optional<QVariant>& r) { closedWith = r ? dialog->result() : std::nullopt; });
    dialog->resize(700, 900);
    // Names QWidget's own show, which bypasses a function of that name in the dialog classes. The
    // dialog has to be shown because isVisible is false for the parts of a hidden parent.
    dialog->QWidget::show();
    return *dialog;
  }
  PageRow* row(int page) { return dialog->row(pageId(page)); }
  // Replaces the page's text through key events, so the field's change handling runs as it does
  // for a user.
  void describe(int page, const QString& text) {
    row(page)->field()->clear();
    QTest::keyClicks(row(page)->field(), text);
  }
  // Presses "Generate all" and waits for the run to end.
  void generateAll() {
    // Checked first because a click on a disabled button does nothing; the wait below would then
    // end at once and look like a finished run.
    EXPECT_TRUE(dialog->generateAllButton()->isEnabled());
    QTest::mouseClick(dialog->generateAllButton(), Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return !dialog->running(); }));
  }
  // Presses one of a page's candidate buttons and waits until its call has been answered.
  void press(int page, const char* button) {
    // A failed assertion here leaves only this helper, not the test that called it, so callers
    // check the state they depend on afterwards.
    QToolButton* b = row(page)->button(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isVisible()) << button;
    b->click();
    // An answered call is not enough: the row must also have taken its ring down, so that the
    // page's new state can be read on return.
    EXPECT_TRUE(pumpUntil([&] { return callsAnswered(this->client()) && !row(page)->ring()->isVisible(); }));
  }
  // The scene of each generation the server logged since `from`, in order.
  QStringList loggedScenes(size_t from = 0) {
    // Passing the log size taken earlier leaves out the scenes of previous runs.
    QStringList out;
    const auto log = this->generationLog();
    for (size_t i = from; i < log.size(); ++i) out << log[i].prompt;
    return out;
  }
};

using BatchDialog = Batch<PaintingModel>;
// The model behind the relay fails or answers late on request.
using BatchDialogWithFaultyModel = Batch<FaultyPainter>;

TEST_F(BatchDialogWithFaultyModel, GenerateAllWaitsForADescribedPendingPageAndIsOffWhileItRuns) {
  BatchIllustrationDialog& d = open(3);
  EXPECT_EQ(d.generateAllButton()->text(), QStringLiteral("Generate all"));
  EXPECT_FALSE(d.generateAllButton()->isEnabled());
  // Blank text is no description: three spaces leave the button off.
  describe(2, QStringLiteral("   "));
  EXPECT_FALSE(d.generateAllButton()->isEnabled());
  describe(3, QStringLiteral("A lighthouse in fog"));
  EXPECT_TRUE(d.generateAllButton()->isEnabled());
  EXPECT_TRUE(d.doneButton()->isEnabled());

  // Both are set before the click so that they meet page 3's request, the single request of this
  // run.
  failuresLeft = 1;
  holdNextMs = 300;
  QTest::mouseClick(d.generateAllButton(), Qt::LeftButton);
  // No events are pumped between the click and these checks, so the dialog has to enter its
  // running state within the click itself.
  EXPECT_TRUE(d.running());
  EXPECT_EQ(d.generateAllButton()->text(), QStringLiteral("Generating…"));
  EXPECT_FALSE(d.generateAllButton()->isEnabled());
  EXPECT_FALSE(d.doneButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !d.running(); }));
  // Page 3 failed, so it is still pending and can be tried again; the server kept nothing.
  EXPECT_TRUE(row(3)->errorLabel()->text().contains(QStringLiteral("The image server did not answer")))
      << row(3)->errorLabel()->text().toStdString();
  EXPECT_TRUE(row(2)->errorLabel()->text().isEmpty());
  EXPECT_TRUE(d.generateAllButton()->isEnabled());
  EXPECT_TRUE(d.doneButton()->isEnabled());
  // A single request shows that the failure was not retried on its own and that the blank pages 1
  // and 2 were not sent.
  EXPECT_EQ(imageRequests().size(), 1u);
  EXPECT_TRUE(library().empty());
  EXPECT_TRUE(generationLog().empty());
}

TEST_F(BatchDialogWithFaultyModel, ARunGoesPageByPageInBookOrderSkipsWhatIsNotPendingAndGoesOnAfterAFailure) {
  BatchIllustrationDialog& d = open(6);
  // Page 5 holds a candidate, page 6 a rejected one; page 1 stays blank.
  describe(5, QStringLiteral("A boat at dawn"));
  // Pages 1 to 4 are blank here and page 6 too, so this run paints page 5 alone. The next run
  // passes over page 5, which has its candidate by then, and paints page 6.
  generateAll();
  ASSERT_TRUE(d.candidateOf(pageId(5)));
  const IllustrationAsset boat = *d.candidateOf(pageId(5));
  describe(6, QStringLiteral("A crow on a gate"));
  generateAll();
  ASSERT_TRUE(d.candidateOf(pageId(6)));
  // Copied out of the dialog so that the id is still at hand after the page is rejected.
  const IllustrationAsset crow = *d.candidateOf(pageId(6));
  press(6, "Reject");
  ASSERT_TRUE(d.rejected(pageId(6)));
  EXPECT_FALSE(stored(crow.id)) << "the rejected candidate is still stored";
  describe(2, QStringLiteral("Rain on the tin roof"));
  describe(3, QStringLiteral("A cat by the stove"));
  describe(4, QStringLiteral("draft text"));
  // The setup runs have left requests and log entries of their own, so the checks below read from
  // these counts on.
  const size_t asked = imageRequests().size(), logged = generationLog().size();

  // Page 2's request fails, slowly.
  failuresLeft = 1;
  holdNextMs = 300;
  QTest::mouseClick(d.generateAllButton(), Qt::LeftButton);
  // Waits until page 2's request has reached the model. Its answer is held for 300 ms, which
  // leaves time to look at the rows and retype page 4 in the middle of the run.
  ASSERT_TRUE(pumpUntil([&] { return imageRequests().size() == asked + 1; }));
  // One request at a time: page 2's is out, page 3 waits; page 4's text changes before its turn.
  EXPECT_TRUE(row(2)->ring()->isVisible());
  EXPECT_FALSE(row(3)->ring()->isVisible());
  // A page's text is read when its turn comes, not when the run starts, and is trimmed before it
  // is sent: the model gets "An owl at the window", not "draft text" and not the outer spaces.
  describe(4, QStringLiteral("  An owl at the window "));
  ASSERT_TRUE(pumpUntil([&] { return !d.running(); }));

  QStringList scenes;
  const std::vector<Json> requests = imageRequests();
  for (size_t i = asked; i < requests.size(); ++i) {
    scenes << jsonToQString(requests[i].value("prompt", std::string()));
    EXPECT_EQ(requests[i]["n"], 1);
    EXPECT_EQ(requests[i]["size"], "1024x1536");
  }
  // The model was asked three times in page order, while the server's log gains two entries,
  // because the failed request for page 2 leaves none.
  EXPECT_EQ(scenes, (QStringList{"Rain on the tin roof", "A cat by the stove", "An owl at the window"}));
  EXPECT_EQ(loggedScenes(logged), (QStringList{"A cat by the stove", "An owl at the window"}));
  EXPECT_FALSE(row(2)->errorLabel()->text().isEmpty());
  EXPECT_FALSE(d.candidateOf(pageId(2)));
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(d.candidateOf(pageId(page)));
    const std::optional<IllustrationAsset> kept = stored(d.candidateOf(pageId(page))->id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, std::optional<QString>("draft"));
    // Compares the bytes of the stored file with the fake model's picture of the portrait size, so
    // the draft is shown to have its picture and not just a record.
    EXPECT_EQ(fetched(kept->storagePath), FakeLocalModel::png(0, QStringLiteral("1024x1536")));
  }
  EXPECT_EQ(d.candidateOf(pageId(5))->id, boat.id) << "a page with a candidate was generated again";
  EXPECT_FALSE(d.candidateOf(pageId(1)));
  EXPECT_TRUE(row(1)->errorLabel()->text().isEmpty()) << "a blank page is skipped without an error";
  EXPECT_FALSE(d.costLabel()->isVisible()) << "the server estimates no cost";
  // Page 6 still has its text but is missing from the scenes above: a rejection takes a page out
  // of "Generate all" just as a candidate does.
  EXPECT_TRUE(row(6)->rejectedLabel()->isVisible());
}

TEST_F(BatchDialog, ARegeneratedPageShowsTheNewCandidateAndTheServerKeepsTheEarlierOneAsADraft) {
  BatchIllustrationDialog& d = open(2);
  describe(1, QStringLiteral("A fox in snow"));
  generateAll();
  ASSERT_TRUE(d.candidateOf(pageId(1)));
  const IllustrationAsset earlier = *d.candidateOf(pageId(1));
  // The first picture must be showing before the page is regenerated, so the address check below
  // sees a loaded thumbnail change over.
  ASSERT_TRUE(pumpUntil([&] { return row(1)->thumbnail()->showsPicture(); })) << "the candidate's picture never loaded";
  describe(1, QStringLiteral("A fox in deep snow"));
  // Regenerating uses the text now in the field, as the second logged scene shows.
  press(1, "Regenerate");
  ASSERT_TRUE(d.candidateOf(pageId(1)));
  const IllustrationAsset later = *d.candidateOf(pageId(1));
  EXPECT_NE(later.id, earlier.id);
  EXPECT_EQ(row(1)->thumbnail()->url(), later.storagePath);
  EXPECT_EQ(loggedScenes(), (QStringList{"A fox in snow", "A fox in deep snow"}));
  for (const IllustrationAsset& a : {earlier, later}) {
    ASSERT_TRUE(stored(a.id));
    EXPECT_EQ(stored(a.id)->status, std::optional<QString>("draft"));
  }
  // Pending does not depend on the text: the blank page 2 is listed, while page 1 is left out
  // because it has a candidate.
  EXPECT_TRUE(d._pendingPages().size() == 1u && d._pendingPages()[0].pageId == pageId(2));
}

TEST_F(BatchDialog, SharedReferencesPutSheetsAndBiblesInOneRowAndOfferTwelveImagesAtMost) {
  // The sheet and the bibles are put on the server before the dialog opens. The dialog loads them
  // itself, hence the wait for three chips, whereas the reference images are handed in by the
  // caller.
  sheet(QStringLiteral("Pip"), {{QStringLiteral("ears"), QStringLiteral("one folded")}});
  bible(QStringLiteral("Chalk and Rain"), QStringLiteral("soft chalk on grey paper"));
  bible(QStringLiteral("Woodcut"), QStringLiteral("bold carved lines"));
  const std::vector<IllustrationAsset> references = approvedPictures(14);
  BatchIllustrationDialog& d = open(1, references);
  ASSERT_TRUE(pumpUntil([&] { return d.selector()->guideChips()->chips().size() == 3; }));
  QStringList labels;
  for (QToolButton* chip : d.selector()->guideChips()->chips()) labels << chip->accessibleName();
  EXPECT_EQ(labels, (QStringList{"Pip", "Chalk and Rain", "Woodcut"}));
  // Of the fourteen references passed in, the first twelve are offered, so the last chip is
  // references[11].
  ASSERT_EQ(d.selector()->imageChips()->chips().size(), SharedReferencesSelector::kMaxReferenceImages);
  EXPECT_EQ(d.selector()->imageChips()->chips().back()->accessibleName(), references[11].originalFileName);
  EXPECT_TRUE(pumpUntil([&] {
    auto* thumbnail = d.selector()->imageChips()->chips().front()->findChild<IllustrationThumbnail*>();
    return thumbnail && thumbnail->showsPicture();
  })) << "the reference's upload never showed";

  // Guide chips 2 and 0 are Woodcut and Pip in the order checked above. Chalk and Rain is left
  // unselected to show that it stays out of the prompt, and image chip 3 stands for references[3].
  d.selector()->guideChips()->chips()[2]->click();
  d.selector()->guideChips()->chips()[0]->click();
  d.selector()->imageChips()->chips()[3]->click();
  describe(1, QStringLiteral("A moth at the lamp"));
  generateAll();
  ASSERT_TRUE(d.candidateOf(pageId(1)));
  const Json asked = imageRequests().back();
  EXPECT_EQ(asked["n"], 1);
  EXPECT_EQ(asked["size"], "1024x1536");
  const QString prompt = lastPrompt();
  // The scene comes first on a line of its own, and the text of the chosen guides follows it.
  EXPECT_TRUE(prompt.startsWith(QStringLiteral("A moth at the lamp\n"))) << prompt.toStdString();
  for (const char* part : {"Character \"Pip\"", "ears: one folded", "Style \"Woodcut\"", "bold carved lines"})
    EXPECT_TRUE(prompt.contains(QLatin1String(part))) << part;
  EXPECT_FALSE(prompt.contains(QStringLiteral("Chalk and Rain")));
  const std::optional<IllustrationAsset> kept = stored(d.candidateOf(pageId(1))->id);
  ASSERT_TRUE(kept && kept->provenance);
  // With one image selected, the stored string is just that image's id.
  EXPECT_EQ(kept->provenance->referenceAssetIds, std::optional<QString>(references[3].id.toString()));
  EXPECT_EQ(kept->provenance->sizeKind, QStringLiteral("portrait"));
}

TEST_F(BatchDialog, DoneGivesTheApprovalsInTheOrderTheyWereMade) {
  open(2);
  // Done without an approval finishes with an empty list, which differs from finishing without a
  // result.
  QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
  ASSERT_TRUE(closedWith && *closedWith);
  EXPECT_TRUE((*closedWith)->empty());

  BatchIllustrationDialog& d = open(3);
  for (int page : {1, 3}) describe(page, QStringLiteral("Scene %1").arg(page));
  generateAll();
  ASSERT_TRUE(d.candidateOf(pageId(1)) && d.candidateOf(pageId(3)));
  // Page 3 is approved before page 1, so approval order and book order differ and the result can
  // show which of them it follows.
  press(3, "Approve and place");
  ASSERT_TRUE(row(3)->placedLabel()->isVisible());
  EXPECT_TRUE(row(3)->check()->isVisible());
  EXPECT_FALSE(row(3)->field()->isEnabled());

  // An approval that fails (the candidate was rejected in another window) stays on its page with the
  // candidate kept; a new candidate for the page is approved.
  const IllustrationAsset gone = *d.candidateOf(pageId(1));
  rejectElsewhere(gone.id);
  press(1, "Approve and place");
  EXPECT_TRUE(row(1)->errorLabel()->isVisible());
  EXPECT_FALSE(row(1)->errorLabel()->text().isEmpty());
  ASSERT_TRUE(d.candidateOf(pageId(1)));
  EXPECT_EQ(d.candidateOf(pageId(1))->id, gone.id);
  EXPECT_FALSE(row(1)->placedLabel()->isVisible());
  // The text is unchanged, but the page still holds a candidate that the server no longer has.
  // Regenerating replaces it with a stored one, which can then be approved.
  press(1, "Regenerate");
  ASSERT_TRUE(d.candidateOf(pageId(1)));
  press(1, "Approve and place");
  ASSERT_TRUE(row(1)->placedLabel()->isVisible());
  EXPECT_FALSE(row(1)->errorLabel()->isVisible());

  QTest::mouseClick(d.doneButton(), Qt::LeftButton);
  ASSERT_TRUE(closedWith && *closedWith);
  // Refers into the fixture's closedWith, so it does not depend on the closed dialog staying
  // alive.
  const BatchIllustrationResult& placed = **closedWith;
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].first, pageId(3));
  EXPECT_EQ(placed[1].first, pageId(1));
  for (const auto& [page, asset] : placed) {
    // The asset handed back already carries the approved status, and the server's own record has
    // to agree with it.
    EXPECT_EQ(asset.status, QStringLiteral("approved"));
    const std::optional<IllustrationAsset> kept = stored(asset.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, std::optional<QString>("approved"));
  }
  EXPECT_FALSE(stored(gone.id));
}

}  // namespace
}  // namespace batch_dialog
}  // namespace qvtest
