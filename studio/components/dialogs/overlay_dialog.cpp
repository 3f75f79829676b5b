#include "studio/components/dialogs/overlay_dialog.h"

#include <QPainter>

#include <utility>

namespace qv {

OverlayDialog::OverlayDialog(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
}

OverlayDialog::~OverlayDialog() {
  // Whoever awaits this dialog must not wait forever when it goes away unanswered. By now the subclass's
  // part of the dialog is gone, so the farewell reaches only listeners outside it: a connection made
  // with the dialog or one of its own widgets as the receiver would run on a half-destroyed dialog.
  if (!m_finished) {
    m_finished = true;
    disconnect(this, &OverlayDialog::finished, this, nullptr);
    for (QObject* part : findChildren<QObject*>()) disconnect(this, &OverlayDialog::finished, part, nullptr);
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

void paintDialogCard(QWidget* dialog, int radius) {
  QPainter p(dialog);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0, 20), 1));
  p.setBrush(QColor(0xFFEDEEF8));
  p.drawRoundedRect(QRectF(dialog->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace qv
