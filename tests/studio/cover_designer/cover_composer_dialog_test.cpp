// The Cover Designer dialog: its frame and layout, the document controls and their checks, Apply
// and Remove, and the keys over the whole dialog.

#include "studio/cover_designer/cover_composer_dialog.h"

#include "export/cover/cover_templates.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/cover_designer/cover_composer_canvas.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_element_inspector.h"
#include "studio/cover_designer/cover_template_gallery.h"
#include "tests/export/cover/cover_composition_support.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Padded to twelve digits, so dialogId(2) ends in 000000000002. The stored cover uses 1 and 2 and
// the Designer hands out ids from 100 on, so new layers do not clash with stored ones.
QString dialogId(int n) { return QStringLiteral("a0a1a2a3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

IllustrationAsset artAsset() {
  IllustrationAsset a{};
  // The same id that storedCover() puts on the front, so the artwork drop-down can show this
  // asset's file name for it.
  a.id = Uuid::parse(kFrontArt);
  a.originalFileName = QStringLiteral("harbour-at-dawn.png");
  return a;
}

// A stored cover: a title on the front, a line on the spine, the front artwork cropped to x 0.2, w 0.8.
CoverComposition storedCover() {
  CoverComposition c;
  c.front.assetId = kFrontArt;
  // The crop reaches the right edge exactly, since 0.2 + 0.8 = 1. The crop test depends on this: a
  // larger x alone no longer fits.
  c.front.crop = PrintCoverCrop{0.2, 0, 0.8, 1};
  CoverTextElement spine = textElement(dialogId(2), CoverSurface::spine, 0, QStringLiteral("THE SALT ROAD"));
  // The line spans the whole width of the spine.
  spine.x = 0;
  spine.width = 1;
  c.elements = {textElement(dialogId(1), CoverSurface::front, 0), spine};
  return c;
}

// The dialog in a window of its own; a dialog deletes itself once it has closed.
struct Designer {
  // Declared before the dialog and its parent, so a dialog that is still open goes with the
  // window. The QPointer turns null if the dialog has deleted itself earlier.
  QWidget window;
  QPointer<CoverComposerDialog> dialog;

  explicit Designer(CoverComposerDialogInput input, QSize size = {1320, 860}) {
    // Replaces whatever assets the caller set, so a test that needs a designer without assets has
    // to build the dialog itself.
    input.assets = {artAsset()};
    int next = 100;
    // The lambda keeps its own copy of the counter, which is why it is mutable and can outlive
    // this constructor.
    dialog = new CoverComposerDialog(std::move(input), [next]() mutable { return dialogId(next++); }, &window);
    window.resize(size);
    dialog->resize(size);
    window.show();
    QApplication::setActiveWindow(&window);  // the dialog's keys need an active window
    // Gives the content the window's width less 60, so the usual 1320 leaves 1260. Its height
    // stays as the dialog set it.
    dialog->content()->resize(size.width() - 60, dialog->content()->height());
  }
  static CoverComposerDialogInput stored() {
    CoverComposerDialogInput in;
    in.initialComposition = storedCover();
    in.pageCount = 200;
    return in;
  }
  template <class T = QWidget>
  T* find(const QString& name) const {
    // Searches all descendants and returns null when no child has this name and type, which tests
    // use to check that a control was not built.
    return dialog->findChild<T*>(name);
  }
  QLineEdit* field(const QString& name) const { return find<QLineEdit>(name); }
  const CoverComposition& composition() const { return dialog->controller()->composition(); }
  // The check text under a field, or "" when it shows none.
  QString checkOf(QLineEdit* edit) const {
    // The field and its check share a parent widget, so the search stays within that parent and
    // does not pick up another field's error. isVisibleTo() leaves out labels that exist but are
    // hidden.
    const auto labels = edit->parentWidget()->findChildren<QLabel*>();
    for (QLabel* label : labels) {
      if (label->property("textRole").toString() == QLatin1String("error") && label->isVisibleTo(dialog))
        return label->text();
    }
    return {};
  }
  // The whole text entered at once, as a paste would.
  void type(QLineEdit* edit, const QString& text, bool finish = false) {
    edit->setFocus();
    // setText() does not emit textEdited, the signal Qt keeps for changes by the user, so it is
    // sent by hand. With finish, Return is pressed as well, which ends the edit.
    edit->setText(text);
    emit edit->textEdited(text);
    if (finish) QTest::keyClick(edit, Qt::Key_Return);
  }
};

TEST(CoverComposerDialogTest, ShapesItsNumbersPaginationAndSize) {
  // Numbers are rounded to four decimals and lose their trailing zeros: 0.162144 becomes 0.1621,
  // and 12.00004 becomes plain 12.
  const std::pair<double, const char*> numbers[] = {{9, "9"},          {18, "18"},       {0, "0"},
                                                    {0.162144, "0.1621"}, {0.18, "0.18"}, {0.25, "0.25"},
                                                    {12.00004, "12"},  {1.5, "1.5"}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(coverFieldNumber(value), QString::fromLatin1(text)) << value;

  using Kind = CoverPaginationStatusKind;
  EXPECT_EQ(coverPaginationLabel(std::nullopt), QString());
  EXPECT_EQ(coverPaginationLabel(CoverPaginationStatus{Kind::calculating, 0}), QStringLiteral("Calculating interior pages…"));
  EXPECT_EQ(coverPaginationLabel(CoverPaginationStatus{Kind::cached, 212}), QStringLiteral("212 pages · cached"));
  EXPECT_EQ(coverPaginationLabel(CoverPaginationStatus{Kind::automatic, 212}), QStringLiteral("212 pages · automatic"));
  // The automatic count is shown whenever it is known, even when it equals the manual one; without
  // it the label stops after the word manual.
  EXPECT_EQ(coverPaginationLabel(CoverPaginationStatus{Kind::manual, 212, 212}),
            QStringLiteral("212 pages · manual (automatic: 212)"));
  EXPECT_EQ(coverPaginationLabel(CoverPaginationStatus{Kind::manual, 212}), QStringLiteral("212 pages · manual"));
  EXPECT_EQ(coverPaginationLabel(CoverPaginationStatus{Kind::mismatch, 240, 212}),
            QStringLiteral("240 pages · manual (automatic: 212)"));

  // The width stays at 1260 while the height follows the height passed in, though not in a fixed
  // proportion: 720 of 1080 is two thirds, 500 of 800 is five eighths.
  EXPECT_EQ(CoverComposerDialog::contentSize(1080), QSize(1260, 720));
  EXPECT_EQ(CoverComposerDialog::contentSize(800), QSize(1260, 500));
  EXPECT_EQ(CoverComposerDialog::contentSize(400), QSize(1260, 260));
}

TEST(CoverComposerDialogTest, OffersRemovalOnlyForAStoredCoverAndStacksWhenNarrow) {
  // No composition is set and the cover is not called new, so there is nothing stored that could
  // be removed.
  CoverComposerDialogInput fresh;
  fresh.isNewCover = false;
  Designer blank(fresh);
  EXPECT_FALSE(blank.find(QStringLiteral("cover-remove-button")));
  EXPECT_TRUE(blank.find(QStringLiteral("cover-apply-button")));
  EXPECT_FALSE(blank.find(QStringLiteral("cover-pagination-mode"))->isVisibleTo(blank.dialog));  // no pages

  Designer stored(Designer::stored());
  EXPECT_TRUE(stored.find(QStringLiteral("cover-remove-button")));
  QWidget* rail = stored.find(QStringLiteral("cover-composer-inspector-rail"));
  QWidget* pane = stored.find(QStringLiteral("cover-composer-canvas-pane"));
  EXPECT_EQ(rail->width(), 420);
  // QRect::right() is the last pixel inside, one less than left plus width, so 1 is added before
  // the gap of 18. The same holds for bottom() in the stacked layout, where the gap is 16.
  EXPECT_EQ(pane->geometry().right() + 1 + 18, rail->geometry().left());

  // At 600 the two parts no longer stand side by side: the rail takes the full width and the
  // canvas pane goes below it with a height of 330.
  stored.dialog->content()->resize(600, stored.dialog->content()->height());
  EXPECT_EQ(pane->height(), 330);
  EXPECT_EQ(pane->y(), rail->geometry().bottom() + 1 + 16);
  EXPECT_EQ(rail->width(), 600);
}

TEST(CoverComposerDialogTest, StartsABlankNewCoverFromTheClassicTemplate) {
  CoverComposerDialogInput fresh;
  fresh.title = QStringLiteral("The Salt Road");
  Designer d(fresh);
  // The template counts as the starter and not as a change, so replacing it later needs no
  // question.
  EXPECT_TRUE(d.dialog->controller()->isUntouchedStarter());
  EXPECT_FALSE(d.composition().elements.empty());

  CoverComposerDialogInput asked = Designer::stored();
  asked.isNewCover = true;  // not blank: kept as stored
  Designer kept(asked);
  EXPECT_EQ(kept.composition(), storedCover().validated());
}

TEST(CoverComposerDialogTest, PaperAndMeasurementsChangeOnlyWithValidText) {
  Designer d(Designer::stored());
  auto* paper = d.find<QComboBox>(QStringLiteral("cover-paper-preset"));
  QLineEdit* caliper = d.field(QStringLiteral("cover-custom-caliper"));
  EXPECT_FALSE(caliper->isVisibleTo(d.dialog));
  // activated is the signal for a choice by the user. Setting the index in code would not send it,
  // so the test sends it directly; index 4 is custom paper and index 1 is cream.
  emit paper->activated(4);
  EXPECT_EQ(d.composition().paperPreset, PrintCoverPaperPreset::custom);
  EXPECT_EQ(d.composition().customCaliperPtPerPage, 0.162144);
  EXPECT_TRUE(caliper->isVisibleTo(d.dialog));
  // The field shows the rounded number while the composition keeps 0.162144. Showing the field
  // must not write the rounded text back.
  EXPECT_EQ(caliper->text(), QStringLiteral("0.1621"));
  emit paper->activated(1);
  EXPECT_EQ(d.composition().paperPreset, PrintCoverPaperPreset::kdpCream);
  // Going back to a preset hides the caliper but keeps its value, so custom paper can pick it up
  // again.
  EXPECT_EQ(d.composition().customCaliperPtPerPage, 0.162144);

  QLineEdit* bleed = d.field(QStringLiteral("cover-bleed"));
  // Text that is not a number stays in the field, and the composition keeps its last valid bleed
  // of 9.
  d.type(bleed, QStringLiteral("abc"));
  EXPECT_EQ(d.composition().bleedPt, 9);
  QLineEdit* safe = d.field(QStringLiteral("cover-safe-margin"));
  // Zero is valid for the safe margin but not for the caliper below, which has to be positive.
  d.type(safe, QStringLiteral("0"), true);
  EXPECT_EQ(d.composition().safeMarginPt, 0);

  // The caliper has to be showing for its error to count, since checkOf() reads visible labels
  // only.
  emit paper->activated(4);
  d.type(caliper, QStringLiteral("0"));
  EXPECT_EQ(d.composition().customCaliperPtPerPage, 0.162144);

  // Two fields now hold bad text, so apply() sets no result, shows both errors and moves the focus
  // to the bleed.
  d.dialog->apply();
  EXPECT_FALSE(d.dialog->result());
  EXPECT_EQ(d.checkOf(bleed), QStringLiteral("Enter a number."));
  EXPECT_EQ(d.checkOf(caliper), QStringLiteral("Must be positive."));
  EXPECT_EQ(d.checkOf(safe), QString());
  EXPECT_TRUE(bleed->hasFocus());
}

TEST(CoverComposerDialogTest, SurfaceColourArtworkAndCrop) {
  Designer d(Designer::stored());
  QLineEdit* background = d.field(QStringLiteral("cover-surface-background-front"));
  ASSERT_TRUE(background);
  background->setFocus();
  background->selectAll();
  // The typing passes through "#1A2" and stops one digit short of six. The background is still
  // white, so neither the short form nor an unfinished one is taken over.
  QTest::keyClicks(background, QStringLiteral("#1A2B3"));
  EXPECT_EQ(d.composition().front.background, QStringLiteral("#FFFFFF"));
  QTest::keyClicks(background, QStringLiteral("C"));
  EXPECT_EQ(d.composition().front.background, QStringLiteral("#1A2B3C"));
  // The colour that came in while typing belongs to an open gesture, and Return closes it. That
  // makes the whole entry one step for the undo that follows.
  QTest::keyClick(background, Qt::Key_Return);
  EXPECT_FALSE(d.dialog->controller()->gesturePending());
  d.dialog->controller()->undo();
  EXPECT_EQ(d.composition().front.background, QStringLiteral("#FFFFFF"));  // the typing was one step

  QLineEdit* x = d.field(QStringLiteral("cover-surface-crop-front-x"));
  ASSERT_TRUE(x && x->isVisibleTo(d.dialog));
  d.type(x, QStringLiteral("0.3"));
  EXPECT_EQ(d.composition().front.crop.x, 0.2);  // 0.3 + 0.8 would leave the image
  // The refused text stays in the field so that the author can correct it; it is not set back to
  // 0.2.
  EXPECT_EQ(x->text(), QStringLiteral("0.3"));
  // This one fits, as 0.1 + 0.8 = 0.9 stays within the image.
  d.type(x, QStringLiteral("0.1"));
  EXPECT_EQ(d.composition().front.crop.x, 0.1);

  auto* art = d.find<QComboBox>(QStringLiteral("cover-surface-art-front"));
  EXPECT_EQ(art->currentText(), QStringLiteral("harbour-at-dawn.png"));
  // The first entry stands for no artwork. It clears the asset, and the crop fields go with it
  // because there is nothing to crop.
  emit art->activated(0);
  EXPECT_EQ(d.composition().front.assetId, std::nullopt);
  EXPECT_FALSE(x->isVisibleTo(d.dialog));

  // Selecting the spine's line makes the spine the active surface: a colour, no artwork, no crop.
  d.dialog->controller()->selectElement(dialogId(2));
  EXPECT_EQ(d.dialog->activeSurface(), CoverSurface::spine);
  EXPECT_TRUE(d.field(QStringLiteral("cover-surface-background-spine")));
  // The spine's artwork and crop controls exist but are hidden. find() must return them here,
  // since the result is used without a null check.
  EXPECT_FALSE(d.find(QStringLiteral("cover-surface-art-spine"))->isVisibleTo(d.dialog));
  EXPECT_FALSE(d.find(QStringLiteral("cover-surface-crop-spine-x"))->isVisibleTo(d.dialog));
}

TEST(CoverComposerDialogTest, PaginationBannerLeadsWithASpinnerWhileCountingElseABook) {
  struct Case {
    const char* name;
    std::optional<CoverPaginationStatus> status;
    bool shown, spinner;
  };
  const Case cases[] = {
      {"no status", std::nullopt, false, false},
      {"calculating", CoverPaginationStatus{CoverPaginationStatusKind::calculating, 0}, true, true},
      {"cached", CoverPaginationStatus{CoverPaginationStatusKind::cached, 212}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverComposerDialogInput in = Designer::stored();
    in.paginationStatus = c.status;
    Designer d(in);
    EXPECT_EQ(d.find<QLabel>(QStringLiteral("cover-pagination-banner"))->isVisibleTo(d.dialog), c.shown);
    // The spinner and the book icon exclude each other and both follow the banner: calculating
    // shows the spinner, a finished count the icon, and no status neither of them.
    EXPECT_EQ(d.find(QStringLiteral("cover-pagination-spinner"))->isVisibleTo(d.dialog), c.shown && c.spinner);
    EXPECT_EQ(d.find(QStringLiteral("cover-pagination-icon"))->isVisibleTo(d.dialog), c.shown && !c.spinner);
  }
}

TEST(CoverComposerDialogTest, PaginationModeAndManualCount) {
  CoverComposerDialogInput in = Designer::stored();
  in.pageCount = 0;
  // A status with zero pages is enough to show the pagination controls; without one they would not
  // be there to test.
  in.paginationStatus = CoverPaginationStatus{CoverPaginationStatusKind::automatic, 0};
  Designer d(in);
  auto* mode = d.find<QComboBox>(QStringLiteral("cover-pagination-mode"));
  ASSERT_TRUE(mode->isVisibleTo(d.dialog));
  EXPECT_EQ(d.find<QLabel>(QStringLiteral("cover-pagination-banner"))->text(), QStringLiteral("0 pages · automatic"));
  emit mode->activated(1);
  ASSERT_TRUE(d.composition().prosePagination);
  EXPECT_EQ(d.composition().prosePagination->mode, CoverPageCountMode::manual);
  // The manual count starts at 1 although the book has 0 pages, so switching to manual does not
  // begin with an empty count.
  EXPECT_EQ(d.composition().prosePagination->manualPageCount, 1);
  QLineEdit* count = d.field(QStringLiteral("cover-manual-page-count"));
  ASSERT_TRUE(count->isVisibleTo(d.dialog));
  // A page count must be a whole number, so 2.5 leaves the 1 in place.
  d.type(count, QStringLiteral("2.5"));
  EXPECT_EQ(d.composition().prosePagination->manualPageCount, 1);
  d.type(count, QStringLiteral("240"), true);
  EXPECT_EQ(d.composition().prosePagination->manualPageCount, 240);
  emit mode->activated(0);
  EXPECT_EQ(d.composition().prosePagination->mode, CoverPageCountMode::automatic);
  // Going back to automatic drops the manual count, unlike the caliper, which outlives a change of
  // paper.
  EXPECT_EQ(d.composition().prosePagination->manualPageCount, std::nullopt);
}

TEST(CoverComposerDialogTest, ApplyClosesWithTheValidatedCoverOrShowsWhyNot) {
  Designer d(Designer::stored());
  // An empty text only fails when the whole cover is checked.
  CoverTextElement empty = std::get<CoverTextElement>(*d.dialog->controller()->element(dialogId(1)));
  empty.text = QStringLiteral("   ");
  // The controller takes a text of blanks without complaint, so the fault is found only when
  // apply() validates the whole cover. Its message then goes to message() and the banner.
  d.dialog->controller()->updateElement(empty);
  d.dialog->apply();
  EXPECT_FALSE(d.dialog->result());
  EXPECT_EQ(d.dialog->message(), QStringLiteral("Text cannot be empty."));
  EXPECT_EQ(d.find<QLabel>(QStringLiteral("cover-message-banner"))->text(), QStringLiteral("Text cannot be empty."));

  // Takes back the blank text. The earlier failed apply() must not keep this second one from
  // closing the dialog.
  d.dialog->controller()->undo();
  d.dialog->apply();
  ASSERT_TRUE(d.dialog->result());
  EXPECT_EQ(std::get<ApplyCoverComposerEditResult>(*d.dialog->result()).composition, storedCover().validated());
  EXPECT_TRUE(d.dialog->isFinished());
}

TEST(CoverComposerDialogTest, DeleteRemovesTheLayerUnlessATextFieldHasTheFocus) {
  Designer d(Designer::stored());
  d.dialog->controller()->selectElement(dialogId(1));
  QLineEdit* bleed = d.field(QStringLiteral("cover-bleed"));
  bleed->setFocus();
  // Puts the cursor behind the single character 9, so that Backspace has something to delete in
  // the field. The layer must stay even though it is selected.
  bleed->setCursorPosition(bleed->text().size());
  QTest::keyClick(bleed, Qt::Key_Backspace);
  EXPECT_TRUE(d.dialog->controller()->element(dialogId(1)));
  EXPECT_EQ(bleed->text(), QString());

  // With the focus on the canvas the same kind of key reaches the layer. Ctrl+Z and Ctrl+Y then
  // take the removal back and repeat it.
  d.dialog->canvas()->setFocus();
  QTest::keyClick(d.dialog->canvas(), Qt::Key_Delete);
  EXPECT_FALSE(d.dialog->controller()->element(dialogId(1)));
  QTest::keyClick(d.dialog->canvas(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(d.dialog->controller()->element(dialogId(1)));
  QTest::keyClick(d.dialog->canvas(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_FALSE(d.dialog->controller()->element(dialogId(1)));
}

TEST(CoverComposerDialogTest, RemovesTheCoverOnlyWhenConfirmed) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    QWidget window;
    window.resize(1400, 900);
    window.show();
    // A QCoro task starts running when it is called, so the designer is already the topmost dialog
    // when the call returns. The task itself finishes when the designer closes.
    QCoro::Task<std::optional<CoverComposerEditResult>> running = CoverComposerDialog::run(&window, Designer::stored());
    auto* designer = qobject_cast<CoverComposerDialog*>(DialogHost::of(&window)->topDialog());
    ASSERT_TRUE(designer);
    designer->findChild<QPushButton*>(QStringLiteral("cover-remove-button"))->click();
    ConfirmDeleteDialog* question = nullptr;
    // The question opens over the designer. The cast gives null while the designer is still on
    // top, so the loop waits until the topmost dialog is the question.
    ASSERT_TRUE(qvtest::pumpUntil(
        [&] { return (question = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(&window)->topDialog())); }));
    (confirm ? question->confirmButton() : question->cancelButton())->click();
    if (!confirm) {
      // After a refusal the designer is on top again and still open. The test has to close it
      // itself, or the task awaited below would not finish.
      ASSERT_TRUE(qvtest::pumpUntil([&] { return DialogHost::of(&window)->topDialog() == designer; }));
      EXPECT_FALSE(designer->isFinished());
      designer->closeWithoutResult();
    }
    // Confirming ends the run with a removal result, while closing without a result gives an empty
    // optional. That is why has_value() must equal confirm.
    const std::optional<CoverComposerEditResult> result = qvtest::await(std::move(running), std::chrono::seconds(10));
    EXPECT_EQ(result.has_value(), confirm);
    if (result) {
      EXPECT_TRUE(std::holds_alternative<RemoveCoverComposerEditResult>(*result));
    }
  }
}

// The designer opened the way the studios open it, with its question dialogs over the same window.
struct HostedDesigner {
  QWidget window;
  // The order of the members matters: running is set by calling open(), which already uses the
  // window. The dialog pointer comes last and is set to null by its own initializer, so it is
  // looked up in the constructor's body and not in open().
  QCoro::Task<std::optional<CoverComposerEditResult>> running;
  CoverComposerDialog* dialog = nullptr;

  explicit HostedDesigner(CoverComposerDialogInput input) : running(open(input)) {
    dialog = qobject_cast<CoverComposerDialog*>(DialogHost::of(&window)->topDialog());
  }
  // A plain function, not a coroutine: it prepares the window and passes on the task of run(),
  // which must have a visible window to open over.
  QCoro::Task<std::optional<CoverComposerEditResult>> open(const CoverComposerDialogInput& input) {
    window.resize(1400, 900);
    window.show();
    return CoverComposerDialog::run(&window, input);
  }
  ConfirmDeleteDialog* question() const {
    // Gives null when the topmost dialog is not a question, so tests can use it both to wait for
    // one and to see that it has gone. The const_cast is needed because the host is looked up by a
    // non-const pointer.
    return qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(const_cast<QWidget*>(&window))->topDialog());
  }
  ~HostedDesigner() {
    // An open designer would keep the task waiting, so it is closed first and the task then
    // awaited, all while the window still exists. This also covers a test that stops early at a
    // failed ASSERT.
    if (dialog && !dialog->isFinished()) dialog->closeWithoutResult();
    qvtest::await(std::move(running), std::chrono::seconds(10));
  }
};

TEST(CoverComposerDialogTest, TemplatesReplaceTheStarterAtOnceAndAnyOtherDesignAfterAQuestion) {
  CoverComposerDialogInput fresh;
  fresh.title = QStringLiteral("The Salt Road");
  HostedDesigner d(fresh);
  ASSERT_TRUE(d.dialog);
  CoverComposerController* controller = d.dialog->controller();
  ASSERT_TRUE(controller->isUntouchedStarter());
  const CoverTemplate& modern = CoverTemplates::byKey(CoverTemplateKey::modern);

  d.dialog->findChild<QToolButton*>(QStringLiteral("cover-open-templates-button"))->click();
  EXPECT_TRUE(d.dialog->templatesShown());
  EXPECT_TRUE(d.dialog->templateGallery()->isVisibleTo(d.dialog));
  // The untouched starter is replaced within this call, with no waiting. The gallery closes and
  // the starter flag goes, so the next template has to ask.
  d.dialog->applyTemplateSelection({modern});
  EXPECT_FALSE(d.question()) << "the untouched starter is replaced without asking";
  EXPECT_FALSE(d.dialog->templatesShown());
  const CoverComposition modernCover = controller->composition();
  EXPECT_NE(modernCover.elements.size(), 0u);
  EXPECT_FALSE(controller->isUntouchedStarter());

  // Once changed, even when undone again, every template asks first.
  controller->undo();
  controller->redo();
  struct Answer {
    const char* name;
    bool replace;
  };
  for (const Answer answer : {Answer{"kept", false}, Answer{"replaced", true}}) {
    SCOPED_TRACE(answer.name);
    // Taken anew in each round, because the second round replaces the cover and the first must
    // leave it alone.
    const CoverComposition before = controller->composition();
    d.dialog->applyTemplateSelection({CoverTemplates::byKey(CoverTemplateKey::boldColor)});
    ConfirmDeleteDialog* question = nullptr;
    // The question does not have to be there as soon as the call returns, so the event loop runs
    // until it appears.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return (question = d.question()); }));
    EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("Replace"));
    EXPECT_FALSE(question->confirmButton()->property("danger").toBool()) << "an undoable change, not a deletion";
    (answer.replace ? question->confirmButton() : question->cancelButton())->click();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !d.question(); }));
    if (answer.replace) {
      // The question can be gone before the waiting code has resumed and applied the template, so
      // the change is waited for separately.
      ASSERT_TRUE(qvtest::pumpUntil([&] { return controller->composition() != before; }));
    } else {
      EXPECT_EQ(controller->composition(), before);
    }
  }

  // A template that cannot be built leaves the cover and says why.
  const CoverComposition before = controller->composition();
  d.dialog->applyTemplateSelection({CoverTemplates::byKey(CoverTemplateKey::fullBleedArtwork)});
  ConfirmDeleteDialog* question = nullptr;
  ASSERT_TRUE(qvtest::pumpUntil([&] { return (question = d.question()); }));
  // The failure shows only after the author has agreed to replace the cover. By then the old
  // composition must still be in place, and the message must not carry the name of the exception
  // type.
  question->confirmButton()->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return d.dialog->message().has_value(); }));
  EXPECT_EQ(controller->composition(), before);
  EXPECT_FALSE(d.dialog->message()->contains(QLatin1String("ArgumentError")));
}

