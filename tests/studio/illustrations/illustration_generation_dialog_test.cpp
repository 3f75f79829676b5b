// The single-page generation dialog over the local server and its image model
// (illustrations_over_local_server.h): the prompt check, what a generation asks the model and what the
// server keeps of it, variants, rejections back to the form, a failed approval shown over the grid, and
// a result that comes after the dialog closed.

#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_generation_dialog.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/providers/illustration_providers.h"
#include "tests/studio/illustrations/illustrations_over_local_server.h"
#include "tests/studio/providers/reload_log.h"
#include "tests/support/screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace generation_dialog {
namespace {

using namespace qv;

// A dialog test runs against a real server with a chosen image model. open() builds the dialog
// directly, without DialogHost, generate() plays one round through its widgets, and the tests then
// compare what the dialog shows with what the server stored. The base depends on Model, so
// inherited members are reached through this-> here, while the tests on the concrete fixtures name
// them plainly.
template <class Model>
class Dialog : public IllustrationsOverLocalServer<Model> {
 protected:
  // The dialog deletes itself once it closes; what it closed with is kept here.
  QPointer<IllustrationGenerationDialog> dialog;
  // The outer optional says whether the dialog has finished, the inner one whether it gave an
  // asset. Closing without a result leaves the outer set and the inner empty.
  std::optional<std::optional<IllustrationAsset>> closedWith;

  void TearDown() override {
    // The pointer is null once the dialog has deleted itself, and deleting null does nothing. A
    // dialog still open goes before the base tears down what its ref and image loader rest on.
    delete dialog.data();
    IllustrationsOverLocalServer<Model>::TearDown();
  }
  IllustrationGenerationDialog& open(std::vector<IllustrationAsset> references = {},
                                     const QString& aspect = QStringLiteral("square")) {
    // No parent widget is passed, so TearDown has to delete a dialog that a test leaves open.
    dialog = new IllustrationGenerationDialog(state::SharedRef(this->ref()), this->project.id, std::move(references),
                                              aspect, &this->images);
    // The result is copied while finished is being emitted, because the dialog may be gone by the
    // time a test looks. With the dialog as context object, the connection ends with it.
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [this](const std::optional<QVariant>&) { closedWith = dialog->result(); });
    dialog->resize(640, 760);
    // Qualified because the dialog's own show(), which opens it over an anchor and is awaited,
    // hides the one inherited from QWidget.
    dialog->QWidget::show();
    return *dialog;
  }
  // Types the prompt, presses Generate and waits for the answer.
  void generate(const QString& prompt) {
    // The form keeps its prompt after a failure, so without this a second round would type behind
    // the old text.
    dialog->promptField()->clear();
    // Each line break becomes a press of Return: "   \n  " types three spaces, Return and two
    // spaces. A prompt that ends in a break leaves an empty last line, typed as nothing.
    const QStringList lines = prompt.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(dialog->promptField(), Qt::Key_Return);
      QTest::keyClicks(dialog->promptField(), lines[i]);
    }
    QTest::mouseClick(dialog->generateButton(), Qt::LeftButton);
    // Busy ends on success and on failure alike, so the caller checks error() or candidates() to
    // learn which it was.
    EXPECT_TRUE(pumpUntil([&] { return !dialog->busy(); }));
  }
  static void choose(QComboBox* box, int index) {
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  static QToolButton* chip(ReferenceChipRow* row, const QString& label) {
    // Chips are matched by accessible name. The tests click the result at once, so the label must
    // belong to a chip in the row.
    for (QToolButton* b : row->chips())
      if (b->accessibleName() == label) return b;
    return nullptr;
  }
  // Whether the tile's picture is drawn from the server's upload rather than its stand-in.
  bool drawn(int tile) {
    QWidget* picture = CandidateGrid::tilePicture(dialog->grid()->tiles()[tile]);
    const QImage shot = dialog->grab().toImage();
    // The centre of the picture is sampled in the dialog's coordinates. Saturation runs from 0 for
    // pure grey to 255, so a value above 60 means a clearly coloured picture.
    return shot.pixelColor(picture->mapTo(dialog.data(), picture->rect().center())).saturation() > 60;
  }
};

using GenerationDialog = Dialog<PaintingModel>;
// The model behind the relay fails or answers late on request.
using GenerationDialogWithFaultyModel = Dialog<FaultyPainter>;

