/*
 * Shows a spinner while an asynchronous operation runs and stays open on failure, so the user can
 * retry or go back. run() creates the dialog and awaits its closing; a zero-delay timer calls
 * start(), which resets the widgets and launches attempt(). Success closes with a value, which
 * run() turns into true; the back button closes without one, giving false. Retry enters start()
 * again with the same stored operation.
 */
#include "studio/cover_designer/cover_operation_dialog.h"

#include "platform/core/errors.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace cover_operation_dialog {
namespace {

// An Error supplies its message as a QString; other exceptions have what() read as UTF-8.
QString textOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Error*>(&error)) return own->message();
  return QString::fromUtf8(error.what());
}

}  // namespace
}  // namespace cover_operation_dialog

CoverOperationDialog::CoverOperationDialog(const Theme& theme, const QString& title, Operation operation, QWidget* parent)
    : QuorvantaDialog(theme, title, new QWidget, std::nullopt, 420, parent), m_operation(std::move(operation)) {
  auto* layout = new QVBoxLayout(content());
  auto* working = new QHBoxLayout;
  working->setSpacing(12);
  m_spinner = new BusyRing(theme.accent.isValid() ? theme.accent : theme.interfaceBlue, 22, 3);
  m_spinner->setObjectName(QStringLiteral("cover-operation-spinner"));
  working->addWidget(m_spinner, 0, Qt::AlignTop);
  m_status = new QLabel(QStringLiteral("Working…"));
  m_status->setObjectName(QStringLiteral("cover-operation-status"));
  m_status->setTextFormat(Qt::PlainText);
  m_status->setWordWrap(true);
  m_status->setMaximumWidth(420);
  working->addWidget(m_status, 1);
  layout->addLayout(working);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  m_back = actionButton(QStringLiteral("Back to designer"), [this] { closeWithoutResult(); }, false);
  m_retry = actionButton(QStringLiteral("Retry"), [this] { start(); });
  m_retry->setIcon(materialIcon(QStringLiteral("refresh"), Qt::white, 18));
  row->addWidget(m_back);
  row->addWidget(m_retry);
  layout->addLayout(row);
  setDismissible(false);
  closeButton()->hide();
  m_back->hide();
  m_retry->hide();
  // Started once the dialog is on screen.
  QTimer::singleShot(0, this, [this] { start(); });
}

// Retry stays hidden until attempt() reports a failure, so the button cannot launch a second run
// beside one in progress. The task returned by attempt() is dropped; a QCoro task runs on without
// its handle.
void CoverOperationDialog::start() {
  m_status->setText(QStringLiteral("Working…"));
  m_spinner->show();
  m_back->hide();
  m_retry->hide();
  fitToContent();
  attempt();
}

QCoro::Task<void> CoverOperationDialog::attempt() {
  // The dialog may be destroyed while the operation is suspended. The guarded pointer detects
  // that, and the local copy keeps the callable and its captures alive without m_operation.
  const QPointer<CoverOperationDialog> self(this);
  const Operation operation = m_operation;
  QString failure;
  try {
    QCoro::Task<void> running = operation();
    co_await std::move(running);
  } catch (const std::exception& error) {
    failure = cover_operation_dialog::textOf(error);
  }
  // Members are touched only after this test, since the dialog may be gone or already closed once
  // the await returns.
  if (!self || self->isFinished()) co_return;
  if (failure.isNull()) {
    self->closeWith(QVariant(true));
    co_return;
  }
  self->m_spinner->hide();
  self->m_status->setText(QStringLiteral("The cover operation failed. Your design has not been lost.\n\n") + failure);
  self->m_back->show();
  self->m_retry->show();
  self->fitToContent();
}

void CoverOperationDialog::fitToContent() {
  // The card grows with the failure's text and buttons, and shrinks back while a retry runs. The
  // wrapped text knows its height only once the shown buttons have been laid out: fitted again then.
  const auto refit = [this] {
    if (auto* host = qobject_cast<DialogHost*>(parentWidget()); host && host->topDialog() == this) host->relayout();
  };
  refit();
  QTimer::singleShot(0, this, refit);
}

// Arguments are taken by value because the coroutine can stay suspended past the caller's
// expression, where references to temporaries would dangle.
QCoro::Task<bool> CoverOperationDialog::run(QWidget* anchor, Theme theme, QString title, Operation operation) {
  if (!anchor) co_return false;
  auto* dialog = new CoverOperationDialog(theme, title, std::move(operation));
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> done = co_await std::move(shown);
  co_return done.has_value();
}

}  // namespace qv