TEST(CoverComposerDialogTest, TheAddToolbarFollowsTheActiveSurface) {
  CoverComposerDialogInput notNew;
  notNew.isNewCover = false;
  Designer blank(notNew);
  EXPECT_EQ(blank.composition(), CoverComposition{}.validated()) << "a blank cover that is not new stays blank";
  EXPECT_FALSE(blank.dialog->controller()->isUntouchedStarter());

  CoverComposerDialogInput atIssue = Designer::stored();
  // The issue names the back and a layer that does not exist. The designer still opens on the back
  // but selects nothing.
  atIssue.initialIssue = CoverCompositionIssue{QStringLiteral("text_outside_safe_area"), PrintCoverIssueSeverity::warning,
                                               QStringLiteral("Text lies outside the safe area."), QString(),
                                               CoverSurface::back, dialogId(42)};
  Designer d(atIssue);
  EXPECT_EQ(d.dialog->activeSurface(), CoverSurface::back);
  EXPECT_FALSE(d.dialog->controller()->selectedElementId()) << "the issue's layer is gone";
  // The button adds to the active surface, here the back given by the issue, and selects what it
  // added.
  d.find<QPushButton>(QStringLiteral("cover-add-text"))->click();
  const std::optional<CoverElement> added = d.dialog->controller()->selectedElement();
  ASSERT_TRUE(added);
  EXPECT_EQ(coverElementBase(*added).surface, CoverSurface::back);

  auto* artwork = d.find<QPushButton>(QStringLiteral("cover-add-artwork"));
  EXPECT_TRUE(artwork->isEnabled());
  EXPECT_EQ(artwork->toolTip(), QStringLiteral("Add artwork"));
  // The first entry of the menu is the one asset of the fixture, so triggering it places an image
  // with that asset's id and selects it.
  artwork->menu()->actions().front()->trigger();
  EXPECT_EQ(std::get<CoverImageElement>(*d.dialog->controller()->selectedElement()).assetId, kFrontArt);

  d.dialog->findChild<QToolButton*>(QStringLiteral("cover-open-templates-button"))->click();
  EXPECT_FALSE(d.dialog->controller()->selectedElementId()) << "the gallery opens with no selection";
  // Selecting a layer from outside does three things at once: it closes the gallery, makes the
  // spine active and switches the toolbar to it, where artwork cannot be placed.
  d.dialog->controller()->selectElement(dialogId(2));  // the spine's line
  EXPECT_FALSE(d.dialog->templatesShown()) << "a selection closes the gallery";
  EXPECT_EQ(d.dialog->activeSurface(), CoverSurface::spine);
  EXPECT_FALSE(artwork->isEnabled());
  EXPECT_EQ(artwork->toolTip(), QStringLiteral("Artwork cannot be placed on the spine"));
  EXPECT_EQ(d.find<QComboBox>(QStringLiteral("cover-add-surface"))->currentText(), QStringLiteral("Spine"));

  auto* undo = d.dialog->findChild<QToolButton*>(QStringLiteral("cover-undo-button"));
  auto* redo = d.dialog->findChild<QToolButton*>(QStringLiteral("cover-redo-button"));
  EXPECT_TRUE(undo->isEnabled());
  // The two layers added above can be undone, but redo stays disabled until the click on undo.
  EXPECT_FALSE(redo->isEnabled());
  undo->click();
  EXPECT_TRUE(redo->isEnabled());

  CoverComposerDialogInput noAssets = Designer::stored();  // the fixture's dialogs always have one asset
  // Built without a window, as only the state of its buttons is read. A fixed id is enough because
  // no layer is added.
  CoverComposerDialog plain(noAssets, [] { return dialogId(7); });
  auto* none = plain.findChild<QPushButton*>(QStringLiteral("cover-add-artwork"));
  // Indices 0 and 1 are the front and the back, where artwork is allowed. The button is disabled
  // there because there is neither an asset nor a way to upload one.
  for (const int surface : {0, 1}) {
    emit plain.findChild<QComboBox*>(QStringLiteral("cover-add-surface"))->activated(surface);
    EXPECT_FALSE(none->isEnabled()) << surface;
  }
}