TEST_F(GenerationDialog, ABlankPromptAsksForTheSceneAndTheFormShowsOnlyWhatTheProjectHas) {
  IllustrationGenerationDialog& d = open();
  // A missing section proves nothing until its list was asked for, so all three calls must have
  // been served before the form is judged.
  ASSERT_TRUE(pumpUntil([&] {
    return callsServed("illustration.listCharacterSheets") && callsServed("illustration.listStyleBibles") &&
           callsServed("illustration.imageGenerationStatus");
  }));
  ASSERT_TRUE(callsAnswered(client()));
  // No sheets, no bibles, no approved art: only the prompt, the error line and the two drop-downs.
  for (const char* title : {"Character sheets", "Style bibles", "Reference images"})
    EXPECT_EQ(d.section(QString::fromLatin1(title)), nullptr) << title;
  EXPECT_FALSE(d.costLabel()->isVisible());
  EXPECT_FALSE(d.unavailableNote()->isVisible());
  // Spaces around a line break trim to nothing, so this counts as no prompt although the field is
  // not empty.
  generate(QStringLiteral("   \n  "));
  EXPECT_EQ(d.formErrorLabel()->text(), QStringLiteral("Describe the scene first."));
  EXPECT_TRUE(d.formErrorLabel()->isVisible());
  EXPECT_TRUE(d.showsForm());
  // A call sent by mistake could still be under way just after the click, so the client's calls
  // are waited out before the zero counts.
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(callsServed("illustration.generate"), 0);
  EXPECT_TRUE(imageRequests().empty());
  EXPECT_TRUE(library().empty());
  EXPECT_TRUE(generationLog().empty());
}

