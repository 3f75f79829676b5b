// The plot editor's own questions: the text prompt, the new chapter, the move to a part, the act label
// picker and the question about a draft's existing chapters. None of them writes.

#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/planning/plotting/plot_editor_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::plotting;
using namespace qvtest;

namespace {

using DialogFixture = EntityDialogFixture;

// Sets just the title; the other members, the id included, are whatever PlotPart{} gives. The move
// test tells its two parts apart by id, so two calls have to yield different ids.
PlotPart part(const char* title) {
  PlotPart p{};
  p.title = QString::fromUtf8(title);
  return p;
}

// Each row opens its own prompt, acts on it and compares the answer. The point is to keep two
// results apart: a submitted blank field gives an engaged optional holding an empty text, while
// Cancel gives an empty optional.
TEST(PlotPrompt, AnswersTheTrimmedTextAndNothingWhenCancelled) {
  struct Case {
    const char* name;
    // Null and empty differ here: QString() skips the typing step, whereas "   " is typed and then
    // trimmed down to nothing.
    QString typed;  // null: left untouched
    bool byEnter;
    bool cancel;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {"spaces around are cut", "  Act II  ", false, false, QStringLiteral("Act II")},
      {"only spaces give the empty text", "   ", true, false, QString()},
      {"an untouched field gives the empty text", QString(), false, false, QString()},
      {"Enter submits", "Harbour", true, false, QStringLiteral("Harbour")},
      {"Cancel gives nothing", "Harbour", false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    // start() lets the prompt run without waiting for its result, so the test can operate the
    // dialog while the answer is still pending.
    auto answer = start(promptForText(&f.window, f.ref(), QStringLiteral("Book 2"), QStringLiteral("New Book")));
    auto* d = f.dialog<PromptDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->field()->text(), "") << "the suggested number shows only in the label";
    // No submit text was passed, so "Create" is the prompt's default wording.
    EXPECT_EQ(d->submitButton()->text(), "Create");
    if (!c.typed.isNull()) DialogFixture::type(d->field(), c.typed);
    // Cancel is looked at before byEnter. Its row has typed "Harbour" by now, which shows that
    // entered text is dropped and not returned.
    if (c.cancel) {
      QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    } else if (c.byEnter) {
      DialogFixture::enter(d->field());
    } else {
      QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    }
    // The answer arrives through the event loop. This is an ASSERT because value() may be read
    // only once the prompt has finished.
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), c.expected);
  }
}

// The last two arguments preset the field and the submit wording. Closing must answer nullopt even
// though the field still holds "Harbour"; otherwise a caller would take a dismissal for a rename
// to the same title.
TEST(PlotPrompt, StartsWithTheGivenTextAndDismissingAnswersNothing) {
  DialogFixture f;
  auto answer = start(promptForText(&f.window, f.ref(), QStringLiteral("Chapter title"), QStringLiteral("Rename Chapter"),
                                    QStringLiteral("Harbour"), QStringLiteral("Rename")));
  auto* d = f.dialog<PromptDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->field()->text(), "Harbour");
  EXPECT_EQ(d->submitButton()->text(), "Rename");
  QTest::mouseClick(d->closeButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_FALSE(answer.value().has_value());
}

// One dialog goes through two attempts that must leave it open, a blank title and Enter in the
// title field, and then a create that succeeds.
TEST(PlotNewChapterDialog, RefusesABlankTitleAndAnswersTitleAndActLabel) {
  DialogFixture f;
  auto answer = start(NewChapterDialog::show(&f.window, f.ref(), {"Act I", "Act II", "Act III"}));
  auto* d = f.dialog<NewChapterDialog>();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->actChoice(), nullptr);
  // Three labels plus the leading "None" make four entries, so label i of the list passed in sits
  // at index i + 1.
  EXPECT_EQ(d->actChoice()->count(), 4);
  EXPECT_EQ(d->actChoice()->itemText(0), "None");
  // Nothing in the test sets this focus, so the dialog has to do it; the wait allows for focus
  // that arrives only after events have run.
  ASSERT_TRUE(pumpUntil([&] { return d->titleField()->edit()->hasFocus(); }));

  DialogFixture::type(d->titleField()->edit(), "  ");
  QTest::mouseClick(d->createButton(), Qt::LeftButton);
  // Events are run before the checks so that an answer sent by mistake would have had time to show
  // up. Without this, the EXPECT_FALSE below could pass too early.
  flushEvents();
  EXPECT_EQ(d->titleField()->error(), "Please enter a title");
  EXPECT_FALSE(answer.done());

  DialogFixture::type(d->titleField()->edit(), " The Storm ");
  DialogFixture::enter(d->titleField()->edit());
  flushEvents();
  EXPECT_FALSE(answer.done()) << "with an act to choose, Enter only moves on";
  EXPECT_TRUE(d->actChoice()->hasFocus());

  // Index 2 is "Act II", because 0 is "None" and 1 is "Act I".
  d->actChoice()->setCurrentIndex(2);
  QTest::mouseClick(d->createButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value().has_value());
  EXPECT_EQ(*answer.value(), (NewChapterData{"The Storm", QStringLiteral("Act II")}));
}

