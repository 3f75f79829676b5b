// The element inspector, the panel inspector and the lettering tools, with the studio's operations
// recorded: which controls each kind shows, what each edit sends, colour checks, the owner list,
// undo steps per gesture, and the script line placed as lettering.

#include "platform/json/json.h"
#include "studio/comic_book/canvas/comic_inspector.h"
#include "studio/comic_book/canvas/comic_inspector_controls.h"
#include "studio/comic_book/canvas/comic_panel_inspector.h"
#include "studio/comic_book/canvas/lettering_tools.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Builds the element as a stored record on a page of its own and reads it back with fromRecord, so
// the inspector gets data in the shape it has after loading. The payload is JSON text. The default
// geometry matters too: the frame test widens an element that starts at x 0.4.
ComicElementData inspected(const char* type, const char* payload, const QString& geometry = comicGeometry(0.4, 0.1, 0.3, 0.2)) {
  const ComicBookPage page = comicPage(0);
  return ComicElementData::fromRecord(comicElement(page, nullptr, type, geometry, payload));
}

// Setting the text from code does not emit returnPressed, so the signal is sent by hand. That also
// goes past the check QLineEdit makes before it emits the signal itself, so text a validator would
// hold back still reaches the inspector's own check.
void submit(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->returnPressed();
}

// Every label is looked up for every kind, so a control that appears where it should not fails the
// test just as a missing one does. A new control has to be added to the full list as well as to
// the kinds that show it.
TEST(ComicInspector, ShowsTheControlsOfTheElementsKind) {
  const QStringList all = {"Text", "Balloon style", "Tail horizontal", "Tail vertical", "Bold", "Italic", "Font size",
                           "Alignment", "Text color", "Fill color", "Outline color", "Placement owner",
                           "Send backward", "Bring forward", "Horizontal", "Vertical", "Width", "Height", "Rotation",
                           "Crop horizontal", "Crop vertical", "Crop width", "Crop height", "Remove element",
                           "Linked script line"};
  const QStringList placement = {"Placement owner", "Send backward", "Bring forward", "Horizontal", "Vertical",
                                 "Width", "Height", "Rotation", "Remove element"};
  const QStringList lettering = {"Text", "Bold", "Italic", "Font size", "Alignment", "Text color"};
  const QStringList crop = {"Crop horizontal", "Crop vertical", "Crop width", "Crop height"};
  const QStringList colours = {"Fill color", "Outline color"};
  const QStringList balloon = {"Balloon style", "Tail horizontal", "Tail vertical"};
  const struct {
    const char* type;
    QStringList shown;
  } cases[] = {
      {"artwork", placement + crop},
      {"caption", placement + lettering + colours},
      {"sfx", placement + lettering + colours},
      {"balloon", placement + lettering + colours + balloon},
      {"text", placement + lettering},
      {"caption_linked", placement + lettering + colours + QStringList{"Linked script line"}},
  };
  // Each case has an inspector of its own, so no control can be left over from the kind before.
  // The callbacks stay empty because nothing is edited here.
  for (const auto& c : cases) {
    ComicInspector inspector({});
    // "caption_linked" is a name used in this table only. It stands for a caption whose payload
    // holds a scriptLineId, which is what makes the linked script line control appear; the plain
    // caption with an empty payload must not show it.
    const bool linked = QByteArray(c.type).endsWith("_linked");
    inspector.setElement(linked ? inspected("caption", R"({"scriptLineId":"line-3","text":"Hi"})") : inspected(c.type, "{}"),
                         {});
    for (const QString& label : all) {
      EXPECT_EQ(inspector.control(label) != nullptr, c.shown.contains(label)) << c.type << " " << label.toStdString();
    }
  }
}

