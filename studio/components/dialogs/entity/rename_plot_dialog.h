#pragma once

// The Rename Plot dialog: writes the plot with its new name through PlotActions.updatePlot (offline
// the write is queued and the dialog still closes at once). True after the write; false for Cancel
// or a name equal to the current one (letter case counts); nothing when dismissed.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/plot.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

namespace qv {

class RenamePlotDialog : public EntityDialog {
  Q_OBJECT
 public:
  RenamePlotDialog(state::Ref& ref, Plot plot, Uuid projectId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Plot plot, Uuid projectId);

  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  static QCoro::Task<QVariant> _write(std::shared_ptr<state::Ref> ref, Plot plot, Uuid projectId);

  Plot m_plot;
  Uuid m_projectId;
  EntityTextField* m_name;
};

}  // namespace qv
