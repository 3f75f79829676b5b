// The New Comic Book and New Picture Book dialogs against the local server behind the double
// (VisualBookServer), which stores what they make. Faults only: a create that fails with a 500.

#include "platform/text/number_text.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/support/server_double/visual_book_server.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;
using namespace qvtest;

namespace {

// Fills in the comic and picture book creation dialogs as a user would and checks the document
// each one answers with, as well as the copy the server double keeps. Sizes are typed in inches
// and stored in points, 72 to the inch, so the expected numbers are products of the two. Input
// that is refused or a create that fails leaves the show task pending with the dialog open; only
// success or cancel finishes it. The tests therefore wait on the error line in the first case and
// on the task in the second.
struct VisualBookDialogFixture : EntityDialogFixture {
  // Attaches to the base fixture's server, which exists by now because a base class is constructed
  // before the members of the derived one.
  VisualBookServer books{server};

  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is emitted
  // by hand to reach code that listens for it.
  static void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  // Sets the page-size fields' texts, in the order width, height, bleed, safe margin.
  static void dimensions(PageSizeFields& size, const QStringList& texts) {
    // Takes at most four texts. A shorter list leaves the remaining fields alone: {"0", "8"}
    // changes width and height and keeps bleed and safe margin. Setting text from code also works
    // on disabled fields.
    DimensionField* fields[] = {size.width(), size.height(), size.bleed(), size.safeMargin()};
    for (int i = 0; i < texts.size(); ++i) fields[i]->edit()->setText(texts[i]);
  }
  // Both endpoints name their method createDocument, so the endpoint name is what tells comics
  // from picture books.
  int comicCreates() { return callsOf("comicBook", "createDocument"); }
  int pictureCreates() { return callsOf("pictureBook", "createDocument"); }
};

// Spaces around the number, a sign and an exponent are accepted; words such as nan, a decimal
// comma, hex and units are not. "1e400" gives no value because it exceeds the range of a double.
// Negative numbers do parse, so refusing them is left to the dialogs.
TEST(DimensionField, ReadsPlainDecimalsOnly) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"6.625", 6.625}, {"  8 ", 8.0},       {"+2.5", 2.5},     {"-0.5", -0.5},    {".5", 0.5},
               {"5.", 5.0},      {"1e-2", 0.01},      {"2E3", 2000.0},   {"", std::nullopt}, {"abc", std::nullopt},
               {"nan", std::nullopt}, {"inf", std::nullopt}, {"Infinity", std::nullopt}, {"0x10", std::nullopt},
               {"1,5", std::nullopt}, {"1e400", std::nullopt}, {"8 in", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(DimensionField::parse(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(NewComicBookDialog, TheFirstValuesMakeAUsComicReadLeftToRight) {
  VisualBookDialogFixture f;
  auto answer = start(NewComicBookDialog::show(&f.window, f.ref(), qv::test::kProjectId));
  auto* d = f.dialog<NewComicBookDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pageSize().presetChoice()->currentText(), QStringLiteral("US Comic · 6.625 × 10.25 in"));
  EXPECT_EQ(d->pageSize().presetChoice()->itemText(2), QStringLiteral("European album · 8.27 × 11.69 in"));
  // A preset fixes the trim size only; bleed can still be edited.
  EXPECT_FALSE(d->pageSize().width()->isEnabled());
  EXPECT_TRUE(d->pageSize().bleed()->isEnabled());
  // Focus arrives through the event loop, so it is waited for instead of read at once.
  EXPECT_TRUE(pumpUntil([&] { return d->titleField()->edit()->hasFocus(); }));

  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("  The Lantern Keepers "));
  EntityDialogFixture::enter(d->titleField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value());
  const ComicBookDocument& made = *answer.value();
  EXPECT_EQ(made.title, QStringLiteral("The Lantern Keepers"));
  EXPECT_EQ(made.projectId, qv::test::kProjectId);
  // 6.625 in × 72 = 477 pt and 10.25 in × 72 = 738 pt. Likewise the 9 pt bleed is 0.125 in and the
  // 18 pt safe margin is 0.25 in.
  EXPECT_DOUBLE_EQ(made.trimWidthPt, 477);
  EXPECT_DOUBLE_EQ(made.trimHeightPt, 738);
  EXPECT_DOUBLE_EQ(made.bleedPt, 9);
  EXPECT_DOUBLE_EQ(made.safeMarginPt, 18);
  EXPECT_EQ(made.readingDirection, QStringLiteral("leftToRight"));
  EXPECT_EQ(made.language, QStringLiteral("en"));
  EXPECT_EQ(made.defaultBackground, QStringLiteral("#FFFFFF"));
  EXPECT_EQ(made.revision, 0);
  // One check for four optional fields: any of them being set makes the expression true and fails
  // it.
  EXPECT_FALSE(made.creator || made.coverAssetId || made.printCoverJson || made.spreads);
  // What the dialog was answered is what the server stored.
  ASSERT_EQ(f.books.comicDocuments().size(), 1u);
  const ComicBookDocument stored = fromJson<ComicBookDocument>(f.books.comicDocuments().at(0));
  EXPECT_EQ(stored.id, made.id);
  EXPECT_EQ(stored.title, made.title);
  EXPECT_DOUBLE_EQ(stored.bleedPt, 9);
  EXPECT_EQ(stored.readingDirection, QStringLiteral("leftToRight"));
}

TEST(NewComicBookDialog, PresetsWriteTheirSizesAndOnlyCustomLetsThemBeTyped) {
  VisualBookDialogFixture f;
  auto answer = start(NewComicBookDialog::show(&f.window, f.ref(), qv::test::kProjectId));
  auto* d = f.dialog<NewComicBookDialog>();
  ASSERT_NE(d, nullptr);
  PageSizeFields& size = d->pageSize();
  VisualBookDialogFixture::choose(size.presetChoice(), 1);
  // The comic dialog writes a whole number with one decimal, "5.0", whereas the picture book
  // dialog writes "8".
  EXPECT_EQ(size.width()->text(), QStringLiteral("5.0"));
  EXPECT_EQ(size.height()->text(), QStringLiteral("7.5"));
  EXPECT_FALSE(size.width()->isEnabled());
  // Index 3 is the custom entry. It unlocks width and height without clearing them, so the user
  // starts from the last preset's size.
  VisualBookDialogFixture::choose(size.presetChoice(), 3);
  EXPECT_EQ(size.width()->text(), QStringLiteral("5.0")) << "custom keeps the manga size";
  EXPECT_EQ(size.height()->text(), QStringLiteral("7.5"));
  EXPECT_TRUE(size.width()->isEnabled() && size.height()->isEnabled());

  VisualBookDialogFixture::choose(size.presetChoice(), 2);
  VisualBookDialogFixture::choose(d->readingDirection(), 1);
  // Width and height are written back as they are, because the helper fills the fields in order
  // and bleed and margin come last.
  VisualBookDialogFixture::dimensions(size, {size.width()->text(), size.height()->text(), "0", "0"});
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Kite Weather"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value());
  // 8.27 × 72 = 595.44 and 11.69 × 72 = 841.68, compared with a tolerance because neither factor
  // in inches is exact in binary.
  EXPECT_NEAR(answer.value()->trimWidthPt, 595.44, 1e-9);
  EXPECT_NEAR(answer.value()->trimHeightPt, 841.68, 1e-9);
  EXPECT_DOUBLE_EQ(answer.value()->bleedPt, 0) << "no bleed and no margin are fine";
  EXPECT_DOUBLE_EQ(answer.value()->safeMarginPt, 0);
  EXPECT_EQ(answer.value()->readingDirection, QStringLiteral("rightToLeft"));
}

TEST(NewComicBookDialog, RefusesABlankTitleAndSizesThatAreNotPositiveFiniteNumbers) {
  VisualBookDialogFixture f;
  auto answer = start(NewComicBookDialog::show(&f.window, f.ref(), qv::test::kProjectId));
  auto* d = f.dialog<NewComicBookDialog>();
  ASSERT_NE(d, nullptr);
  // Custom is chosen first because a preset keeps width and height locked for the user.
  VisualBookDialogFixture::choose(d->pageSize().presetChoice(), 3);
  // Each row spoils one value and keeps the rest valid, so no refusal can be owed to another
  // field. In the last row 1e307 is still a finite double, but times 72 it is 7.2e308, above the
  // largest double of about 1.8e308.
  const struct {
    const char* title;
    QStringList sizes;
  } cases[] = {
      {"   ", {"6", "9", "0.1", "0.2"}},   {"Tides", {"0", "9", "0.1", "0.2"}},    {"Tides", {"6", "-1", "0.1", "0.2"}},
      {"Tides", {"6", "9", "-0.1", "0.2"}}, {"Tides", {"six", "9", "0.1", "0.2"}}, {"Tides", {"nan", "9", "0.1", "0.2"}},
      {"Tides", {"6", "inf", "0.1", "0.2"}}, {"Tides", {"1e307", "9", "0.1", "0.2"}},  // overflows once in points
  };
  for (const auto& c : cases) {
    EntityDialogFixture::type(d->titleField()->edit(), QString::fromLatin1(c.title));
    VisualBookDialogFixture::dimensions(d->pageSize(), c.sizes);
    d->primaryButton()->click();
    EXPECT_EQ(d->error(), QStringLiteral("Enter a title and valid page dimensions.")) << c.sizes.join(' ').toStdString();
    EXPECT_TRUE(d->errorLine()->isVisible());
  }
  // Outstanding calls are settled before counting, so that zero means nothing was sent and not
  // merely that a call was still on its way.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.comicCreates(), 0);
  EXPECT_FALSE(answer.done());
  d->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  EXPECT_EQ(answer.value(), std::nullopt);
}

TEST(NewComicBookDialog, AServerFailureStaysInTheDialogWithTheFieldsKept) {
  VisualBookDialogFixture f;
  // The failure applies to one call only: the second click below succeeds with nothing reset in
  // between.
  f.books.failMethod(QStringLiteral("createDocument"));
  auto answer = start(NewComicBookDialog::show(&f.window, f.ref(), qv::test::kProjectId));
  auto* d = f.dialog<NewComicBookDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Tidewater"));
  d->primaryButton()->click();
  // Waits for the error, not the task, since a failed create doesn't finish the task.
  ASSERT_TRUE(pumpUntil([&] { return d->error().has_value(); }));
  // Only the prefix is compared, as the text after it comes from the failure itself.
  EXPECT_TRUE(d->error()->startsWith(QStringLiteral("Could not create comic: "))) << d->error()->toStdString();
  EXPECT_EQ(d->titleField()->text(), QStringLiteral("Tidewater"));
  EXPECT_EQ(d->pageSize().width()->text(), QStringLiteral("6.625"));
  EXPECT_TRUE(d->primaryButton()->isEnabled());
  EXPECT_TRUE(d->pageSize().presetChoice()->isEnabled());

  // The next try succeeds and clears the line.
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value());
  EXPECT_EQ(answer.value()->title, QStringLiteral("Tidewater"));
}