// Page text and the other lettering store the same controls in different places. Page text writes
// a delta, alignment and color of its own, while a caption writes its plain text field. Each edit
// sends the whole element, so the last one sent holds the edits so far.
TEST(ComicInspector, TextEditsGoToTheTextOrToAOneInsertDelta) {
  std::vector<ComicElementData> sent;
  ComicInspector inspector({.elementUpdated = [&](const ComicElementData& e) { sent.push_back(e); }});
  inspector.setElement(inspected("text", R"({"delta":"[]","alignment":"left"})"), {});
  auto* field = qobject_cast<QPlainTextEdit*>(inspector.control(QStringLiteral("Text")));
  ASSERT_TRUE(field);
  // setPlainText emits textChanged, so the edit is sent at once, without a key press or a change
  // of focus. The delta is a list with one insert, and the line break at its end is added by the
  // inspector: "Hello" becomes "Hello\n".
  field->setPlainText(QStringLiteral("Hello"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().delta, QStringLiteral(R"([{"insert":"Hello\n"}])"));

  // Page text keeps its alignment and colour in its own fields, not in the style.
  auto* alignment = qobject_cast<QComboBox*>(inspector.control(QStringLiteral("Alignment")));
  // Choosing an index from code does not emit activated, which stands for a choice made by the
  // user, so the test emits it afterwards with the new index.
  alignment->setCurrentIndex(alignment->findData(QStringLiteral("right")));
  emit alignment->activated(alignment->currentIndex());
  EXPECT_EQ(sent.back().alignment, QStringLiteral("right"));
  submit(inspector.colorField(QStringLiteral("Text color"))->edit(), QStringLiteral("#112233"));
  EXPECT_EQ(sent.back().color, QStringLiteral("#112233"));
  // The style is still empty after both edits, which shows that neither value was written there as
  // well.
  EXPECT_TRUE(sent.back().style.empty());

  sent.clear();
  inspector.setElement(inspected("caption", R"({"text":"Old"})"), {});
  qobject_cast<QPlainTextEdit*>(inspector.control(QStringLiteral("Text")))->setPlainText(QStringLiteral("New"));
  EXPECT_EQ(sent.back().text, QStringLiteral("New"));
}

// An edit comes back to the inspector as a new setElement call while the user is still typing. If
// that call replaced the field, the cursor and the field's own undo history would be lost with
// each letter, so the same element must keep its widget.
TEST(ComicInspector, TypingSurvivesRebuildsOfTheSameElementAndAnotherStartsAfresh) {
  ComicInspector inspector({});
  const ComicElementData caption = inspected("caption", R"({"text":"Moonrise"})");
  inspector.setElement(caption, {});
  auto* field = qobject_cast<QPlainTextEdit*>(inspector.control(QStringLiteral("Text")));
  field->setPlainText(QStringLiteral("Moonris"));
  // The copy keeps the element's identity but brings the typed text together with a style change
  // from elsewhere. The Bold button has to take up the new style although the text field is left
  // in place.
  inspector.setElement(caption.copyWith({.style = JsonObjectValue(Json{{"bold", true}}), .text = QStringLiteral("Moonris")}), {});
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(inspector.control(QStringLiteral("Text"))), field) << "the same field";
  EXPECT_TRUE(qobject_cast<QPushButton*>(inspector.control(QStringLiteral("Bold")))->isChecked());
  // This is a separate element of the same kind, so its own text must replace what was typed for
  // the one before.
  inspector.setElement(inspected("caption", R"({"text":"Tide"})"), {});
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(inspector.control(QStringLiteral("Text")))->toPlainText(),
            QStringLiteral("Tide"));
}

