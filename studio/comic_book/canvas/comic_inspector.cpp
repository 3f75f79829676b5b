/*
 * Shows and edits one selected comic element in a scrolling column of controls. setElement stores
 * the element and its panels, then either builds new controls or refreshes the ones in place.
 * Edits to the element's content start from a copy of m_element and go through send, which keeps
 * the copy and reports it; removal, stacking and placement are only reported to the callbacks.
 * build registers its controls in m_controls by label, and refresh asks for them by the same
 * labels. The constructor makes no controls, so the panel is empty until the first setElement.
 */
#include "studio/comic_book/canvas/comic_inspector.h"

#include "export/fixed_layout/comic_layout_json.h"
#include "export/fixed_layout/plain_delta.h"
#include "platform/json/json.h"
#include "studio/comic_book/canvas/comic_canvas_scene.h"
#include "studio/comic_book/canvas/comic_inspector_controls.h"
#include "studio/theme/material_icons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

using comic_canvas::styleFlag;
using comic_canvas::styleText;

namespace {

// fromRgb ignores the alpha byte, so these six digits give an opaque ink.
const QColor kErrorInk = QColor::fromRgb(0x9D4E45);

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty("textRole", QStringLiteral("titleMedium"));
  return label;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

// With no text on the button, the tip doubles as its accessible name.
QToolButton* iconButton(const QString& icon, const QString& tip, const QColor& ink, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, ink, 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  return button;
}

// Each item shows its first string and carries the second as item data. Handlers read that data
// and choose() searches it, so the shown text can change without touching stored values.
QComboBox* dropDown(const QString& label, const QList<std::pair<QString, QString>>& items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setAccessibleName(label);
  for (const auto& [text, value] : items) box->addItem(text, value);
  return box;
}

// Selects the item whose data is `value` without emitting signals. findData gives -1 for an
// unknown value, which max turns into 0, the first item: an owner id that matches no listed panel
// shows as "Page".
void choose(QComboBox* box, const QString& value) {
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(std::max(0, box->findData(value)));
}

// Decides who gets the text box, Bold and Italic, font size, alignment and text colour.
bool styled(ComicElementType type) { return type != ComicElementType::artwork; }
// Page text is styled but not coloured: it gets a text colour, yet no fill or outline field.
bool coloured(ComicElementType type) {
  return type == ComicElementType::balloon || type == ComicElementType::caption ||
         type == ComicElementType::soundEffect;
}

}  // namespace

