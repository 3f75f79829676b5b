/*
 * Builds and keeps up to date the form that edits the selected cover layer. When the controller
 * reports a change, either the form is rebuilt because another layer is selected, or the values of
 * the present widgets are refreshed. Edits go the other way: a handler fetches the layer afresh by
 * its bound id, changes one property in a copy and hands the copy to the controller. Widget
 * pointers in the members belong to the current form and are null where the layer's kind has no
 * such field. Checks run apart from editing, when validateAndFocus is called.
 */
#include "studio/cover_designer/cover_element_inspector.h"

#include "export/format/font_library.h"
#include "platform/text/number_text.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_number_fields.h"
#include "studio/cover_designer/cover_number_text.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// QSlider counts in whole numbers, so opacity from 0 to 1 is spread over these steps: 0.25 sits at
// step 250, and one step is 0.001.
constexpr int kOpacitySteps = 1000;

// A box of its own in `into` for one field, its caption and its check.
QVBoxLayout* fieldBox(QLayout* into) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  into->addWidget(box);
  return column;
}

// Copies the layer, lets `change` edit the copy as an Element and returns it. A layer of another
// kind comes back unchanged, so a handler needs no kind check of its own.
template <typename Element, typename Change>
CoverElement changedAs(const CoverElement& layer, Change&& change) {
  if (const auto* e = std::get_if<Element>(&layer)) {
    Element copy = *e;
    change(copy);
    return copy;
  }
  return layer;
}

}  // namespace

QLabel* coverSectionHeading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setWeight(QFont::ExtraBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
  label->setFont(font);
  return label;
}

// Returns the message to show, or an empty string when the text passes. "#1A2b3C" passes; "#FFF"
// and "1A2B3C" do not, since the hash and exactly six digits are required. The pattern is static
// so that it is compiled once.
QString coverInspectorColorValidator(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  return pattern.match(text).hasMatch() ? QString() : QStringLiteral("Use #RRGGBB.");
}

// A one-line field of the form with the check shown under it when the form is validated.
struct CoverElementInspector::Field {
  QLineEdit* edit = nullptr;
  QLabel* error = nullptr;
  std::function<QString(const QString&)> check;

  // A field without a check passes with any text. The message is cleared as well as set here, so a
  // corrected field loses its old error at the next validation.
  bool validate() {
    const QString problem = check ? check(edit->text()) : QString();
    error->setText(problem);
    error->setVisible(!problem.isEmpty());
    return problem.isEmpty();
  }
};

