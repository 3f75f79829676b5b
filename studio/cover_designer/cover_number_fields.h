#pragma once

// The number fields of the Cover Designer's element inspector. Each edits one value of one layer:
// every change that reads as a number goes to the controller at once, without an undo step of its own,
// so a run of keystrokes is one gesture, and finishing the edit (Enter) makes that gesture one undo step.
// The field's check shows under it only when the inspector's form is validated.

#include "export/cover/cover_composition.h"
#include "studio/theme/theme.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv {

class CoverComposerController;

// A copy of a text or artwork layer with the given frame values replaced.
struct CoverFrameChanges {
  std::optional<double> x{}, y{}, width{}, height{}, rotationDegrees{}, opacity{};
};
CoverElement copyCoverElementFrame(const CoverElement& layer, const CoverFrameChanges& changes);

// The small error-coloured line under a field of the inspector, hidden until there is a message.
QLabel* coverFieldErrorLabel();

// Wheel turns over `field` (a drop-down, slider or spin box) scroll the panel around it unless the
// field has the keyboard focus, so scrolling down the designer's rail never changes the cover. The
// field takes the focus by a click or the Tab key, no longer by the wheel.
void keepWheelForScrolling(QWidget* field);

class CoverNumberField : public QWidget {
  Q_OBJECT
 public:
  // Shows the check's message under the field (or clears it); true when the text passes.
  bool validate();
  // Shows a value the layer has now. The text is replaced unless the author is typing there, and text
  // the layer refused (a size of 0) stays as typed while the layer's value is unchanged.
  void setValue(double value);
  // The value of `layer` this field shows.
  virtual double read(const CoverElement& layer) const = 0;

  QLineEdit* edit() const { return m_edit; }
  QLabel* errorLabel() const { return m_error; }

 protected:
  // `key`, when given, names the text field.
  CoverNumberField(const Theme& theme, CoverComposerController* controller, QString elementId, const QString& label,
                   double value, const QString& key, QWidget* parent);
  // The message for text that does not pass; empty when it does.
  virtual QString check(const QString& text) const = 0;
  // The layer with `value` applied; none when the value is not applied.
  virtual std::optional<CoverElement> applied(const CoverElement& layer, double value) const = 0;

 private:
  void changed(const QString& text);

  CoverComposerController* m_controller;
  QString m_elementId;
  QLineEdit* m_edit;
  QLabel* m_error;
  QString m_shown;  // the layer's value as last shown
};

enum class CoverFrameField { x, y, width, height, rotation };

// One value of a layer's frame, named "cover-frame-" and its label in lower case. Any number is
// applied; the cover's validation guards a frame that leaves its surface.
class CoverFrameNumberField : public CoverNumberField {
  Q_OBJECT
 public:
  CoverFrameNumberField(const Theme& theme, CoverComposerController* controller, QString elementId, const QString& label,
                        double value, CoverFrameField field, QWidget* parent = nullptr);
  double read(const CoverElement& layer) const override;

 protected:
  QString check(const QString& text) const override;
  std::optional<CoverElement> applied(const CoverElement& layer, double value) const override;

 private:
  CoverFrameField m_field;
};

// A typographic value of a text layer (size, line height): only a number above zero is applied.
class CoverTextNumberField : public CoverNumberField {
  Q_OBJECT
 public:
  using Apply = std::function<CoverTextElement(const CoverTextElement&, double)>;
  using Read = std::function<double(const CoverTextElement&)>;
  CoverTextNumberField(const Theme& theme, CoverComposerController* controller, QString elementId, const QString& label,
                       double value, Apply apply, Read read, QWidget* parent = nullptr);
  double read(const CoverElement& layer) const override;

 protected:
  QString check(const QString& text) const override;
  std::optional<CoverElement> applied(const CoverElement& layer, double value) const override;

 private:
  Apply m_apply;
  Read m_read;
};

// One value of an artwork layer's crop ("X", "Y", "W" or "H"). The number is applied as typed, also
// outside 0 to 1: the check "0–1" shows when the form is validated.
class CoverCropNumberField : public CoverNumberField {
  Q_OBJECT
 public:
  // `key` is "cover-crop-x", "cover-crop-y", "cover-crop-width" or "cover-crop-height": the field's
  // name and the crop value it edits (any other key edits the height).
  CoverCropNumberField(const Theme& theme, CoverComposerController* controller, QString elementId, const QString& label,
                       double value, const QString& key, QWidget* parent = nullptr);
  double read(const CoverElement& layer) const override;
  const QString& key() const { return m_key; }

 protected:
  QString check(const QString& text) const override;
  std::optional<CoverElement> applied(const CoverElement& layer, double value) const override;

 private:
  double& value(PrintCoverCrop& crop) const;

  QString m_key;
};

}  // namespace qv