TEST_F(GenerationDialog, TheModelIsAskedForTheTrimmedSceneWithTheReferencesInTheOrderPickedAndTheServerKeepsTheDrafts) {
  sheet(QStringLiteral("Pip"), {{QStringLiteral("ears"), QStringLiteral("one folded")}});
  sheet(QStringLiteral("Marrow"), {{QStringLiteral("coat"), QStringLiteral("patched blue wool")}});
  bible(QStringLiteral("Chalk and Rain"), QStringLiteral("soft chalk on grey paper"));
  const std::vector<IllustrationAsset> references = approvedPictures(2);
  // approvedPictures() generates through the same server and so adds to the log itself. Only the
  // growth from here on belongs to the dialog.
  const size_t logged = generationLog().size();
  // It opens as portrait and is switched to landscape below, so the request shows whether the
  // form's choice wins over the opening value.
  IllustrationGenerationDialog& d = open(references, QStringLiteral("portrait"));
  EXPECT_EQ(d.aspectBox()->currentText(), QStringLiteral("Portrait"));
  // These two sections appear once their lists have loaded, and section() gives null until then.
  // The pictures were handed to the constructor and need no wait of their own.
  ASSERT_TRUE(pumpUntil([&] { return d.section(QStringLiteral("Character sheets")) && d.section(QStringLiteral("Style bibles")); }));
  ReferenceChipRow* sheets = d.section(QStringLiteral("Character sheets"));
  ASSERT_EQ(sheets->chips().size(), 2u);
  // Marrow is picked first although Pip was saved first, so the order of picking can be told from
  // the order of creation.
  chip(sheets, QStringLiteral("Marrow"))->click();
  chip(sheets, QStringLiteral("Pip"))->click();
  chip(d.section(QStringLiteral("Style bibles")), QStringLiteral("Chalk and Rain"))->click();
  ReferenceChipRow* pictures = d.section(QStringLiteral("Reference images"));
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(pictures->chips().size(), 2u);
  const QString second = references[1].originalFileName, first = references[0].originalFileName;
  chip(pictures, second)->click();
  chip(pictures, first)->click();
  chip(pictures, second)->click();  // chosen, then dropped again
  EXPECT_TRUE(chip(sheets, QStringLiteral("Pip"))->isChecked());
  EXPECT_FALSE(chip(pictures, second)->isChecked());
  // Index 2 is landscape in the aspect box and 3 in the count box, whose entries start at 1.
  choose(d.aspectBox(), 2);
  choose(d.countBox(), 2);

  // The outer spaces and the trailing break should go, while the double space inside the scene
  // should stay.
  generate(QStringLiteral("  A fox  asleep under the moon \n"));
  ASSERT_FALSE(d.error()) << d.error()->toStdString();

  // The model was asked for three landscape pictures of the scene, Marrow before Pip, in chalk.
  const Json asked = imageRequests().back();
  // The last request is the dialog's; the ones before it painted the reference pictures.
  EXPECT_EQ(asked["n"], 3);
  EXPECT_EQ(asked["size"], "1536x1024");
  const QString prompt = lastPrompt();
  // The break right after "moon" shows that the end was trimmed too and that the descriptions
  // start on a new line.
  EXPECT_TRUE(prompt.startsWith(QStringLiteral("A fox  asleep under the moon\n"))) << prompt.toStdString();
  const qsizetype marrow = prompt.indexOf(QStringLiteral("Character \"Marrow\"")), pip = prompt.indexOf(QStringLiteral("Character \"Pip\""));
  // indexOf gives -1 for a missing text. With Marrow found at 0 or later, a greater position for
  // Pip proves that Pip was found as well.
  EXPECT_GE(marrow, 0);
  EXPECT_GT(pip, marrow) << "the sheets went in another order than they were picked";
  for (const char* part : {"coat: patched blue wool", "ears: one folded", "Style \"Chalk and Rain\"", "soft chalk on grey paper"})
    EXPECT_TRUE(prompt.contains(QLatin1String(part))) << part;

  // The server logged the request and keeps three drafts with how they were made, their pictures uploaded.
  const std::vector<IllustrationGenerationHistory> log = generationLog();
  ASSERT_EQ(log.size(), logged + 1);
  // The log keeps the bare scene, while each asset's provenance, checked below, keeps the full
  // prompt with the descriptions added.
  EXPECT_EQ(log.back().prompt, QStringLiteral("A fox  asleep under the moon"));
  EXPECT_EQ(log.back().aspectRatio, QStringLiteral("landscape"));
  EXPECT_EQ(log.back().requestedCount, 3);
  EXPECT_EQ(log.back().authorId, author->profile.id);
  ASSERT_EQ(d.candidates().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::optional<IllustrationAsset> kept = stored(d.candidates()[i].id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, std::optional<QString>("draft"));
    ASSERT_TRUE(kept->provenance);
    EXPECT_EQ(kept->provenance->prompt, prompt);
    EXPECT_EQ(kept->provenance->sizeKind, QStringLiteral("landscape"));
    // Only the first picture is still chosen, so the stored text is that single id.
    EXPECT_EQ(kept->provenance->referenceAssetIds, std::optional<QString>(references[0].id.toString()));
    // The model paints a different picture for each position, so this also shows that the
    // candidates kept their order and were not mixed up.
    EXPECT_EQ(fetched(kept->storagePath), FakeLocalModel::png(i, QStringLiteral("1536x1024")));
  }

  // The review: three candidates drawn from the uploads, no cost line (the server estimates none), no
  // Generate button.
  EXPECT_FALSE(d.showsForm());
  ASSERT_EQ(d.grid()->tiles().size(), 3u);
  // Tiles exist before their pictures have loaded, hence the wait. The first and the last tile are
  // sampled.
  ASSERT_TRUE(pumpUntil([&] { return drawn(0) && drawn(2); })) << "a candidate shows its stand-in, not its picture";
  EXPECT_FALSE(d.costLabel()->isVisible());
  EXPECT_FALSE(d.generateButton()->isVisible());
  keepScreenshot(dialog, QStringLiteral("illustration_generation_review"));
}