TEST(CoverComposerDialogTest, TheInspectorFollowsTheSelectionAndItsChecksStopApply) {
  // The low window makes the rail shorter than its contents, so that it has to scroll to show the
  // inspector.
  Designer d(Designer::stored(), {1320, 500});
  EXPECT_FALSE(d.dialog->inspector()->isVisibleTo(d.dialog)) << "no layer selected";
  d.dialog->controller()->selectElement(dialogId(1));
  ASSERT_TRUE(d.dialog->inspector()->isVisibleTo(d.dialog));
  QScrollArea* rail = d.dialog->rail();
  const auto inspectorOffset = [&] {
    // Measured against the viewport, so the result already includes the scrolling and gives the
    // inspector's distance from the visible top.
    return d.dialog->inspector()->mapTo(rail->viewport(), QPoint(0, 0)).y();
  };
  // The scrolling follows the selection only once events have been processed, so it is waited for.
  // The check after it allows 1.5 pixels for rounding.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return rail->verticalScrollBar()->value() > 0; }));
  EXPECT_NEAR(inspectorOffset(), 0.05 * rail->viewport()->height(), 1.5) << "its top 5 % below the rail's";

  auto* text = d.dialog->findChild<QPlainTextEdit*>(QStringLiteral("cover-text-content"));
  ASSERT_TRUE(text);
  // An edit in the inspector's own field, so its check alone has to stop apply() here.
  text->clear();
  d.dialog->apply();
  EXPECT_FALSE(d.dialog->result()) << "an empty text keeps the designer open";
  EXPECT_FALSE(d.dialog->isFinished());
}


