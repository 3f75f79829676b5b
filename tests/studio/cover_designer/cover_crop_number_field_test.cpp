// The crop fields of the element inspector and the designer's number texts: each keystroke that
// reads as a number reaches the layer at once, Enter makes the run one undo step, and the check shows
// only when asked.

#include "studio/cover_designer/cover_number_fields.h"

#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_number_text.h"
#include "studio/theme/theme.h"
#include "tests/export/cover/cover_composition_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test::cover_crop_field_test {
namespace {

const QString kArt = QStringLiteral("c0c1c2c3-0000-4000-8000-000000000001");

// The crop starts with four different values, so a field that writes the wrong member shows up
// when the whole crop is compared.
CoverComposition withArtwork() {
  CoverComposition c;
  CoverImageElement art = imageElement(kArt, CoverSurface::front, 0, kFrontArt);
  art.crop = PrintCoverCrop{0.1, 0.2, 0.5, 0.6};
  c.elements = {art};
  return c;
}

// The controller is declared before the window so that it is destroyed after it. The fields are
// children of the window and hold a pointer to the controller, so the order of these members
// matters.
struct Inspector {
  CoverComposerController controller{withArtwork(), false, [] { return QString(); }};
  QWidget window;

  // The window owns the field through its parent link, so nobody deletes it by hand. The value is
  // only the starting number; the tests type over it.
  CoverCropNumberField* field(const char* key, const char* label, double value) {
    auto* f = new CoverCropNumberField(Theme::classic(), &controller, kArt, QString::fromLatin1(label), value, QString::fromLatin1(key),
                                       &window);
    window.show();
    f->edit()->setFocus();
    return f;
  }
  PrintCoverCrop crop() const { return std::get<CoverImageElement>(*controller.element(kArt)).crop; }
  // Selecting everything makes the first key replace the old text. The rest arrive one at a time,
  // so "0.25" passes through "0", "0." and "0.2" on its way. Enter is not pressed, which leaves
  // the edit run open.
  static void retype(CoverCropNumberField* f, const QString& text) {
    f->edit()->selectAll();
    QTest::keyClicks(f->edit(), text);
  }
};

TEST(CoverCropNumberField, EachKeyEditsItsOwnValueAsTyped) {
  struct Case {
    const char* key;
    const char* typed;
    PrintCoverCrop expected;
  };
  const Case cases[] = {
      {"cover-crop-x", "0.3", {0.3, 0.2, 0.5, 0.6}},
      {"cover-crop-y", "0", {0.1, 0, 0.5, 0.6}},
      {"cover-crop-width", "0.25", {0.1, 0.2, 0.25, 0.6}},
      {"cover-crop-height", "0.4", {0.1, 0.2, 0.5, 0.4}},
      {"cover-crop-width", "1.5", {0.1, 0.2, 1.5, 0.6}},  // out of range, applied all the same
      {"cover-crop-width", "abc", {0.1, 0.2, 0.5, 0.6}},  // not a number: nothing changes
      {"cover-crop-width", "nan", {0.1, 0.2, 0.5, 0.6}},
      // Typed a key at a time, "1e40" still applies; "1e400" is too large and leaves it there.
      {"cover-crop-width", "1e400", {0.1, 0.2, 1e40, 0.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    Inspector in;
    CoverCropNumberField* f = in.field(c.key, "W", 0.5);
    EXPECT_EQ(f->edit()->objectName(), QString::fromLatin1(c.key));
    Inspector::retype(f, QString::fromLatin1(c.typed));
    // Comparing all four numbers also proves that the other three stayed put.
    EXPECT_EQ(in.crop(), c.expected);
  }
}

TEST(CoverCropNumberField, ARunOfKeystrokesIsOneUndoStepEndedByEnter) {
  Inspector in;
  CoverCropNumberField* width = in.field("cover-crop-width", "W", 0.5);
  Inspector::retype(width, QStringLiteral("0.2"));
  // Typing again without Enter or a focus change continues the same run, so 0.2 and 0.25 belong to
  // one gesture.
  Inspector::retype(width, QStringLiteral("0.25"));
  EXPECT_TRUE(in.controller.gesturePending());
  EXPECT_FALSE(in.controller.canRedo());
  QTest::keyClick(width->edit(), Qt::Key_Return);
  EXPECT_FALSE(in.controller.gesturePending());
  EXPECT_DOUBLE_EQ(in.crop().width, 0.25);

  in.controller.undo();
  EXPECT_EQ(in.crop(), (PrintCoverCrop{0.1, 0.2, 0.5, 0.6})) << "one undo takes back the whole run";
  // Had 0.2 been recorded as its own step, something would still be left to undo here.
  EXPECT_FALSE(in.controller.canUndo());
}

TEST(CoverCropNumberField, TheCheckShowsOnlyWhenValidated) {
  Inspector in;
  CoverCropNumberField* width = in.field("cover-crop-width", "W", 0.5);
  Inspector::retype(width, QStringLiteral("1.5"));
  // isVisibleTo asks whether the label would show along with the window, so the answer does not
  // depend on the window being on screen.
  EXPECT_FALSE(width->errorLabel()->isVisibleTo(&in.window));
  EXPECT_FALSE(width->validate());
  EXPECT_TRUE(width->errorLabel()->isVisibleTo(&in.window));
  EXPECT_EQ(width->errorLabel()->text(), QString::fromUtf8("0\u20131"));
  Inspector::retype(width, QStringLiteral("letters"));
  EXPECT_FALSE(width->validate());
  // 1 is the top of the range and counts as inside it.
  Inspector::retype(width, QStringLiteral("1"));
  EXPECT_TRUE(width->validate());
  EXPECT_FALSE(width->errorLabel()->isVisibleTo(&in.window));
}

TEST(CoverNumberText, CropChecksAndInspectorTexts) {
  // An empty result means the text passes; both ends of the range do.
  for (const char* fine : {"0", "1", "0.5", "1.0"}) EXPECT_EQ(coverCropCheck(QString::fromLatin1(fine)), "") << fine;
  for (const char* wrong : {"-0.1", "1.01", "x", "", "nan"})
    EXPECT_EQ(coverCropCheck(QString::fromLatin1(wrong)), QString::fromUtf8("0\u20131")) << wrong;

  // Numbers are rounded to three decimals and trailing zeros are dropped: 0.12345 gives "0.123",
  // while 0.0004 rounds to 0.000 and shows as "0".
  const std::pair<double, const char*> shown[] = {{12, "12"}, {0.25, "0.25"}, {0.12345, "0.123"},
                                                  {2.5, "2.5"}, {0.0004, "0"},  {-1.2, "-1.2"}};
  for (const auto& [value, text] : shown) EXPECT_EQ(coverInspectorNumber(value), QString::fromLatin1(text)) << value;
}

}  // namespace
}  // namespace qv::test::cover_crop_field_test