// The controller is not owned, and nearly every method dereferences it, so it has to outlive the
// panel. Binding at the end fills the panel at once instead of leaving it blank until the first
// change.
CoverElementInspector::CoverElementInspector(const Theme& theme, CoverComposerController* controller,
                                             std::vector<IllustrationAsset> assets, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_assets(std::move(assets)), m_theme(theme) {
  setObjectName(QStringLiteral("cover-element-inspector"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  connect(m_controller, &CoverComposerController::changed, this, &CoverElementInspector::controllerChanged);
  bind();
}

// Defined here because Field is only declared in the header, and destroying the unique_ptrs in
// m_fields needs the complete type.
CoverElementInspector::~CoverElementInspector() = default;

// Asks the controller each time rather than keeping a copy, so that an edit starts from the layer
// as it stands now and does not bring back older values of its other properties.
std::optional<CoverElement> CoverElementInspector::bound() const { return m_controller->element(m_boundId); }

// Compares the selection with the id the form was built for. A rebuild would throw away cursor and
// focus, so it is kept for a new selection. With nothing selected before and after, the ids are
// equal and refreshValues returns at once.
void CoverElementInspector::controllerChanged() {
  if (m_controller->selectedElementId() != m_boundId) {
    bind();
  } else {
    refreshValues();
  }
}

// Replaces the whole form. The id is stored first because buildForm looks the layer up through it.
// The members are cleared before the old form is deleted, since they point at its children: a
// field missing from the next form must read as null, not as a deleted widget. On the first call
// m_form is null and the delete does nothing.
void CoverElementInspector::bind() {
  m_boundId = m_controller->selectedElementId();
  m_fields.clear();
  m_numbers.clear();
  m_text = nullptr;
  m_textError = nullptr;
  m_font = nullptr;
  m_bold = m_italic = nullptr;
  m_lock = nullptr;
  m_fit = nullptr;
  m_opacity = nullptr;
  m_opacityLabel = nullptr;
  delete m_form;
  // Built apart and then shown whole, so every field is on screen at once rather than after the next
  // turn of the event loop.
  m_form = new QWidget;
  buildForm(new QVBoxLayout(m_form));
  layout()->addWidget(m_form);
  m_form->show();
}

void CoverElementInspector::buildForm(QVBoxLayout* form) {
  form->setContentsMargins(0, 0, 0, 0);
  const std::optional<CoverElement> layer = bound();
  // Without a layer the form is just an icon and a hint. Returning here leaves the field members
  // null, which is what refreshValues and validateAndFocus test for.
  if (!layer) {
    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("cover-inspector-empty-icon"));
    mark->setAlignment(Qt::AlignHCenter);
    mark->setPixmap(materialIconPixmap(QStringLiteral("select_all"), palette().color(QPalette::PlaceholderText), 32,
                                       IconStyle::filled, devicePixelRatioF()));
    auto* empty = new QLabel(QStringLiteral("Select a layer to edit its details."));
    empty->setObjectName(QStringLiteral("cover-inspector-empty"));
    empty->setAlignment(Qt::AlignHCenter);
    empty->setWordWrap(true);
    form->addWidget(mark);
    form->addWidget(empty);
    return;
  }
  form->addWidget(coverSectionHeading(QStringLiteral("INSPECTOR")));
  const auto* text = std::get_if<CoverTextElement>(&*layer);
  form->addWidget(new QLabel(text ? QStringLiteral("Text layer") : QStringLiteral("Artwork layer")));
  if (text) {
    buildTextFields(form, *text);
  } else {
    // Whatever is not text is taken to be an image; std::get would throw if the variant held a
    // third kind.
    buildImageFields(form, std::get<CoverImageElement>(*layer));
  }

  form->addWidget(coverSectionHeading(QStringLiteral("FRAME")));
  const CoverElementBase& base = coverElementBase(*layer);
  const std::pair<const char*, CoverFrameField> frame[] = {{"X", CoverFrameField::x},
                                                           {"Y", CoverFrameField::y},
                                                           {"Width", CoverFrameField::width},
                                                           {"Height", CoverFrameField::height},
                                                           {"Rotation (degrees)", CoverFrameField::rotation}};
  // Runs parallel to `frame`: the loop pairs the two by index, so a new entry has to go to the
  // same place in both.
  const double frameValues[] = {base.x, base.y, base.width, base.height, base.rotationDegrees};
  QHBoxLayout* row = nullptr;
  for (std::size_t i = 0; i < std::size(frame); ++i) {
    auto* field = new CoverFrameNumberField(m_theme, m_controller, base.id, QString::fromLatin1(frame[i].first), frameValues[i],
                                            frame[i].second);
    // The first four fields stand two to a row: 0 and 1 (X, Y) share one, 2 and 3 (Width, Height)
    // the next, each even index starting a new row. Index 4, the rotation, gets the full width.
    if (i < 4) {
      if (i % 2 == 0) {
        row = new QHBoxLayout;
        form->addLayout(row);
      }
      row->addWidget(field);
    } else {
      form->addWidget(field);
    }
    m_numbers.push_back(field);
  }

  m_opacityLabel = new QLabel;
  m_opacityLabel->setObjectName(QStringLiteral("cover-element-opacity-label"));
  form->addWidget(m_opacityLabel);
  m_opacity = new QSlider(Qt::Horizontal);
  keepWheelForScrolling(m_opacity);
  m_opacity->setObjectName(QStringLiteral("cover-element-opacity"));
  m_opacity->setAccessibleName(QStringLiteral("Opacity"));
  m_opacity->setRange(0, kOpacitySteps);
  form->addWidget(m_opacity);
  connect(m_opacity, &QSlider::valueChanged, this, [this](int value) {
    // setValue in refreshValues also emits valueChanged. Without this test the rounded step would
    // be written back to the layer: an opacity of 0.3337 is shown at step 334 and would become
    // 0.334 merely by being displayed.
    if (m_refreshing) return;
    if (const std::optional<CoverElement> e = bound()) {
      m_controller->updateElement(copyCoverElementFrame(*e, {.opacity = double(value) / kOpacitySteps}), false);
      if (!m_opacity->isSliderDown()) m_controller->commitGesture();  // a key press is a step of its own
    }
  });
  // During a drag the handler above changes the layer without committing, so the whole drag
  // becomes one undo step here.
  connect(m_opacity, &QSlider::sliderReleased, this, [this] { m_controller->commitGesture(); });

  m_lock = new QCheckBox(QStringLiteral("Lock layer"));
  m_lock->setObjectName(QStringLiteral("cover-element-lock"));
  form->addWidget(m_lock);
  // Listens to clicked, not toggled, because the setChecked call in refreshValues emits toggled
  // and would flip the lock again.
  connect(m_lock, &QCheckBox::clicked, this, [this] {
    if (m_boundId) m_controller->toggleLock(*m_boundId);
  });
  // The opacity label and slider, the lock, the font and the fit were created without their values
  // and get them here. This has to come last, once all those widgets exist.
  refreshValues();
}

void CoverElementInspector::buildTextFields(QVBoxLayout* form, const CoverTextElement& text) {
  QVBoxLayout* textBox = fieldBox(form);
  textBox->addWidget(new QLabel(QStringLiteral("Text")));
  // The text is put in on construction, before textChanged is connected, so building the form does
  // not count as an edit. refreshValues does not touch it later.
  m_text = new QPlainTextEdit(text.text);
  m_text->setObjectName(QStringLiteral("cover-text-content"));
  m_text->setAccessibleName(QStringLiteral("Cover text content"));
  // Tab moves on to the next field instead of putting a tab character into the cover text.
  m_text->setTabChangesFocus(true);
  const int line = m_text->fontMetrics().lineSpacing();
  // The box holds from two to five lines plus 12 pixels; with a line spacing of 16 that is 44 to
  // 92 pixels.
  m_text->setMinimumHeight(2 * line + 12);
  m_text->setMaximumHeight(5 * line + 12);
  // A QPlainTextEdit has no editingFinished signal as QLineEdit has, so eventFilter watches for
  // the loss of focus to close the typing gesture.
  m_text->installEventFilter(this);
  textBox->addWidget(m_text);
  m_textError = coverFieldErrorLabel();
  textBox->addWidget(m_textError);
  connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
    if (m_refreshing) return;
    if (const std::optional<CoverElement> e = bound()) {
      const QString typed = m_text->toPlainText();
      m_controller->updateElement(changedAs<CoverTextElement>(*e, [&](CoverTextElement& t) { t.text = typed; }), false);
    }
  });

  form->addWidget(new QLabel(QStringLiteral("Font")));
  m_font = new QComboBox;
  keepWheelForScrolling(m_font);
  m_font->setObjectName(QStringLiteral("cover-font-family"));
  m_font->setAccessibleName(QStringLiteral("Font"));
  // The label is what the user reads, the key is what the layer stores. refreshValues finds the
  // entry again by that key, so both have to be given.
  for (const BookFont& font : FontLibrary::all()) m_font->addItem(font.label, font.key);
  form->addWidget(m_font);
  // activated is emitted for the user's choice but not for setCurrentIndex, so a refresh cannot
  // come back as an edit.
  connect(m_font, &QComboBox::activated, this, [this](int index) {
    const QString key = m_font->itemData(index).toString();
    if (const std::optional<CoverElement> e = bound()) {
      m_controller->updateElement(changedAs<CoverTextElement>(*e, [&](CoverTextElement& t) { t.fontKey = key; }));
    }
  });

  auto* sizes = new QHBoxLayout;
  form->addLayout(sizes);
  using Member = double CoverTextElement::*;
  // A pointer to member lets one loop build both fields. The lambdas capture it by value because
  // they are called long after the loop has ended.
  for (const auto& [label, member] : {std::pair<const char*, Member>{"Size (pt)", &CoverTextElement::fontSizePt},
                                      std::pair<const char*, Member>{"Line height", &CoverTextElement::lineHeight}}) {
    auto* field = new CoverTextNumberField(
        m_theme, m_controller, text.id, QString::fromLatin1(label), text.*member,
        [member](const CoverTextElement& t, double v) {
          CoverTextElement changed = t;
          changed.*member = v;
          return changed;
        },
        [member](const CoverTextElement& t) { return t.*member; });
    sizes->addWidget(field);
    m_numbers.push_back(field);
  }

  // The check does not hold typing back: each edit goes to the layer as typed, and the message
  // appears when the form is validated.
  addTextField(form, QStringLiteral("Color"), QStringLiteral("cover-text-color"), text.color,
               coverInspectorColorValidator, [](const CoverElement& e, const QString& typed) {
                 return changedAs<CoverTextElement>(e, [&](CoverTextElement& t) { t.color = typed; });
               });

  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  form->addLayout(chips);
  // Two chips that stay marked while their style is on; a toggle is one undo step.
  const auto chip = [](const QString& label, const QString& key, bool on) {
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setText(label);
    button->setCheckable(true);
    button->setChecked(on);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(label);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); border-radius: 14px; padding: 5px 14px; background: transparent; }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); font-weight: 600; }"
        "QToolButton:focus { border: 2px solid palette(dark); }"));
    return button;
  };
  m_bold = chip(QStringLiteral("Bold"), QStringLiteral("cover-text-bold"), text.bold);
  m_italic = chip(QStringLiteral("Italic"), QStringLiteral("cover-text-italic"), text.italic);
  chips->addWidget(m_bold);
  chips->addWidget(m_italic);
  chips->addStretch(1);
  for (QToolButton* button : {m_bold, m_italic}) {
    connect(button, &QToolButton::clicked, this, [this, button](bool on) {
      if (const std::optional<CoverElement> e = bound()) {
        // One handler serves both chips and tells them apart by comparing its button with m_bold.
        // That works because bind replaces the members together with the buttons.
        m_controller->updateElement(changedAs<CoverTextElement>(*e, [&](CoverTextElement& t) {
          (button == m_bold ? t.bold : t.italic) = on;
        }));
      }
    });
  }
}

