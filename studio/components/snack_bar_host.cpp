#include "studio/components/snack_bar_host.h"

#include "platform/async/clock.h"
#include "studio/theme/quorvanta_colors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace qv {

namespace {
Clock* g_clock = nullptr;
Clock& snackClock() {
  static QtClock processClock;
  return g_clock ? *g_clock : processClock;
}
constexpr int kMaxWidth = 640;
constexpr int kBottomMargin = 24;
}  // namespace

void SnackBarHost::setClock(Clock* clock) { g_clock = clock; }

SnackBarHost* SnackBarHost::of(QWidget* anyWidget) {
  QWidget* window = anyWidget->window();
  if (auto* existing = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new SnackBarHost(window);
}

void SnackBarHost::showMessage(QWidget* anyWidget, const QString& text, std::chrono::milliseconds duration,
                               const QString& tone) {
  of(anyWidget)->show(text, duration, tone);
}

SnackBarHost::SnackBarHost(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("snackBar"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("snackBarText"));
  m_label->setTextFormat(Qt::PlainText);  // error texts come from the server
  m_label->setWordWrap(true);
  row->addWidget(m_label);
  window->installEventFilter(this);
  hide();
}

SnackBarHost::~SnackBarHost() = default;

QString SnackBarHost::currentText() const { return isVisible() ? m_label->text() : QString(); }

void SnackBarHost::show(const QString& text, std::chrono::milliseconds duration, const QString& tone) {
  setProperty("tone", tone);
  style()->unpolish(this);
  style()->polish(this);
  m_label->setText(text);
  place();
  QWidget::show();
  raise();
  m_timer = snackClock().singleShot(duration, [this] { hide(); });
}

void SnackBarHost::place() {
  QWidget* window = parentWidget();
  const int width = qMin(scaled(kMaxWidth), window->width() - 32);
  setFixedWidth(qMax(0, width));
  adjustSize();
  move((window->width() - this->width()) / 2, window->height() - height() - kBottomMargin);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
