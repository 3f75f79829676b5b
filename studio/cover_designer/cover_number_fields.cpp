/*
 * Supplies the number fields of the inspector and a few helpers for its other fields. The base
 * class owns the line edit and its error label and runs the common path: typed text is parsed,
 * applied to the controller's present layer and sent back as part of the pending gesture, which is
 * committed when editing finishes. Subclasses decide how a value is read from a layer, which text
 * passes the check and how a number is put into a copy. New values from outside come in through
 * setValue.
 */
#include "studio/cover_designer/cover_number_fields.h"

#include "platform/text/number_text.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_number_text.h"
#include "studio/theme/quorvanta_theme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

// Returns a copy with just the given members replaced: with only opacity set to 0.5, position,
// size and rotation stay as they were. The generic lambda is compiled for each kind of element, so
// every kind must have all six members.
CoverElement copyCoverElementFrame(const CoverElement& layer, const CoverFrameChanges& c) {
  CoverElement copy = layer;
  std::visit(
      [&](auto& e) {
        e.x = c.x.value_or(e.x);
        e.y = c.y.value_or(e.y);
        e.width = c.width.value_or(e.width);
        e.height = c.height.value_or(e.height);
        e.rotationDegrees = c.rotationDegrees.value_or(e.rotationDegrees);
        e.opacity = c.opacity.value_or(e.opacity);
      },
      copy);
  return copy;
}

namespace cover_number_fields {
namespace {

// Keeps a wheel turn from changing a field the pointer merely passes over while the panel is being
// scrolled.
class WheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* field = qobject_cast<QWidget*>(watched);
    // A field with the focus was chosen by the user, so the wheel works on it as usual; false lets
    // the event through.
    if (!field || field->hasFocus()) return false;
    // The scrolling panel around the field turns instead; without one the turn goes nowhere.
    for (QWidget* up = field->parentWidget(); up; up = up->parentWidget()) {
      // The nearest scroll area gets the event, on its viewport, where it would receive a wheel
      // turn of its own. The search stops there, so areas further out are not sent it here.
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        QCoreApplication::sendEvent(area->viewport(), event);
        break;
      }
    }
    // True marks the event as handled, so the field itself does not see it.
    return true;
  }
};

}  // namespace
}  // namespace cover_number_fields

void keepWheelForScrolling(QWidget* field) {
  // StrongFocus takes focus by Tab and click but not by the wheel. With WheelFocus the turn itself
  // could focus the field, and the filter would then let it through.
  field->setFocusPolicy(Qt::StrongFocus);
  // The field is the guard's parent and deletes it along with itself.
  field->installEventFilter(new cover_number_fields::WheelGuard(field));
}

QLabel* coverFieldErrorLabel() {
  auto* label = new QLabel;
  label->setProperty("textRole", QStringLiteral("error"));
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QuorvantaTheme().error.name()));
  // Hidden explicitly, so that showing the form around it does not bring up an empty label;
  // validation makes it visible when there is a message.
  label->hide();
  return label;
}

// ---- the common field

CoverNumberField::CoverNumberField(const Theme& theme, CoverComposerController* controller, QString elementId, const QString& label,
                                   double value, const QString& key, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_elementId(std::move(elementId)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new QLabel(label, this));
  // m_shown keeps the value in its formatted form, which is what setValue compares against later.
  m_shown = coverInspectorNumber(value);
  m_edit = new QLineEdit(m_shown, this);
  // The typography fields pass no key and are left without an object name.
  if (!key.isEmpty()) m_edit->setObjectName(key);
  m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  QuorvantaDialog::inputDecoration(theme, m_edit, label);
  column->addWidget(m_edit);
  m_error = coverFieldErrorLabel();
  m_error->setParent(this);
  column->addWidget(m_error);
  // textEdited leaves out setText, so a value put in by setValue does not come back as an edit.
  connect(m_edit, &QLineEdit::textEdited, this, &CoverNumberField::changed);
  connect(m_edit, &QLineEdit::editingFinished, this, [this] { m_controller->commitGesture(); });
}

// Checks the text on screen, not the layer: text that was never applied is reported too, although
// the layer still holds its earlier value.
bool CoverNumberField::validate() {
  const QString problem = check(m_edit->text());
  m_error->setText(problem);
  m_error->setVisible(!problem.isEmpty());
  return problem.isEmpty();
}

void CoverNumberField::setValue(double value) {
  const QString text = coverInspectorNumber(value);
  // Compares the formatted text, so a difference too small to show does not rewrite the field.
  if (text == m_shown) return;
  m_shown = text;
  // A field being typed in keeps its text. Otherwise the value coming back from the layer would be
  // reformatted under the user's cursor.
  if (!m_edit->hasFocus()) m_edit->setText(text);
}

void CoverNumberField::changed(const QString& text) {
  const std::optional<double> value = parseDecimalNumber(text);
  // Text that is not yet a number leaves the layer as it was and shows no message; validate does
  // that.
  if (!value) return;
  // The layer as it stands now: earlier keystrokes of this gesture have changed it already.
  const std::optional<CoverElement> current = m_controller->element(m_elementId);
  if (!current) return;
  // A subclass returns nothing to refuse a value, as the typography fields do with zero. Passing
  // false leaves the edit in the pending gesture, so typing a number is not one undo step per key.
  if (const std::optional<CoverElement> next = applied(*current, *value)) m_controller->updateElement(*next, false);
}