TEST_F(GenerationDialog, AVariantReplacesTheCandidatesAndRejectingTheLastBringsBackTheFormWithTheLastInputs) {
  IllustrationGenerationDialog& d = open();
  choose(d.countBox(), 1);
  generate(QStringLiteral("A heron in the reeds"));
  ASSERT_EQ(d.candidates().size(), 2u);
  // Copies, because the variant replaces the list that candidates() returns.
  const IllustrationAsset first = d.candidates()[0], second = d.candidates()[1];

  CandidateGrid::tileButton(d.grid()->tiles()[1], QStringLiteral("Regenerate variant"))->click();
  // Checked before events are pumped, so the click itself must have set the busy state.
  EXPECT_TRUE(d.busy());
  ASSERT_TRUE(pumpUntil([&] { return !d.busy(); }));
  ASSERT_FALSE(d.error()) << d.error()->toStdString();
  // A variant is a single picture, whatever the count box says; here it says 2.
  ASSERT_EQ(d.candidates().size(), 1u);
  const IllustrationAsset variant = d.candidates()[0];
  EXPECT_NE(variant.id, first.id);
  EXPECT_NE(variant.id, second.id);
  // The variant is a draft made from the second one; the candidates that left the grid were not rejected.
  const std::optional<IllustrationAsset> keptVariant = stored(variant.id);
  ASSERT_TRUE(keptVariant && keptVariant->provenance);
  EXPECT_EQ(keptVariant->provenance->parentAssetId, std::optional<Uuid>(second.id));
  EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("A heron in the reeds")));
  for (const IllustrationAsset& left : {first, second}) {
    ASSERT_TRUE(stored(left.id));
    EXPECT_EQ(stored(left.id)->status, std::optional<QString>("draft"));
  }
  EXPECT_FALSE(d.costLabel()->isVisible());

  // The variant is the only tile left, so rejecting it empties the grid and the dialog falls back
  // to the form.
  CandidateGrid::tileButton(d.grid()->tiles()[0], QStringLiteral("Reject"))->click();
  ASSERT_TRUE(pumpUntil([&] { return d.showsForm(); }));
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_FALSE(stored(variant.id)) << "the rejected candidate is still stored";
  // Rejecting removes the asset instead of marking it, which leaves the two drafts of the first
  // round.
  EXPECT_EQ(library().size(), 2u);
  EXPECT_EQ(d.promptField()->toPlainText(), QStringLiteral("A heron in the reeds"));
  // The count is the author's 2, not the 1 that the variant produced.
  EXPECT_EQ(d.count(), 2);
  EXPECT_EQ(d.countBox()->currentText(), QStringLiteral("2"));
  EXPECT_TRUE(d.generateButton()->isVisible());
  EXPECT_TRUE(d.generateButton()->isEnabled());
}

TEST_F(GenerationDialog, AnApprovalHoldsTheGridBusyAndAFailedOneShowsItsErrorAboveTheCandidates) {
  IllustrationGenerationDialog& d = open();
  choose(d.countBox(), 1);
  generate(QStringLiteral("A kite over the dunes"));
  ASSERT_EQ(d.candidates().size(), 2u);
  const IllustrationAsset gone = d.candidates()[0], kept = d.candidates()[1];
  // The author rejects the first candidate in another window, so approving it here fails.
  rejectElsewhere(gone.id);

  // The dialog has not heard of the rejection, so the tile is still there to press while the
  // server no longer has the asset.
  CandidateGrid::tileButton(d.grid()->tiles()[0], QStringLiteral("Approve & place"))->click();
  // While it runs a second approval cannot start: the grid shows its ring and Close waits.
  EXPECT_TRUE(d.busy());
  EXPECT_TRUE(d.grid()->ring()->isVisible());
  EXPECT_FALSE(d.closeActionButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !d.busy(); }));
  EXPECT_FALSE(d.isFinished());
  EXPECT_FALSE(d.showsForm());
  ASSERT_TRUE(d.error());
  EXPECT_TRUE(d.gridErrorLabel()->isVisible());
  EXPECT_FALSE(d.gridErrorLabel()->text().isEmpty());
  EXPECT_EQ(d.gridErrorLabel()->text(), *d.error());
  // A failed approval takes nothing off the grid, not even the tile whose asset is gone.
  EXPECT_EQ(d.candidates().size(), 2u);
  EXPECT_TRUE(d.closeActionButton()->isEnabled());
  EXPECT_EQ(stored(kept.id)->status, std::optional<QString>("draft"));

  CandidateGrid::tileButton(d.grid()->tiles()[1], QStringLiteral("Approve & place"))->click();
  // From here on only closedWith is read, since a dialog that closed deletes itself and d would
  // then refer to nothing.
  ASSERT_TRUE(pumpUntil([&] { return closedWith.has_value(); }));
  ASSERT_TRUE(*closedWith);
  EXPECT_EQ((*closedWith)->id, kept.id);
  EXPECT_EQ((*closedWith)->status, QStringLiteral("approved"));
  const std::optional<IllustrationAsset> approved = stored(kept.id);
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->status, std::optional<QString>("approved"));
  // Index 1 is the second painted picture and 1024x1024 the square size, the aspect open() uses by
  // default. Approval must leave the upload readable.
  EXPECT_EQ(fetched(approved->storagePath), FakeLocalModel::png(1, QStringLiteral("1024x1024")));
}

