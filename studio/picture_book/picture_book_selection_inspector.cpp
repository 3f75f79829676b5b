/*
 * Shows the properties of one selected page element as editable controls and hands edits to
 * callbacks as new element records. Selections arrive through setElement, which either refreshes
 * the present controls or rebuilds them when the element, its type or its readability differs. A
 * control's handler starts from the element held at that moment, has PictureBookEditing make the
 * changed one, and passes it on with a flag telling whether a new gesture begins. Values written
 * back into the controls are kept from being reported as edits. Callbacks may lead back into
 * setElement, so controls must survive being replaced during their own signal.
 */
#include "studio/picture_book/picture_book_selection_inspector.h"

#include "export/fixed_layout/picture_book_editing.h"
#include "export/fixed_layout/picture_book_element_data.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace qv {

namespace picture_book_selection_inspector {
namespace {

// Parallel to kAlignments: the combo box shows these, and the same index picks the stored value.
// Index 2 shows "Right" and stores "right", so a change of order in one list needs the same change
// in the other.
const QStringList kAlignmentNames = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                                     QStringLiteral("Justify")};
const QStringList kAlignments = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                                 QStringLiteral("justify")};

// Plain text format keeps Qt from guessing that a string with tags in it is rich text; it is shown
// letter for letter.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The story text field: a run of typing, from the first key to leaving the field, is one gesture.
class StoryTextEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  // Answers true once per run of typing and marks the run as begun, so it must be asked just once
  // per text change: the first key gives true, the following ones false.
  bool startsGesture() {
    const bool first = !m_typing;
    m_typing = true;
    return first;
  }

 protected:
  // Leaving the field ends the run, so the next change after coming back starts a new gesture. The
  // base handler still has to run for the editor's own focus handling.
  void focusOutEvent(QFocusEvent* event) override {
    m_typing = false;
    QPlainTextEdit::focusOutEvent(event);
  }

 private:
  bool m_typing = false;
};

}  // namespace
}  // namespace picture_book_selection_inspector

using namespace picture_book_selection_inspector;

// The slider -------------------------------------------------------------------------------------------

InspectorSlider::InspectorSlider(QString label, double value, double minimum, double maximum, QString unit,
                                 std::function<void(double, bool)> onChanged, QWidget* parent)
    : QWidget(parent), m_unit(std::move(unit)), m_onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("inspectorSlider"));
  setAccessibleName(label);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  auto* row = new QHBoxLayout();
  row->addWidget(plainLabel(label, this), 1);
  m_readout = plainLabel(QString(), this);
  m_readout->setObjectName(QStringLiteral("inspectorReadout"));
  row->addWidget(m_readout);
  column->addLayout(row);
  m_slider = new QSlider(Qt::Horizontal, this);
  // QSlider holds integers only, so the handle moves over 0 to kSteps and the real value is worked
  // out from that position.
  m_slider->setRange(0, kSteps);
  m_slider->setAccessibleName(label);
  column->addWidget(m_slider);
  // The range comes first because setValue clamps to it, and both come before the connections, so
  // the starting value is not reported as a change.
  setRange(minimum, maximum);
  setValue(value);
  // Pressing the handle arms a new gesture: the first movement after it reports true, and the
  // later ones of the same drag report false.
  connect(m_slider, &QSlider::sliderPressed, this, [this] { m_gestureStarted = false; });
  connect(m_slider, &QSlider::valueChanged, this, [this](int position) { moved(position); });
}

QString InspectorSlider::readout(double value, const QString& unit) {
  if (unit == QStringLiteral("%")) return QString::number(std::int64_t(std::round(value * 100))) + unit;
  if (unit == QStringLiteral("°")) {
    const double whole = std::round(value);
    return QString::number(std::int64_t(whole == 0 ? 0 : whole)) + unit;
  }
  return QString::number(value, 'f', 1) + unit;
}

// Keeps the maximum above the minimum, because setValue divides by their difference. An element of
// width 1 gives a position range of 0 to 0, which becomes 0 to 0.001. The handle and readout stay
// as they were until setValue is called.
void InspectorSlider::setRange(double minimum, double maximum) {
  m_minimum = minimum;
  m_maximum = maximum > minimum ? maximum : minimum + 0.001;
}