// A colour is a hash sign and six hexadecimal digits. White space around it is dropped and the
// case of the letters is kept, so "  #A1B2C3 " is stored as "#A1B2C3". A missing hash, five digits
// or an empty field sends no update at all.
TEST(ComicInspector, ColoursAreStoredTrimmedAndAnythingElseIsRefusedWithAMessage) {
  const struct {
    const char* typed;
    // No value here means that the text is refused.
    std::optional<QString> stored;
  } cases[] = {
      {"#a1b2c3", QStringLiteral("#a1b2c3")},
      {"#A1B2C3", QStringLiteral("#A1B2C3")},
      {"  #A1B2C3 ", QStringLiteral("#A1B2C3")},
      {"A1B2C3", std::nullopt},
      {"#A1B2C", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<ComicElementData> sent;
    ComicInspector inspector({.elementUpdated = [&](const ComicElementData& e) { sent.push_back(e); }});
    inspector.setElement(inspected("balloon", R"({"text":"Hey"})"), {});
    ComicColorField* fill = inspector.colorField(QStringLiteral("Fill color"));
    submit(fill->edit(), QString::fromLatin1(c.typed));
    if (c.stored) {
      // Exactly one update per submitted colour: a second one for the same edit would fail here,
      // which is why the list and the inspector are made anew for each case.
      ASSERT_EQ(sent.size(), 1u) << c.typed;
      EXPECT_EQ(jsonToQString(sent[0].style.json().at("fill").get<std::string>()), *c.stored) << c.typed;
      EXPECT_EQ(fill->refusal(), QString()) << c.typed;
    } else {
      EXPECT_TRUE(sent.empty()) << c.typed;
      EXPECT_EQ(fill->refusal(), QStringLiteral("Use #RRGGBB.")) << c.typed;
      EXPECT_EQ(fill->edit()->text(), QString::fromLatin1(c.typed)) << "the typed text stays";
    }
  }
}

// Sliders hold whole steps, so each stored value is the lower end plus steps times the step size.
// Values outside a slider's range are shown at its end, and showing them must not write them back.
TEST(ComicInspector, StyleTogglesSlidersAndFrameEdits) {
  std::vector<ComicElementData> sent;
  ComicInspector inspector({.elementUpdated = [&](const ComicElementData& e) { sent.push_back(e); }});
  // The tail's x of 3 lies beyond the slider's upper end of 2, as the label below shows.
  inspector.setElement(inspected("balloon", R"({"text":"Hey","tail":{"x":3,"y":1.15}})"), {});
  auto* bold = qobject_cast<QPushButton*>(inspector.control(QStringLiteral("Bold")));
  bold->click();
  EXPECT_EQ(sent.back().style.json().at("bold"), true);
  // Switching off stores an explicit false. The key is not taken out of the style, and at() would
  // throw if it were.
  bold->click();
  EXPECT_EQ(sent.back().style.json().at("bold"), false);

  // A stored tail of 3 shows at the slider's end and stays stored until the slider moves.
  ComicLabeledSlider* tail = inspector.slider(QStringLiteral("Tail horizontal"));
  EXPECT_EQ(tail->slider()->value(), tail->slider()->maximum());
  EXPECT_EQ(tail->labelText(), QStringLiteral("Tail horizontal 2.00"));
  EXPECT_EQ(inspector.element().tailX, 3);
  // The payload names no font size, so the 18 on the label is the value used when the style has
  // none.
  EXPECT_EQ(inspector.slider(QStringLiteral("Font size"))->labelText(), QStringLiteral("Font size 18.00"));
  inspector.slider(QStringLiteral("Font size"))->slider()->setValue(30);  // 6 + 30 steps of 1
  EXPECT_EQ(sent.back().style.json().at("fontSize"), 36.0);

  // Width 1 at x 0.4: the frame is clamped, so x goes to 0.
  ComicLabeledSlider* width = inspector.slider(QStringLiteral("Width"));
  width->slider()->setValue(width->slider()->maximum());
  EXPECT_EQ(sent.back().frame.x, 0);
  EXPECT_EQ(sent.back().frame.width, 1);
  ComicLabeledSlider* turn = inspector.slider(QStringLiteral("Rotation"));
  turn->slider()->setValue(190);  // -180 + 190 steps of 1
  EXPECT_EQ(sent.back().rotationDegrees, 10);
}

// The panels arrive as p2, p0, p1 and must be listed as p0, p1, p2. The labels count from 1 in
// that order, so "Panel 1" is the panel with sort order 0, and the page comes before them all.
TEST(ComicInspector, OwnerListReadsPageThenPanelsBySortOrder) {
  std::vector<std::optional<QString>> owners;
  ComicInspector inspector({.ownerChanged = [&](const std::optional<QString>& id) { owners.push_back(id); }});
  std::vector<ComicPanelData> panels;
  for (const std::int64_t order : {2, 0, 1}) {
    ComicPanelData panel;
    panel.id = QStringLiteral("p%1").arg(order);
    panel.sortOrder = order;
    panels.push_back(panel);
  }
  inspector.setElement(inspected("caption", "{}"), panels);
  auto* owner = qobject_cast<QComboBox*>(inspector.control(QStringLiteral("Placement owner")));
  QStringList items;
  for (int i = 0; i < owner->count(); ++i) items << owner->itemText(i);
  EXPECT_EQ(items, (QStringList{"Page", "Panel 1", "Panel 2", "Panel 3"}));
  EXPECT_EQ(owner->itemData(1).toString(), QStringLiteral("p0"));
  EXPECT_EQ(owner->currentIndex(), 0);
  // Emitting the signal leaves the combo box at index 0, so the right answer can only come from
  // the index that the signal carries. Entry 2 is the panel p1, and entry 0 is the page, which is
  // sent as no owner.
  emit owner->activated(2);
  emit owner->activated(0);
  EXPECT_EQ(owners, (std::vector<std::optional<QString>>{QStringLiteral("p1"), std::nullopt}));
}

// Position and width of the crop depend on each other, because the crop has to stay inside the
// picture. The order of the edits therefore matters: the crop must be narrowed before it can be
// moved.
TEST(ComicInspector, CropSlidersWriteAClampedCrop) {
  std::vector<ComicElementData> sent;
  ComicInspector inspector({.elementUpdated = [&](const ComicElementData& e) { sent.push_back(e); }});
  inspector.setElement(inspected("artwork", R"({"assetId":"a1"})"), {});
  ComicLabeledSlider* x = inspector.slider(QStringLiteral("Crop horizontal"));
  // Half of the slider asks for x 0.5, but the payload has no crop, so the whole width is in use
  // and x is held at 0.
  x->slider()->setValue(x->slider()->maximum() / 2);
  ASSERT_TRUE(sent.back().crop);
  EXPECT_EQ(sent.back().crop->x, 0) << "a whole-width crop cannot move";
  // The slider's lowest position gives a width of 0.05 and not 0, so a crop keeps some width.
  inspector.slider(QStringLiteral("Crop width"))->slider()->setValue(0);
  // The product comes first because this is whole-number division: 2 / 5 alone would be 0. The new
  // x of 0.4 with the width of 0.05 ends at 0.45, inside the picture, so it is stored as asked.
  x->slider()->setValue(x->slider()->maximum() * 2 / 5);
  EXPECT_NEAR(sent.back().crop->x, 0.4, 1e-9);
  EXPECT_NEAR(sent.back().crop->width, 0.05, 1e-9);
}

// Keeps the names of the calls in one list, so that their order can be checked across different
// callbacks, and beside it each version of the panel that was sent.
struct PanelRecord {
  QStringList calls;
  std::vector<ComicPanelData> panels;
};

// The callbacks hold a reference to the record, so the record has to outlive the inspector that
// receives them. The tests declare it first for that reason.
ComicPanelInspectorCallbacks recording(PanelRecord& r) {
  return {.panelDataChanged =
              [&r](const ComicPanelData& p) {
                r.calls << QStringLiteral("change");
                r.panels.push_back(p);
              },
          .remove = [&r] { r.calls << QStringLiteral("delete"); },
          .checkpoint = [&r] { r.calls << QStringLiteral("checkpoint"); },
          .changed = [&r] { r.calls << QStringLiteral("changed"); }};
}

// The values are chosen for the tests below. The border width of 20 is above the slider's end of
// 12, and the background is set so that clearing it makes a difference.
ComicPanelData panelData() {
  ComicPanelData panel;
  panel.id = QStringLiteral("panel-a");
  panel.style.borderWidth = 20;
  panel.style.backgroundColor = QStringLiteral("#EEEEEE");
  return panel;
}

// An accepted colour makes three calls in a fixed order: checkpoint before the panel changes, so
// that undo can return to the earlier state, then the change, then changed. An empty list of calls
// in the table means that the text was refused. Only the background may be empty.
TEST(ComicPanelInspector, ColoursAreOneUndoStepEachAndAnEmptyBackgroundIsTransparent) {
  const struct {
    const char* field;
    const char* typed;
    QStringList calls;
  } cases[] = {
      {"Border color", "", {}},
      {"Border color", "#12345", {}},
      {"Border color", " #abcdef ", {"checkpoint", "change", "changed"}},
      {"Background color", "", {"checkpoint", "change", "changed"}},
      {"Background color", "blue", {}},
  };
  for (const auto& c : cases) {
    PanelRecord r;
    ComicPanelInspector inspector(recording(r));
    inspector.setPanel(panelData());
    ComicColorField* field = inspector.colorField(QString::fromLatin1(c.field));
    submit(field->edit(), QString::fromLatin1(c.typed));
    EXPECT_EQ(r.calls, c.calls) << c.field << " '" << c.typed << "'";
    // The element inspector shows a message for the same kind of mistake; here the refusal stays
    // empty even when nothing was sent.
    EXPECT_EQ(field->refusal(), QString()) << "the panel's fields refuse quietly";
  }
  // The panel is set once and then edited twice without being handed back. The second edit must
  // start from the inspector's own updated copy, or it would bring back the old border colour.
  PanelRecord r;
  ComicPanelInspector inspector(recording(r));
  inspector.setPanel(panelData());
  submit(inspector.colorField(QStringLiteral("Border color"))->edit(), QStringLiteral(" #abcdef "));
  EXPECT_EQ(r.panels.back().style.borderColor, QStringLiteral("#abcdef"));
  submit(inspector.colorField(QStringLiteral("Background color"))->edit(), QString());
  EXPECT_FALSE(r.panels.back().style.backgroundColor);
  EXPECT_EQ(r.panels.back().style.borderColor, QStringLiteral("#abcdef")) << "edits build on each other";
}

// A drag changes the panel at many positions but must be undone in one step. The checkpoint
// therefore belongs to the press and changed to the release, with only the changes between them.
TEST(ComicPanelInspector, SliderDragIsOneUndoStepAndShowsItsValueClamped) {
  PanelRecord r;
  ComicPanelInspector inspector(recording(r));
  inspector.setPanel(panelData());
  EXPECT_EQ(inspector.headingText(), QStringLiteral("Panel 1"));
  ComicLabeledSlider* border = inspector.slider(QStringLiteral("Border width"));
  EXPECT_EQ(border->slider()->value(), border->slider()->maximum());
  EXPECT_EQ(border->labelText(), QStringLiteral("Border width 12.0"));
  EXPECT_EQ(inspector.panel().style.borderWidth, 20) << "stored until moved";

  ComicLabeledSlider* turn = inspector.slider(QStringLiteral("Rotation"));
  QSlider* handle = turn->slider();
  // setSliderDown makes Qt emit sliderPressed and sliderReleased, which mark the start and the end
  // of the gesture. Calling setValue alone would move the handle without either of them.
  handle->setSliderDown(true);  // reports the press
  // Position 30 stands for 0 degrees, so position 45 is (45 - 30) * 0.5 = 7.5 degrees.
  for (int step = 31; step <= 45; ++step) handle->setValue(step);  // 0.5 degree each, from 0 to 7.5
  handle->setSliderDown(false);  // and the release
  EXPECT_EQ(r.calls.count(QStringLiteral("checkpoint")), 1);
  EXPECT_EQ(r.calls.count(QStringLiteral("changed")), 1);
  EXPECT_EQ(r.calls.first(), QStringLiteral("checkpoint"));
  EXPECT_EQ(r.calls.last(), QStringLiteral("changed"));
  EXPECT_EQ(r.panels.back().rotationDegrees, 7.5);
  EXPECT_EQ(turn->labelText(), QStringLiteral("Rotation 7.5"));

  // This empties the record in place. The callbacks refer to this same object, so they go on
  // writing to it.
  r = {};
  // A click has no press and release to wait for, so the switch makes all three calls itself.
  inspector.clipSwitch()->click();
  EXPECT_EQ(r.calls, (QStringList{"checkpoint", "change", "changed"}));
  EXPECT_FALSE(r.panels.back().style.clipContent);
}

// The script field and the kind chosen beside it lead to placeScriptLine, while the placeholder
// buttons lead to insert. Placing empties the field and so disables the button again, but it
// leaves the chosen kind as it was for the next line.
TEST(LetteringTools, PlacesTheTrimmedScriptLineAsTheChosenKindAndEmptiesTheField) {
  std::vector<std::pair<ComicElementType, QString>> placed;
  std::vector<ComicElementType> inserted;
  LetteringTools tools({.insert =
                            [&](ComicElementType type, const std::optional<QString>& asset,
                                const std::optional<QString>& script) {
                              // A placeholder is inserted with neither a picture nor a script line
                              // attached to it.
                              EXPECT_FALSE(asset);
                              EXPECT_FALSE(script);
                              inserted.push_back(type);
                            },
                        .placeScriptLine = [&](ComicElementType type, const QString& text) {
                          placed.emplace_back(type, text);
                        }});
  EXPECT_FALSE(tools.placeButton()->isEnabled());
  // The button follows the trimmed text, so a field with only spaces, a tab and a line break
  // counts as empty.
  tools.scriptField()->setPlainText(QStringLiteral("  \n\t "));
  EXPECT_FALSE(tools.placeButton()->isEnabled()) << "white space only";
  tools.typeChoice()->setCurrentIndex(1);
  // The index set above does not emit activated by itself, so the choice is reported by hand.
  // Entry 1 is the caption.
  emit tools.typeChoice()->activated(1);
  tools.scriptField()->setPlainText(QStringLiteral("  Meanwhile, at the lighthouse  "));
  ASSERT_TRUE(tools.placeButton()->isEnabled());
  tools.placeButton()->click();
  // Only the ends are trimmed: the last line break goes and the one between the two lines stays.
  tools.scriptField()->setPlainText(QStringLiteral("First line\nsecond line\n"));
  tools.placeButton()->click();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0], std::pair(ComicElementType::caption, QStringLiteral("Meanwhile, at the lighthouse")));
  EXPECT_EQ(placed[1], std::pair(ComicElementType::caption, QStringLiteral("First line\nsecond line")))
      << "the kind stays, the inner line break too";
  EXPECT_TRUE(tools.scriptField()->toPlainText().isEmpty());
  EXPECT_FALSE(tools.placeButton()->isEnabled());

  // The line becomes a lettering payload with a script line id of its own.
  const Json payload = comicScriptLinePayload(placed[0].first, placed[0].second, QStringLiteral("line-7"));
  EXPECT_EQ(payload.at("scriptLineId"), "line-7");
  EXPECT_EQ(payload.at("text"), "Meanwhile, at the lighthouse");

  // The kind chosen above is still the caption, yet each button inserts its own kind, so the
  // choice has no effect on placeholders.
  for (const char* label : {"Speech balloon", "Caption", "Sound effect", "Page text"})
    tools.placeholderButton(QString::fromLatin1(label))->click();
  EXPECT_EQ(inserted, (std::vector<ComicElementType>{ComicElementType::balloon, ComicElementType::caption,
                                                     ComicElementType::soundEffect, ComicElementType::text}));
}

}  // namespace
}  // namespace qv::test
