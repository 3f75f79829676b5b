/*
 * Edits a copy of a plot: the name field starts from the plot's name, onSubmit puts the new name
 * on a copy, and _write sends the whole record to PlotActions, answering true once that succeeds.
 */
#include "studio/components/dialogs/entity/rename_plot_dialog.h"

#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/providers/plot_actions.h"

#include <QLineEdit>

namespace qv {

RenamePlotDialog::RenamePlotDialog(state::Ref& ref, Plot plot, Uuid projectId, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Rename Plot"), 450, parent), m_plot(std::move(plot)), m_projectId(projectId) {
  setObjectName(QStringLiteral("renamePlotDialog"));
  m_name = addField(QStringLiteral("Plot Name"), QStringLiteral("e.g., Main Story Arc"),
                    entityFieldIcon(theme(), QStringLiteral("schema")), m_plot.name);
  m_name->setRule(requiredText());
  addActions(QStringLiteral("Rename"), false, CancelResult::falseValue);
  focusOnOpen(m_name->edit());
}

void RenamePlotDialog::onSubmit() {
  const QString name = m_name->trimmed();
  // The trimmed input is compared with the stored name, so "Main " typed over "Main" closes with
  // false and writes nothing.
  if (name == m_plot.name) {
    closeWith(false);
    return;
  }
  // A copy carries the new name; the plot the dialog was given stays as it was until the write is done.
  Plot renamed = m_plot;
  renamed.name = name;
  runWrite(QStringLiteral("Error renaming plot: "), _write(sharedRef(), std::move(renamed), m_projectId));
}

QCoro::Task<QVariant> RenamePlotDialog::_write(std::shared_ptr<state::Ref> ref, Plot plot, Uuid projectId) {
  // The ref parameter is a shared pointer held in the coroutine's frame, so *ref stays valid while
  // the update is suspended.
  auto write = PlotActions::updatePlot(*ref, projectId, std::move(plot));
  co_await std::move(write);
  co_return QVariant(true);
}

QCoro::Task<std::optional<bool>> RenamePlotDialog::show(QWidget* anchor, state::SharedRef ref, Plot plot, Uuid projectId) {
  return showEntityDialogForBool(anchor, new RenamePlotDialog(*ref, std::move(plot), projectId));
}

}  // namespace qv
