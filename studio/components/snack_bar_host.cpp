/*
 * Shows short messages in a strip that each window holds as one direct child, made on first use.
 * The static calls find the window's host, store the action and the width, and then go through the
 * private show, which cleans the text, restyles and places the strip and starts its timer. The
 * action and width must be set before that, because show decides on the button from m_onAction and
 * place reads m_width. An event filter on the window keeps the strip in position and in front.
 */
#include "studio/components/snack_bar_host.h"

#include "platform/async/clock.h"
#include "studio/theme/quorvanta_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>

#include <utility>

namespace qv {

namespace {
Clock* g_clock = nullptr;
// The clock is looked up for each message, so a ClockScope only affects timers started while it
// lives.
Clock& snackClock() {
  static QtClock processClock;
  return g_clock ? *g_clock : processClock;
}
constexpr int kMaxWidth = 640;
constexpr int kBottomMargin = 24;
}  // namespace

// Cleans only the part after the first ": ". "Error saving scene: qv::DecodeError: bad field"
// becomes "Error saving scene: bad field", while "Error saving scene: std::bad_alloc" has nothing
// left and ends in "an unexpected error".
QString withoutCodeNames(const QString& message) {
  static const QRegularExpression libraryTag(QStringLiteral("\\[json\\.exception\\.[\\w.]+\\]\\s*"));
  // A name with at least one "::", with template arguments, a call's parentheses and a trailing
  // colon taken along.
  static const QRegularExpression qualified(
      QStringLiteral("(?:[A-Za-z_]\\w*)?(?:::~?[A-Za-z_]\\w*(?:<[^<>]*>)?)+(?:\\(\\))?:?\\s*"));
  // Traces of library internals that survive the removals, such as "__n" or "this->size()"; one of
  // them is enough to replace the whole detail.
  static const QRegularExpression internals(QStringLiteral("(?:__\\w|->|\\b_M_)"));
  static const QRegularExpression spaces(QStringLiteral("\\s{2,}"));
  // The part before the first ": " is the studio's own wording ("Error saving scene"); the rest came
  // from the exception.
  const qsizetype split = message.indexOf(QStringLiteral(": "));
  const QString lead = split < 0 ? QString() : message.left(split + 2);
  QString detail = split < 0 ? message : message.mid(split + 2);
  // Text without either kind of name is returned exactly as given, spacing included.
  if (!detail.contains(QStringLiteral("::")) && !detail.contains(QStringLiteral("[json.exception."))) return message;
  detail.remove(libraryTag);
  detail.remove(qualified);
  detail.replace(spaces, QStringLiteral(" "));
  detail = detail.trimmed();
  while (detail.startsWith(QLatin1Char(':'))) detail = detail.mid(1).trimmed();
  if (detail.isEmpty() || detail.contains(internals)) detail = QStringLiteral("an unexpected error");
  return lead + detail;
}

// Scopes must end in the reverse order of their creation, since each puts back the pointer it
// found.
SnackBarHost::ClockScope::ClockScope(Clock* clock) : m_previous(std::exchange(g_clock, clock)) {}

SnackBarHost::ClockScope::~ClockScope() { g_clock = m_previous; }

SnackBarHost* SnackBarHost::of(QWidget* anyWidget) {
  QWidget* window = anyWidget->window();
  if (auto* existing = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new SnackBarHost(window);
}

void SnackBarHost::showMessage(QWidget* anyWidget, const QString& text, std::chrono::milliseconds duration,
                               const QString& tone, int width) {
  SnackBarHost* host = of(anyWidget);
  // Without this the button and handler of an earlier showAction would appear beside the new text.
  host->m_onAction = nullptr;
  host->m_width = width;
  host->show(text, duration, tone);
}

void SnackBarHost::showAction(QWidget* anyWidget, const QString& text, const QString& actionLabel,
                              std::function<void()> onAction, std::chrono::milliseconds duration, bool sticky) {
  SnackBarHost* host = of(anyWidget);
  host->m_onAction = std::move(onAction);
  host->m_action->setText(actionLabel);
  host->m_width = 0;
  host->show(text, duration, {}, sticky);
}

void SnackBarHost::setTheme(QWidget* anyWidget, const Theme& theme) {
  SnackBarHost* host = of(anyWidget);
  host->m_theme = theme;
  if (host->isVisible()) host->place();
}

void SnackBarHost::hideCurrent(QWidget* anyWidget) {
  QWidget* window = anyWidget->window();
  // Looks the host up directly instead of calling of(), so that hiding never creates one.
  if (auto* host = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) {
    host->m_timer.reset();
    host->hide();
  }
}

QString SnackBarHost::currentAction() const {
  // The button keeps its last label while hidden, so its own visibility is checked before the text
  // is trusted.
  return isVisible() && m_action->isVisibleTo(this) ? m_action->text() : QString();
}

void SnackBarHost::triggerAction() {
  if (!isVisible() || !m_onAction) return;
  // The handler is moved out and the strip cleared before the call, because the action may show a
  // new message whose handler and timer must not be wiped afterwards.
  auto action = std::move(m_onAction);
  m_onAction = nullptr;
  m_timer.reset();
  hide();
  action();
}

SnackBarHost::SnackBarHost(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("snackBar"));
  followScopedStyleSheet(this);  // the rules for the message's text
  setAttribute(Qt::WA_StyledBackground, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("snackBarText"));
  m_label->setTextFormat(Qt::PlainText);  // error texts come from the server
  m_label->setWordWrap(true);
  row->addWidget(m_label, 1);
  m_action = new QPushButton(this);
  m_action->setObjectName(QStringLiteral("snackBarAction"));
  m_action->setFlat(true);
  m_action->setCursor(Qt::PointingHandCursor);
  m_action->hide();
  connect(m_action, &QPushButton::clicked, this, [this] { triggerAction(); });
  row->addWidget(m_action);
  window->installEventFilter(this);
  // An explicit hide keeps Qt from showing the empty strip together with its window.
  hide();
}

SnackBarHost::~SnackBarHost() = default;

QString SnackBarHost::currentText() const { return isVisible() ? m_label->text() : QString(); }

void SnackBarHost::show(const QString& text, std::chrono::milliseconds duration, const QString& tone, bool sticky) {
  m_action->setVisible(bool(m_onAction));
  setProperty("tone", tone);
  // Style sheet rules that depend on a property are not evaluated again when it changes, so the
  // strip is repolished.
  style()->unpolish(this);
  style()->polish(this);
  m_label->setText(withoutCodeNames(text));
  place();
  QWidget::show();
  raise();
  if (sticky) m_timer.reset();
  else m_timer = snackClock().singleShot(duration, [this] { hide(); });
}

void SnackBarHost::place() {
  QWidget* window = parentWidget();
  // Keeps 32 pixels of the window free: in one 500 wide the strip gets at most 468. A message's
  // own width is not scaled by the theme.
  const int width = qMin(m_width > 0 ? m_width : m_theme.scaled(kMaxWidth), window->width() - 32);
  setFixedWidth(qMax(0, width));
  // The width is fixed first because the wrapped text's height depends on it, and the move needs
  // that height.
  adjustSize();
  move((window->width() - this->width()) / 2, window->height() - height() - kBottomMargin);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  // A child added later would be stacked above the strip.
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
