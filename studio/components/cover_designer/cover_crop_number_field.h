#pragma once

// One value of an artwork layer's crop in the element inspector ("X", "Y", "W" or "H"). Every change
// that reads as a number goes to the controller at once, without an undo step of its own, so a run of
// keystrokes is one gesture; finishing the edit (Enter) makes that gesture one undo step. The number
// is applied as typed, also outside 0 to 1: the check "0–1" shows when the inspector's form is
// validated, and the cover's validation guards what is applied.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace qv {

class CoverComposerController;

class CoverCropNumberField : public QWidget {
  Q_OBJECT
 public:
  // `key` is "cover-crop-x", "cover-crop-y", "cover-crop-width" or "cover-crop-height": the field's
  // name and the crop value it edits (any other key edits the height). `elementId` names the artwork
  // layer in the controller's composition.
  CoverCropNumberField(CoverComposerController* controller, QString elementId, const QString& label, double value,
                       const QString& key, QWidget* parent = nullptr);

  // Shows the check's message under the field (or clears it); true when the text passes.
  bool validate();
  // Shows a value the model has now, unless the author is typing in the field.
  void setValue(double value);

  QLineEdit* edit() const { return m_edit; }
  QLabel* errorLabel() const { return m_error; }
  const QString& key() const { return m_key; }

 private:
  void changed(const QString& text);

  CoverComposerController* m_controller;
  QString m_elementId;
  QString m_key;
  QLineEdit* m_edit;
  QLabel* m_error;
};

}  // namespace qv
