/*
 * Builds small themed widgets for import and export dialogs and formats counts for display.
 * Colours and scaled font sizes are taken from the theme when a widget is built, and nothing here
 * updates them afterwards. The error box and the progress view take optional texts: without one,
 * the first hides and the second returns to its idle text.
 */
#include "studio/import_export/import_export_looks.h"

#include "studio/components/busy_ring.h"
#include "studio/components/elided_label.h"
#include "studio/events/app_event.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace import_export_looks {
namespace {

// Fully opaque; the error box uses it as it is for text and icon, and passes 0.08 and 0.4 with it
// for a faint ground and a stronger border.
const QColor kErrorColor = QColor::fromRgba(0xFF8A4A4Au);

}  // namespace
}  // namespace import_export_looks

DialogSectionLabel::DialogSectionLabel(const Theme& theme, const QString& text, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  m_label = new QLabel(text, this);
  m_label->setObjectName(QStringLiteral("dialogSectionLabel"));
  m_label->setTextFormat(Qt::PlainText);
  m_label->setStyleSheet(QStringLiteral("QLabel#dialogSectionLabel { color: %1; font-size: %2px; font-weight: 800; }")
                             .arg(cssColor(theme.softInk))
                             .arg(theme.scaled(11)));
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("dialogSectionRule"));
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("QFrame#dialogSectionRule { background: %1; }").arg(cssColor(theme.ink, 0.12)));
  row->addWidget(m_label);
  // The stretch gives the rule all the width the label leaves, and centring keeps the one-pixel
  // line level with the label's middle.
  row->addWidget(rule, 1, Qt::AlignVCenter);
}

void DialogSectionLabel::setText(const QString& text) { m_label->setText(text); }
QString DialogSectionLabel::text() const { return m_label->text(); }

QLabel* dialogFieldLabel(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("dialogFieldLabel"));
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("QLabel#dialogFieldLabel { color: %1; font-size: %2px; font-weight: 600; }")
                           .arg(cssColor(theme.softInk))
                           .arg(theme.scaled(13)));
  return label;
}

QPushButton* outlinedPickButton(const Theme& theme, const QString& icon, const QString& label, QWidget* parent) {
  // The accent as the label's ink, darkened where it would be too faint on the dialog's ground.
  const QColor ink = readableOn(theme.accent, QuorvantaTheme().dialogBackground);
  auto* button = new QPushButton(materialIcon(icon, ink, 18, IconStyle::outlined), label, parent);
  button->setCursor(Qt::PointingHandCursor);
  // The hover tint uses the plain accent, while the text and borders use the adjusted ink.
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                     " border-radius: 8px; padding: 9px 16px; font-weight: 600; }"
                     "QPushButton:hover { background: %3; }"
                     "QPushButton:focus { border: 2px solid %1; }")
          .arg(cssColor(ink), cssColor(ink, 0.6), cssColor(theme.accent, 0.08)));
  return button;
}

ImportErrorBox::ImportErrorBox(QWidget* parent) : QFrame(parent) {
  using namespace import_export_looks;
  setObjectName(QStringLiteral("importErrorBox"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The frame is matched by its object name, and the labels inside get a rule that clears
  // background and border, so they do not repeat the box.
  setStyleSheet(QStringLiteral("QFrame#importErrorBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
                               "QFrame#importErrorBox QLabel { color: %3; background: transparent; border: none; }")
                    .arg(cssColor(kErrorColor, 0.08), cssColor(kErrorColor, 0.4), cssColor(kErrorColor)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(QStringLiteral("error_outline"), kErrorColor, 18, IconStyle::outlined,
                                     devicePixelRatioF()));
  row->addWidget(icon, 0, Qt::AlignTop);
  m_text = new QLabel(this);
  m_text->setObjectName(QStringLiteral("importErrorText"));
  m_text->setTextFormat(Qt::PlainText);  // system errors and file names are shown as text
  m_text->setWordWrap(true);
  row->addWidget(m_text, 1);
  hide();
}

// Visibility follows whether there is a value, not its length: an empty string still shows the
// box.
void ImportErrorBox::setMessage(const std::optional<QString>& message) {
  m_text->setText(message.value_or(QString()));
  setVisible(message.has_value());
}

// isHidden() tells whether the box itself was hidden, so a set message can be read even before its
// window is shown, when isVisible() would be false.
QString ImportErrorBox::message() const { return isHidden() ? QString() : m_text->text(); }

ImportProgressView::ImportProgressView(const Theme& theme, QWidget* parent, QString idleText)
    : QWidget(parent), m_idleText(std::move(idleText)) {
  setObjectName(QStringLiteral("importProgressView"));
  setFixedHeight(140);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(14);
  // Equal stretches above and below keep the ring and text centred in the fixed height of 140.
  column->addStretch(1);
  m_ring = new BusyRing(theme.accent, 24, 2.5, this);
  column->addWidget(m_ring, 0, Qt::AlignHCenter);
  // Reads the member, since the idleText parameter was moved from in the initialiser list.
  m_status = new QLabel(m_idleText, this);
  m_status->setObjectName(QStringLiteral("importStatus"));
  m_status->setTextFormat(Qt::PlainText);
  m_status->setAlignment(Qt::AlignCenter);
  m_status->setWordWrap(true);
  m_status->setProperty("textRole", QStringLiteral("bodyMedium"));
  column->addWidget(m_status);
  column->addStretch(1);
}

void ImportProgressView::setStatus(const std::optional<QString>& status) {
  // An empty string is a value and clears the line; only nullopt brings back the idle text.
  m_status->setText(status.value_or(m_idleText));
}

QString ImportProgressView::status() const { return m_status->text(); }

CheckRow::CheckRow(const Theme& theme, const QString& icon, const QString& label, const QString& subtitle, QWidget* parent) : QFrame(parent) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  m_box = new QCheckBox(this);
  m_box->setChecked(true);
  // The box has no text of its own, so assistive tools need the name set here.
  m_box->setAccessibleName(label);
  row->addWidget(m_box);
  m_icon = new QLabel(this);
  m_icon->setPixmap(materialIconPixmap(icon, theme.softInk, 18, IconStyle::outlined, devicePixelRatioF()));
  row->addWidget(m_icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  m_label = new QLabel(label, this);
  m_label->setTextFormat(Qt::PlainText);
  m_label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  texts->addWidget(m_label);
  if (!subtitle.isEmpty()) {
    auto* sub = new ElidedLabel(subtitle, 1, this);
    sub->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(12)));
    texts->addWidget(sub);
  }
  row->addLayout(texts, 1);
}

void CheckRow::mouseReleaseEvent(QMouseEvent* event) {
  // Clicks on the box are taken by the box itself, so they do not toggle twice; here a click
  // elsewhere in the row counts, unless the button is released outside it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_box->toggle();
}

QString countOf(int count, const QString& noun) {
  // The noun is passed in the singular; pluralS supplies the ending from the count.
  return QString::number(count) + u' ' + noun + pluralS(count);
}

QString compactCount(int count) {
  if (count <= 999) return QString::number(count);
  // 12345 gives 12.345 and so "12.3k". Thousands are the largest unit, so 1500000 becomes
  // "1500.0k"; 999 and below, negatives included, are returned whole.
  return QString::number(double(count) / 1000, 'f', 1) + u'k';
}

}  // namespace qv