void CoverElementInspector::buildImageFields(QVBoxLayout* form, const CoverImageElement& image) {
  form->addWidget(new QLabel(QStringLiteral("Fit")));
  m_fit = new QComboBox;
  keepWheelForScrolling(m_fit);
  m_fit->setObjectName(QStringLiteral("cover-image-fit"));
  m_fit->setAccessibleName(QStringLiteral("Fit"));
  // The order matters: index 0 stands for cover and index 1 for contain, both in the handler below
  // and in refreshValues.
  m_fit->addItem(QStringLiteral("Fill frame"));
  m_fit->addItem(QStringLiteral("Fit inside"));
  form->addWidget(m_fit);
  connect(m_fit, &QComboBox::activated, this, [this](int index) {
    if (const std::optional<CoverElement> e = bound()) {
      m_controller->updateElement(changedAs<CoverImageElement>(*e, [&](CoverImageElement& i) {
        i.fit = index == 1 ? CoverImageFit::contain : CoverImageFit::cover;
      }));
    }
  });

  auto* crop = new QHBoxLayout;
  form->addLayout(crop);
  const std::pair<const char*, double> values[] = {{"X", image.crop.x}, {"Y", image.crop.y},
                                                   {"W", image.crop.width}, {"H", image.crop.height}};
  // Runs parallel to `values`. The key is more than an object name: CoverCropNumberField picks the
  // crop member it edits by comparing this very string, so a key cannot be renamed here alone.
  const char* keys[] = {"cover-crop-x", "cover-crop-y", "cover-crop-width", "cover-crop-height"};
  for (std::size_t i = 0; i < 4; ++i) {
    auto* field = new CoverCropNumberField(m_theme, m_controller, image.id, QString::fromLatin1(values[i].first),
                                           values[i].second, QString::fromLatin1(keys[i]));
    crop->addWidget(field);
    m_numbers.push_back(field);
  }

  // Stays unset when none of the assets has the layer's id; the placeholder then promises no
  // source text and the inherited line is left out.
  std::optional<QString> sourceAlt;
  for (const IllustrationAsset& asset : m_assets) {
    if (asset.id.toString() == image.assetId) {
      sourceAlt = asset.altText;
      break;
    }
  }
  Field* alt = addTextField(form, QStringLiteral("Alt text override"), QStringLiteral("cover-image-alt"),
                            image.altTextOverride.value_or(QString()), {},
                            [](const CoverElement& e, const QString& typed) {
                              return changedAs<CoverImageElement>(e, [&](CoverImageElement& i) {
                                // Blank text means no override: "   " is stored as nullopt. Other
                                // text is kept as typed, with its outer spaces; trimming serves
                                // the test alone.
                                i.altTextOverride =
                                    typed.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(typed);
                              });
                            });
  alt->edit->setPlaceholderText(sourceAlt ? QStringLiteral("Optional; uses source text") : QStringLiteral("Optional"));
  if (sourceAlt) {
    auto* inherited = new QLabel(QStringLiteral("Inherited: ") + *sourceAlt);
    inherited->setObjectName(QStringLiteral("cover-image-alt-inherited"));
    inherited->setWordWrap(true);
    QFont small = inherited->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    inherited->setFont(small);
    form->addWidget(inherited);
  }
}