// The two scopes cover both ways to end up without a label: no combo box at all, and a combo box
// set to "None". Both answer nullopt for the act, not the text "None".
TEST(PlotNewChapterDialog, WithoutActLabelsEnterCreatesAndNoneMeansNoLabel) {
  {
    DialogFixture f;
    auto answer = start(NewChapterDialog::show(&f.window, f.ref(), {}));
    auto* d = f.dialog<NewChapterDialog>();
    ASSERT_NE(d, nullptr);
    // With no labels the accessor gives null instead of an empty combo box, so code using it must
    // check first.
    EXPECT_EQ(d->actChoice(), nullptr);
    DialogFixture::type(d->titleField()->edit(), "Landfall");
    DialogFixture::enter(d->titleField()->edit());
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), (NewChapterData{"Landfall", std::nullopt}));
  }
  {
    DialogFixture f;
    auto answer = start(NewChapterDialog::show(&f.window, f.ref(), {"Departure", "Initiation", "Return"}));
    auto* d = f.dialog<NewChapterDialog>();
    ASSERT_NE(d, nullptr);
    DialogFixture::type(d->titleField()->edit(), "Landfall");
    // Picking "Act I" and going back to "None" proves that a label can be withdrawn, which an
    // untouched default would not show.
    d->actChoice()->setCurrentIndex(1);
    d->actChoice()->setCurrentIndex(0);
    QTest::mouseClick(d->createButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), (NewChapterData{"Landfall", std::nullopt}));
  }
}

// Rows are addressed by index: 0 is ungrouped, the parts follow in the order given, and the last
// one creates a part. With two parts, tap 2 is "Falling" and tap 3 is "Create new part…".
TEST(PlotMovePartDialog, OffersUngroupedThePartsAndANewPartAndAnswersTheTappedRow) {
  // Both parts are made once, outside the loop, so the ids in the table are the same ones each
  // dialog receives.
  const PlotPart rising = part("Rising");
  const PlotPart falling = part("Falling");
  struct Case {
    const char* name;
    std::optional<Uuid> current;
    int tap;  // -1: dismiss by a tap on the scrim
    // There are three kinds of "no id": {nullopt, false} ungroups, {nullopt, true} asks for a new
    // part, and an outer nullopt means the dialog was dismissed.
    std::optional<MovePartChoice> expected;
  };
  const std::vector<Case> cases = {
      {"ungrouped", rising.id, 0, MovePartChoice{std::nullopt, false}},
      {"a part", std::nullopt, 2, MovePartChoice{falling.id, false}},
      {"the current part again", falling.id, 2, MovePartChoice{falling.id, false}},
      {"create new", std::nullopt, 3, MovePartChoice{std::nullopt, true}},
      {"dismissed", std::nullopt, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    auto answer = start(MovePartDialog::show(&f.window, f.ref(), c.current, {rising, falling}));
    auto* d = f.dialog<MovePartDialog>();
    ASSERT_NE(d, nullptr);
    // An ASSERT, since the tap below indexes this list without a bounds check.
    ASSERT_EQ(d->options().size(), 4u);
    QStringList texts;
    QStringList marked;
    for (QPushButton* row : d->options()) {
      texts << row->text();
      // Every marked row is collected, so a second mark fails the comparison just as a missing one
      // does.
      if (row->property("selected").toBool()) marked << row->text();
    }
    EXPECT_EQ(texts, (QStringList{"No part (ungrouped)", "Rising", "Falling", "Create new part…"}));
    EXPECT_EQ(marked, QStringList{c.current ? (*c.current == rising.id ? "Rising" : "Falling") : "No part (ungrouped)"});
    if (c.tap >= 0) {
      QTest::mouseClick(d->options()[std::size_t(c.tap)], Qt::LeftButton);
    } else {
      // The click lands 3 pixels in from the host's top left corner, a spot that has to stay clear
      // of the dialog's panel to count as the scrim.
      QTest::mouseClick(DialogHost::of(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
    }
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), c.expected);
  }
}

TEST(PlotMovePartDialog, WithoutPartsOffersOnlyUngroupedAndANewPart) {
  DialogFixture f;
  auto answer = start(MovePartDialog::show(&f.window, f.ref(), std::nullopt, {}));
  auto* d = f.dialog<MovePartDialog>();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->options().size(), 2u);
  EXPECT_TRUE(d->options()[0]->property("selected").toBool());
  EXPECT_EQ(d->options()[1]->text(), "Create new part…");
  // Ends the pending prompt so that it finishes before the fixture goes out of scope.
  d->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
}

