/*
 * Builds the small widgets, texts and two-pane layout that tool screens are assembled from. The
 * free functions keep no state: they create Qt objects and return raw pointers whose lifetime is
 * governed by the parent or layout they are put in. toolPanes and layoutToolPanes form a pair,
 * because the second climbs from the body through the nesting that the first built. HoverTile is
 * the one stateful piece: pointer and focus events show or hide its action row and are passed on
 * through an optional callback.
 */
#include "studio/tools/tool_screen_parts.h"

#include "client/protocol/remote_call_exception.h"
#include "platform/async/user_action.h"
#include "platform/core/timestamp.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

// Rethrows the stored exception so that the catch clauses can sort it by type. `error` must hold
// an exception, since rethrowing a null pointer is undefined.
QString toolFailureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const RemoteCallException&) {
    return describeException(error);
  } catch (const ServerException&) {
    return describeException(error);
  } catch (const CallTimeoutError&) {
    return describeException(error);
  } catch (...) {
    // Anything else lands here, including thrown objects that do not derive from std::exception.
    return userFailureText(QStringLiteral("Exception: "), error);
  }
}

// The returned row belongs to no layout yet, so the caller has to add it to one. `onBack` must
// hold a callable, because the click runs it without a check.
QHBoxLayout* toolHeader(const Theme& theme, QWidget* parent, const QString& title, std::function<void()> onBack, QToolButton** backButton) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* back = new QToolButton(parent);
  back->setObjectName(QStringLiteral("toolBackButton"));
  back->setIcon(materialIcon(QStringLiteral("arrow_back"), theme.ink, 22));
  back->setToolTip(QStringLiteral("Back"));
  back->setAccessibleName(QStringLiteral("Back"));
  back->setAutoRaise(true);
  // With `parent` as the context object, the connection ends when the parent is destroyed, so the
  // callback cannot run after that.
  QObject::connect(back, &QToolButton::clicked, parent, [onBack = std::move(onBack)] { onBack(); });
  row->addWidget(back);
  auto* heading = new QLabel(title, parent);
  heading->setObjectName(QStringLiteral("toolTitle"));
  heading->setTextFormat(Qt::PlainText);
  QFont font(headingFontFamily());
  font.setBold(true);
  font.setPixelSize(theme.scaled(22));
  heading->setFont(font);
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink)));
  row->addWidget(heading);
  if (backButton) *backButton = back;
  return row;
}

QLabel* plainLabel(const QString& text, QWidget* parent, bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

QWidget* toolDivider(const Theme& theme, Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink, 0.12)));
  return line;
}

QPushButton* flatButton(const QString& text, QWidget* parent, std::function<void()> onClick) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  QObject::connect(button, &QPushButton::clicked, parent, [onClick = std::move(onClick)] { onClick(); });
  return button;
}

QWidget* busyIndicator(QWidget* parent, int size) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QStringLiteral("busyIndicator"));
  // An equal minimum and maximum of 0 puts QProgressBar into its endless busy animation instead of
  // showing a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  // `size` sets only the width, at three times its value: the default 28 gives a bar 84 wide and 4
  // high.
  bar->setFixedSize(size * 3, 4);
  return bar;
}

// Takes the first item until none is left, so indexes never shift under the loop. A layout does
// not own its widgets, which is why they are deleted separately from their items.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // For a nested layout the item is the layout itself, so its contents must be cleared before
    // the delete below.
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

QPushButton* toolChip(const Theme& theme, const QString& text, QWidget* parent, const QColor& fill) {
  auto* button = new QPushButton(text, parent);
  button->setCheckable(true);
  button->setCursor(Qt::PointingHandCursor);
  const QColor solid = readableOn(fill, Qt::white);
  // The focus rule stands last because rules of equal weight are settled by order: a chip both
  // checked and focused gets the accent border.
  button->setStyleSheet(QStringLiteral(
                            "QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px; background: transparent; "
                            "color: %2; }"
                            "QPushButton:checked { background: %3; color: white; border-color: %3; }"
                            "QPushButton:focus { border: 2px solid %4; }")
                            .arg(cssColor(theme.ink, 0.2), cssColor(theme.ink), cssColor(solid),
                                 cssColor(theme.accent)));
  return button;
}