// Shows a value that comes from outside. The exact clamped value is kept, while the handle takes
// the nearest step: 0.25 in a range of 0 to 0.5 puts it at half of kSteps.
void InspectorSlider::setValue(double value) {
  m_value = std::clamp(value, m_minimum, m_maximum);
  // Without the blocker the handle's move would run moved(), which would replace m_value by the
  // value of the nearest step and report an edit nobody made.
  const QSignalBlocker quiet(m_slider);
  m_slider->setValue(int(std::lround((m_value - m_minimum) / (m_maximum - m_minimum) * kSteps)));
  m_readout->setText(readout(m_value, m_unit));
}

double InspectorSlider::value() const { return m_value; }

QString InspectorSlider::readoutText() const { return m_readout->text(); }

// The way back from handle to value, run for changes setValue did not make. At a quarter of
// kSteps, a range of -180 to 180 gives -90.
void InspectorSlider::moved(int position) {
  m_value = m_minimum + (m_maximum - m_minimum) * double(position) / kSteps;
  m_readout->setText(readout(m_value, m_unit));
  // While the handle is held every movement belongs to one gesture; a key or a click on the groove
  // is a change of its own.
  bool starts = true;
  if (m_slider->isSliderDown()) {
    starts = !m_gestureStarted;
    m_gestureStarted = true;
  }
  // Comes last, when value and readout already agree, since the callback may set this slider again
  // through setElement and refresh.
  if (m_onChanged) m_onChanged(m_value, starts);
}

// The inspector ----------------------------------------------------------------------------------------

struct PictureBookSelectionInspector::Controls {
  // The id, type and readable flag record what the controls were built for; setElement compares
  // them to decide whether the controls can stay.
  QString id;
  QString type;
  bool readable = false;
  // Keyed by the visible label, so refresh must use the same wording as rebuild to find a slider.
  std::map<QString, InspectorSlider*> sliders;
  // The widgets belong to m_content, not to this struct. Those the element has no use for stay
  // null.
  QPushButton* bold = nullptr;
  QPushButton* italic = nullptr;
  QComboBox* alignment = nullptr;
  QLineEdit* color = nullptr;
  StoryTextEdit* story = nullptr;
  QLabel* layer = nullptr;
};

