/*
 * Builds a password field, its confirmation, one row per password rule and a mismatch line, and
 * keeps the marks in step with the typed text. An edit in either field first runs render(), then
 * emits changed, so a listener finds the display already up to date. Validity and marks are
 * computed from the current text on request and are not cached.
 */
#include "studio/screens/sign_in/new_password_fields.h"

#include "studio/screens/sign_in/password_field.h"
#include "studio/screens/sign_in/password_requirements.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

// The 32 pixel image has a device pixel ratio of 2, so it is drawn in 16 by 16 logical units and
// fills the 16 px icon label while staying sharp on dense screens.
QPixmap requirementMark(bool met) {
  QPixmap pixmap(32, 32);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = met ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFF9E9E9E);
  p.setPen(QPen(color, 1.4));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  if (met) {
    p.drawPolyline(QPolygonF({QPointF(4.8, 8.2), QPointF(7.0, 10.4), QPointF(11.4, 5.6)}));
  } else {
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  }
  return pixmap;
}

// A style sheet rule that selects on a dynamic property is not applied again when the property
// changes; unpolishing and polishing the widget forces it.
void repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
}

}  // namespace

NewPasswordFields::NewPasswordFields(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_password = new PasswordField(this);
  m_password->setPlaceholderText(QStringLiteral("New password"));
  m_password->setAccessibleName(QStringLiteral("New password"));
  column->addWidget(m_password);
  column->addSpacing(12);
  m_confirmation = new PasswordField(this);
  m_confirmation->setPlaceholderText(QStringLiteral("Confirm password"));
  m_confirmation->setAccessibleName(QStringLiteral("Confirm password"));
  column->addWidget(m_confirmation);
  column->addSpacing(8);

  // The icons and labels are stored in rule order, because render() pairs them with the rules by
  // index.
  for (const auto& rule : defaultPasswordRequirements()) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 4, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setFixedSize(16, 16);
    auto* label = new QLabel(rule.label, this);
    row->addWidget(icon);
    row->addWidget(label, 1);
    column->addLayout(row);
    m_requirementIcons.push_back(icon);
    m_requirementLabels.push_back(label);
  }

  m_mismatch = new QLabel(QStringLiteral("Passwords do not match."), this);
  m_mismatch->setProperty("formText", "error");
  column->addSpacing(8);
  column->addWidget(m_mismatch);

  for (PasswordField* field : {m_password, m_confirmation}) {
    connect(field, &QLineEdit::textChanged, this, [this] {
      render();
      emit changed();
    });
  }
  render();
}

QString NewPasswordFields::password() const { return m_password->text(); }

std::vector<bool> NewPasswordFields::requirementMarks() const {
  std::vector<bool> marks;
  for (const auto& rule : defaultPasswordRequirements()) marks.push_back(rule.passes(m_password->text()));
  return marks;
}

bool NewPasswordFields::isValid() const { return isValidNewPassword(m_password->text(), m_confirmation->text()); }

// Emptying a filled field emits changed at once, so a listener can hear it twice, the first time
// with the confirmation still filled.
void NewPasswordFields::clear() {
  // setText, not clear(): the fields' undo history would bring the text back.
  m_password->setText(QString());
  m_confirmation->setText(QString());
  m_password->setTextShown(false);
  m_confirmation->setTextShown(false);
}

void NewPasswordFields::render() {
  const QString password = m_password->text();
  const auto& rules = defaultPasswordRequirements();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const bool met = rules[i].passes(password);
    m_requirementIcons[i]->setPixmap(requirementMark(met));
    // An empty password keeps the labels unmet, even for a rule that empty text would pass.
    m_requirementLabels[i]->setProperty("requirement", met && !password.isEmpty() ? "met" : "unmet");
    repolish(m_requirementLabels[i]);
  }
  const QString confirmation = m_confirmation->text();
  // Nothing is said until the confirmation has text: with abc as the password, an empty
  // confirmation stays quiet and ab shows the line.
  m_mismatch->setVisible(!confirmation.isEmpty() && confirmation != password);
}

}  // namespace qv
