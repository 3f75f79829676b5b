// The element inspector: what its fields show, what each applies (at once, as one gesture per edit),
// its checks on apply, and that it rebinds only when another layer is selected.

#include "studio/cover_designer/cover_element_inspector.h"

#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_number_fields.h"
#include "studio/theme/theme.h"
#include "tests/export/cover/cover_composition_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test::cover_inspector_test {
namespace {

const QString kTitle = QStringLiteral("e0e1e2e3-0000-4000-8000-000000000001");
const QString kArt = QStringLiteral("e0e1e2e3-0000-4000-8000-000000000002");

// Opacity and width vary between tests. The x of 0.1 and the size of 24 that later tests expect
// are not set here, so they come with textElement.
CoverComposition cover(double opacity = 1, double width = 0.8) {
  CoverComposition c;
  CoverTextElement title = textElement(kTitle, CoverSurface::front, 0, QStringLiteral("The Glass Orchard"));
  title.opacity = opacity;
  title.width = width;
  title.rotationDegrees = 90;
  CoverImageElement art = imageElement(kArt, CoverSurface::back, 0, kFrontArt);
  c.elements = {title, art};
  return c;
}

// The id is parsed from the same kFrontArt that the artwork layer is built with, which lets the
// layer be matched to this asset and its alt text.
IllustrationAsset asset(std::optional<QString> alt) {
  IllustrationAsset a{};
  a.id = Uuid::parse(kFrontArt);
  a.originalFileName = QStringLiteral("orchard-at-noon.png");
  a.altText = std::move(alt);
  return a;
}

// Member order matters: the inspector is built with the controller's address and the window as its
// parent, so both must exist first. The window deletes the inspector, and it goes before the
// controller does. No layer is selected at the start, so tests call selectElement before they look
// for a layer's fields.
struct Panel {
  CoverComposerController controller;
  QWidget window;
  CoverElementInspector* inspector;

