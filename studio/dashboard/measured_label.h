#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <array>

namespace qv {

// A plain-text label that gives the sizes a QLabel gives, from fewer measurements of its text. A QLabel
// lays its text out three times for its size hints (five when it wraps) and once more for every width a
// layout asks about; this one lays it out once when it does not wrap, and a wrapping one that fits on a
// line answers every wide enough width from that one line. It paints as a QLabel. Rich text, pictures,
// buddies and selectable text are left to QLabel.
class MeasuredLabel : public QLabel {
 public:
  explicit MeasuredLabel(const QString& text = {}, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  // A font or style change (a screen of another density among them) measures again, as QLabel does.
  void changeEvent(QEvent* event) override;

 private:
  // What the sizes depend on; the sizes are worked out again when any of it changed.
  struct Inputs {
    QString text;
    QFont font;
    Qt::Alignment alignment;
    int margin = 0;
    int indent = 0;
    int frameWidth = 0;
    QMargins contents;
    QSize minimum;
    int maximumWidth = 0;
    bool operator==(const Inputs&) const = default;
  };
  Inputs inputs() const;
  bool measurable() const;
  // QLabel's size for `width` (-1: the width it would like).
  QSize sizeFor(int width) const;
  // The text's bounding box laid out `width` wide.
  QRect textRect(int width) const;
  void refresh() const;

  mutable Inputs m_inputs;
  mutable bool m_valid = false;
  mutable int m_hextra = 0;
  mutable int m_vextra = 0;
  mutable int m_flags = 0;
  // A wrapping label's text on one line, and the widths last asked about.
  mutable QRect m_oneLine;
  mutable int m_oneLineRoom = 0;
  struct Known {
    int width = 0;
    QRect rect;
  };
  mutable std::array<Known, 4> m_known;
  mutable int m_knownCount = 0;
  mutable int m_knownNext = 0;
  mutable QSize m_hint;
  mutable QSize m_minimumHint;
};

// A text's own font and ink, set on its widget as a style sheet of font-family, font-size, font-weight,
// font-style and color would set them, without the sheet: a widget's own sheet is parsed again and its
// rules matched again every time the widget is polished. Unset parts (empty, zero, invalid) are
// inherited from the parent as they would be.
struct TextLook {
  QString family;
  int pixelSize = 0;
  int weight = 0;
  bool italic = false;
  QColor color;
};
void applyTextLook(QWidget& widget, const TextLook& look);

}  // namespace qv
