// The single-page generation dialog against the book store behind the server double: the prompt
// check, what a generation sends, the cost line, variants, rejections back to the form, a failed
// approval shown over the grid, and a result that comes after the dialog closed.

#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_generation_dialog.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/providers/illustration_providers.h"
#include "studio/services/http_get_service.h"
#include "tests/studio/providers/illustration_fixture.h"
#include "tests/studio/providers/reload_log.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::generation_dialog {
namespace {

struct Fixture : IllustrationFixture {
  IllustrationImages images{std::make_shared<HttpGetService>()};
  // The dialog deletes itself once it closes; what it closed with is kept here.
  QPointer<IllustrationGenerationDialog> dialog;
  std::optional<std::optional<IllustrationAsset>> closedWith;

  ~Fixture() { delete dialog.data(); }
  IllustrationGenerationDialog& open(std::vector<IllustrationAsset> references = {},
                                     const QString& aspect = QStringLiteral("square")) {
    dialog = new IllustrationGenerationDialog(ref(), kProjectId, std::move(references), aspect, &images);
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [this](const std::optional<QVariant>&) { closedWith = dialog->result(); });
    dialog->resize(640, 760);
    dialog->QWidget::show();
    return *dialog;
  }
  // Types the prompt, presses Generate and waits for the answer.
  void generate(const QString& prompt) {
    dialog->promptField()->setPlainText(prompt);
    dialog->generateButton()->click();
    EXPECT_TRUE(pumpUntil([&] { return !dialog->busy(); }));
  }
  void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  static QToolButton* chip(ReferenceChipRow* row, const QString& label) {
    for (QToolButton* b : row->chips())
      if (b->accessibleName() == label) return b;
    return nullptr;
  }
};

QStringList ids(const Json& list) {
  QStringList out;
  for (const Json& id : list) out << QString::fromStdString(id.get<std::string>());
  return out;
}

TEST(IllustrationGenerationDialog, ABlankPromptAsksForTheSceneAndTheFormShowsOnlyWhatTheProjectHas) {
  Fixture f;
  IllustrationGenerationDialog& d = f.open();
  ASSERT_TRUE(callsAnswered(f.client));
  // No sheets, no bibles, no approved art: only the prompt, the error line and the two drop-downs.
  for (const char* title : {"Character sheets", "Style bibles", "Reference images"})
    EXPECT_EQ(d.section(QString::fromLatin1(title)), nullptr) << title;
  EXPECT_FALSE(d.costLabel()->isVisible());
  f.generate(QStringLiteral("   \n  "));
  EXPECT_EQ(d.formErrorLabel()->text(), QStringLiteral("Describe the scene first."));
  EXPECT_TRUE(d.formErrorLabel()->isVisible());
  EXPECT_TRUE(f.illustrationCalls("generate").isEmpty());
  EXPECT_TRUE(d.showsForm());
}

