// The batch dialog against the book store behind the server double: when "Generate all" can run,
// a run one page at a time in book order that skips what is not pending and goes on after a
// failure, results without an asset, the shared references, and what "Done" gives.

#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/illustrations/batch_illustration_dialog.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/services/http_get_service.h"
#include "tests/studio/providers/illustration_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::batch_dialog {
namespace {

Uuid pageId(int n) { return Uuid::parse(QStringLiteral("9a9a9a9a-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }

struct Fixture : IllustrationFixture {
  IllustrationImages images{std::make_shared<HttpGetService>()};
  QPointer<BatchIllustrationDialog> dialog;
  std::optional<std::optional<BatchIllustrationResult>> closedWith;

  ~Fixture() { delete dialog.data(); }
  BatchIllustrationDialog& open(int pages, std::vector<IllustrationAsset> references = {}) {
    std::vector<BatchIllustrationPage> list;
    for (int n = 1; n <= pages; ++n) list.push_back({pageId(n), n, QStringLiteral("portrait")});
    dialog = new BatchIllustrationDialog(ref(), kProjectId, std::move(list), std::move(references), &images);
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [this](const std::optional<QVariant>& r) { closedWith = r ? dialog->result() : std::nullopt; });
    dialog->resize(700, 900);
    dialog->QWidget::show();
    return *dialog;
  }
  void describe(int page, const QString& text) { dialog->row(pageId(page))->field()->setPlainText(text); }
  // Generates a candidate for one page through its own action.
  void generateOne(int page) {
    const auto before = illustrationCalls("generate").size();
    startUserAction(dialog, QStringLiteral("generating"), dialog->_generatePage(dialog->row(pageId(page))->page()));
    EXPECT_TRUE(pumpUntil([&] {
      return illustrationCalls("generate").size() > before && !dialog->row(pageId(page))->ring()->isVisible();
    }));
  }
  QStringList sentPrompts() const {
    QStringList out;
    for (const auto& call : illustrationCalls("generate"))
      out << QString::fromStdString(parseJson(call.raw).at("prompt").get<std::string>());
    return out;
  }
};

TEST(BatchIllustrationDialog, GenerateAllWaitsForADescribedPendingPageAndIsOffWhileItRuns) {
  Fixture f;
  BatchIllustrationDialog& d = f.open(3);
  EXPECT_EQ(d.generateAllButton()->text(), QStringLiteral("Generate all"));
  EXPECT_FALSE(d.generateAllButton()->isEnabled());
  f.describe(2, QStringLiteral("   "));
  EXPECT_FALSE(d.generateAllButton()->isEnabled());
  f.describe(3, QStringLiteral("A lighthouse in fog"));
  EXPECT_TRUE(d.generateAllButton()->isEnabled());
  EXPECT_TRUE(d.doneButton()->isEnabled());

  auto slow = qvtest::FakeServer::Reply::statusOnly(500, "{\"message\":\"busy\"}");
  slow.delayMs = 150;
  f.server.expect(QStringLiteral("illustration"), QStringLiteral("generate"), slow);
  d.generateAllButton()->click();
  EXPECT_TRUE(d.running());
  EXPECT_EQ(d.generateAllButton()->text(), QStringLiteral("Generating…"));
  EXPECT_FALSE(d.generateAllButton()->isEnabled());
  EXPECT_FALSE(d.doneButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !d.running(); }));
  // Page 3 failed, so it is still pending and can be tried again.
  EXPECT_FALSE(d.row(pageId(3))->errorLabel()->text().isEmpty());
  EXPECT_TRUE(d.generateAllButton()->isEnabled());
  EXPECT_TRUE(f.illustrationCalls("generate").size() == 1);
}

TEST(BatchIllustrationDialog, ARunGoesPageByPageInBookOrderSkipsWhatIsNotPendingAndGoesOnAfterAFailure) {
  Fixture f;
  BatchIllustrationDialog& d = f.open(6);
  // Page 5 holds a candidate, page 6 a rejected one; page 1 stays blank.
  f.describe(5, QStringLiteral("A boat at dawn"));
  f.generateOne(5);
  f.describe(6, QStringLiteral("A crow on a gate"));
  f.generateOne(6);
  startUserAction(&d, QStringLiteral("rejecting"), d._reject(d.row(pageId(6))->page()));
  ASSERT_TRUE(pumpUntil([&] { return d.rejected(pageId(6)); }));
  f.describe(2, QStringLiteral("Rain on the tin roof"));
  f.describe(3, QStringLiteral("A cat by the stove"));
  f.describe(4, QStringLiteral("draft text"));
  const auto before = f.illustrationCalls("generate").size();

  auto slowFailure = qvtest::FakeServer::Reply::statusOnly(500, "{\"message\":\"The art service is busy\"}");
  slowFailure.delayMs = 150;
  f.server.expect(QStringLiteral("illustration"), QStringLiteral("generate"), slowFailure);
  d.generateAllButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.illustrationCalls("generate").size() == before + 1; }));
  // One request at a time: page 2's is out, page 3 waits; page 4's text changes before its turn,
  // and the cost of the last request is what shows, not a sum.
  EXPECT_TRUE(d.row(pageId(2))->ring()->isVisible());
  EXPECT_FALSE(d.row(pageId(3))->ring()->isVisible());
  f.describe(4, QStringLiteral("  An owl at the window "));
  f.books.setGenerationCost(0.07);
  ASSERT_TRUE(pumpUntil([&] { return !d.running(); }));

  EXPECT_EQ(f.sentPrompts().mid(int(before)),
            (QStringList{"Rain on the tin roof", "A cat by the stove", "An owl at the window"}));
  EXPECT_FALSE(d.row(pageId(2))->errorLabel()->text().isEmpty());
  EXPECT_FALSE(d.candidateOf(pageId(2)));
  EXPECT_TRUE(d.candidateOf(pageId(3)));
  EXPECT_TRUE(d.candidateOf(pageId(4)));
  EXPECT_FALSE(d.candidateOf(pageId(1)));
  EXPECT_TRUE(d.row(pageId(1))->errorLabel()->text().isEmpty()) << "a blank page is skipped without an error";
  EXPECT_EQ(d.costLabel()->text(), QStringLiteral("Estimated cost: $0.0700"));
  EXPECT_TRUE(d.row(pageId(6))->rejectedLabel()->isVisible());
}