QCoro::Task<std::optional<std::pair<QByteArray, QString>>> pickedLighthouse(QWidget*) {
  co_return std::make_pair(QByteArray("picture bytes"), QStringLiteral("lighthouse.png"));
}

QCoro::Task<IllustrationAsset> storedPicture(QByteArray, QString name) {
  IllustrationAsset a{};
  // Uses the other artwork id, so the uploaded picture can be told from the asset already on
  // offer.
  a.id = Uuid::parse(kBackArt);
  a.originalFileName = name;
  co_return a;
}

QCoro::Task<IllustrationAsset> refusedPicture(QByteArray, QString) {
  throw Error(QStringLiteral("Only pictures are taken."));
  // Cannot be reached, but the co_return makes this a coroutine. The error then travels inside the
  // task to whoever awaits it instead of being thrown by the call itself.
  co_return IllustrationAsset{};
}

TEST(CoverComposerDialogTest, ShowsTheTrimItDrawsAndFollowsAChangeOfTheBooksFormat) {
  CoverComposerDialogInput in = Designer::stored();
  in.trimWidthPt = 432;
  in.trimHeightPt = 648;
  Designer d(in);
  auto* trim = d.find<QLabel>(QStringLiteral("cover-trim-size"));
  ASSERT_NE(trim, nullptr);
  // A point is 1/72 inch: 432 / 72 = 6 and 648 / 72 = 9. After the change 612 / 72 = 8.5 and 792 /
  // 72 = 11.
  EXPECT_EQ(trim->text(), QStringLiteral("Trim 6 × 9 in (432 × 648 pt)"));
  ASSERT_TRUE(d.dialog->canvas()->displayGeometry());
  EXPECT_DOUBLE_EQ(d.dialog->canvas()->displayGeometry()->front.width, 432);
  // Changes the size while the designer is open. Both the label and the canvas have to follow, so
  // each is checked after the call.
  d.dialog->setBookSize(612, 792, 240);
  EXPECT_EQ(trim->text(), QStringLiteral("Trim 8.5 × 11 in (612 × 792 pt)"));
  ASSERT_TRUE(d.dialog->canvas()->displayGeometry());
  EXPECT_DOUBLE_EQ(d.dialog->canvas()->displayGeometry()->front.width, 612);
  EXPECT_DOUBLE_EQ(d.dialog->canvas()->displayGeometry()->front.height, 792);
}

