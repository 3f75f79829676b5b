/*
 * Collects a plot's name, description and template in a form and hands them back to the coroutine
 * awaiting show. Submitting packs the fields into a QVariantMap, the dialog closes with it, and
 * show unpacks it into a typed result that toRequest can turn into a request. The map's keys are
 * written in one method and read in another, so renaming one means changing both.
 */
#include "studio/components/dialogs/entity/new_plot_dialog.h"

#include "studio/components/dialogs/entity/manuscript_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantMap>

namespace qv {

NewPlotDialog::NewPlotDialog(state::Ref& ref, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("New Plot"), 450, parent) {
  setObjectName(QStringLiteral("newPlotDialog"));
  // Enter in the name moves on to the description; only "Create Plot" creates.
  m_name = addField(QStringLiteral("Plot Name"), QStringLiteral("e.g., Three-Act Skeleton or Romance Subplot"),
                    entityFieldIcon(theme(), QStringLiteral("schema")), {}, false);
  m_name->setRule(requiredText());
  m_description = addField(QStringLiteral("Description (optional)"),
                           QStringLiteral("Short description of what this plot tracks"),
                           entityFieldIcon(theme(), QStringLiteral("notes")), {}, false);
  m_template = new QComboBox;
  m_template->setObjectName(QStringLiteral("templateChoice"));
  // The key travels as item data beside the visible label, and onSubmit reads that data, so a
  // label can be reworded without changing what is submitted.
  for (const auto& [key, label] : templates()) m_template->addItem(label, key);
  m_template->setCurrentIndex(0);
  form()->addWidget(labelledChoice(QStringLiteral("Template"), m_template, content()));
  // The combo box is also the connection's context object, so the connection ends with it and the
  // captured pointer is not used after its destruction.
  connect(m_description->edit(), &QLineEdit::returnPressed, m_template, [t = m_template] { t->setFocus(); });
  addActions(QStringLiteral("Create Plot"), true);
  focusOnOpen(m_name->edit());
}

const std::vector<std::pair<QString, QString>>& NewPlotDialog::templates() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::pair<QString, QString>> list{
      {QStringLiteral("threeAct"), QStringLiteral("Three-Act Structure")},
      {QStringLiteral("saveTheCat"), QStringLiteral("Save the Cat")},
      {QStringLiteral("herosJourney"), QStringLiteral("Hero's Journey")},
      {QStringLiteral("custom"), QStringLiteral("Custom (no preset beats)")},
  };
  return list;
}

void NewPlotDialog::onSubmit() {
  QVariantMap result;
  result.insert(QStringLiteral("name"), m_name->trimmed());
  const QString description = m_description->trimmed();
  // The key is left out for a blank description: three spaces trim to nothing, no entry is
  // written, and show leaves the optional unset instead of holding an empty string.
  if (!description.isEmpty()) result.insert(QStringLiteral("description"), description);
  result.insert(QStringLiteral("structureTemplate"), m_template->currentData().toString());
  closeWith(result);
}

QCoro::Task<std::optional<NewPlotDialogResult>> NewPlotDialog::show(QWidget* anchor, state::SharedRef ref) {
  auto shown = showEntityDialog(anchor, new NewPlotDialog(*ref));
  const std::optional<QVariant> answer = co_await std::move(shown);
  // No answer means the dialog was dismissed. An answer of another type than the map from onSubmit
  // is treated the same way.
  if (!answer || answer->typeId() != QMetaType::QVariantMap) co_return std::nullopt;
  const QVariantMap map = answer->toMap();
  NewPlotDialogResult result;
  result.name = map.value(QStringLiteral("name")).toString();
  if (map.contains(QStringLiteral("description")))
    result.description = map.value(QStringLiteral("description")).toString();
  result.structureTemplate = map.value(QStringLiteral("structureTemplate")).toString();
  co_return result;
}

NewPlotRequest NewPlotDialog::toRequest(Uuid projectId, const NewPlotDialogResult& result) {
  // Value initialisation leaves the fields not assigned below at their defaults.
  NewPlotRequest request{};
  request.projectId = projectId;
  request.name = result.name;
  request.description = result.description;
  request.structureTemplate = result.structureTemplate;
  return request;
}

}  // namespace qv
