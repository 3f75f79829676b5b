/*
 * Shows a list of tags as chips followed by an input field, and turns typing and clicks into
 * proposed new lists. Adding and removing leave m_tags alone: both build a changed copy and hand
 * it to the callback. The display follows when the owner passes a list back through setTags, which
 * rebuilds the chips. An owner that ignores a report therefore leaves the chips as they were.
 */
#include "studio/world_building/world_node_tag_editor.h"

#include "studio/components/flow_layout.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace qv {

WorldNodeTagEditor::WorldNodeTagEditor(QStringList tags, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), m_tags(std::move(tags)), m_onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("worldNodeTagEditor"));
  m_flow = new FlowLayout(this, 6);
  m_input = new QLineEdit(this);
  m_input->setObjectName(QStringLiteral("tagInput"));
  m_input->setPlaceholderText(QStringLiteral("Add tag…"));
  m_input->setAccessibleName(QStringLiteral("Add tag"));
  m_input->setFixedWidth(110);
  const QColor primary = palette().color(QPalette::Highlight);
  m_input->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #D0D0D0; border-radius: 6px;"
                                        " padding: 2px 6px; } QLineEdit:focus { border-color: %1; }")
                             .arg(cssColor(primary)));
  // The filter sees key presses before the field does, which is what lets eventFilter swallow a
  // comma.
  m_input->installEventFilter(this);
  connect(m_input, &QLineEdit::returnPressed, this, [this] { _addTag(m_input->text()); });
  rebuildChips();
}

void WorldNodeTagEditor::setTags(QStringList tags) {
  // The comparison respects order, so going from "a", "b" to "b", "a" still rebuilds, while an
  // equal list keeps the present chips.
  if (tags == m_tags) return;
  m_tags = std::move(tags);
  rebuildChips();
}

void WorldNodeTagEditor::_addTag(const QString& text) {
  const QString tag = text.trimmed();
  if (tag.isEmpty()) return;
  // The match is exact and case-sensitive: with "Hero" in the list, " Hero " is a duplicate after
  // trimming but "hero" is added.
  if (!m_tags.contains(tag)) {
    QStringList next = m_tags;
    next.append(tag);
    if (m_onChanged) m_onChanged(next);
  }
  m_input->clear();
}

void WorldNodeTagEditor::_removeTag(const QString& tag) {
  QStringList next = m_tags;
  const qsizetype at = next.indexOf(tag);
  if (at >= 0) next.removeAt(at);
  // Runs even when the tag was not found; the reported list then equals m_tags.
  if (m_onChanged) m_onChanged(next);
}

bool WorldNodeTagEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_input && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Comma) {
      QString text = m_input->text();
      // The typed comma has not reached the field yet, so this strips commas that came in another
      // way: a pasted "red,blue" becomes the one tag "redblue".
      text.remove(QLatin1Char(','));
      _addTag(text);
      return true;  // the comma itself never lands in the input
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WorldNodeTagEditor::rebuildChips() {
  for (QWidget* chip : m_chips) {
    m_flow->removeWidget(chip);
    // Deletion has to wait for the event loop: a click on a chip's remove button can lead through
    // the callback and setTags back to here, while that button is still emitting its signal.
    chip->deleteLater();
  }
  m_chips.clear();
  // The field is taken out and added again after the chips so that it stays last. It remains the
  // same widget, so half-typed text survives a rebuild.
  m_flow->removeWidget(m_input);
  const QColor primary = palette().color(QPalette::Highlight);
  for (const QString& tag : m_tags) {
    auto* chip = new QWidget(this);
    chip->setObjectName(QStringLiteral("tagChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#tagChip { background: %1; border-radius: 10px; }").arg(cssColor(primary, 0.15)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(2);
    auto* label = new QLabel(tag, chip);
    row->addWidget(label);
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("removeTag"));
    remove->setAutoRaise(true);
    remove->setIcon(materialIcon(QStringLiteral("close"), primary, 14));
    remove->setToolTip(QStringLiteral("Remove tag"));
    remove->setAccessibleName(QStringLiteral("Remove tag ") + tag);
    connect(remove, &QToolButton::clicked, this, [this, tag] { _removeTag(tag); });
    row->addWidget(remove);
    m_flow->addWidget(chip);
    m_chips.push_back(chip);
  }
  m_flow->addWidget(m_input);
  updateGeometry();
}

}  // namespace qv