TEST(CoverComposerDialogTest, TheWheelScrollsPastFieldsWithoutTheFocus) {
  Designer d(Designer::stored(), {1320, 500});
  auto* paper = d.find<QComboBox>(QStringLiteral("cover-paper-preset"));
  ASSERT_NE(paper, nullptr);
  const PrintCoverPaperPreset before = d.composition().paperPreset;
  const int index = paper->currentIndex();
  const auto turn = [&] {
    const QPointF at(paper->width() / 2.0, paper->height() / 2.0);
    // An angle of -120 is one notch towards the user. The event is sent straight to the drop-down,
    // so the test does not depend on where the pointer is.
    QWheelEvent wheel(at, paper->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(paper, &wheel);
  };
  // Puts the focus on another field first, so the first turn is certain to meet an unfocused
  // drop-down.
  d.find<QLineEdit>(QStringLiteral("cover-bleed"))->setFocus();
  turn();
  EXPECT_EQ(paper->currentIndex(), index) << "a turn over an unfocused drop-down leaves it alone";
  EXPECT_EQ(d.composition().paperPreset, before);
  paper->setFocus();
  // The second turn counts only if the focus has arrived, so the test waits for it rather than
  // relying on the call.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return paper->hasFocus(); }));
  turn();
  EXPECT_NE(paper->currentIndex(), index) << "with the focus the wheel chooses";
}

TEST(CoverComposerDialogTest, AddArtworkUploadsANewPictureAndPlacesIt) {
  CoverComposerDialogInput in = Designer::stored();
  in.pickArtwork = pickedLighthouse;
  in.uploadArtwork = storedPicture;
  Designer d(in);
  auto* artwork = d.find<QPushButton>(QStringLiteral("cover-add-artwork"));
  QList<QAction*> items = artwork->menu()->actions();
  ASSERT_EQ(items.size(), 3);  // the asset, a separator, the upload
  EXPECT_EQ(items[0]->text(), QStringLiteral("harbour-at-dawn.png"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("Upload picture…"));
  items[2]->trigger();
  // The asset joins the list and the upload ends as two separate facts, so both are waited for
  // before the selection is read.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return d.dialog->assets().size() == 2 && !d.dialog->uploading(); }));
  const std::optional<CoverElement> placed = d.dialog->controller()->selectedElement();
  ASSERT_TRUE(placed);
  EXPECT_EQ(std::get<CoverImageElement>(*placed).assetId, kBackArt);
  EXPECT_EQ(coverElementBase(*placed).surface, CoverSurface::front);
  // The actions are fetched again, since the first list was taken before the upload. The new
  // picture stands after the old one and before the separator.
  items = artwork->menu()->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[1]->text(), QStringLiteral("lighthouse.png")) << "offered from then on";

  CoverComposerDialogInput refused = Designer::stored();
  refused.pickArtwork = pickedLighthouse;
  refused.uploadArtwork = refusedPicture;
  Designer r(refused);
  // The upload is the last entry of the menu. The error's text is put behind a fixed opening, and
  // the list of assets keeps its single entry.
  r.find<QPushButton>(QStringLiteral("cover-add-artwork"))->menu()->actions().back()->trigger();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return r.dialog->message().has_value(); }));
  EXPECT_EQ(*r.dialog->message(), QStringLiteral("The picture could not be uploaded: Only pictures are taken."));
  EXPECT_EQ(r.dialog->assets().size(), 1u);

  CoverComposerDialogInput noUpload = Designer::stored();
  Designer plain(noUpload);
  // With neither a picker nor an upload the menu holds just the asset, without even the separator.
  EXPECT_EQ(plain.find<QPushButton>(QStringLiteral("cover-add-artwork"))->menu()->actions().size(), 1)
      << "no upload without a place to store it";
}