TEST_F(GenerationDialogWithFaultyModel, AFailedGenerationKeepsTheFormWithItsErrorAndTheNextOneGoesThrough) {
  IllustrationGenerationDialog& d = open();
  // The model counts this down with each request, so the first fails and the second is painted. A
  // silent repeat of the failed request would succeed and leave no error to show.
  failuresLeft = 1;
  generate(QStringLiteral("Lanterns over a river"));
  ASSERT_TRUE(d.error());
  EXPECT_TRUE(d.showsForm());
  EXPECT_TRUE(d.formErrorLabel()->isVisible());
  EXPECT_TRUE(d.formErrorLabel()->text().contains(QStringLiteral("The image server did not answer"))) << d.formErrorLabel()->text().toStdString();
  EXPECT_EQ(d.promptField()->toPlainText(), QStringLiteral("Lanterns over a river"));
  // Neither an asset nor a log entry may remain from the failed round, which is why the log holds
  // exactly one entry at the end.
  EXPECT_TRUE(library().empty());
  EXPECT_TRUE(generationLog().empty());

  generate(QStringLiteral("Lanterns over a river"));
  EXPECT_FALSE(d.error());
  EXPECT_FALSE(d.showsForm());
  ASSERT_EQ(d.candidates().size(), 1u);
  EXPECT_TRUE(stored(d.candidates()[0].id));
  EXPECT_EQ(generationLog().size(), 1u);
}

TEST_F(GenerationDialogWithFaultyModel, AResultAfterTheDialogClosedIsDroppedAndTheDialogGivesNothing) {
  qv::test::ReloadLog log;
  log.watch(*container, "drafts", illustrationDraftsProvider(project.id));
  // The first load of the drafts is over before the dialog opens, so a reload seen later comes
  // from the generation.
  ASSERT_TRUE(log.settle());
  // Held in a shared slot: the dialog's coroutine may outlive this test's locals when it fails early.
  using Outcome = std::optional<std::optional<IllustrationAsset>>;
  const auto outcome = std::make_shared<Outcome>();
  // Everything is passed as a parameter and nothing captured: parameters are kept in the
  // coroutine's frame, while captures would live in the lambda object and could go before the
  // coroutine ends.
  auto run = [](state::SharedRef ref, Uuid projectId, QWidget* anchor, IllustrationImages* pictures,
                std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
    QCoro::Task<std::optional<IllustrationAsset>> shown =
        IllustrationGenerationDialog::show(anchor, ref, projectId, {}, QStringLiteral("square"), pictures);
    *out = co_await std::move(shown);
  };
  QCoro::Task<void> task = run(state::SharedRef(ref()), project.id, window.get(), &images, outcome);
  // A guarded pointer, as the dialog may delete itself at any time after it closes.
  QPointer<IllustrationGenerationDialog> d;
  ASSERT_TRUE(pumpUntil([&] {
    d = qobject_cast<IllustrationGenerationDialog*>(DialogHost::of(window.get())->topDialog());
    return d != nullptr;
  }));
  // Only the next answer is held back. The 300 ms leave time to close the dialog between the
  // request and its answer.
  holdNextMs = 300;
  QTest::keyClicks(d->promptField(), QStringLiteral("Snow on the orchard"));
  d->generateButton()->click();
  ASSERT_TRUE(d->busy());
  // Closing before the model was asked would test a different case, so the request must have
  // arrived first.
  ASSERT_TRUE(pumpUntil([&] { return imageRequests().size() == 1; })) << "the model was never asked";
  d->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return outcome->has_value(); }));
  // The first star reaches the slot, the second the finished result, which must be empty.
  EXPECT_FALSE(**outcome);
  // The server still keeps the draft and the drafts reload, and nothing reaches the closed dialog.
  ASSERT_TRUE(pumpUntil([&] { return log.reloads.contains(QStringLiteral("drafts")); }));
  const std::vector<IllustrationAsset> kept = library();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].status, std::optional<QString>("draft"));
  EXPECT_EQ(generationLog().size(), 1u);
  if (d) {
    EXPECT_TRUE(d->candidates().empty());
  }
}

}  // namespace
}  // namespace generation_dialog
}  // namespace qvtest