ComicInspector::ComicInspector(ComicInspectorCallbacks callbacks, QWidget* parent)
    : QScrollArea(parent), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("comic-inspector"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

// Null when the control under `label` is not a slider. refresh() depends on this to skip sliders
// the current type does not have, such as the tail sliders of a caption.
ComicLabeledSlider* ComicInspector::slider(const QString& label) const {
  return qobject_cast<ComicLabeledSlider*>(control(label));
}

ComicColorField* ComicInspector::colorField(const QString& label) const {
  return qobject_cast<ComicColorField*>(control(label));
}

// The same id and type keep the existing widgets, so the text box holds on to its cursor and focus
// while edits come back from the studio. Any other element needs a rebuild, because the set of
// controls depends on the type and some object names contain the id. The comparison must come
// before m_element is overwritten.
void ComicInspector::setElement(const ComicElementData& element, std::vector<ComicPanelData> panels) {
  const bool same = m_built && element.id == m_element.id && element.type == m_element.type;
  m_element = element;
  m_panels = std::move(panels);
  // Stable, so panels with equal sortOrder stay in the order they were given and do not swap
  // places in the owner list.
  std::stable_sort(m_panels.begin(), m_panels.end(),
                   [](const ComicPanelData& a, const ComicPanelData& b) { return a.sortOrder < b.sortOrder; });
  if (same) {
    refresh();
  } else {
    build();
  }
}

void ComicInspector::send(const ComicElementData& changed) {
  // The next edit starts from this one even before the studio hands the element back.
  m_element = changed;
  // Without a callback the edit still lives in m_element. The controls are not refreshed here; a
  // caller that needs that does it itself, as the Bold and Italic handlers do.
  if (m_callbacks.elementUpdated) m_callbacks.elementUpdated(changed);
}

// Changes one key and keeps the rest: {"color": "#000000"} with key "bold" and value true becomes
// an object holding both. A style that is not a JSON object is replaced by a new one holding just
// this key.
void ComicInspector::updateStyle(const char* key, const Json& value) {
  Json style = m_element.style.json().is_object() ? m_element.style.json() : Json::object();
  style[key] = value;
  send(m_element.copyWith({.style = JsonObjectValue(style)}));
}

// Empty arguments keep the current value, so a slider passes just its own. With a frame of 0.1,
// 0.2, 0.5, 0.4, updateFrame(0.3, {}, {}, {}) makes 0.3, 0.2, 0.5, 0.4. clamp() then gets the
// whole rectangle, not the single number.
void ComicInspector::updateFrame(std::optional<double> x, std::optional<double> y, std::optional<double> width,
                                 std::optional<double> height) {
  const NormalizedRect& f = m_element.frame;
  const NormalizedRect next =
      NormalizedRect{x.value_or(f.x), y.value_or(f.y), width.value_or(f.width), height.value_or(f.height)}.clamp();
  send(m_element.copyWith({.frame = next}));
}

// Works like updateFrame. An element without a crop starts from the default NormalizedCrop, the
// same one refresh() shows, so the first move continues from the values on screen and gives the
// element its own crop.
void ComicInspector::updateCrop(std::optional<double> x, std::optional<double> y, std::optional<double> width,
                                std::optional<double> height) {
  const NormalizedCrop c = m_element.crop.value_or(NormalizedCrop{});
  const NormalizedCrop next =
      NormalizedCrop{x.value_or(c.x), y.value_or(c.y), width.value_or(c.width), height.value_or(c.height)}.clamp();
  send(m_element.copyWith({.crop = next}));
}

void ComicInspector::build() {
  m_built = true;
  // Entries of the previous content must go first: a label the new type lacks would otherwise
  // still lead refresh() to a widget of the old content.
  m_controls.clear();
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  const ComicElementType type = m_element.type;
  const QString id = m_element.id;
  const bool pageText = type == ComicElementType::text;
  // A reference into m_element, good only while nothing replaces that element. The handlers below
  // run later, so they read m_element afresh instead of capturing this.
  const Json& style = m_element.style.json();

  auto* top = new QHBoxLayout;
  top->addWidget(heading(QStringLiteral("Selection"), content), 1);
  QToolButton* remove = iconButton(QStringLiteral("delete"), QStringLiteral("Remove element"), kErrorInk, content);
  connect(remove, &QToolButton::clicked, this, [this] {
    if (m_callbacks.remove) m_callbacks.remove();
  });
  top->addWidget(remove);
  layout->addLayout(top);
  m_controls.insert(QStringLiteral("Remove element"), remove);

  // The note appears only for a non-empty string. The is_string test has to come before get_ref,
  // which demands a value of that kind.
  if (const Json* link = comic_layout::_mapValue(m_element.extra.json(), "scriptLineId");
      link && link->is_string() && !link->get_ref<const std::string&>().empty()) {
    auto* note = new QFrame(content);
    note->setObjectName(QStringLiteral("comic-script-link-") + id);
    note->setFrameShape(QFrame::StyledPanel);
    note->setAccessibleName(QStringLiteral("Linked script line"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(8, 6, 8, 6);
    auto* icon = new QLabel(note);
    icon->setPixmap(materialIconPixmap(QStringLiteral("link"), palette().color(QPalette::WindowText), 18,
                                       IconStyle::filled, devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("Linked script line"), note), 1);
    layout->addWidget(note);
    m_controls.insert(QStringLiteral("Linked script line"), note);
  }

  // Captures build()'s locals by reference and so must not outlive the call. The onMove functions
  // do outlive it, which is why they capture `this` and plain values only.
  const auto addSlider = [&](const QString& label, double min, double max, int divisions,
                             std::function<void(double)> onMove) {
    auto* s = new ComicLabeledSlider(label, min, max, divisions, 2, content);
    connect(s, &ComicLabeledSlider::moved, this, std::move(onMove));
    layout->addWidget(s);
    // refresh() looks sliders up by this exact label; a label renamed here must be renamed there
    // too.
    m_controls.insert(label, s);
    return s;
  };
  const auto addColor = [&](const QString& label, const QString& key, const QString& initial,
                            std::function<void(const QString&)> onSubmit) {
    // The joined string differs per field and element: "comic-fill-" with id "e7" gives
    // "comic-fill-e7". `initial` is handed over only here, since refresh() leaves the colour
    // fields alone.
    auto* field = new ComicColorField(label, key + id, initial, {}, content);
    connect(field, &ComicColorField::submitted, this, std::move(onSubmit));
    layout->addWidget(field);
    m_controls.insert(label, field);
  };

  if (styled(type)) {
    auto* text = new QPlainTextEdit(content);
    text->setObjectName(QStringLiteral("comic-text-") + id);
    text->setAccessibleName(QStringLiteral("Text"));
    text->setPlaceholderText(QStringLiteral("Text"));
    // Tab moves on to the next control instead of typing a tab character.
    text->setTabChangesFocus(true);
    const int line = text->fontMetrics().lineSpacing();
    // Between two and five lines high, plus 12 pixels: a line spacing of 16 gives 44 to 92.
    text->setMinimumHeight(2 * line + 12);
    text->setMaximumHeight(5 * line + 12);
    // Filled before textChanged is connected, so showing an element does not send an edit. Page
    // text is kept as a delta and shown as plain text; a missing delta counts as an empty one.
    text->setPlainText(pageText ? plainDelta(m_element.delta.value_or(QStringLiteral("[]")))
                                : m_element.text.value_or(QString()));
    // Page text is written back as a new delta with a single insert, ending in the newline that
    // closes a delta document: typing Hi gives [{"insert":"Hi\n"}]. Other types store the typed
    // string as it is.
    connect(text, &QPlainTextEdit::textChanged, this, [this, text, pageText] {
      const QString typed = text->toPlainText();
      if (pageText) {
        Json delta = Json::array();
        delta.push_back(Json{{"insert", (typed + QLatin1Char('\n')).toStdString()}});
        send(m_element.copyWith({.delta = QString::fromUtf8(dumpJson(delta))}));
      } else {
        send(m_element.copyWith({.text = typed}));
      }
    });
    layout->addWidget(text);
    m_controls.insert(QStringLiteral("Text"), text);
  }

  if (type == ComicElementType::balloon) {
    QComboBox* shape = dropDown(QStringLiteral("Balloon style"),
                                {{QStringLiteral("speech"), QStringLiteral("speech")},
                                 {QStringLiteral("thought"), QStringLiteral("thought")},
                                 {QStringLiteral("whisper"), QStringLiteral("whisper")},
                                 {QStringLiteral("shout"), QStringLiteral("shout")}},
                                content);
    // Qt emits activated only when the user picks an item, so selections made by choose() do not
    // come back as edits.
    connect(shape, &QComboBox::activated, this, [this, shape](int index) {
      if (index < 0) return;
      // comicBalloonShapeOf takes a pointer to a JSON value, so the name is wrapped in a local
      // that lives through the call.
      const Json name = shape->itemData(index).toString().toStdString();
      send(m_element.copyWith({.shape = comicBalloonShapeOf(&name)}));
    });
    layout->addWidget(shape);
    m_controls.insert(QStringLiteral("Balloon style"), shape);
    // Tail positions are fractions of the element's box, and the range lets the tip leave it by
    // one box size on either side: in a box 200 wide, -1 is 200 left of the left edge and 2 is 200
    // right of the right edge.
    addSlider(QStringLiteral("Tail horizontal"), -1, 2, 0, [this](double v) { send(m_element.copyWith({.tailX = v})); });
    addSlider(QStringLiteral("Tail vertical"), -1, 2, 0, [this](double v) { send(m_element.copyWith({.tailY = v})); });
  }

  if (styled(type)) {
    auto* toggles = new QHBoxLayout;
    for (const auto& [label, key] : {std::pair{QStringLiteral("Bold"), "bold"}, std::pair{QStringLiteral("Italic"), "italic"}}) {
      auto* toggle = new QPushButton(label, content);
      toggle->setCheckable(true);
      toggle->setAccessibleName(label);
      // `key` points to a string literal, so the copied pointer stays valid after the loop. The
      // new value is the opposite of the stored flag, not the button's own checked state;
      // refresh() then sets the button from the result.
      connect(toggle, &QPushButton::clicked, this, [this, key = key] {
        updateStyle(key, !styleFlag(m_element.style.json(), key));
        refresh();
      });
      toggles->addWidget(toggle);
      m_controls.insert(label, toggle);
    }
    layout->addLayout(toggles);
    // 90 divisions over a range of 96 - 6 = 90, one for each unit of size.
    addSlider(QStringLiteral("Font size"), 6, 96, 90, [this](double v) { updateStyle("fontSize", v); });
    QComboBox* alignment = dropDown(QStringLiteral("Alignment"),
                                    {{QStringLiteral("Left"), QStringLiteral("left")},
                                     {QStringLiteral("Center"), QStringLiteral("center")},
                                     {QStringLiteral("Right"), QStringLiteral("right")},
                                     {QStringLiteral("Justify"), QStringLiteral("justify")}},
                                    content);
    // Page text keeps its alignment in a field of the element, the other types under "alignment"
    // in the style. refresh() makes the same split when reading it back.
    connect(alignment, &QComboBox::activated, this, [this, alignment, pageText](int index) {
      if (index < 0) return;
      const QString value = alignment->itemData(index).toString();
      if (pageText) {
        send(m_element.copyWith({.alignment = value}));
      } else {
        updateStyle("alignment", value.toStdString());
      }
    });
    layout->addWidget(alignment);
    m_controls.insert(QStringLiteral("Alignment"), alignment);
    // Split like the alignment: the element's own colour for page text, the style's "color" for
    // the rest, black when the style has none.
    addColor(QStringLiteral("Text color"), QStringLiteral("comic-color-"),
             pageText ? m_element.color : styleText(style, "color", QStringLiteral("#000000")),
             [this, pageText](const QString& colour) {
               if (pageText) {
                 send(m_element.copyWith({.color = colour}));
               } else {
                 updateStyle("color", colour.toStdString());
               }
             });
  }
  if (coloured(type)) {
    addColor(QStringLiteral("Fill color"), QStringLiteral("comic-fill-"), styleText(style, "fill", QStringLiteral("#FFFFFF")),
             [this](const QString& colour) { updateStyle("fill", colour.toStdString()); });
    addColor(QStringLiteral("Outline color"), QStringLiteral("comic-outline-"),
             styleText(style, "outline", QStringLiteral("#000000")),
             [this](const QString& colour) { updateStyle("outline", colour.toStdString()); });
  }

  layout->addWidget(divider(content));
  layout->addWidget(heading(QStringLiteral("Placement"), content));
  // Left empty here; refresh() fills it, so the list follows m_panels even when the controls are
  // kept.
  auto* owner = new QComboBox(content);
  owner->setObjectName(QStringLiteral("comic-owner-") + id);
  owner->setAccessibleName(QStringLiteral("Placement owner"));
  // An empty string stands for the page and is reported as nullopt. This does not go through send,
  // so m_element keeps its old panelId until the next setElement.
  connect(owner, &QComboBox::activated, this, [this, owner](int index) {
    const QString chosen = index < 0 ? QString() : owner->itemData(index).toString();
    if (m_callbacks.ownerChanged) m_callbacks.ownerChanged(chosen.isEmpty() ? std::nullopt : std::optional(chosen));
  });
  layout->addWidget(owner);
  m_controls.insert(QStringLiteral("Placement owner"), owner);

  auto* order = new QHBoxLayout;
  QToolButton* backward = iconButton(QStringLiteral("flip_to_back"), QStringLiteral("Send backward"),
                                     palette().color(QPalette::WindowText), content);
  QToolButton* forward = iconButton(QStringLiteral("flip_to_front"), QStringLiteral("Bring forward"),
                                    palette().color(QPalette::WindowText), content);
  connect(backward, &QToolButton::clicked, this, [this] {
    if (m_callbacks.sendBackward) m_callbacks.sendBackward();
  });
  connect(forward, &QToolButton::clicked, this, [this] {
    if (m_callbacks.bringForward) m_callbacks.bringForward();
  });
  order->addWidget(backward);
  order->addWidget(forward);
  order->addStretch(1);
  layout->addLayout(order);
  m_controls.insert(QStringLiteral("Send backward"), backward);
  m_controls.insert(QStringLiteral("Bring forward"), forward);

  // Each slider changes one side of the frame, the empty braces meaning "keep". Width and height
  // start at 0.05, so these sliders cannot ask for an element of no size.
  addSlider(QStringLiteral("Horizontal"), 0, 1, 0, [this](double v) { updateFrame(v, {}, {}, {}); });
  addSlider(QStringLiteral("Vertical"), 0, 1, 0, [this](double v) { updateFrame({}, v, {}, {}); });
  addSlider(QStringLiteral("Width"), 0.05, 1, 0, [this](double v) { updateFrame({}, {}, v, {}); });
  addSlider(QStringLiteral("Height"), 0.05, 1, 0, [this](double v) { updateFrame({}, {}, {}, v); });
  // One division for each degree, from -180 to 180.
  addSlider(QStringLiteral("Rotation"), -180, 180, 360,
            [this](double v) { send(m_element.copyWith({.rotationDegrees = v})); });

  if (type == ComicElementType::artwork) {
    layout->addWidget(divider(content));
    layout->addWidget(heading(QStringLiteral("Crop"), content));
    addSlider(QStringLiteral("Crop horizontal"), 0, 1, 0, [this](double v) { updateCrop(v, {}, {}, {}); });
    addSlider(QStringLiteral("Crop vertical"), 0, 1, 0, [this](double v) { updateCrop({}, v, {}, {}); });
    addSlider(QStringLiteral("Crop width"), 0.05, 1, 0, [this](double v) { updateCrop({}, {}, v, {}); });
    addSlider(QStringLiteral("Crop height"), 0.05, 1, 0, [this](double v) { updateCrop({}, {}, {}, v); });
  }
  // Takes up spare height, so the controls stay together at the top.
  layout->addStretch(1);
  // setWidget would delete the previous content at once. Taking it out first and using deleteLater
  // keeps it alive until control returns to the event loop, which matters when an edit callback
  // leads to setElement and a rebuild while an old control is still emitting its signal.
  QWidget* old = takeWidget();
  setWidget(content);
  if (old) old->deleteLater();
  // Must come last: it gives the sliders, toggles and boxes their first values, and finds them
  // only once they are registered.
  refresh();
}

// Copies m_element into the controls. It runs the same list for all types; labels the current type
// has no control for are skipped.
void ComicInspector::refresh() {
  // Everything but the text fields, which keep what is being typed.
  const Json& style = m_element.style.json();
  const bool pageText = m_element.type == ComicElementType::text;
  const auto show = [this](const char* label, double value) {
    if (ComicLabeledSlider* s = slider(QString::fromLatin1(label))) s->setValue(value);
  };
  // Without stored tail values the sliders show 0.5 and 1.0, the bottom centre of the box, which
  // is also balloonTail's default.
  show("Tail horizontal", m_element.tailX.value_or(0.5));
  show("Tail vertical", m_element.tailY.value_or(1.0));
  // 18 is also the default size in ComicTextLook.
  show("Font size", comic_layout::_numberAt(style, "fontSize", 18));
  show("Horizontal", m_element.frame.x);
  show("Vertical", m_element.frame.y);
  show("Width", m_element.frame.width);
  show("Height", m_element.frame.height);
  show("Rotation", m_element.rotationDegrees);
  const NormalizedCrop crop = m_element.crop.value_or(NormalizedCrop{});
  show("Crop horizontal", crop.x);
  show("Crop vertical", crop.y);
  show("Crop width", crop.width);
  show("Crop height", crop.height);
  for (const char* key : {"Bold", "Italic"}) {
    if (auto* toggle = qobject_cast<QPushButton*>(control(QString::fromLatin1(key)))) {
      // setChecked would otherwise emit toggled as if the button had been pressed.
      const QSignalBlocker quiet(toggle);
      toggle->setChecked(styleFlag(style, key[0] == 'B' ? "bold" : "italic"));
    }
  }
  // A balloon without a stored shape is shown as speech.
  if (auto* shape = qobject_cast<QComboBox*>(control(QStringLiteral("Balloon style"))))
    choose(shape, comicBalloonShapeName(m_element.shape.value_or(ComicBalloonShape::speech)));
  if (auto* alignment = qobject_cast<QComboBox*>(control(QStringLiteral("Alignment"))))
    choose(alignment, pageText ? m_element.alignment : styleText(style, "alignment", QStringLiteral("center")));
  if (auto* owner = qobject_cast<QComboBox*>(control(QStringLiteral("Placement owner")))) {
    // clear and addItem change the current index and would signal it. choose() sets a blocker of
    // its own, which on leaving restores the blocked state it found, so the box stays quiet to the
    // end of this block.
    const QSignalBlocker quiet(owner);
    owner->clear();
    // The empty data matches what choose() is given below when the element has no panelId.
    owner->addItem(QStringLiteral("Page"), QString());
    // Panels come sorted from setElement. sortOrder counts from 0 and the label from 1, so
    // sortOrder 0 reads "Panel 1".
    for (const ComicPanelData& panel : m_panels)
      owner->addItem(QStringLiteral("Panel %1").arg(panel.sortOrder + 1), panel.id);
    choose(owner, m_element.panelId.value_or(QString()));
  }
}

}  // namespace qv