struct CheckCounter {
  // Held through a shared_ptr by the test and by each running check, so the counter lives as long
  // as the last of them.
  int runs = 0;
};

// Both parameters are taken by value, so the coroutine holds its own copies while it runs. It
// reports one issue exactly when the barcode guide is on, which lets the test choose the outcome
// through the composition.
QCoro::Task<std::vector<CoverCompositionIssue>> countedCheck(std::shared_ptr<CheckCounter> counter,
                                                             CoverComposition composition) {
  ++counter->runs;
  std::vector<CoverCompositionIssue> found;
  if (composition.showBarcodeGuide) {
    found.push_back(CoverCompositionIssue{QStringLiteral("missing_barcode_isbn"), PrintCoverIssueSeverity::warning,
                                          QStringLiteral("The barcode guide is enabled, but the publication has no ISBN."),
                                          QString(), CoverSurface::back, std::nullopt});
  }
  co_return found;
}

TEST(CoverComposerDialogTest, ShowsWhatAPrinterWouldSayBeforeTheCoverIsApplied) {
  auto counter = std::make_shared<CheckCounter>();
  CoverComposerDialogInput in = Designer::stored();
  // Off at first, so the opening check finds nothing and the panel can show its all-clear label.
  in.initialComposition->showBarcodeGuide = false;
  // The lambda is no coroutine itself; it hands the counter on as an argument. Captures of a
  // coroutine lambda live in the lambda object and not in the running coroutine.
  in.preflight = [counter](CoverComposition composition, double, double, std::int64_t) {
    return countedCheck(counter, std::move(composition));
  };
  Designer d(in);
  // The first check starts on opening, without an edit. Waiting for the end of checking as well
  // keeps the test from reading the panel too early.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return counter->runs == 1 && !d.dialog->checking(); }));
  auto* panel = d.find<QWidget>(QStringLiteral("cover-findings"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisibleTo(d.dialog));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return d.find<QLabel>(QStringLiteral("cover-findings-clear")) != nullptr; }));

  CoverComposition guided = d.composition();
  guided.showBarcodeGuide = true;
  // A change to the composition starts a new check by itself, and the finding then appears without
  // apply() being called.
  d.dialog->controller()->updateComposition(guided, true);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return d.dialog->findings().size() == 1 && !d.dialog->checking(); }));
  QPushButton* finding = nullptr;
  // Waits for the button separately, since the list of findings can be filled before the panel has
  // built its rows.
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    finding = d.find<QPushButton>(QStringLiteral("cover-finding"));
    return finding != nullptr;
  }));
  EXPECT_EQ(finding->text(), QStringLiteral("The barcode guide is enabled, but the publication has no ISBN."));
  EXPECT_EQ(finding->property("severity").toString(), QStringLiteral("warning"));
  finding->click();
  EXPECT_EQ(d.dialog->activeSurface(), CoverSurface::back) << "a finding opens its surface";

  CoverComposerDialogInput unchecked = Designer::stored();
  Designer plain(unchecked);
  // Without a check function the panel exists but stays hidden.
  EXPECT_FALSE(plain.find<QWidget>(QStringLiteral("cover-findings"))->isVisibleTo(plain.dialog));
}