TEST(NewPictureBookDialog, WritesInchesWithoutNeedlessDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{8, "8"}, {10, "10"}, {11, "11"}, {8.5, "8.5"}, {0.125, "0.125"}, {6.625, "6.625"}};
  for (const auto& c : cases) EXPECT_EQ(NewPictureBookDialog::_formatInches(c.value), QString::fromLatin1(c.text));
}

// Covers the presets by index and then creates with the first one, so the rows must end on preset
// 0 for the book to come out as 8 × 8 in.
TEST(NewPictureBookDialog, TheFirstValuesMakeAnEightInchSquareAndPresetsFillTheSize) {
  VisualBookDialogFixture f;
  auto answer = start(NewPictureBookDialog::show(&f.window, f.ref(), qv::test::kProjectId));
  auto* d = f.dialog<NewPictureBookDialog>();
  ASSERT_NE(d, nullptr);
  PageSizeFields& size = d->pageSize();
  EXPECT_EQ(size.presetChoice()->count(), 5);
  EXPECT_EQ(size.presetChoice()->currentText(), QStringLiteral("Square · 8 × 8 in"));
  // The order of the rows matters. Index 4 is custom and keeps the size before it, so it shows 8.5
  // × 11 only because it follows preset 3.
  const struct {
    int preset;
    const char* width;
    const char* height;
  } presets[] = {{2, "10", "8"}, {3, "8.5", "11"}, {4, "8.5", "11"}, {1, "8", "10"}, {0, "8", "8"}};
  for (const auto& p : presets) {
    VisualBookDialogFixture::choose(size.presetChoice(), p.preset);
    EXPECT_EQ(size.width()->text(), QString::fromLatin1(p.width)) << p.preset;
    EXPECT_EQ(size.height()->text(), QString::fromLatin1(p.height)) << p.preset;
    EXPECT_EQ(size.width()->isEnabled(), p.preset == 4);
  }

  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("The Moth Who Kept the Lamp"));
  EntityDialogFixture::enter(d->titleField()->edit());
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value());
  const PictureBookDocument& made = *answer.value();
  // 8 in × 72 = 576 pt. The 36 pt safe margin is half an inch, twice the comic's first value.
  EXPECT_DOUBLE_EQ(made.trimWidthPt, 576);
  EXPECT_DOUBLE_EQ(made.trimHeightPt, 576);
  EXPECT_DOUBLE_EQ(made.bleedPt, 9);
  EXPECT_DOUBLE_EQ(made.safeMarginPt, 36);
  EXPECT_EQ(made.language, QStringLiteral("en"));
  ASSERT_EQ(f.books.pictureBooks().size(), 1u);
  const PictureBookDocument stored = fromJson<PictureBookDocument>(f.books.pictureBooks().at(0));
  EXPECT_EQ(stored.id, made.id);
  EXPECT_EQ(stored.title, QStringLiteral("The Moth Who Kept the Lamp"));
  EXPECT_DOUBLE_EQ(stored.safeMarginPt, 36);
}