TEST(IllustrationGenerationDialog, SendsThePromptTrimmedWithTheChoicesAndTheReferencesInTheOrderPicked) {
  Fixture f;
  f.setSheets({characterSheet(1, QStringLiteral("Pip")), characterSheet(2, QStringLiteral("Marrow"))});
  f.setBibles({styleBible(1, QStringLiteral("Chalk and Rain"))});
  const std::vector<IllustrationAsset> references = {illustrationAsset(1, QStringLiteral("approved")),
                                                     illustrationAsset(2, QStringLiteral("approved"))};
  IllustrationGenerationDialog& d = f.open(references, QStringLiteral("portrait"));
  EXPECT_EQ(d.aspectBox()->currentText(), QStringLiteral("Portrait"));
  ASSERT_TRUE(pumpUntil([&] { return d.section(QStringLiteral("Character sheets")) && d.section(QStringLiteral("Style bibles")); }));
  ReferenceChipRow* sheets = d.section(QStringLiteral("Character sheets"));
  ASSERT_EQ(sheets->chips().size(), 2u);
  Fixture::chip(sheets, QStringLiteral("Marrow"))->click();
  Fixture::chip(sheets, QStringLiteral("Pip"))->click();
  Fixture::chip(d.section(QStringLiteral("Style bibles")), QStringLiteral("Chalk and Rain"))->click();
  ReferenceChipRow* images = d.section(QStringLiteral("Reference images"));
  Fixture::chip(images, QStringLiteral("meadow-2.png"))->click();
  Fixture::chip(images, QStringLiteral("meadow-1.png"))->click();
  Fixture::chip(images, QStringLiteral("meadow-2.png"))->click();  // chosen, then dropped again
  EXPECT_TRUE(Fixture::chip(sheets, QStringLiteral("Pip"))->isChecked());
  f.choose(d.aspectBox(), 2);
  f.choose(d.countBox(), 2);

  f.generate(QStringLiteral("  A fox  asleep under the moon \n"));
  const Json sent = f.lastBody("generate");
  EXPECT_EQ(sent.at("prompt"), "A fox  asleep under the moon");
  EXPECT_EQ(sent.at("aspectRatio"), "landscape");
  EXPECT_EQ(sent.at("count"), 3);
  EXPECT_EQ(ids(sent.at("characterSheetIds")),
            (QStringList{characterSheet(2, {}).id.toString(), characterSheet(1, {}).id.toString()}));
  EXPECT_EQ(ids(sent.at("styleBibleIds")), QStringList{styleBible(1, {}).id.toString()});
  EXPECT_EQ(ids(sent.at("referenceAssetIds")), QStringList{references[0].id.toString()});

  // The review: three candidates, the cost, no Generate button.
  EXPECT_FALSE(d.showsForm());
  EXPECT_EQ(d.grid()->tiles().size(), 3u);
  EXPECT_EQ(d.costLabel()->text(), QStringLiteral("Estimated cost: $0.0400"));
  EXPECT_FALSE(d.generateButton()->isVisible());
}

TEST(IllustrationGenerationDialog, TheCostLineShowsOnlyAboveZeroAndAnEmptyResultKeepsTheForm) {
  struct Case {
    double cost;
    std::optional<int> made;
    QString line;
    bool review;
  };
  for (const Case& c : {Case{0.04, 0, QStringLiteral("Estimated cost: $0.0400"), false},
                        Case{0.0, std::nullopt, QString(), true}, Case{0.123456, 1, QStringLiteral("Estimated cost: $0.1235"), true}}) {
    SCOPED_TRACE(c.cost);
    Fixture f;
    f.books.setGenerationCost(c.cost);
    f.books.setCandidatesPerGeneration(c.made);
    IllustrationGenerationDialog& d = f.open();
    f.generate(QStringLiteral("Lanterns over a river"));
    EXPECT_EQ(d.costLabel()->isVisible(), !c.line.isEmpty());
    EXPECT_EQ(d.costLabel()->text(), c.line);
    EXPECT_EQ(d.showsForm(), !c.review);
    EXPECT_EQ(d.promptField()->toPlainText(), QStringLiteral("Lanterns over a river"));
  }
}

TEST(IllustrationGenerationDialog, AVariantReplacesTheCandidatesAndKeepsTheCostAndRejectingTheLastBringsBackTheForm) {
  Fixture f;
  IllustrationGenerationDialog& d = f.open();
  f.choose(d.countBox(), 1);
  f.generate(QStringLiteral("A heron in the reeds"));
  ASSERT_EQ(d.candidates().size(), 2u);
  const IllustrationAsset first = d.candidates()[0];

  f.books.setGenerationCost(0.5);
  CandidateGrid::tileButton(d.grid()->tiles()[1], QStringLiteral("Regenerate variant"))->click();
  ASSERT_TRUE(pumpUntil([&] { return !d.busy(); }));
  ASSERT_EQ(d.candidates().size(), 1u);
  EXPECT_NE(d.candidates()[0].id, first.id);
  EXPECT_EQ(d.costLabel()->text(), QStringLiteral("Estimated cost: $0.0400"));

  const IllustrationAsset last = d.candidates()[0];
  CandidateGrid::tileButton(d.grid()->tiles()[0], QStringLiteral("Reject"))->click();
  ASSERT_TRUE(pumpUntil([&] { return d.showsForm(); }));
  EXPECT_EQ(f.lastBody("rejectAsset").at("assetId"), last.id.toString().toStdString());
  EXPECT_EQ(d.promptField()->toPlainText(), QStringLiteral("A heron in the reeds"));
  EXPECT_EQ(d.count(), 2);
  EXPECT_EQ(d.countBox()->currentText(), QStringLiteral("2"));
  EXPECT_TRUE(d.generateButton()->isVisible());
}