QCoro::Task<QByteArray> drawnSurface(CoverComposition, CoverSurface surface) {
  // Puts the surface's number into the bytes, so the written file shows which surface was drawn.
  co_return QByteArray("PNG of surface ") + QByteArray::number(int(surface));
}

QCoro::Task<QByteArray> undrawableSurface(CoverComposition, CoverSurface) {
  throw Error(QStringLiteral("Expected one cover surface page."));
  // As with the refused picture, this unreached co_return makes the function a coroutine, so the
  // error comes through the task.
  co_return QByteArray();
}

QCoro::Task<QString> answeredPath(QString path, QWidget*, QString suggested) {
  // An empty folder gives an empty path; otherwise the suggested name is put into the folder. The
  // name of the file is thus the designer's own choice.
  co_return path.isEmpty() ? QString() : path + QLatin1Char('/') + suggested;
}

TEST(CoverComposerDialogTest, ExportsTheActiveSurfaceAsAPngWhereTheAuthorSays) {
  QTemporaryDir dir;
  CoverComposerDialogInput in = Designer::stored();
  in.renderSurfacePng = drawnSurface;
  // Passes a copy of the folder to the coroutine on each call, for the same reason as the counter
  // in the check above.
  in.pickSavePath = [folder = dir.path()](QWidget* parent, QString suggested) {
    return answeredPath(folder, parent, std::move(suggested));
  };
  Designer d(in);
  emit d.find<QComboBox>(QStringLiteral("cover-add-surface"))->activated(1);  // the back
  auto* button = d.find<QPushButton>(QStringLiteral("cover-export-png"));
  ASSERT_NE(button, nullptr);
  button->click();
  // The designer suggests this name for the back, and the bytes must end in 1, the number of that
  // surface.
  const QString written = dir.filePath(QStringLiteral("back-cover.png"));
  // Waits for both the file and the end of the export, so that the file is not read while it is
  // still being written.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !d.dialog->exporting() && QFile::exists(written); }));
  QFile file(written);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("PNG of surface 1"));
  EXPECT_FALSE(d.dialog->message());

  CoverComposerDialogInput failing = Designer::stored();
  failing.renderSurfacePng = undrawableSurface;
  failing.pickSavePath = [folder = dir.path()](QWidget* parent, QString suggested) {
    return answeredPath(folder, parent, std::move(suggested));
  };
  Designer f(failing);
  // No surface is chosen here, so the export is for the front. Drawing fails, the error becomes
  // the message, and no front-cover.png is left in the folder.
  f.find<QPushButton>(QStringLiteral("cover-export-png"))->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !f.dialog->exporting() && f.dialog->message().has_value(); }));
  EXPECT_EQ(*f.dialog->message(), QStringLiteral("The picture could not be made: Expected one cover surface page."));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("front-cover.png"))));

  Designer plain(Designer::stored());
  // Without a function to draw a surface the button is not built at all, rather than merely
  // hidden.
  EXPECT_EQ(plain.find<QPushButton>(QStringLiteral("cover-export-png")), nullptr);
}

}  // namespace
}  // namespace qv::test
