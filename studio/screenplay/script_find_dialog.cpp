/*
 * Shows a list of script elements that narrows as the user types and closes with the id of the one
 * picked. The constructor builds the widgets, connects the signals and runs _refresh() once; later
 * changes of the search text run it again. _refresh() gets indexes from matches() and stores the
 * element id in each row, which a click or activation hands to closeWith(). The dialog works on
 * its own copy of the blocks, so it lists the script as it was when the dialog was created.
 */
#include "studio/screenplay/script_find_dialog.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace script_find_dialog {
namespace {

// At most two lines of the element's text, cut with an ellipsis.
QString rowText(const QString& text, const QFontMetrics& metrics, int width) {
  if (text.isEmpty()) return QStringLiteral("(Empty element)");
  const QStringList lines = text.split(u'\n');
  QString first = metrics.elidedText(lines.value(0), Qt::ElideRight, width);
  if (lines.size() == 1 && first == lines.value(0)) return first;
  const QString rest = lines.mid(1).join(u' ');
  // A first line that had to be cut stands alone. Otherwise the remaining lines are joined into
  // one: "A\nB\nC" shows "A" above "B C", while "A\n" shows just "A".
  if (first != lines.value(0) || rest.isEmpty()) return first;
  return first + u'\n' + metrics.elidedText(rest, Qt::ElideRight, width);
}

}  // namespace
}  // namespace script_find_dialog

std::vector<std::size_t> ScriptFindDialog::matches(const std::vector<ScriptBlock>& blocks, const QString& query) {
  // Trimmed before the comparison, so " INT " becomes "int" and finds "INT. HOUSE".
  const QString needle = query.trimmed().toLower();
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (needle.isEmpty() || blocks[i].text().toLower().contains(needle)) found.push_back(i);
  }
  return found;
}

ScriptFindDialog::ScriptFindDialog(const Theme& theme, std::vector<ScriptBlock> blocks, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Find in script"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, false)}, 520,
                      parent),
      m_blocks(std::move(blocks)) {
  setObjectName(QStringLiteral("scriptFindDialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  m_search = new QLineEdit(content());
  QuorvantaDialog::inputDecoration(theme, m_search, QStringLiteral("Search text"), {},
                                   materialIcon(QStringLiteral("search"), theme.softInk, 18));
  column->addWidget(m_search);
  m_results = new QListWidget(content());
  m_results->setMaximumHeight(320);
  m_results->setWordWrap(true);
  column->addWidget(m_results);
  m_empty = new QLabel(QStringLiteral("No matching script elements."), content());
  m_empty->setTextFormat(Qt::PlainText);
  column->addWidget(m_empty);

  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* b : buttons) {
    // The Close button is created in the base class initialiser with an empty action, before this
    // object can be connected, so it is found again here by its text. That text must stay the same
    // as the label given above.
    if (b->text() == u"Close") connect(b, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  }
  connect(m_search, &QLineEdit::textChanged, this, [this] { _refresh(); });
  connect(m_results, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { closeWith(item->data(Qt::UserRole).toString()); });
  // Activation also covers choosing a row from the keyboard.
  connect(m_results, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { closeWith(item->data(Qt::UserRole).toString()); });
  _refresh();
  // Queued, so that the focus request runs from the event loop, after construction has finished.
  QMetaObject::invokeMethod(m_search, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}

void ScriptFindDialog::_refresh() {
  m_results->clear();
  const auto found = matches(m_blocks, m_search->text());
  const QFontMetrics metrics(m_results->font());
  for (std::size_t index : found) {
    const ScriptBlock& block = m_blocks[index];
    auto* item = new QListWidgetItem(script_find_dialog::rowText(block.text(), metrics, 440) + u'\n' +
                                     scriptElementTypeLabel(block.type()));
    // The id is stored rather than the row number, because rows are positions in the filtered list
    // and not in the script.
    item->setData(Qt::UserRole, block.id());
    m_results->addItem(item);
  }
  m_results->setVisible(!found.empty());
  m_empty->setVisible(found.empty());
}

}  // namespace qv
