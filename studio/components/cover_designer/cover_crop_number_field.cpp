/*
 * Edits by the user that read as a number are written straight into the image layer's crop through
 * the controller, and the end of the edit commits the gesture those writes belong to. setValue
 * carries the model's value the other way, into the text. Checking is separate: validate only
 * shows or clears the message and does not hold back what changed applies.
 */
#include "studio/components/cover_designer/cover_crop_number_field.h"

#include "platform/text/number_text.h"
#include "studio/components/cover_designer/cover_composer_controller.h"
#include "studio/components/cover_designer/cover_number_text.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/quorvanta_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

CoverCropNumberField::CoverCropNumberField(CoverComposerController* controller, QString elementId,
                                           const QString& label, double value, const QString& key, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_elementId(std::move(elementId)), m_key(key) {
  setObjectName(key + QStringLiteral("-field"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new QLabel(label, this));
  m_edit = new QLineEdit(coverInspectorNumber(value), this);
  m_edit->setObjectName(key);
  m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  QuorvantaDialog::inputDecoration(m_edit, label);
  column->addWidget(m_edit);
  m_error = new QLabel(this);
  m_error->setProperty("textRole", QStringLiteral("error"));
  m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QuorvantaTheme().error.name()));
  m_error->hide();
  column->addWidget(m_error);
  // textEdited fires for the user's edits only, so the setText in setValue does not come back here
  // as a change to the layer.
  connect(m_edit, &QLineEdit::textEdited, this, &CoverCropNumberField::changed);
  // Fires on Enter and also when the field loses focus after an edit, so leaving it by Tab or
  // mouse closes the gesture too.
  connect(m_edit, &QLineEdit::editingFinished, this, [this] { m_controller->commitGesture(); });
}

bool CoverCropNumberField::validate() {
  const QString problem = coverCropCheck(m_edit->text());
  m_error->setText(problem);
  m_error->setVisible(!problem.isEmpty());
  return problem.isEmpty();
}

void CoverCropNumberField::setValue(double value) {
  // Rewriting the text during typing would fight the user: "0.50" applies 0.5, which would come
  // back as "0.5" and drop the zero just typed.
  if (m_edit->hasFocus()) return;
  const QString text = coverInspectorNumber(value);
  if (m_edit->text() != text) m_edit->setText(text);
}

void CoverCropNumberField::changed(const QString& text) {
  const std::optional<double> value = parseDecimalNumber(text);
  if (!value) return;
  // The layer as it stands now: earlier keystrokes of this gesture have changed it already.
  const std::optional<CoverElement> current = m_controller->element(m_elementId);
  const auto* image = current ? std::get_if<CoverImageElement>(&*current) : nullptr;
  // The layer may be gone from the composition, or the id may name an element that is not an
  // image.
  if (!image) return;
  // Starts from the whole current crop, so the three values this field does not edit keep what
  // they have now.
  PrintCoverCrop crop = image->crop;
  if (m_key == QLatin1String("cover-crop-x")) crop.x = *value;
  else if (m_key == QLatin1String("cover-crop-y")) crop.y = *value;
  else if (m_key == QLatin1String("cover-crop-width")) crop.width = *value;
  else crop.height = *value;
  CoverImageElement::Changes changes;
  changes.crop = crop;
  m_controller->updateElement(image->copyWith(changes), false);
}

}  // namespace qv
