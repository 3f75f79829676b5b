/*
 * Asks for a name and a type in a dialog and hands both back as one value. show() opens the dialog
 * and waits; onSubmit() packs the trimmed name and the type's number into a string list, which
 * show() unpacks into the result. setType() keeps m_type, the placeholder, the icon and the combo
 * box in step, whether the change comes from the user or from code.
 */
#include "studio/planning/world/new_world_node_dialog.h"

#include "studio/planning/world/world_node_type_style.h"
#include "studio/theme/material_icons.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace {

QColor fieldIconColor() { return QColor(0x6B, 0x6B, 0x7B); }

}  // namespace

NewWorldNodeDialog::NewWorldNodeDialog(state::Ref& ref, WorldNodeType initialType, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Node"), 450, parent), m_type(initialType) {
  m_name = addField(QStringLiteral("Name"), QStringLiteral("e.g., ") + worldNodeTypeLabel(m_type),
                    worldNodeTypeIcon(m_type, fieldIconColor()));
  m_name->setObjectName(QStringLiteral("nodeName"));
  m_name->setRule(requiredText());
  // The icon passed to addField() is picked up as the line edit's first action. Without one,
  // m_nameIcon stays null and setType() leaves the icon alone.
  const QList<QAction*> actions = m_name->edit()->actions();
  if (!actions.isEmpty()) m_nameIcon = actions.first();

  m_typeChoice = new QComboBox(this);
  m_typeChoice->setObjectName(QStringLiteral("nodeType"));
  m_typeChoice->setAccessibleName(QStringLiteral("Type"));
  for (const WorldNodeTypeStyle& style : worldNodeTypeStyles()) {
    m_typeChoice->addItem(worldNodeTypeIcon(style.type, QColor::fromRgb(style.color)), QString::fromLatin1(style.label),
                          int(style.type));
  }
  // Selected before the signal is connected, so the first choice does not run setType().
  m_typeChoice->setCurrentIndex(m_typeChoice->findData(int(m_type)));
  connect(m_typeChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) setType(WorldNodeType(m_typeChoice->itemData(index).toInt()));
  });
  form()->addWidget(labelledChoice(QStringLiteral("Type"), m_typeChoice, this));
  disableWhileBusy(m_typeChoice);
  addActions(QStringLiteral("Create"), true);
  focusOnOpen(m_name->edit());
}

void NewWorldNodeDialog::setType(WorldNodeType type) {
  m_type = type;
  m_name->edit()->setPlaceholderText(QStringLiteral("e.g., ") + worldNodeTypeLabel(type));
  if (m_nameIcon) m_nameIcon->setIcon(worldNodeTypeIcon(type, fieldIconColor()));
  const int index = m_typeChoice->findData(int(type));
  // Changing the index calls setType() again through the signal; on that second pass the indexes
  // are equal, which ends the loop.
  if (index != m_typeChoice->currentIndex()) m_typeChoice->setCurrentIndex(index);
}

void NewWorldNodeDialog::onSubmit() {
  closeWith(QVariant::fromValue(QStringList{m_name->trimmed(), QString::number(int(m_type))}));
}

QCoro::Task<std::optional<NewWorldNodeResult>> NewWorldNodeDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                        WorldNodeType initialType) {
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, new NewWorldNodeDialog(*ref, initialType));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  const QStringList parts = answer->toStringList();
  // Checked before indexing, since both parts are read below.
  if (parts.size() != 2) co_return std::nullopt;
  co_return NewWorldNodeResult{parts[0], WorldNodeType(parts[1].toInt())};
}

}  // namespace qv
