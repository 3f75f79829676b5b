// The "Selection" panel: what it shows for each kind of element, the readouts, and the changes its
// controls send.

#include "export/fixed_layout/picture_book_element_data.h"
#include "platform/state/container.h"
#include "studio/picture_book/picture_book_selection_inspector.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test::picture_book_inspector {
namespace {

// Builds one element under a fixed id and page, so a test varies only type, geometry, payload and
// layer. The id matters beyond this helper, because the colour field's object name ends with it.
// The default order of 2 is shown as "Layer 3", since the label counts from one.
PictureBookPageElement elementOf(QString type, QString geometry, QString payload, std::int64_t order = 2) {
  return {.id = Uuid::parse(QStringLiteral("e1e1e1e1-0000-4000-8000-000000000001")),
          .pageId = Uuid::parse(QStringLiteral("9a9a9a9a-0000-4000-8000-00000000000a")),
          .type = std::move(type),
          .sortOrder = order,
          .geometryJson = std::move(geometry),
          .payloadJson = std::move(payload),
          .createdAt = Timestamp::fromMillis(1)};
}

// Two values here are picked for how they display: x 0.153 rounds to 15%, and 270 degrees lies
// past the rotation slider's end, so it reads 180°.
const QString kGeometry = QStringLiteral(R"({"x":0.153,"y":0.2,"width":0.5,"height":0.3,"rotationDegrees":270})");
// The delta is JSON inside a JSON string, hence the double escaping. Its two inserts join into one
// story text, and the font size of 150 lies above what the slider can show.
const QString kTextPayload = QStringLiteral(
    R"({"delta":"[{\"insert\":\"The fox\"},{\"insert\":\" naps\\n\\n\"}]","style":{"fontSize":150,"bold":true},"color":"#224466","alignment":"right"})");

struct Panel {
  // Each entry pairs the element sent with a flag that is true when the change starts a new
  // gesture and false when it continues one.
  std::vector<std::pair<PictureBookPageElement, bool>> changes;
  QStringList texts;
  QStringList calls;
  state::Container container;  // serves the classic theme
  // Declared last so that it is destroyed first, while the container and the lists its callbacks
  // write to still exist. The callbacks capture this, so a Panel must stay where it was built.
  std::unique_ptr<PictureBookSelectionInspector> inspector;

  Panel() {
    PictureBookSelectionInspector::Callbacks callbacks;
    // The element goes back into the inspector while the control that sent it is still emitting.
    // Tests keep using slider and field pointers after a change, so this refresh must not replace
    // those widgets. It also needs inspector to be set, which happens only once the constructor's
    // make_unique returns.
    callbacks.onChanged = [this](const PictureBookPageElement& e, bool starts) {
      changes.emplace_back(e, starts);
      inspector->setElement(e);  // as the studio does after each change
    };
    callbacks.onTextChanged = [this](const QString& text, bool starts) {
      texts << text + (starts ? QStringLiteral(" (step)") : QString());
    };
    callbacks.onForward = [this] { calls << QStringLiteral("forward"); };
    callbacks.onBackward = [this] { calls << QStringLiteral("backward"); };
    callbacks.onRemove = [this] { calls << QStringLiteral("remove"); };
    inspector = std::make_unique<PictureBookSelectionInspector>(container.ref().shared_from_this(), std::move(callbacks));
    inspector->resize(320, 900);
    inspector->show();
  }
  // Collects the visible captions and headings. Slider readouts are left out by object name, so
  // exact comparisons don't depend on values.
  QStringList labels() const {
    QStringList out;
    for (auto* label : inspector->findChildren<QLabel*>())
      if (!label->text().isEmpty() && label->objectName() != QStringLiteral("inspectorReadout") && label->isVisibleTo(inspector.get()))
        out << label->text();
    return out;
  }
  // Returns null when no visible button has this text, so callers check before clicking where
  // absence is possible.
  QPushButton* button(const QString& text) const {
    for (auto* b : inspector->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisibleTo(inspector.get())) return b;
    return nullptr;
  }
  // Needs at least one recorded change, as back() on an empty vector is undefined.
  PictureBookElementData last() const { return PictureBookElementData::fromRecord(changes.back().first); }
};

TEST(InspectorSlider, ReadoutsRoundAsTheirUnitSays) {
  struct Case {
    double value;
    const char* unit;
    const char* shown;
  };
  // Percent and degree values round to whole numbers, with halves going away from zero: 0.155
  // gives 16% and -12.5 gives -13°. A small negative must not print as "-0°". Points and zoom keep
  // one decimal.
  const Case cases[] = {{0.153, "%", "15%"},   {0.155, "%", "16%"},  {1, "%", "100%"},     {0.004, "%", "0%"},
                        {180, "°", "180°"},    {-12.5, "°", "-13°"}, {-0.2, "°", "0°"},     {24, " pt", "24.0 pt"},
                        {1.5, "×", "1.5×"},    {96, " pt", "96.0 pt"}};
  for (const Case& c : cases)
    EXPECT_EQ(InspectorSlider::readout(c.value, QString::fromUtf8(c.unit)), QString::fromUtf8(c.shown)) << c.value;

  InspectorSlider full(QStringLiteral("Horizontal position"), 0, 0, 0, QStringLiteral("%"), {});
  EXPECT_DOUBLE_EQ(full.maximum(), 0.001) << "an empty range opens to a thousandth";
  EXPECT_EQ(full.slider()->maximum(), InspectorSlider::kSteps);
  // A value outside the range is pulled to the nearest end, here 270 to 180.
  InspectorSlider clamped(QStringLiteral("Rotation"), 270, -180, 180, QStringLiteral("°"), {});
  EXPECT_EQ(clamped.readoutText(), QStringLiteral("180°"));
}

TEST(PictureBookSelectionInspector, ShowsWhatTheSelectedElementHas) {
  Panel p;
  p.inspector->setElement(std::nullopt);
  EXPECT_EQ(p.labels(), QStringList{QStringLiteral("Select an illustration or text block to edit its layer.")});

  p.inspector->setElement(elementOf(QStringLiteral("text"), kGeometry, kTextPayload));
  EXPECT_TRUE(p.labels().contains(QStringLiteral("Text block")));
  auto* story = p.inspector->findChild<QPlainTextEdit*>(QStringLiteral("storyText"));
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->toPlainText(), QStringLiteral("The fox naps")) << "trailing line breaks dropped";
  EXPECT_EQ(p.inspector->slider(QStringLiteral("Font size"))->readoutText(), QStringLiteral("96.0 pt"));
  EXPECT_EQ(p.inspector->slider(QStringLiteral("Horizontal position"))->readoutText(), QStringLiteral("15%"));
  // The limit is 1 minus the width of 0.5, so the element can't be slid off the page's right edge.
  EXPECT_DOUBLE_EQ(p.inspector->slider(QStringLiteral("Horizontal position"))->maximum(), 0.5);
  EXPECT_EQ(p.inspector->slider(QStringLiteral("Rotation"))->readoutText(), QStringLiteral("180°"));
  EXPECT_EQ(p.inspector->findChild<QComboBox*>()->currentText(), QStringLiteral("Right"));
  EXPECT_TRUE(p.button(QStringLiteral("Bold"))->isChecked());
  EXPECT_FALSE(p.inspector->slider(QStringLiteral("Crop zoom")));
  EXPECT_TRUE(p.labels().contains(QStringLiteral("Layer 3")));
  // The display clamps 150 to 96, but filling the controls must not fire onChanged, or merely
  // selecting an element would alter it.
  EXPECT_TRUE(p.changes.empty()) << "showing a stored 150 writes nothing";

  // Geometry that cannot be read: the heading, the story text, the layer and its buttons only.
  Panel broken;
  // An array is valid JSON but not a geometry object, which is enough to drop the frame and style
  // controls.
  broken.inspector->setElement(elementOf(QStringLiteral("text"), QStringLiteral("[]"), kTextPayload, 0));
  EXPECT_TRUE(broken.inspector->findChild<QPlainTextEdit*>(QStringLiteral("storyText")));
  EXPECT_FALSE(broken.inspector->slider(QStringLiteral("Width")));
  EXPECT_FALSE(broken.inspector->findChild<QComboBox*>());
  EXPECT_TRUE(broken.labels().contains(QStringLiteral("Layer 1")));
  for (const char* label : {"Backward", "Forward", "Remove from page"})
    ASSERT_TRUE(broken.button(QString::fromLatin1(label))) << label;
  broken.button(QStringLiteral("Forward"))->click();
  broken.button(QStringLiteral("Backward"))->click();
  broken.button(QStringLiteral("Remove from page"))->click();
  EXPECT_EQ(broken.calls, (QStringList{QStringLiteral("forward"), QStringLiteral("backward"), QStringLiteral("remove")}));
}

TEST(PictureBookSelectionInspector, CropZoomMakesACentredSquare) {
  Panel p;
  p.inspector->setElement(elementOf(QStringLiteral("image"), kGeometry,
                                    QStringLiteral(R"({"assetId":"a-1","crop":{"x":0.25,"y":0.25,"width":0.5,"height":0.5}})")));
  EXPECT_TRUE(p.labels().contains(QStringLiteral("Illustration")));
  InspectorSlider* zoom = p.inspector->slider(QStringLiteral("Crop zoom"));
  ASSERT_NE(zoom, nullptr);
  // Zoom is the inverse of the crop's side: 1 / 0.5 = 2.
  EXPECT_EQ(zoom->readoutText(), QStringLiteral("2.0×"));
  zoom->slider()->setValue(InspectorSlider::kSteps);  // 4×
  ASSERT_EQ(p.changes.size(), 1u);
  // Copied by value because last() returns a temporary. At 4× the side is 1 / 4 = 0.25, and
  // centring puts x and y at (1 - 0.25) / 2 = 0.375.
  const NormalizedCrop crop = *p.last().crop;
  EXPECT_NEAR(crop.width, 0.25, 1e-9);
  EXPECT_NEAR(crop.height, 0.25, 1e-9);
  EXPECT_NEAR(crop.x, 0.375, 1e-9);
  EXPECT_NEAR(crop.y, 0.375, 1e-9);
  EXPECT_EQ(zoom->readoutText(), QStringLiteral("4.0×"));
}

TEST(PictureBookSelectionInspector, ControlsSendTheirChangesAndAHeldSliderIsOneGesture) {
  Panel p;
  p.inspector->setElement(elementOf(QStringLiteral("text"), kGeometry, kTextPayload));
  auto* color = p.inspector->findChild<QLineEdit*>(QStringLiteral("text-color-e1e1e1e1-0000-4000-8000-000000000001"));
  ASSERT_NE(color, nullptr);
  // Selecting everything first makes the typed colour replace the stored one instead of being
  // added to it.
  color->selectAll();
  QTest::keyClicks(color, QStringLiteral("#00aa11"));
  EXPECT_TRUE(p.changes.empty()) << "nothing before Enter";
  QTest::keyClick(color, Qt::Key_Return);
  ASSERT_EQ(p.changes.size(), 1u);
  EXPECT_EQ(p.last().color, QStringLiteral("#00aa11"));

  // Width keeps x, so the frame's clamp moves a wide element left.
  p.inspector->slider(QStringLiteral("Width"))->slider()->setValue(InspectorSlider::kSteps);
  EXPECT_NEAR(p.last().frame.width, 1, 1e-9);
  EXPECT_NEAR(p.last().frame.x, 0, 1e-9);
  // The slider wasn't held down, so this single move counts as a gesture of its own.
  EXPECT_TRUE(p.changes.back().second);

  // Cleared so the indexes below count only the rotation changes.
  p.changes.clear();
  QSlider* rotation = p.inspector->slider(QStringLiteral("Rotation"))->slider();
  rotation->setSliderDown(true);
  // Three different values, since a QSlider emits nothing when its value stays the same. Over -180
  // to 180, step 8000 of 10000 gives -180 + 0.8 × 360 = 108.
  for (int step : {6000, 7000, 8000}) rotation->setValue(step);
  rotation->setSliderDown(false);
  ASSERT_EQ(p.changes.size(), 3u);
  EXPECT_TRUE(p.changes[0].second);
  EXPECT_FALSE(p.changes[1].second);
  EXPECT_FALSE(p.changes[2].second);
  EXPECT_NEAR(p.last().rotationDegrees, 108, 1e-9);

  p.button(QStringLiteral("Italic"))->click();
  EXPECT_TRUE(p.last().italic());
  // Emits the signal directly, because QComboBox sends activated only for a user's choice, not for
  // setCurrentIndex.
  p.inspector->findChild<QComboBox*>()->activated(3);
  EXPECT_EQ(p.last().alignment, QStringLiteral("justify"));

  // Typing sends the whole text each time; the first key of a run takes the step.
  auto* story = p.inspector->findChild<QPlainTextEdit*>(QStringLiteral("storyText"));
  story->setFocus();
  story->moveCursor(QTextCursor::End);
  QTest::keyClicks(story, QStringLiteral("!!"));
  // The list was never cleared, so the exact match also shows that the earlier colour, slider and
  // style changes sent no text.
  EXPECT_EQ(p.texts, (QStringList{QStringLiteral("The fox naps! (step)"), QStringLiteral("The fox naps!!")}));
}

}  // namespace
}  // namespace qv::test::picture_book_inspector
