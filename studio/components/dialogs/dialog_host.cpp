/*
 * Keeps a window's open dialogs as a stack and shows the last unfinished one, centred. push hides
 * the others; when a dialog finishes, onFinished drops it and brings back the one below, or hides
 * the whole layer. Window resizes arrive through an event filter, while presses and keys that a
 * dialog leaves unhandled pass up to the host as its parent.
 */
#include "studio/components/dialogs/dialog_host.h"

#include "studio/components/dialogs/overlay_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qv {

DialogHost* DialogHost::of(QWidget* anyWidget) {
  QWidget* window = anyWidget->window();
  // Looks at direct children only, so a host belonging to another window nested deeper in this one
  // is not taken for this window's.
  if (auto* existing = window->findChild<DialogHost*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new DialogHost(window);
}

DialogHost::DialogHost(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("dialogHost"));
  setFocusPolicy(Qt::StrongFocus);
  window->installEventFilter(this);
  hide();
}

// Dialogs still open when the window goes are deleted as children after this host's members are gone;
// their farewell must not reach it (whoever awaits them still hears it).
DialogHost::~DialogHost() {
  for (const auto& dialog : m_dialogs) {
    if (dialog) disconnect(dialog, nullptr, this, nullptr);
  }
}

void DialogHost::push(OverlayDialog* dialog) {
  // Makes the host the dialog's owner. setParent also hides a widget, so the dialog needs the
  // explicit show below.
  dialog->setParent(this);
  m_dialogs.emplace_back(dialog);
  connect(dialog, &OverlayDialog::finished, this, [this, dialog] { onFinished(dialog); });
  // The event filter reacts only to later resizes, so the present size has to be taken here.
  setGeometry(parentWidget()->rect());
  show();
  raise();
  for (const auto& d : m_dialogs) {
    if (d && d != dialog) d->hide();
  }
  dialog->show();
  relayout();
  dialog->setFocus();
  // In a dialog with nothing else in its focus chain the next widget lies outside it; the ancestor
  // check then leaves the focus on the dialog itself.
  if (QWidget* first = dialog->nextInFocusChain(); first && dialog->isAncestorOf(first)) first->setFocus();
  // Runs that drive the built studio from outside wait for these lines, as for "Home page shown".
  qInfo("Dialog shown");
}

OverlayDialog* DialogHost::topDialog() const {
  for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it) {
    if (*it && !(*it)->isFinished()) return *it;
  }
  return nullptr;
}

int DialogHost::openCount() const {
  int n = 0;
  for (const auto& d : m_dialogs) n += d && !d->isFinished();
  return n;
}

void DialogHost::onFinished(OverlayDialog* dialog) {
  // Also clears entries whose dialog was deleted, which QPointer has turned to null.
  std::erase_if(m_dialogs, [dialog](const QPointer<OverlayDialog>& d) { return !d || d == dialog; });
  qInfo("Dialog closed");
  if (OverlayDialog* top = topDialog()) {
    top->show();
    relayout();
    top->setFocus();
  } else {
    hide();
  }
}

void DialogHost::relayout() {
  if (OverlayDialog* top = topDialog()) {
    top->fitTo(size());
    top->move((width() - top->width()) / 2, (height() - top->height()) / 2);
  }
  update();
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

void DialogHost::mousePressEvent(QMouseEvent* event) {
  OverlayDialog* top = topDialog();
  // geometry() is relative to the dialog's parent, this host, so it compares directly with the
  // press position.
  if (top && !top->geometry().contains(event->position().toPoint()) && top->isDismissible()) {
    top->closeWithoutResult();
  }
  event->accept();
}

void DialogHost::keyPressEvent(QKeyEvent* event) {
  OverlayDialog* top = topDialog();
  if (event->key() == Qt::Key_Escape && top && top->isDismissible()) top->closeWithoutResult();
  event->accept();  // nothing behind a modal dialog hears keys
}

void DialogHost::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 82));
}

}  // namespace qv