TEST(BatchIllustrationDialog, AResultWithoutAnAssetKeepsTheEarlierCandidateAndTakesThePageOutOfTheRejected) {
  Fixture f;
  BatchIllustrationDialog& d = f.open(2);
  f.describe(1, QStringLiteral("A fox in snow"));
  f.generateOne(1);
  const std::optional<IllustrationAsset> earlier = d.candidateOf(pageId(1));
  ASSERT_TRUE(earlier);
  f.describe(2, QStringLiteral("A hare in clover"));
  f.generateOne(2);
  startUserAction(&d, QStringLiteral("rejecting"), d._reject(d.row(pageId(2))->page()));
  ASSERT_TRUE(pumpUntil([&] { return d.rejected(pageId(2)); }));

  f.books.setCandidatesPerGeneration(0);
  f.generateOne(1);
  ASSERT_TRUE(d.candidateOf(pageId(1)));
  EXPECT_EQ(d.candidateOf(pageId(1))->id, earlier->id);
  f.generateOne(2);
  EXPECT_FALSE(d.rejected(pageId(2)));
  EXPECT_FALSE(d.candidateOf(pageId(2)));
  ASSERT_EQ(d._pendingPages().size(), 1u);
  EXPECT_EQ(d._pendingPages()[0].pageId, pageId(2));
}

