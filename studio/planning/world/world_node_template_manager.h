#pragma once

// The templates of a project's world nodes: the manager lists, creates, edits, clones and deletes
// them (reloading its list itself after each change); the template editor creates or edits one,
// working on copies of its fields so nothing changes until it is saved.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_template_field.h"
#include "client/protocol/definitions/world_node_type.h"
#endif
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}

class TemplateEditorDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  TemplateEditorDialog(state::Ref& ref, Uuid projectId, std::optional<WorldNodeTemplate> nodeTemplate,
                       std::optional<WorldNodeType> initialType, QWidget* parent = nullptr);
  // True after a save; false when cancelled or dismissed.
  static QCoro::Task<bool> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                std::optional<WorldNodeTemplate> nodeTemplate, std::optional<WorldNodeType> initialType);

  // The key a typed internal name is stored under: lower-cased, every space made "_".
  static QString internalName(const QString& typed);
  // "field_" and the smallest number no field of `fields` is named with yet.
  static QString nextFieldName(const std::vector<WorldNodeTemplateField>& fields);

  QLineEdit* nameEdit() const { return m_name; }
  QComboBox* typeChoice() const { return m_typeChoice; }
  WorldNodeType selectedType() const { return m_selectedType; }
  const std::vector<WorldNodeTemplateField>& fields() const { return m_fields; }
  // The inputs of the field cards, in field order.
  std::vector<QWidget*> fieldCards() const;

  void addField();
  void removeField(int index);
  // Validates the name ("Required" when empty) and saves; closes with true after a successful save.
  void save();
  // The template a save sends.
  WorldNodeTemplate buildTemplate() const;

 private:
  void rebuildFieldCards();
  static QCoro::Task<void> _save(QPointer<TemplateEditorDialog> self, std::shared_ptr<state::Ref> ref,
                                 WorldNodeTemplate nodeTemplate);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  std::optional<WorldNodeTemplate> m_template;
  WorldNodeType m_selectedType;
  std::vector<WorldNodeTemplateField> m_fields;
  QLineEdit* m_name;
  QLabel* m_nameError;
  QComboBox* m_typeChoice;
  QVBoxLayout* m_fieldList;
  std::vector<QWidget*> m_cards;
  bool m_saving = false;
};

class WorldNodeTemplateManager : public QuorvantaDialog {
  Q_OBJECT
 public:
  WorldNodeTemplateManager(state::Ref& ref, Uuid projectId, std::optional<WorldNodeType> nodeType,
                           QWidget* parent = nullptr);
  // Shows the manager and waits until it closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, Uuid projectId, std::optional<WorldNodeType> nodeType);

  // "World Node Templates", or "<type label> Templates" with a filter.
  static QString titleFor(std::optional<WorldNodeType> nodeType);
  // The type's label, " • ", the number of fields and " fields".
  static QString rowLine(const WorldNodeTemplate& nodeTemplate);
  // A new template of the project named "Copy of <name>", with copies of the fields.
  static WorldNodeTemplate cloneOf(const WorldNodeTemplate& nodeTemplate, Uuid projectId);
  // Every template without a filter or with "Show all types"; else those of the filter's type.
  static std::vector<WorldNodeTemplate> shownOf(const std::vector<WorldNodeTemplate>& all,
                                                std::optional<WorldNodeType> nodeType, bool showAll);

  bool isLoading() const { return m_loading; }
  const std::vector<WorldNodeTemplate>& shown() const { return m_shown; }
  QCheckBox* showAllBox() const { return m_showAll; }
  QWidget* list() const { return m_list; }

  void reload();
  void clone(const WorldNodeTemplate& nodeTemplate);
  void remove(const WorldNodeTemplate& nodeTemplate);
  void edit(std::optional<WorldNodeTemplate> nodeTemplate);

 private:
  void setShowAll(bool showAll);
  void rebuildRows();
  static QCoro::Task<void> _reload(QPointer<WorldNodeTemplateManager> self, std::shared_ptr<state::Ref> ref);
  static QCoro::Task<void> _clone(QPointer<WorldNodeTemplateManager> self, std::shared_ptr<state::Ref> ref,
                                  WorldNodeTemplate copy);
  static QCoro::Task<void> _remove(QPointer<WorldNodeTemplateManager> self, std::shared_ptr<state::Ref> ref,
                                   WorldNodeTemplate nodeTemplate);
  static QCoro::Task<void> _edit(QPointer<WorldNodeTemplateManager> self, std::shared_ptr<state::Ref> ref,
                                 std::optional<WorldNodeTemplate> nodeTemplate);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  std::optional<WorldNodeType> m_nodeType;
  bool m_loading = true;
  bool m_showAllTypes = false;
  std::vector<WorldNodeTemplate> m_all;
  std::vector<WorldNodeTemplate> m_shown;
  QWidget* m_list;
  QVBoxLayout* m_rows;
  QCheckBox* m_showAll = nullptr;
};

}  // namespace qv