// Saving with "None" marked answers the empty text, which clears the label; nullopt is kept for
// Cancel. A current label missing from the list marks no row and comes back unchanged on Save.
TEST(PlotActLabelPicker, SaveAnswersTheChoiceNoneTheEmptyTextAndAnUnknownLabelUnchanged) {
  const QStringList labels{"Act I", "Act II", "Act III"};
  struct Case {
    const char* name;
    std::optional<QString> current;
    QString tap;  // null: no tap
    bool cancel;
    QStringList expectedMarked;  // before any tap
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {"a label from another template is kept", QStringLiteral("Midpoint"), QString(), false, {}, QStringLiteral("Midpoint")},
      {"no label marks None", std::nullopt, QString(), false, {"None"}, QString()},
      {"a tapped label", QStringLiteral("Act I"), QStringLiteral("Act III"), false, {"Act I"}, QStringLiteral("Act III")},
      {"None clears", QStringLiteral("Act II"), QStringLiteral("None"), false, {"Act II"}, QString()},
      {"Cancel answers nothing", QStringLiteral("Act II"), QStringLiteral("Act I"), true, {"Act II"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    auto answer = start(ActLabelPickerDialog::show(&f.window, f.ref(), c.current, labels));
    auto* d = f.dialog<ActLabelPickerDialog>();
    ASSERT_NE(d, nullptr);
    // Reads the rows anew on each call, so the same lambda serves before and after the tap.
    auto marked = [&] {
      QStringList out;
      for (QPushButton* row : d->options())
        if (row->property("selected").toBool()) out << row->text();
      return out;
    };
    EXPECT_EQ(marked(), c.expectedMarked);
    if (!c.tap.isNull()) {
      for (QPushButton* row : d->options())
        if (row->text() == c.tap) QTest::mouseClick(row, Qt::LeftButton);
      flushEvents();
      // Each tapped label differs from the current one, so this also fails if the loop found no
      // row with that text. The dialog is still open here: a tap moves the mark, and the answer
      // waits for the button.
      EXPECT_EQ(marked(), QStringList{c.tap});
    }
    QTest::mouseClick(c.cancel ? d->cancelButton() : d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), c.expected);
  }
}

// The optional bool carries three answers: nullopt for Cancel, false for Append and true for
// Replace. Counts 1 and 2 check the singular and the plural wording.
TEST(PlotExistingChaptersQuestion, CountsChaptersAndAnswersCancelAppendReplace) {
  struct Case {
    const char* name;
    int count;
    const char* button;
    std::optional<bool> expected;
    // Left empty, it skips the wording check for that row.
    QString message;
  };
  const std::vector<Case> cases = {
      {"one chapter, Cancel", 1, "Cancel", std::nullopt,
       "\"Second Pass\" already contains 1 chapter. Remove them before copying, or add the plot chapters alongside "
       "the existing ones?"},
      {"two chapters, Append", 2, "Append", false,
       "\"Second Pass\" already contains 2 chapters. Remove them before copying, or add the plot chapters alongside "
       "the existing ones?"},
      {"Replace", 5, "Replace", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    auto answer = start(promptExistingChapters(&f.window, f.ref(), c.count, QStringLiteral("Second Pass")));
    auto* d = f.dialog<ExistingChaptersDialog>();
    ASSERT_NE(d, nullptr);
    if (!c.message.isEmpty()) {
      EXPECT_EQ(d->message()->text(), c.message);
    }
    EXPECT_TRUE(d->replaceButton()->property("danger").toBool());
    // Any text other than "Cancel" or "Append" falls through to the replace button, so a new row
    // must spell its button exactly.
    QPushButton* button = QString::fromLatin1(c.button) == u"Cancel"   ? d->cancelButton()
                          : QString::fromLatin1(c.button) == u"Append" ? d->appendButton()
                                                                       : d->replaceButton();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
    EXPECT_EQ(answer.value(), c.expected);
  }
}

}  // namespace
