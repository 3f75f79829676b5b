#pragma once

// Creating a project and changing a project's name and type. Both resolve to true after the write
// and to nothing when dismissed.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/project_type.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

class QComboBox;

namespace qv {

// The label of a project type in the type choice.
QString projectTypeLabel(ProjectType type);

class NewProjectDialog : public EntityDialog {
  Q_OBJECT
 public:
  explicit NewProjectDialog(state::Ref& ref, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref);

  EntityTextField* nameField() const { return m_name; }
  QComboBox* typeChoice() const { return m_type; }

 protected:
  void onSubmit() override;

 private:
  EntityTextField* m_name;
  QComboBox* m_type;
};

class EditProjectDialog : public EntityDialog {
  Q_OBJECT
 public:
  EditProjectDialog(state::Ref& ref, Project project, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Project project);

  EntityTextField* nameField() const { return m_name; }
  QComboBox* typeChoice() const { return m_type; }

 protected:
  void onSubmit() override;

 private:
  Project m_project;
  EntityTextField* m_name;
  QComboBox* m_type;
};

}  // namespace qv