void addCentredMessage(QVBoxLayout* column, QWidget* parent, const QString& icon, const QColor& iconColor,
                       const QStringList& lines, QWidget* action) {
  // This stretch and the equal one at the end split the spare height evenly; another stretch in
  // the same column would push the block off centre.
  column->addStretch(1);
  if (icon.isEmpty()) {
    column->addWidget(busyIndicator(parent), 0, Qt::AlignHCenter);
  } else {
    auto* picture = new QLabel(parent);
    picture->setPixmap(materialIconPixmap(icon, iconColor, 40, IconStyle::outlined, parent->devicePixelRatioF()));
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture);
  }
  for (const QString& line : lines) {
    QLabel* l = plainLabel(line, parent);
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  if (action) column->addWidget(action, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// `pinned` is fixed for the tile's life. The action row is a child of the tile but joins no layout
// here, so whoever builds the tile places it through actions(). The tile itself takes focus by
// Tab, not by click.
HoverTile::HoverTile(const QString& name, bool pinned, QWidget* parent) : QFrame(parent), m_pinned(pinned) {
  setObjectName(name);
  setFocusPolicy(Qt::TabFocus);
  m_actions = new QWidget(this);
  auto* row = new QHBoxLayout(m_actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_actions->setVisible(pinned);
}

// The layout makes the button a descendant of the tile, which the focus test in leaveEvent relies
// on.
void HoverTile::addAction(QWidget* button) { m_actions->layout()->addWidget(button); }

void HoverTile::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  m_actions->setVisible(true);
  if (onLifted) onLifted(true);
}

// Visibility and lift are decided separately. A pinned tile without focus inside keeps its buttons
// but reports false; an unpinned one whose button has focus keeps them and reports true.
void HoverTile::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  const QWidget* focus = QApplication::focusWidget();
  const bool kept = focus && isAncestorOf(focus);
  m_actions->setVisible(m_pinned || kept);
  if (onLifted) onLifted(kept);
}

void HoverTile::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  // Hidden widgets are skipped by Tab, so the row has to appear now for the next Tab to reach its
  // buttons.
  m_actions->setVisible(true);
  if (onLifted) onLifted(true);
}

QToolButton* toolIconButton(const QString& icon, const QString& tip, QWidget* parent, const QColor& color) {
  auto* b = new QToolButton(parent);
  b->setIcon(materialIcon(icon, color, 18));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setAutoRaise(true);
  return b;
}

// The locale is fixed to US English whatever the system uses; five past two in the afternoon of 3
// March 2024, local time, reads "Mar 3, 2024 · 2:05 PM".
QString toolHistoryTime(const std::optional<Timestamp>& at) {
  if (!at) return {};
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(at->toDateTime().toLocalTime(), QStringLiteral("MMM d, yyyy \u00B7 h:mm AP"));
}

// `screen` must not have a layout yet, and `divider` must be a valid address because it is written
// unconditionally.
QWidget* toolPanes(const Theme& theme, QWidget* screen, QWidget* controls, QWidget** divider, const QString& bodyName) {
  auto* row = new QHBoxLayout(screen);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(controls);
  *divider = toolDivider(theme, Qt::Vertical, screen);
  row->addWidget(*divider);
  auto* scroll = new QScrollArea(screen);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Made without a parent because setWidget below hands it to the scroll area.
  auto* body = new QWidget;
  body->setObjectName(bodyName);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 20, 24, 20);
  scroll->setWidget(body);
  row->addWidget(scroll, 1);
  return body;
}

void layoutToolPanes(QWidget* controls, QWidget* divider, QWidget* body, bool narrow, bool showControls, int controlsWidth) {
  if (narrow) {
    // Lifts the limits that setFixedWidth left from a wide layout; otherwise the controls could
    // not fill a narrow window.
    controls->setMinimumWidth(0);
    controls->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    controls->setFixedWidth(controlsWidth);
  }
  controls->setVisible(!narrow || showControls);
  divider->setVisible(!narrow);
  // The body's parent is the scroll area's viewport and its grandparent the scroll area. Hiding
  // only the body would leave an empty pane taking up room.
  body->parentWidget()->parentWidget()->setVisible(!(narrow && showControls));  // the body's scroll area
}

QLabel* captionLabel(const Theme& theme, const QString& text, QWidget* parent) {
  QLabel* label = plainLabel(text.toUpper(), parent, false);
  label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; letter-spacing: 1px; color: %2;")
                           .arg(theme.scaled(11))
                           .arg(cssColor(theme.softInk)));
  return label;
}

}  // namespace qv
