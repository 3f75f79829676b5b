/*
 * Converts colours between 0xAARRGGBB numbers and hex text, and lets the author pick one by mouse
 * or by typing. A press or drag becomes fractions from 0 to 1, which the picker's pick functions
 * turn into a colour; these and valid typed text end in apply, which stores the colour, repaints
 * the areas and emits the change. The areas keep no colour of their own and read the picker's
 * fields while painting. The hue is stored apart from the colour because a grey has none to read
 * back. pickColor wraps a picker in a dialog and answers its colour.
 */
#include "studio/settings_controls/color_picker.h"

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

// Argb keeps alpha in the top byte, but the text puts it last: 0x80FF0000 becomes "#FF000080" with
// opacity and "#FF0000" without. Zero padding keeps the length fixed, so blue 0x0000FF gives
// "#0000FF".
QString formatHexColor(Argb color, bool withOpacity) {
  const QString rgb = QStringLiteral("%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
  if (!withOpacity) return QLatin1Char('#') + rgb;
  return QLatin1Char('#') + rgb + QStringLiteral("%1").arg(color >> 24, 2, 16, QLatin1Char('0')).toUpper();
}

// The pattern is checked before the length because toUInt in base 16 would also take a "0x"
// prefix. "#1af" doubles to "11aaff" and answers 0xFF11AAFF; empty text, or a lone "#", fails the
// pattern.
std::optional<Argb> parseHexColor(const QString& text, bool withOpacity) {
  QString digits = text.trimmed();
  if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
  if (!hex.match(digits).hasMatch()) return std::nullopt;
  if (digits.size() == 3) {
    QString doubled;
    for (QChar c : digits) doubled += QString(2, c);
    digits = doubled;
  }
  bool ok = false;
  if (digits.size() == 6) return Argb(0xFF000000u | digits.toUInt(&ok, 16));
  if (withOpacity && digits.size() == 8) {
    // Moves alpha from the last byte to the first: "FF000080" reads as 0xFF000080, the shift
    // leaves 0x00FF0000, and 0x80 goes on top to give 0x80FF0000.
    const quint32 rgba = digits.toUInt(&ok, 16);
    return Argb((rgba >> 8) | ((rgba & 0xFFu) << 24));
  }
  return std::nullopt;
}

// The square, the hue strip and the opacity strip: painted from the picker's colour, picked by press and drag.
class ColorPickerArea : public QWidget {
 public:
  enum class Kind { square, hue, opacity };
  ColorPickerArea(ColorPicker* picker, Kind kind) : QWidget(picker), m_picker(picker), m_kind(kind) {
    setCursor(Qt::CrossCursor);
    if (kind == Kind::square)
      setFixedSize(ColorPicker::kWidth, ColorPicker::kWidth);
    else
      setFixedSize(ColorPicker::kWidth, 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QColor current = QColor::fromRgba(m_picker->m_color);
    if (m_kind == Kind::square) {
      // Three layers make the square: the full hue, white fading out to the right, then black
      // growing downwards. The hue comes from m_hueValue, not from the current colour, because a
      // grey reports hue -1.
      p.fillRect(r, QColor::fromHsvF(float(m_picker->m_hueValue), 1, 1));
      QLinearGradient white(r.topLeft(), r.topRight());
      white.setColorAt(0, Qt::white);
      white.setColorAt(1, QColor(255, 255, 255, 0));
      p.fillRect(r, white);
      QLinearGradient black(r.topLeft(), r.bottomLeft());
      black.setColorAt(0, QColor(0, 0, 0, 0));
      black.setColorAt(1, Qt::black);
      p.fillRect(r, black);
      // Value runs upwards while y runs downwards, hence 1 - value; pick turns it back the same
      // way.
      const QPointF at(current.hsvSaturationF() * r.width(), (1 - current.valueF()) * r.height());
      p.setPen(QPen(Qt::white, 2));
      p.drawEllipse(at, 6, 6);
      return;
    }
    const QRectF strip = r.adjusted(0, 3, 0, -3);
    QLinearGradient g(strip.topLeft(), strip.topRight());
    double pos = 0;
    if (m_kind == Kind::hue) {
      // Seven stops for six hues: i % 6 brings the last stop back to red, so both ends of the
      // strip match.
      for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 1, 1));
      pos = m_picker->m_hueValue;
    } else {
      // Grey squares of 5 pixels go under the gradient, so a transparent colour shows them
      // through. The strip is 16 - 6 = 10 pixels high, which gives two rows.
      for (int y = 0; y < int(strip.height()); y += 5)
        for (int x = 0; x < int(strip.width()); x += 5)
          if (((x + y) / 5) % 2 == 0) p.fillRect(QRectF(x, strip.top() + y, 5, 5), QColor(0xCC, 0xCC, 0xCC));
      QColor clear = current;
      clear.setAlpha(0);
      QColor full = current;
      full.setAlpha(255);
      g.setColorAt(0, clear);
      g.setColorAt(1, full);
      pos = current.alphaF();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(strip, 5, 5);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(pos * r.width(), r.center().y()), 7, 7);
  }
  void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
  // A press picks with whichever button, but a drag goes on only while the left one is held.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) pick(e->position());
  }

 private:
  // Clamping holds a drag that leaves the widget at the nearest edge. The hue stops at 0.9999,
  // short of the full turn that would be the same red as 0.
  void pick(QPointF at) {
    const double x = std::clamp(at.x() / width(), 0.0, 1.0);
    const double y = std::clamp(at.y() / height(), 0.0, 1.0);
    if (m_kind == Kind::square)
      m_picker->pickFromSquare(x, 1 - y);
    else if (m_kind == Kind::hue)
      m_picker->pickHue(std::min(x, 0.9999));
    else
      m_picker->pickOpacity(x);
  }

  ColorPicker* m_picker;
  Kind m_kind;
};

