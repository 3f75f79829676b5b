#include "studio/screens/sign_in/password_field.h"

#include "studio/screens/sign_in/password_requirements.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>

namespace qv {

namespace {

QIcon eyeIcon(bool crossed) {
  QPixmap pixmap(40, 40);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(0xFF9698B4), 1.4));
  QPainterPath eye;
  eye.moveTo(2, 10);
  eye.quadTo(10, 2, 18, 10);
  eye.quadTo(10, 18, 2, 10);
  p.drawPath(eye);
  p.drawEllipse(QPointF(10, 10), 2.6, 2.6);
  if (crossed) p.drawLine(QPointF(3, 17), QPointF(17, 3));
  return QIcon(pixmap);
}

// Lets every printable character in, typed or pasted; a text with a control character in it is
// refused whole, as a line edit does with any text its validator refuses.
class PrintableValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return isAllowedPasswordText(input) ? Acceptable : Invalid;
  }
};

}  // namespace

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent) {
  setEchoMode(QLineEdit::Password);
  setValidator(new PrintableValidator(this));
  m_toggle = addAction(eyeIcon(false), QLineEdit::TrailingPosition);
  m_toggle->setToolTip(QStringLiteral("Show password"));
  connect(m_toggle, &QAction::triggered, this, [this] { setTextShown(!isTextShown()); });
}

void PasswordField::setTextShown(bool shown) {
  setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  m_toggle->setIcon(eyeIcon(shown));
  m_toggle->setToolTip(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

}  // namespace qv