TEST(BatchIllustrationDialog, SharedReferencesPutSheetsAndBiblesInOneRowAndOfferTwelveImagesAtMost) {
  Fixture f;
  f.setSheets({characterSheet(1, QStringLiteral("Pip"))});
  f.setBibles({styleBible(1, QStringLiteral("Chalk and Rain")), styleBible(2, QStringLiteral("Woodcut"))});
  std::vector<IllustrationAsset> references;
  for (int n = 1; n <= 14; ++n) references.push_back(illustrationAsset(n, QStringLiteral("approved"), f.host.url("refs")));
  BatchIllustrationDialog& d = f.open(1, references);
  ASSERT_TRUE(pumpUntil([&] { return d.selector()->guideChips()->chips().size() == 3; }));
  QStringList labels;
  for (QToolButton* chip : d.selector()->guideChips()->chips()) labels << chip->accessibleName();
  EXPECT_EQ(labels, (QStringList{"Pip", "Chalk and Rain", "Woodcut"}));
  ASSERT_EQ(d.selector()->imageChips()->chips().size(), SharedReferencesSelector::kMaxReferenceImages);
  EXPECT_EQ(d.selector()->imageChips()->chips().back()->accessibleName(), QStringLiteral("meadow-12.png"));
  EXPECT_TRUE(pumpUntil([&] {
    auto* thumbnail = d.selector()->imageChips()->chips().front()->findChild<IllustrationThumbnail*>();
    return thumbnail && thumbnail->showsPicture();
  }));

  d.selector()->guideChips()->chips()[2]->click();
  d.selector()->guideChips()->chips()[0]->click();
  d.selector()->imageChips()->chips()[3]->click();
  f.describe(1, QStringLiteral("A moth at the lamp"));
  f.generateOne(1);
  const Json sent = f.lastBody("generate");
  EXPECT_EQ(sent.at("characterSheetIds"), Json::array({characterSheet(1, {}).id.toString().toStdString()}));
  EXPECT_EQ(sent.at("styleBibleIds"), Json::array({styleBible(2, {}).id.toString().toStdString()}));
  EXPECT_EQ(sent.at("referenceAssetIds"), Json::array({references[3].id.toString().toStdString()}));
  EXPECT_EQ(sent.at("count"), 1);
  EXPECT_EQ(sent.at("aspectRatio"), "portrait");
}

TEST(BatchIllustrationDialog, DoneGivesTheApprovalsInTheOrderTheyWereMade) {
  {
    Fixture f;
    BatchIllustrationDialog& d = f.open(2);
    d.doneButton()->click();
    ASSERT_TRUE(f.closedWith && *f.closedWith);
    EXPECT_TRUE((*f.closedWith)->empty());
  }
  Fixture f;
  BatchIllustrationDialog& d = f.open(3);
  for (int page : {1, 3}) {
    f.describe(page, QStringLiteral("Scene %1").arg(page));
    f.generateOne(page);
  }
  d.row(pageId(3))->button(QStringLiteral("Approve and place"))->click();
  ASSERT_TRUE(pumpUntil([&] { return d.row(pageId(3))->placedLabel()->isVisible(); }));
  EXPECT_TRUE(d.row(pageId(3))->check()->isVisible());
  EXPECT_FALSE(d.row(pageId(3))->field()->isEnabled());
  // A failed approval stays on its page with the candidate kept.
  f.books.failMethod(QStringLiteral("approveAsset"));
  d.row(pageId(1))->button(QStringLiteral("Approve and place"))->click();
  ASSERT_TRUE(pumpUntil([&] { return d.row(pageId(1))->errorLabel()->isVisible(); }));
  EXPECT_TRUE(d.candidateOf(pageId(1)));
  d.row(pageId(1))->button(QStringLiteral("Approve and place"))->click();
  ASSERT_TRUE(pumpUntil([&] { return d.row(pageId(1))->placedLabel()->isVisible(); }));
  d.doneButton()->click();
  ASSERT_TRUE(f.closedWith && *f.closedWith);
  const BatchIllustrationResult& placed = **f.closedWith;
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].first, pageId(3));
  EXPECT_EQ(placed[1].first, pageId(1));
  EXPECT_EQ(placed[0].second.status, QStringLiteral("approved"));
}

}  // namespace
}  // namespace qv::test::batch_dialog
