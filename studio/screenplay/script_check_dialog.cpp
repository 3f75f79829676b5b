/*
 * Turns the issues of a script check into a dialog: a plain label when there are none, otherwise
 * one row per issue. Choosing a row closes the dialog with the id of that issue's element, while
 * Close ends it without a result, so the caller can tell the two apart.
 */
#include "studio/screenplay/script_check_dialog.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

QString ScriptCheckDialog::titleFor(std::size_t findings) {
  if (findings == 0) return QStringLiteral("Script check passed");
  return QStringLiteral("%1 script %2").arg(findings).arg(findings == 1 ? QStringLiteral("finding") : QStringLiteral("findings"));
}

ScriptCheckDialog::ScriptCheckDialog(const Theme& theme, std::vector<ScriptValidationIssue> issues, QWidget* parent)
    : QuorvantaDialog(theme, titleFor(issues.size()), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, false)}, 560,
                      parent) {
  setObjectName(QStringLiteral("scriptCheckDialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  if (issues.empty()) {
    m_passed = new QLabel(QStringLiteral("No structural issues were found."), content());
    column->addWidget(m_passed);
  } else {
    m_list = new QListWidget(content());
    m_list->setWordWrap(true);
    const QIcon warning = materialIcon(QStringLiteral("warning_amber"), QColor::fromRgba(0xFFB88A3B), 20);
    for (const ScriptValidationIssue& issue : issues) {
      auto* item = new QListWidgetItem(warning, issue.message + u'\n' + issue.code);
      // The row shows only message and code; the id travels in the user role, where both handlers
      // below read it back.
      item->setData(Qt::UserRole, issue.blockId);
      m_list->addItem(item);
    }
    column->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { closeWith(item->data(Qt::UserRole).toString()); });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { closeWith(item->data(Qt::UserRole).toString()); });
  }
  // Close was built with an empty action before this dialog existed, so it is looked up here by
  // its text and connected. Changing the caption means changing both strings.
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* b : buttons) {
    if (b->text() == u"Close") connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  }
}

}  // namespace qv