// Adds a labelled line edit whose edits go through `apply`, while `check` is kept for validation.
// The widgets belong to the form and the Field to m_fields. The returned pointer stays good while
// more fields are added, since the vector holds unique_ptrs, but ends with the next bind.
CoverElementInspector::Field* CoverElementInspector::addTextField(
    QVBoxLayout* into, const QString& label, const QString& key, const QString& value,
    std::function<QString(const QString&)> check, std::function<CoverElement(const CoverElement&, const QString&)> apply) {
  auto field = std::make_unique<Field>();
  QVBoxLayout* column = fieldBox(into);
  column->addWidget(new QLabel(label));
  field->edit = new QLineEdit(value);
  field->edit->setObjectName(key);
  QuorvantaDialog::inputDecoration(m_theme, field->edit, label);
  field->error = coverFieldErrorLabel();
  field->check = std::move(check);
  column->addWidget(field->edit);
  column->addWidget(field->error);
  // textEdited reports the user's edits and not setText. Each one joins the pending gesture, which
  // editingFinished closes on Return or when the focus leaves.
  connect(field->edit, &QLineEdit::textEdited, this, [this, apply = std::move(apply)](const QString& text) {
    if (const std::optional<CoverElement> e = bound()) m_controller->updateElement(apply(*e, text), false);
  });
  connect(field->edit, &QLineEdit::editingFinished, this, [this] { m_controller->commitGesture(); });
  m_fields.push_back(std::move(field));
  return m_fields.back().get();
}

