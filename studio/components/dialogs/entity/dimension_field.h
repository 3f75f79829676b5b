#pragma once

// The page-size part of the New Comic Book and New Picture Book dialogs: a one-line number field for
// lengths in inches, and the form block built from them (a preset choice, width and height, bleed and
// safe margin) with its reading and checking of the four values.

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace qv {

// A labelled one-line field for an unsigned decimal length. Enabled or not as its owner says.
class DimensionField : public EntityTextField {
  Q_OBJECT
 public:
  DimensionField(const Theme& theme, const QString& label, const QString& text, QWidget* parent = nullptr);

  // The text read as a decimal number: blanks around it allowed, a sign, a fraction and an exponent
  // accepted; none for anything else, "nan" and "inf" included, and for a value too large for a double.
  std::optional<double> value() const;
  static std::optional<double> parse(const QString& text);
};

struct PageSizePreset {
  QString label;
  // None for the custom size, which leaves the typed width and height as they are.
  std::optional<double> widthInches;
  std::optional<double> heightInches;
};

// Page sizes in points (72 to the inch), as the records keep them.
struct PageSizePoints {
  double trimWidthPt = 0;
  double trimHeightPt = 0;
  double bleedPt = 0;
  double safeMarginPt = 0;
};

struct PageSizeTexts {
  QString width, height, bleed, safeMargin;
};

// The preset choice and the four dimension fields, added to a dialog's form. Width and height can be
// typed only with the custom preset (the last one) chosen; nothing can change while the dialog is busy.
class PageSizeFields {
 public:
  using Format = std::function<QString(double inches)>;

  PageSizeFields(const Theme& theme, QWidget* parent, QVBoxLayout* form, std::vector<PageSizePreset> presets,
                 PageSizeTexts first, Format format);

  QComboBox* presetChoice() const { return m_preset; }
  DimensionField* width() const { return m_width; }
  DimensionField* height() const { return m_height; }
  DimensionField* bleed() const { return m_bleed; }
  DimensionField* safeMargin() const { return m_safeMargin; }
  bool isCustom() const;

  void setBusy(bool busy);
  // The four values in points, or none when one does not read as a number, is not finite (also once
  // in points), the width or the height is not above 0, or the bleed or the safe margin is below 0.
  std::optional<PageSizePoints> points() const;

 private:
  void choose(int index);

  std::vector<PageSizePreset> m_presets;
  Format m_format;
  QComboBox* m_preset;
  DimensionField* m_width;
  DimensionField* m_height;
  DimensionField* m_bleed;
  DimensionField* m_safeMargin;
  bool m_busy = false;
};

// The red line under a dialog's fields that shows its error; hidden while there is none.
QLabel* dialogErrorLine(QWidget* parent);
void showDialogError(QLabel* line, const std::optional<QString>& error);

}  // namespace qv
