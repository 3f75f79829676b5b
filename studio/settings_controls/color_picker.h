#pragma once

// The studio's own colour picker: a saturation and value square, a hue slider, an optional opacity
// slider and a hexadecimal field "Hex", without numeric labels, 300 logical pixels wide.

#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/theme/theme.h"

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

namespace qv {

// "#RRGGBB" or, with opacity, "#RRGGBBAA", in upper case.
QString formatHexColor(Argb color, bool withOpacity);
// The colour a typed hex value stands for: three or six digits, with or without "#" (three digits are
// each doubled), opaque; with opacity also eight digits "RRGGBBAA". Anything else is none.
std::optional<Argb> parseHexColor(const QString& text, bool withOpacity);

class ColorPicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;

  ColorPicker(Argb initial, bool withOpacity, QWidget* parent = nullptr);

  Argb color() const { return m_color; }
  void setColor(Argb color);
  QLineEdit* hexField() const { return m_hex; }
  QWidget* squareArea() const { return m_square; }
  QWidget* hueSlider() const { return m_hue; }
  QWidget* opacitySlider() const { return m_opacity; }

 signals:
  void colorChanged(quint32 color);

 private:
  friend class ColorPickerArea;
  void pickFromSquare(double saturation, double value);
  void pickHue(double hue);
  void pickOpacity(double opacity);
  void apply(Argb color, bool fromHexField);

  Argb m_color;
  bool m_withOpacity;
  double m_hueValue = 0;  // kept apart so that grey colours keep the hue the author chose
  QWidget* m_square;
  QWidget* m_hue;
  QWidget* m_opacity = nullptr;
  QLineEdit* m_hex;
};

// A dialog titled `title`, `width` wide, around a picker that starts at `current`: "Apply" answers the
// picked colour (the starting one when nothing was moved), "Cancel" or closing answers none.
QCoro::Task<std::optional<Argb>> pickColor(Theme theme, QWidget* anchor, QString title, Argb current, bool withOpacity,
                                           int width);

}  // namespace qv