  explicit Panel(CoverComposition c = cover(), std::optional<QString> alt = std::nullopt)
      : controller(c, false, [] { return QString(); }),
        inspector(new CoverElementInspector(Theme::classic(), &controller, {asset(std::move(alt))}, &window)) {
    window.resize(420, 900);
    window.show();
    QApplication::setActiveWindow(&window);  // focus follows only in an active window
  }
  // Gives null when no child has that name and type, which tests use to prove that a field is
  // absent.
  template <class T = QLineEdit>
  T* find(const QString& name) const {
    return inspector->findChild<T*>(name);
  }
  // A copy of the layer as the controller holds it at the time of the call. Call it again after
  // each edit; changes to the copy count only once they are passed to updateElement.
  CoverTextElement title() const { return std::get<CoverTextElement>(*controller.element(kTitle)); }
  CoverImageElement art() const { return std::get<CoverImageElement>(*controller.element(kArt)); }
  // Searches everything below the field's parent and returns the first error label that is
  // showing, or an empty string if none is. It tells fields apart only if each sits in a holder of
  // its own.
  static QString checkUnder(QWidget* field) {
    for (QLabel* label : field->parentWidget()->findChildren<QLabel*>()) {
      if (label->property("textRole").toString() == QLatin1String("error") && label->isVisibleTo(field->window()))
        return label->text();
    }
    return {};
  }
  static void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST(CoverElementInspector, ShowsTheLayersNumbersAndOpacity) {
  struct Case {
    double opacity, width;
    const char* opacityText;
    const char* widthText;
  };
  // The opacity label keeps a decimal only when it needs one: 0.5 reads 50%, 0.125 reads 12.5%.
  // The width is cut to three decimals.
  const Case cases[] = {{0.5, 0.8, "Opacity 50%", "0.8"}, {0.125, 0.333333, "Opacity 12.5%", "0.333"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacityText);
    Panel p(cover(c.opacity, c.width));
    // The placeholder has to be read before selectElement, while no layer is bound.
    EXPECT_EQ(p.find<QLabel>(QStringLiteral("cover-inspector-empty"))->text(),
              QStringLiteral("Select a layer to edit its details."));
    EXPECT_FALSE(p.find<QLabel>(QStringLiteral("cover-inspector-empty-icon"))->pixmap().isNull());
    p.controller.selectElement(kTitle);
    EXPECT_EQ(p.find<QLabel>(QStringLiteral("cover-element-opacity-label"))->text(), QString::fromUtf8(c.opacityText));
    EXPECT_EQ(p.find(QStringLiteral("cover-frame-width"))->text(), QString::fromLatin1(c.widthText));
    EXPECT_EQ(p.find(QStringLiteral("cover-frame-x"))->text(), QStringLiteral("0.1"));
    // The object name includes the unit with its space and brackets, so the lookup must spell it
    // in full.
    EXPECT_EQ(p.find(QStringLiteral("cover-frame-rotation (degrees)"))->text(), QStringLiteral("90"));
  }
}

TEST(CoverElementInspector, ASlideAndARunOfTypingAreOneUndoStepEach) {
  Panel p(cover(0.4));
  p.controller.selectElement(kTitle);
  auto* slider = p.find<QSlider>(QStringLiteral("cover-element-opacity"));
  // Marks the handle as held, so the value changes that follow count as one drag.
  slider->setSliderDown(true);
  // The slider counts in thousandths: 900 becomes an opacity of 0.9. Each value reaches the layer
  // while the handle is still down.
  for (const int value : {500, 700, 900}) slider->setValue(value);
  EXPECT_NEAR(p.title().opacity, 0.9, 1e-12);
  EXPECT_TRUE(p.controller.gesturePending());
  slider->setSliderDown(false);
  // Qt already emits this signal from setSliderDown(false), so the release arrives twice. The undo
  // below still needs just one step to get back to 0.4.
  emit slider->sliderReleased();
  EXPECT_FALSE(p.controller.gesturePending());
  p.controller.undo();
  EXPECT_NEAR(p.title().opacity, 0.4, 1e-12) << "the whole slide was one step";

  QLineEdit* x = p.find(QStringLiteral("cover-frame-x"));
  Panel::retype(x, QStringLiteral("0.25"));
  EXPECT_NEAR(p.title().x, 0.25, 1e-12);
  for (const char* refused : {"nan", "inf", "1e400", "-inf"}) {
    // setText does not emit textEdited, so the signal is sent by hand. Typing "1e400" key by key
    // would pass through "1e40", a valid number, and move the layer.
    x->setText(QString::fromLatin1(refused));  // pasted whole
    emit x->textEdited(x->text());
    EXPECT_NEAR(p.title().x, 0.25, 1e-12) << refused;
  }
  QTest::keyClick(x, Qt::Key_Return);
  // The refused texts added no steps: one undo goes from 0.25 straight back to 0.1.
  p.controller.undo();
  EXPECT_NEAR(p.title().x, 0.1, 1e-12);
}

TEST(CoverElementInspector, TheStyleChipsToggleAsOneUndoStepEachAndFollowUndo) {
  Panel p;
  p.controller.selectElement(kTitle);
  auto* bold = p.find<QToolButton>(QStringLiteral("cover-text-bold"));
  auto* italic = p.find<QToolButton>(QStringLiteral("cover-text-italic"));
  ASSERT_TRUE(bold && italic);
  EXPECT_FALSE(bold->isChecked());
  bold->setFocus();
  QTest::keyClick(bold, Qt::Key_Space);  // reachable from the keyboard
  EXPECT_TRUE(p.title().bold);
  italic->click();
  EXPECT_TRUE(p.title().italic);
  // Nothing closes a gesture between the two toggles, so this undo shows that each one ends its
  // own step.
  p.controller.undo();
  EXPECT_FALSE(p.title().italic);
  EXPECT_TRUE(p.title().bold) << "each toggle is its own step";
  EXPECT_FALSE(italic->isChecked()) << "the chip shows the undone state";
  EXPECT_TRUE(bold->isChecked());
}

TEST(CoverElementInspector, TextFieldsApplyWhatTheirRulesAllowAndCheckOnApply) {
  Panel p;
  p.controller.selectElement(kTitle);
  auto* text = p.find<QPlainTextEdit>(QStringLiteral("cover-text-content"));
  text->setFocus();
  text->selectAll();
  QTest::keyClick(text, Qt::Key_Delete);
  EXPECT_EQ(p.title().text, QString()) << "an empty text is stored as it is";
  QTest::keyClicks(text, QStringLiteral("  Orchard "));
  EXPECT_EQ(p.title().text, QStringLiteral("  Orchard ")) << "untrimmed";

  // The size field is looked up by its accessible name or placeholder. The loop does not stop at a
  // match, so the last one wins.
  QLineEdit* size = nullptr;
  for (QLineEdit* edit : p.inspector->findChildren<QLineEdit*>()) {
    if (edit->accessibleName() == QLatin1String("Size (pt)") || edit->placeholderText() == QLatin1String("Size (pt)"))
      size = edit;
  }
  ASSERT_TRUE(size);
  Panel::retype(size, QStringLiteral("0"));
  EXPECT_EQ(p.title().fontSizePt, 24) << "size 0 is ignored";
  // The first key already applies 3, and the second makes it 30.
  Panel::retype(size, QStringLiteral("30"));
  EXPECT_EQ(p.title().fontSizePt, 30);
  // Leaves a refused text in the field while the layer keeps 30, so the check below has something
  // to report. The check therefore has to look at the typed text, not the layer.
  Panel::retype(size, QStringLiteral("0"));

  QLineEdit* color = p.find(QStringLiteral("cover-text-color"));
  // Half a colour reaches the layer too; only the check on apply refuses it.
  Panel::retype(color, QStringLiteral("#12"));
  EXPECT_EQ(p.title().color, QStringLiteral("#12")) << "the colour is stored as typed";

  auto* font = p.find<QComboBox>(QStringLiteral("cover-font-family"));
  // Pins the length of the font list, so adding or removing a family means changing this number.
  EXPECT_EQ(font->count(), 17);
  EXPECT_EQ(font->currentData().toString(), QStringLiteral("liberationSerif"));

  const bool valid = p.inspector->validateAndFocus();
  EXPECT_FALSE(valid);
  EXPECT_EQ(Panel::checkUnder(size), QStringLiteral("Positive number"));
  EXPECT_EQ(Panel::checkUnder(color), QStringLiteral("Use #RRGGBB."));
  EXPECT_TRUE(text->hasFocus());

  // The empty text is stored as before, but the check on apply turns it down. Storing and checking
  // are separate steps.
  text->selectAll();
  QTest::keyClick(text, Qt::Key_Delete);
  p.inspector->validateAndFocus();
  EXPECT_EQ(Panel::checkUnder(text), QStringLiteral("Enter text for this layer."));
}

TEST(CoverElementInspector, TypingKeepsItsBufferWhileTheSameLayerChangesElsewhere) {
  Panel p;
  p.controller.selectElement(kTitle);
  auto* text = p.find<QPlainTextEdit>(QStringLiteral("cover-text-content"));
  text->setFocus();
  text->moveCursor(QTextCursor::End);
  QTest::keyClicks(text, QStringLiteral(" II"));
  // The title has 17 characters and " II" adds three, so the cursor stands at 20. Setting the text
  // afresh would send it back to the start.
  const int cursor = text->textCursor().position();
  // Copied after the typing, so the update carries the new text and changes nothing but x.
  CoverTextElement dragged = p.title();
  dragged.x = 0.3;
  p.controller.updateElement(dragged, false);  // the canvas moves the same layer
  EXPECT_EQ(p.find<QPlainTextEdit>(QStringLiteral("cover-text-content")), text) << "not rebuilt";
  EXPECT_EQ(text->textCursor().position(), cursor);
  EXPECT_EQ(p.find(QStringLiteral("cover-frame-x"))->text(), QStringLiteral("0.3"));

  p.controller.selectElement(kArt);
  // The old field must be gone as soon as the selection changes. One merely queued with
  // deleteLater under the inspector would still be found here.
  EXPECT_FALSE(p.find<QPlainTextEdit>(QStringLiteral("cover-text-content")));
  EXPECT_TRUE(p.find(QStringLiteral("cover-crop-width")));
}

TEST(CoverElementInspector, ArtworkFieldsCropAndAltText) {
  for (const bool sourceAlt : {false, true}) {
    SCOPED_TRACE(sourceAlt);
    Panel p(cover(), sourceAlt ? std::optional<QString>(QStringLiteral("Pears in the sun")) : std::nullopt);
    p.controller.selectElement(kArt);
    QLineEdit* alt = p.find(QStringLiteral("cover-image-alt"));
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->placeholderText(),
              sourceAlt ? QStringLiteral("Optional; uses source text") : QStringLiteral("Optional"));
    auto* inherited = p.find<QLabel>(QStringLiteral("cover-image-alt-inherited"));
    // The inherited line exists only when the source has alt text of its own; otherwise the label
    // is not created at all.
    EXPECT_EQ(inherited != nullptr, sourceAlt);
    if (inherited) {
      EXPECT_EQ(inherited->text(), QStringLiteral("Inherited: Pears in the sun"));
    }
    // Blank text means no override, so it is stored as nullopt and not as three spaces. Text with
    // any other character keeps its outer spaces, as the next case shows.
    Panel::retype(alt, QStringLiteral("   "));
    EXPECT_EQ(p.art().altTextOverride, std::nullopt);
    Panel::retype(alt, QStringLiteral(" Pears "));
    EXPECT_EQ(p.art().altTextOverride, QStringLiteral(" Pears "));

    QLineEdit* width = p.find(QStringLiteral("cover-crop-width"));
    Panel::retype(width, QStringLiteral("1.5"));
    EXPECT_EQ(p.art().crop.width, 1.5);
    EXPECT_FALSE(p.inspector->validateAndFocus());
    // The wrapper carries the "-field" suffix, while the line edit inside it has the plain name
    // used above.
    EXPECT_EQ(p.inspector->findChild<CoverCropNumberField*>(QStringLiteral("cover-crop-width-field"))->errorLabel()->text(),
              QStringLiteral("0–1"));

    auto* fit = p.find<QComboBox>(QStringLiteral("cover-image-fit"));
    // Changing the index from code does not emit activated, so the user's choice is sent by hand.
    // Entry 1 is contain.
    emit fit->activated(1);
    EXPECT_EQ(p.art().fit, CoverImageFit::contain);
  }
}

}  // namespace
}  // namespace qv::test::cover_inspector_test
