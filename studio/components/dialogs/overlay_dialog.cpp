#include "studio/components/dialogs/overlay_dialog.h"

#include "studio/components/dialogs/dialog_host.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace qv {

OverlayDialog::OverlayDialog(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
}

OverlayDialog::~OverlayDialog() {
  // Whoever awaits this dialog must not wait forever when it goes away unanswered.
  if (!m_finished) {
    m_finished = true;
    emit finished(std::nullopt);
  }
}

void OverlayDialog::closeWith(QVariant result) { finish(std::move(result)); }

void OverlayDialog::closeWithoutResult() { finish(std::nullopt); }

void OverlayDialog::finish(std::optional<QVariant> result) {
  if (m_finished) return;
  m_finished = true;
  hide();
  emit finished(std::move(result));
  deleteLater();
}

void OverlayDialog::fitTo(const QSize& window) {
  const QSize hint = sizeHint();
  resize(qMin(hint.width(), window.width()), qMin(hint.height(), window.height()));
}

QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, OverlayDialog* dialog) {
  QPointer<OverlayDialog> guard(dialog);
  DialogHost::of(anchor)->push(dialog);
  if (!guard || guard->isFinished()) co_return std::nullopt;
  const std::optional<QVariant> result = co_await qCoro(dialog, &OverlayDialog::finished);
  co_return result;
}

}  // namespace qv