TEST(IllustrationGenerationDialog, AnApprovalHoldsTheGridBusyAndAFailedOneShowsItsErrorAboveTheCandidates) {
  Fixture f;
  IllustrationGenerationDialog& d = f.open();
  f.generate(QStringLiteral("A kite over the dunes"));
  ASSERT_EQ(d.candidates().size(), 1u);
  auto slowFailure = qvtest::FakeServer::Reply::statusOnly(500, "{\"message\":\"The art service is busy\"}");
  slowFailure.delayMs = 150;
  f.server.expect(QStringLiteral("illustration"), QStringLiteral("approveAsset"), slowFailure);
  CandidateGrid::tileButton(d.grid()->tiles()[0], QStringLiteral("Approve & place"))->click();
  // While it runs a second approval cannot start: the grid shows its ring and Close waits.
  EXPECT_TRUE(d.busy());
  EXPECT_TRUE(d.grid()->ring()->isVisible());
  EXPECT_FALSE(d.closeActionButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !d.busy(); }));
  EXPECT_FALSE(d.isFinished());
  EXPECT_FALSE(d.showsForm());
  EXPECT_TRUE(d.gridErrorLabel()->isVisible());
  EXPECT_FALSE(d.gridErrorLabel()->text().isEmpty());
  EXPECT_EQ(d.gridErrorLabel()->text(), *d.error());

  CandidateGrid::tileButton(d.grid()->tiles()[0], QStringLiteral("Approve & place"))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.closedWith.has_value(); }));
  ASSERT_TRUE(*f.closedWith);
  EXPECT_EQ((*f.closedWith)->status, QStringLiteral("approved"));
}

TEST(IllustrationGenerationDialog, AResultAfterTheDialogClosedIsDroppedAndTheDialogGivesNothing) {
  Fixture f;
  ReloadLog log;
  log.watch(f.c(), "drafts", illustrationDraftsProvider(kProjectId));
  ASSERT_TRUE(log.settle());
  QWidget window;
  window.resize(1000, 800);
  window.show();
  std::optional<std::optional<IllustrationAsset>> outcome;
  auto run = [](Fixture* fixture, QWidget* anchor,
                std::optional<std::optional<IllustrationAsset>>* out) -> QCoro::Task<void> {
    *out = co_await IllustrationGenerationDialog::show(anchor, fixture->ref(), kProjectId, {},
                                                       QStringLiteral("square"), &fixture->images);
  };
  QCoro::Task<void> task = run(&f, &window, &outcome);
  QPointer<IllustrationGenerationDialog> d;
  ASSERT_TRUE(pumpUntil([&] {
    d = qobject_cast<IllustrationGenerationDialog*>(DialogHost::of(&window)->topDialog());
    return d != nullptr;
  }));
  auto slow = qvtest::FakeServer::Reply::json(
      "{\"generationId\":\"" + Uuid::mint().toString().toUtf8() + "\",\"assets\":[" +
      dumpJson(toJson(illustrationAsset(9, QStringLiteral("draft")))) + "],\"totalCostEstimateUsd\":0.04,\"basesCredited\":false}");
  slow.delayMs = 150;
  f.server.expect(QStringLiteral("illustration"), QStringLiteral("generate"), slow);
  d->promptField()->setPlainText(QStringLiteral("Snow on the orchard"));
  d->generateButton()->click();
  ASSERT_TRUE(d->busy());
  d->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
  EXPECT_FALSE(*outcome);
  // The server's answer still reloads the drafts, and nothing reaches the closed dialog.
  ASSERT_TRUE(pumpUntil([&] { return log.reloads.contains(QStringLiteral("drafts")); }));
  if (d) {
    EXPECT_TRUE(d->candidates().empty());
  }
}

}  // namespace
}  // namespace qv::test::generation_dialog