// ---- frame

namespace {

// Lower-cases the whole label: "Width" gives "cover-frame-width", and "Rotation (degrees)" gives
// "cover-frame-rotation (degrees)". Rewording a label therefore changes the object name as well.
QString frameKey(const QString& label) { return QStringLiteral("cover-frame-") + label.toLower(); }

}  // namespace

CoverFrameNumberField::CoverFrameNumberField(const Theme& theme, CoverComposerController* controller, QString elementId,
                                             const QString& label, double value, CoverFrameField field,
                                             QWidget* parent)
    : CoverNumberField(theme, controller, std::move(elementId), label, value, frameKey(label), parent), m_field(field) {}

double CoverFrameNumberField::read(const CoverElement& layer) const {
  const CoverElementBase& base = coverElementBase(layer);
  switch (m_field) {
    case CoverFrameField::x: return base.x;
    case CoverFrameField::y: return base.y;
    case CoverFrameField::width: return base.width;
    case CoverFrameField::height: return base.height;
    // Rotation leaves the switch for the return below it, so the function ends in a value on all
    // paths.
    case CoverFrameField::rotation: break;
  }
  return base.rotationDegrees;
}

QString CoverFrameNumberField::check(const QString& text) const {
  return parseDecimalNumber(text) ? QString() : QStringLiteral("Number");
}

// Sets one member of the changes and leaves the rest empty, which copyCoverElementFrame takes as
// "keep". This works for text and image layers alike.
std::optional<CoverElement> CoverFrameNumberField::applied(const CoverElement& layer, double value) const {
  CoverFrameChanges changes;
  switch (m_field) {
    case CoverFrameField::x: changes.x = value; break;
    case CoverFrameField::y: changes.y = value; break;
    case CoverFrameField::width: changes.width = value; break;
    case CoverFrameField::height: changes.height = value; break;
    case CoverFrameField::rotation: changes.rotationDegrees = value; break;
  }
  return copyCoverElementFrame(layer, changes);
}

// ---- typography

CoverTextNumberField::CoverTextNumberField(const Theme& theme, CoverComposerController* controller, QString elementId,
                                           const QString& label, double value, Apply apply, Read read,
                                           QWidget* parent)
    : CoverNumberField(theme, controller, std::move(elementId), label, value, QString(), parent),
      m_apply(std::move(apply)),
      m_read(std::move(read)) {}

double CoverTextNumberField::read(const CoverElement& layer) const {
  const auto* text = std::get_if<CoverTextElement>(&layer);
  // Zero stands in for a layer that is not text; the inspector builds these fields for text layers
  // alone.
  return text ? m_read(*text) : 0.0;
}

QString CoverTextNumberField::check(const QString& text) const {
  const std::optional<double> v = parseDecimalNumber(text);
  return v && *v > 0 ? QString() : QStringLiteral("Positive number");
}

// Refuses the same values as check. With a size of 12, typing "0.5" leaves it at 12 on the first
// "0" and sets 0.5 once the whole number is there, so the layer does not pass through zero.
std::optional<CoverElement> CoverTextNumberField::applied(const CoverElement& layer, double value) const {
  const auto* text = std::get_if<CoverTextElement>(&layer);
  if (!text || value <= 0) return std::nullopt;
  return CoverElement(m_apply(*text, value));
}

// ---- crop

CoverCropNumberField::CoverCropNumberField(const Theme& theme, CoverComposerController* controller, QString elementId,
                                           const QString& label, double value, const QString& key, QWidget* parent)
    : CoverNumberField(theme, controller, std::move(elementId), label, value, key, parent), m_key(key) {
  // The line edit inside already has the plain key as its name, so the surrounding widget gets a
  // suffix to keep the two apart.
  setObjectName(key + QStringLiteral("-field"));
}

// Picks the member by key and returns a reference, so that read and applied share one mapping. Any
// key other than the first three means the height.
double& CoverCropNumberField::value(PrintCoverCrop& crop) const {
  if (m_key == QLatin1String("cover-crop-x")) return crop.x;
  if (m_key == QLatin1String("cover-crop-y")) return crop.y;
  if (m_key == QLatin1String("cover-crop-width")) return crop.width;
  return crop.height;
}

double CoverCropNumberField::read(const CoverElement& layer) const {
  const auto* image = std::get_if<CoverImageElement>(&layer);
  if (!image) return 0.0;
  // A copy, because value() takes a crop it may change and the layer is const here.
  PrintCoverCrop crop = image->crop;
  return value(crop);
}

QString CoverCropNumberField::check(const QString& text) const { return coverCropCheck(text); }

// Starts from the layer's whole crop and replaces one member, so the other three keep their
// present values. The finished crop is the one thing set in the changes given to copyWith.
std::optional<CoverElement> CoverCropNumberField::applied(const CoverElement& layer, double typed) const {
  const auto* image = std::get_if<CoverImageElement>(&layer);
  if (!image) return std::nullopt;
  PrintCoverCrop crop = image->crop;
  value(crop) = typed;
  CoverImageElement::Changes changes;
  changes.crop = crop;
  return CoverElement(image->copyWith(changes));
}

}  // namespace qv
