#pragma once

// The New Plot dialog: a name, an optional description and a structure template, handed back to the
// opener, which creates the plot (and reports a failure) itself. The dialog writes nothing.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/new_plot_request.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;

namespace qv {

struct NewPlotDialogResult {
  QString name;                        // trimmed, never empty
  std::optional<QString> description;  // trimmed; none when empty
  QString structureTemplate = QStringLiteral("threeAct");
  bool operator==(const NewPlotDialogResult&) const = default;
};

class NewPlotDialog : public EntityDialog {
  Q_OBJECT
 public:
  explicit NewPlotDialog(state::Ref& ref, QWidget* parent = nullptr);

  // The result, or nothing when the dialog was cancelled or dismissed.
  static QCoro::Task<std::optional<NewPlotDialogResult>> show(QWidget* anchor, state::SharedRef ref);
  // The request that creates the plot of `result` in the project; no book and no colour.
  static NewPlotRequest toRequest(Uuid projectId, const NewPlotDialogResult& result);
  // The templates offered, in order: key and label.
  static const std::vector<std::pair<QString, QString>>& templates();

  EntityTextField* nameField() const { return m_name; }
  EntityTextField* descriptionField() const { return m_description; }
  QComboBox* templateChoice() const { return m_template; }

 protected:
  void onSubmit() override;

 private:
  EntityTextField* m_name;
  EntityTextField* m_description;
  QComboBox* m_template;
};

}  // namespace qv
