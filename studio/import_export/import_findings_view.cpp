/*
 * Shows the messages of an import's findings as icon and text rows in a tinted box. The
 * constructor builds the frame once and hides it; each setFindings call then replaces the rows and
 * decides whether the view is visible.
 */
#include "studio/import_export/import_findings_view.h"

#include "export/import/import_ops.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv {

// The theme is kept by reference because setFindings needs its colour later, so it has to outlive
// the view.
ImportFindingsView::ImportFindingsView(const Theme& theme, QWidget* parent) : QFrame(parent), m_theme(theme) {
  setObjectName(QStringLiteral("importFindings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(new DialogSectionLabel(theme, QStringLiteral("NOT IMPORTED"), this));
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("importFindingsBox"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  // The selectors name the box, so the label rules reach rows added later without styling the
  // section label above.
  box->setStyleSheet(QStringLiteral("QFrame#importFindingsBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                    "QFrame#importFindingsBox QLabel { background: transparent; border: none; color: %3;"
                                    " font-size: %4px; }")
                         .arg(cssColor(theme.info, 0.06), cssColor(theme.info, 0.3), cssColor(theme.ink))
                         .arg(theme.scaled(12)));
  m_lines = new QVBoxLayout(box);
  m_lines->setContentsMargins(12, 8, 12, 8);
  m_lines->setSpacing(4);
  column->addWidget(box);
  hide();
}

// Can be called repeatedly: old rows go first, so findings of an earlier file don't mix with the
// new ones.
void ImportFindingsView::setFindings(const ImportFindings& findings) {
  while (QLayoutItem* item = m_lines->takeAt(0)) {
    // takeAt hands over the layout item but not its widget, so both need freeing. The widget goes
    // through deleteLater and lives until control is back in the event loop.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  m_messages = findings.messages();
  for (const QString& message : m_messages) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* icon = new QLabel(row);
    icon->setPixmap(materialIconPixmap(QStringLiteral("info"), m_theme.info, 16, IconStyle::outlined,
                                       devicePixelRatioF()));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(message, row);
    text->setObjectName(QStringLiteral("importFinding"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    m_lines->addWidget(row);
  }
  setVisible(!m_messages.isEmpty());
}

}  // namespace qv
