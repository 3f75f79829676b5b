/*
 * Builds a plain row widget from an upper-cased label, a one-pixel line and an optional trailing
 * widget, which is moved under the row whatever parent it had before.
 */
#include "studio/components/section_label.h"

#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace qv {

QWidget* makeSectionLabel(const Theme& theme, const QString& text, QWidget* parent, QWidget* trailing) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("sectionLabel"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* label = new QLabel(text.toUpper(), row);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 800; letter-spacing: 1.4px;")
                           .arg(theme.softInk.name()));
  layout->addWidget(label);
  auto* rule = new QFrame(row);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
  // Stretch 1 goes to the rule alone, so spare width lengthens the line and pushes the trailing
  // widget to the right end.
  layout->addWidget(rule, 1, Qt::AlignVCenter);
  if (trailing) {
    trailing->setParent(row);
    layout->addWidget(trailing);
  }
  return row;
}

}  // namespace qv