TEST(NewPictureBookDialog, ABlankTitleDoesNothingAndBadSizesAreNamed) {
  VisualBookDialogFixture f;
  // Armed before the refused attempts on purpose of order: they send nothing, so the failure is
  // still waiting for the first create that really goes out.
  f.books.failMethod(QStringLiteral("createDocument"));
  auto answer = start(NewPictureBookDialog::show(&f.window, f.ref(), qv::test::kProjectId));
  auto* d = f.dialog<NewPictureBookDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("   "));
  d->primaryButton()->click();
  // A blank title is ignored without a message here, while the comic dialog shows its error line
  // for the same input.
  EXPECT_EQ(d->error(), std::nullopt);
  EXPECT_FALSE(d->errorLine()->isVisible());

  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Puddle Parade"));
  VisualBookDialogFixture::choose(d->pageSize().presetChoice(), 4);
  VisualBookDialogFixture::dimensions(d->pageSize(), {"0", "8"});
  d->primaryButton()->click();
  EXPECT_EQ(d->error(), QStringLiteral("Enter valid positive page dimensions."));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.pictureCreates(), 0);

  // A failed create is told in the dialog, and every field stays as typed.
  VisualBookDialogFixture::dimensions(d->pageSize(), {"9", "7", "0", "0"});
  d->primaryButton()->click();
  // Waits for this prefix and not just for some error, because the earlier message about page
  // dimensions would satisfy a plain check before the create has failed.
  ASSERT_TRUE(pumpUntil([&] { return d->error() && d->error()->startsWith(QStringLiteral("Could not create picture book: ")); }));
  EXPECT_EQ(d->pageSize().width()->text(), QStringLiteral("9"));
  EXPECT_TRUE(d->pageSize().width()->isEnabled());
  // The retry uses the kept fields with nothing typed again, so the values below also prove they
  // survived: 9 in × 72 = 648 pt, with a margin of 0.
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return answer.done(); }));
  ASSERT_TRUE(answer.value());
  EXPECT_DOUBLE_EQ(answer.value()->trimWidthPt, 648);
  EXPECT_DOUBLE_EQ(answer.value()->safeMarginPt, 0);
}

}  // namespace