PictureBookSelectionInspector::PictureBookSelectionInspector(std::shared_ptr<state::Ref> ref, Callbacks callbacks,
                                                             QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("pictureBookSelectionInspector"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  // Rebuilds replace the one content widget in this column; the scroll area around it stays.
  m_column = new QVBoxLayout(inner);
  m_column->setContentsMargins(18, 18, 18, 18);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  rebuild();
}

// Defined here because destroying m_controls needs the complete Controls type, which only this
// file has.
PictureBookSelectionInspector::~PictureBookSelectionInspector() = default;

// The payload holds "delta" as a string that is itself JSON, hence the two parses. A delta of
// [{"insert":"Hi"},{"insert":"\n"}] gives "Hi": inserts are joined and trailing white space is
// cut. An insert that is not a string appears as its JSON text.
QString PictureBookSelectionInspector::storyText(const QString& payloadJson) {
  try {
    const Json payload = parseJson(payloadJson.toUtf8());
    if (!payload.is_object()) return {};
    const auto delta = payload.find("delta");
    if (delta == payload.end() || !delta->is_string()) return {};
    const Json ops = parseJson(QByteArray::fromStdString(delta->get<std::string>()));
    if (!ops.is_array()) return {};
    QString text;
    for (const Json& op : ops) {
      if (!op.is_object()) continue;
      const auto insert = op.find("insert");
      if (insert == op.end()) continue;
      text += insert->is_string() ? jsonToQString(insert->get_ref<const std::string&>())
                                  : QString::fromUtf8(dumpJson(*insert));
    }
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
  } catch (const std::exception&) {
    // Malformed JSON in either layer gives an empty text instead of an exception in the middle of
    // a rebuild.
    return {};
  }
}

InspectorSlider* PictureBookSelectionInspector::slider(const QString& label) const {
  if (!m_controls) return nullptr;
  const auto it = m_controls->sliders.find(label);
  return it == m_controls->sliders.end() ? nullptr : it->second;
}

// Takes the new selection, or nothing. An edit that returns as the same element only refreshes, so
// the handle being dragged or the field being typed in stays alive; another element, type or
// readability needs a different set of controls.
void PictureBookSelectionInspector::setElement(const std::optional<PictureBookPageElement>& element) {
  m_element = element;
  std::optional<PictureBookElementData> data;
  if (element) {
    try {
      // A record that cannot be read leaves data empty, which counts as a state of its own in the
      // comparison below.
      data = PictureBookElementData::fromRecord(*element);
    } catch (const FormatError&) {
    }
  }
  const bool same = m_controls && element && m_controls->id == element->id.toString() &&
                    m_controls->type == element->type && m_controls->readable == data.has_value();
  if (same)
    refresh();
  else
    rebuild();
}

void PictureBookSelectionInspector::changeFrame(double x, double y, double width, double height, double rotation,
                                                bool startsGesture) {
  // The changed element only goes out through the callback and is not stored here; the controls
  // follow once it comes back through setElement.
  if (!m_element || !m_callbacks.onChanged) return;
  m_callbacks.onChanged(PictureBookEditing::setFrame(*m_element, {x, y, width, height}, rotation), startsGesture);
}

void PictureBookSelectionInspector::rebuild() {
  const Theme& theme = themeOf(m_ref);
  if (m_content) {
    // Deletion waits for the event loop, so the old content is hidden at once to keep it from
    // showing beside the new.
    m_content->hide();
    m_content->deleteLater();  // a control of it may be sending the signal that led here
  }
  m_content = new QWidget(this);
  m_column->addWidget(m_content);
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  // The old pointers refer to widgets about to be deleted. From here until new controls exist,
  // slider() returns null.
  m_controls.reset();
  if (!m_element) {
    auto* none = plainLabel(QStringLiteral("Select an illustration or text block to edit its layer."), m_content);
    none->setWordWrap(true);
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(28, 28, 28, 28);
    column->addWidget(none);
    column->addStretch(1);
    m_content->show();
    return;
  }
  m_controls = std::make_unique<Controls>();
  Controls& c = *m_controls;
  const PictureBookPageElement element = *m_element;
  c.id = element.id.toString();
  c.type = element.type;
  std::optional<PictureBookElementData> data;
  try {
    // If this throws, the sliders and style controls are left out, but the heading, layer buttons
    // and, for a text element, the story field are still built.
    data = PictureBookElementData::fromRecord(element);
  } catch (const FormatError&) {
  }
  c.readable = data.has_value();
  const bool image = element.type == QLatin1String("image");
  auto* heading = plainLabel(image ? QStringLiteral("Illustration") : QStringLiteral("Text block"), m_content);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
  heading->setFont(headingFont);
  column->addWidget(heading);

  if (element.type == QLatin1String("text")) {
    column->addWidget(plainLabel(QStringLiteral("Story text"), m_content));
    c.story = new StoryTextEdit(m_content);
    c.story->setObjectName(QStringLiteral("storyText"));
    c.story->setAccessibleName(QStringLiteral("Story text"));
    // Filled before textChanged is connected, so loading the text does not count as typing.
    c.story->setPlainText(storyText(element.payloadJson));
    // Between four and ten lines high, plus 12 pixels: a line spacing of 20 gives 92 to 212
    // pixels.
    const int line = c.story->fontMetrics().lineSpacing();
    c.story->setMinimumHeight(line * 4 + 12);
    c.story->setMaximumHeight(line * 10 + 12);
    StoryTextEdit* story = c.story;
    connect(story, &QPlainTextEdit::textChanged, this, [this, story] {
      if (m_callbacks.onTextChanged) m_callbacks.onTextChanged(story->toPlainText(), story->startsGesture());
    });
    column->addWidget(c.story);
  }

  if (data) {
    auto add = [&](const QString& label, double value, double minimum, double maximum, const QString& unit,
                   std::function<void(double, bool)> changed) {
      auto* slider = new InspectorSlider(label, value, minimum, maximum, unit, std::move(changed), m_content);
      c.sliders[label] = slider;
      column->addWidget(slider);
    };
    // Captures only the inspector, so a style is applied to the element held when the control is
    // used, not the one held when it was built. Callers name just the one field they change.
    auto styled = [this](PictureBookEditing::TextStyle style, bool startsGesture) {
      if (m_element && m_callbacks.onChanged)
        m_callbacks.onChanged(PictureBookEditing::setTextStyle(*m_element, style), startsGesture);
    };
    if (data->isText()) {
      add(QStringLiteral("Font size"), data->fontSize(), 4, 96, QStringLiteral(" pt"),
          [styled](double value, bool starts) { styled({.fontSize = value}, starts); });
      auto* chips = new QHBoxLayout();
      auto chip = [&](const QString& label, bool on, std::function<void(bool)> toggled) {
        auto* button = new QPushButton(label, m_content);
        button->setCheckable(true);
        button->setChecked(on);
        button->setObjectName(QStringLiteral("inspectorChip"));
        // toggled also fires on setChecked, so the starting state is set before this connection,
        // and refresh has to block it.
        connect(button, &QPushButton::toggled, this, std::move(toggled));
        chips->addWidget(button);
        return button;
      };
      c.bold = chip(QStringLiteral("Bold"), data->bold(), [styled](bool on) { styled({.bold = on}, true); });
      c.italic = chip(QStringLiteral("Italic"), data->italic(), [styled](bool on) { styled({.italic = on}, true); });
      chips->addStretch(1);
      column->addLayout(chips);
      column->addWidget(plainLabel(QStringLiteral("Alignment"), m_content));
      c.alignment = new QComboBox(m_content);
      c.alignment->setAccessibleName(QStringLiteral("Alignment"));
      c.alignment->addItems(kAlignmentNames);
      // An alignment not in the list gives -1, which is raised to 0 and shown as "Left".
      c.alignment->setCurrentIndex(std::max<qsizetype>(0, kAlignments.indexOf(data->alignment)));
      // activated comes only from a choice by the user, so setting the index in code sends
      // nothing.
      connect(c.alignment, &QComboBox::activated, this,
              [styled](int index) { styled({.alignment = kAlignments.value(index)}, true); });
      column->addWidget(c.alignment);
      column->addWidget(plainLabel(QStringLiteral("Text color"), m_content));
      c.color = new QLineEdit(data->color, m_content);
      c.color->setObjectName(QStringLiteral("text-color-") + c.id);
      c.color->setAccessibleName(QStringLiteral("Text color"));
      c.color->setPlaceholderText(QStringLiteral("#000000"));
      QLineEdit* color = c.color;
      // The colour goes out on Enter, not at each key, so a half-typed value is not sent while
      // typing.
      connect(color, &QLineEdit::returnPressed, this, [styled, color] { styled({.color = color->text()}, true); });
      column->addWidget(c.color);
    }
    // A slider of the frame: `set` puts the value into the frame or the turn; the rest stays.
    auto framed = [this](void (*set)(PictureBookElementData&, double)) {
      return [this, set](double value, bool starts) {
        // The frame is read anew for each change. After a move from x 0.1 to 0.3, a change of
        // width therefore keeps 0.3.
        PictureBookElementData d = PictureBookElementData::fromRecord(*m_element);
        set(d, value);
        changeFrame(d.frame.x, d.frame.y, d.frame.width, d.frame.height, d.rotationDegrees, starts);
      };
    };
    // The limit keeps the right edge on the page: a width of 0.4 lets x go up to 0.6, read as
    // "60%". It depends on the width, so refresh sets it again.
    add(QStringLiteral("Horizontal position"), data->frame.x, 0, 1 - data->frame.width, QStringLiteral("%"),
        framed([](PictureBookElementData& d, double v) { d.frame.x = v; }));
    add(QStringLiteral("Vertical position"), data->frame.y, 0, 1 - data->frame.height, QStringLiteral("%"),
        framed([](PictureBookElementData& d, double v) { d.frame.y = v; }));
    add(QStringLiteral("Width"), data->frame.width, 0.01, 1, QStringLiteral("%"),
        framed([](PictureBookElementData& d, double v) { d.frame.width = v; }));
    add(QStringLiteral("Height"), data->frame.height, 0.01, 1, QStringLiteral("%"),
        framed([](PictureBookElementData& d, double v) { d.frame.height = v; }));
    add(QStringLiteral("Rotation"), data->rotationDegrees, -180, 180, QStringLiteral("°"),
        framed([](PictureBookElementData& d, double v) { d.rotationDegrees = v; }));
    if (data->isImage()) {
      // A slider of the crop: `change` makes the new crop from the present one; setCrop clamps it.
      auto cropped = [this](NormalizedCrop (*change)(const NormalizedCrop&, double)) {
        return [this, change](double value, bool starts) {
          if (!m_element || !m_callbacks.onChanged) return;
          const PictureBookElementData d = PictureBookElementData::fromRecord(*m_element);
          m_callbacks.onChanged(PictureBookEditing::setCrop(*m_element, change(d.crop.value_or(NormalizedCrop{}), value)),
                                starts);
        };
      };
      const NormalizedCrop crop = data->crop.value_or(NormalizedCrop{});
      // Zoom is the inverse of the crop's width: a width of 0.5 shows "2.0×". Without a crop the
      // default one stands in.
      add(QStringLiteral("Crop zoom"), std::clamp(1 / crop.width, 1.0, 4.0), 1, 4, QStringLiteral("×"),
          cropped([](const NormalizedCrop& k, double zoom) {
            // A square of side 1 / zoom around the present crop's centre.
            const double side = 1 / zoom;
            // A crop at 0.2, 0.2 with side 0.4 has its centre at 0.4. Zoom 4 gives side 0.25 and a
            // corner at 0.275, so the centre stays. Zoom 1 gives a corner at -0.1, which is why
            // clamping is needed afterwards.
            return NormalizedCrop{k.x + k.width / 2 - side / 2, k.y + k.height / 2 - side / 2, side, side};
          }));
      add(QStringLiteral("Crop horizontal"), crop.x, 0, 1 - crop.width, QStringLiteral("%"),
          cropped([](const NormalizedCrop& k, double v) { return NormalizedCrop{v, k.y, k.width, k.height}; }));
      add(QStringLiteral("Crop vertical"), crop.y, 0, 1 - crop.height, QStringLiteral("%"),
          cropped([](const NormalizedCrop& k, double v) { return NormalizedCrop{k.x, v, k.width, k.height}; }));
    }
  }

  c.layer = plainLabel(QString(), m_content);
  c.layer->setObjectName(QStringLiteral("inspectorLayer"));
  column->addWidget(c.layer);
  auto* layers = new QHBoxLayout();
  auto button = [&](const QString& label, const QString& icon, std::function<void()>* call) {
    auto* b = new QPushButton(materialIcon(icon, theme.ink, 16), label, m_content);
    // The pointer leads to a member of m_callbacks, which lives as long as the inspector, so the
    // callback is looked up and tested at the click.
    connect(b, &QPushButton::clicked, this, [call] {
      if (*call) (*call)();
    });
    return b;
  };
  layers->addWidget(button(QStringLiteral("Backward"), QStringLiteral("flip_to_back"), &m_callbacks.onBackward));
  layers->addWidget(button(QStringLiteral("Forward"), QStringLiteral("flip_to_front"), &m_callbacks.onForward));
  column->addLayout(layers);
  column->addWidget(button(QStringLiteral("Remove from page"), QStringLiteral("delete_outline"), &m_callbacks.onRemove));
  column->addStretch(1);
  m_content->show();
  // Writes the layer text, which was created empty above.
  refresh();
}

// Brings existing controls up to date with m_element without replacing them. Sliders and blocked
// controls stay silent, so nothing set here returns as an edit.
void PictureBookSelectionInspector::refresh() {
  if (!m_controls || !m_element) return;
  Controls& c = *m_controls;
  // sortOrder counts from 0, so the lowest value, 0, reads "Layer 1".
  c.layer->setText(QStringLiteral("Layer ") + QString::number(m_element->sortOrder + 1));
  // Reading such a record again would throw, and it has no sliders to update.
  if (!c.readable) return;
  const PictureBookElementData d = PictureBookElementData::fromRecord(*m_element);
  auto show = [&](const QString& label, double value, std::optional<std::pair<double, double>> range = std::nullopt) {
    InspectorSlider* s = slider(label);
    if (!s) return;
    // The range must change before the value. If the width shrinks from 0.8 to 0.4 while x becomes
    // 0.5, the old limit of 0.2 would cut x down.
    if (range) s->setRange(range->first, range->second);
    s->setValue(value);
  };
  if (d.isText()) {
    show(QStringLiteral("Font size"), d.fontSize());
    // Without these, setChecked would emit toggled and send the style back out as a new gesture.
    const QSignalBlocker b(c.bold), i(c.italic), a(c.alignment);
    c.bold->setChecked(d.bold());
    c.italic->setChecked(d.italic());
    c.alignment->setCurrentIndex(std::max<qsizetype>(0, kAlignments.indexOf(d.alignment)));
  }
  show(QStringLiteral("Horizontal position"), d.frame.x, std::pair(0.0, 1 - d.frame.width));
  show(QStringLiteral("Vertical position"), d.frame.y, std::pair(0.0, 1 - d.frame.height));
  show(QStringLiteral("Width"), d.frame.width);
  show(QStringLiteral("Height"), d.frame.height);
  show(QStringLiteral("Rotation"), d.rotationDegrees);
  if (d.isImage()) {
    const NormalizedCrop crop = d.crop.value_or(NormalizedCrop{});
    // Zoom keeps its fixed range of 1 to 4, while the two crop positions below get limits that
    // follow the crop's size: a width of 0.25 allows up to 0.75.
    show(QStringLiteral("Crop zoom"), std::clamp(1 / crop.width, 1.0, 4.0));
    show(QStringLiteral("Crop horizontal"), crop.x, std::pair(0.0, 1 - crop.width));
    show(QStringLiteral("Crop vertical"), crop.y, std::pair(0.0, 1 - crop.height));
  }
}

}  // namespace qv
