/*
 * Builds a two-button question on the base dialog and turns its outcome into a bool. The
 * constructor finds the buttons it handed to the base and connects their closing; askWith shows
 * the dialog and awaits the answer. The plain run and ask differ only in the destructive flag, and
 * the run that takes an action awaits it after a yes.
 */
#include "studio/components/dialogs/confirm_delete_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

QLabel* confirmMessageLabel(const QString& message) {
  auto* label = new QLabel(message);
  label->setTextFormat(Qt::PlainText);  // the message may quote a title the user typed
  label->setWordWrap(true);
  return label;
}

}  // namespace

ConfirmDeleteDialog::ConfirmDeleteDialog(const Theme& theme, const QString& title, const QString& message,
                                         const QString& confirmLabel, QWidget* parent, bool destructive)
    : QuorvantaDialog(theme, title, confirmMessageLabel(message),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(confirmLabel, [] {}, true)},
                      450, parent) {
  setObjectName(QStringLiteral("confirmDeleteDialog"));
  // The buttons are made in the base constructor's arguments, before this class's members exist,
  // so they get empty callbacks there and are found again here by their "actionKind" property.
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* b : buttons) {
    if (b->property("actionKind").toString() == u"primary") m_confirm = b;
    if (b->property("actionKind").toString() == u"secondary") m_cancel = b;
  }
  if (m_confirm) {
    if (destructive) {
      m_confirm->setProperty("danger", true);
      m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: #8A4A4A; color: white; border: none;"
                                              " border-radius: 8px; padding: 14px 24px; font-weight: 700; }"));
    }
    connect(m_confirm, &QPushButton::clicked, this, [this] { closeWith(true); });
  }
  // Closing without a result leaves the awaited answer empty, which askWith reads as no.
  if (m_cancel) connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
}

namespace {

// The arguments are taken by value because the coroutine is suspended while the question is open,
// and references could outlive what they refer to.
QCoro::Task<bool> askWith(Theme theme, QWidget* anchor, QString title, QString message, QString confirmLabel,
                          bool destructive) {
  // With no anchor nothing can be asked, so the answer is no, and a run with an action does not
  // call it.
  if (!anchor) co_return false;
  auto* dialog = new ConfirmDeleteDialog(theme, title, message, confirmLabel, nullptr, destructive);
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  co_return answer.has_value() && answer->toBool();
}

}  // namespace

QCoro::Task<bool> ConfirmDeleteDialog::run(Theme theme, QWidget* anchor, QString title, QString message,
                                           QString confirmLabel) {
  return askWith(std::move(theme), anchor, std::move(title), std::move(message), std::move(confirmLabel), true);
}

QCoro::Task<bool> ConfirmDeleteDialog::ask(Theme theme, QWidget* anchor, QString title, QString message,
                                           QString confirmLabel) {
  return askWith(std::move(theme), anchor, std::move(title), std::move(message), std::move(confirmLabel), false);
}

}  // namespace qv

namespace qv {

QCoro::Task<bool> ConfirmDeleteDialog::run(Theme theme, QWidget* anchor, std::function<QCoro::Task<void>()> action,
                                           QString title, QString message, QString confirmLabel) {
  QCoro::Task<bool> asking =
      run(std::move(theme), anchor, std::move(title), std::move(message), std::move(confirmLabel));
  if (!co_await std::move(asking)) co_return false;
  // An empty action is allowed: the yes alone then gives true.
  if (action) co_await action();
  co_return true;
}

}  // namespace qv
