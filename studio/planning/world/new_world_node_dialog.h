#pragma once

// Asks the name and type of a new world node and answers them; creates nothing itself. Every type,
// folder included, is offered.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/world_node_type.h"
#endif
#include "studio/components/dialogs/entity/entity_dialog.h"

class QAction;

namespace qv {

struct NewWorldNodeResult {
  QString name;  // trimmed
  WorldNodeType type = WorldNodeType::character;
};

class NewWorldNodeDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewWorldNodeDialog(state::Ref& ref, WorldNodeType initialType, QWidget* parent = nullptr);
  // The name and type, or nothing when cancelled or dismissed.
  static QCoro::Task<std::optional<NewWorldNodeResult>> show(QWidget* anchor, state::SharedRef ref,
                                                             WorldNodeType initialType);

  EntityTextField* nameField() const { return m_name; }
  QComboBox* typeChoice() const { return m_typeChoice; }
  WorldNodeType type() const { return m_type; }
  void setType(WorldNodeType type);

 protected:
  void onSubmit() override;

 private:
  WorldNodeType m_type;
  EntityTextField* m_name;
  QAction* m_nameIcon = nullptr;
  QComboBox* m_typeChoice;
};

}  // namespace qv