ColorPicker::ColorPicker(Argb initial, bool withOpacity, QWidget* parent)
    : QWidget(parent), m_color(withOpacity ? initial : (initial | 0xFF000000u)), m_withOpacity(withOpacity) {
  setObjectName(QStringLiteral("colorPicker"));
  setFixedWidth(kWidth);
  // hsvHueF answers -1 for a grey; such a start takes hue 0, red.
  m_hueValue = std::max(0.0, double(QColor::fromRgba(m_color).hsvHueF()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  m_square = new ColorPickerArea(this, ColorPickerArea::Kind::square);
  m_square->setObjectName(QStringLiteral("colorSquare"));
  column->addWidget(m_square);
  m_hue = new ColorPickerArea(this, ColorPickerArea::Kind::hue);
  m_hue->setObjectName(QStringLiteral("hueSlider"));
  column->addWidget(m_hue);
  if (withOpacity) {
    m_opacity = new ColorPickerArea(this, ColorPickerArea::Kind::opacity);
    m_opacity->setObjectName(QStringLiteral("opacitySlider"));
    column->addWidget(m_opacity);
  }
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Hex"), this);
  row->addWidget(label);
  m_hex = new QLineEdit(formatHexColor(m_color, withOpacity), this);
  m_hex->setObjectName(QStringLiteral("hexField"));
  m_hex->setAccessibleName(QStringLiteral("Hex"));
  label->setBuddy(m_hex);
  row->addWidget(m_hex, 1);
  column->addLayout(row);
  // textEdited fires only for the author's typing, not for the setText in apply, so the two do not
  // call each other in a loop. Text that does not parse leaves the last colour in place.
  connect(m_hex, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (const auto typed = parseHexColor(text, m_withOpacity)) apply(*typed, true);
  });
}

void ColorPicker::setColor(Argb color) { apply(m_withOpacity ? color : (color | 0xFF000000u), false); }

// Takes the stored hue rather than the colour's own, so dragging through the grey or black edge
// and back returns to the same hue.
void ColorPicker::pickFromSquare(double saturation, double value) {
  const QColor c = QColor::fromHsvF(float(m_hueValue), float(saturation), float(value), QColor::fromRgba(m_color).alphaF());
  apply(c.rgba(), false);
}

// The hue is stored before the colour is built, because on a grey the colour does not change at
// all: 0xFF808080 stays as it is, yet the square must show the new hue.
void ColorPicker::pickHue(double hue) {
  m_hueValue = hue;
  const QColor now = QColor::fromRgba(m_color);
  apply(QColor::fromHsvF(float(hue), now.hsvSaturationF(), now.valueF(), now.alphaF()).rgba(), false);
}

void ColorPicker::pickOpacity(double opacity) {
  QColor c = QColor::fromRgba(m_color);
  c.setAlphaF(float(opacity));
  apply(c.rgba(), false);
}

void ColorPicker::apply(Argb color, bool fromHexField) {
  m_color = color;
  const QColor c = QColor::fromRgba(color);
  if (fromHexField && c.hsvHueF() >= 0) m_hueValue = c.hsvHueF();  // a grey keeps the hue chosen before
  // The field is left alone while the author types in it; rewriting would turn "1af" into six
  // digits in mid-typing and move the cursor.
  if (!fromHexField) m_hex->setText(formatHexColor(color, m_withOpacity));
  m_square->update();
  m_hue->update();
  if (m_opacity) m_opacity->update();
  emit colorChanged(color);
}

QCoro::Task<std::optional<Argb>> pickColor(Theme theme, QWidget* anchor, QString title, Argb current, bool withOpacity,
                                           int width) {
  if (!anchor) co_return std::nullopt;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* picker = new ColorPicker(current, withOpacity, body);
  column->addWidget(picker, 0, Qt::AlignHCenter);
  // The buttons must exist before the dialog that receives them, so their handlers share this
  // holder, which is filled afterwards. A QPointer captured by value would stay null in both.
  auto dialog = std::make_shared<QPointer<QuorvantaDialog>>();
  auto* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [dialog] {
    if (*dialog) (*dialog)->closeWithoutResult();
  }, false);
  auto* apply = QuorvantaDialog::actionButton(QStringLiteral("Apply"), [dialog, picker] {
    if (*dialog) (*dialog)->closeWith(QVariant::fromValue(quint32(picker->color())));
  });
  *dialog = new QuorvantaDialog(theme, title, body, std::vector<QWidget*>{cancel, apply}, width);
  (*dialog)->setObjectName(QStringLiteral("colorPickerDialog"));
  // The answer is empty when the dialog closes without a result; otherwise it is the quint32
  // stored by "Apply", and must be read back as that same type.
  const std::optional<QVariant> result = co_await showOverlayDialog(anchor, *dialog);
  if (!result) co_return std::nullopt;
  co_return Argb(result->value<quint32>());
}

}  // namespace qv