// Brings the layer's present values into the existing widgets. The early return comes before
// m_refreshing is set, so the flag cannot stay on; any return added further down would have to
// clear it, or slider and text edits would be ignored from then on.
void CoverElementInspector::refreshValues() {
  const std::optional<CoverElement> layer = bound();
  if (!layer) return;
  m_refreshing = true;
  const CoverElementBase& base = coverElementBase(*layer);
  for (CoverNumberField* field : m_numbers) field->setValue(field->read(*layer));
  if (m_opacityLabel) {
    m_opacityLabel->setText(QStringLiteral("Opacity ") + coverInspectorNumber(100 * base.opacity) + QStringLiteral("%"));
  }
  // A slider being held is left alone, so a change arriving during the drag does not pull the
  // handle from under the pointer.
  if (m_opacity && !m_opacity->isSliderDown()) m_opacity->setValue(int(std::lround(base.opacity * kOpacitySteps)));
  if (m_lock) m_lock->setChecked(base.locked);
  if (const auto* text = std::get_if<CoverTextElement>(&*layer)) {
    if (m_font) m_font->setCurrentIndex(m_font->findData(text->fontKey));
    if (m_bold) m_bold->setChecked(text->bold);
    if (m_italic) m_italic->setChecked(text->italic);
  }
  if (const auto* image = std::get_if<CoverImageElement>(&*layer)) {
    if (m_fit) m_fit->setCurrentIndex(image->fit == CoverImageFit::contain ? 1 : 0);
  }
  m_refreshing = false;
}

bool CoverElementInspector::validateAndFocus() {
  if (!bound()) return true;
  bool ok = true;
  // validate stands to the left of && so that it runs even after an earlier failure; the other way
  // round, only the first bad field would show its message.
  for (const auto& field : m_fields) ok = field->validate() && ok;
  for (CoverNumberField* number : m_numbers) ok = number->validate() && ok;
  if (m_text) {
    // Text of nothing but spaces and line breaks counts as empty, though it has already been
    // passed to the layer while typing.
    const bool empty = m_text->toPlainText().trimmed().isEmpty();
    m_textError->setText(empty ? QStringLiteral("Enter text for this layer.") : QString());
    m_textError->setVisible(empty);
    ok = ok && !empty;
  }
  // The focus goes to the text box whichever check failed. An image layer has no such box, so
  // there the focus stays where it is.
  if (!ok && m_text) m_text->setFocus(Qt::OtherFocusReason);
  return ok;
}

// Looks on without consuming: the event is passed to the base class, so the text box still handles
// its own loss of focus. With no text box m_text is null and matches nothing.
bool CoverElementInspector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_text && event->type() == QEvent::FocusOut) m_controller->commitGesture();
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
