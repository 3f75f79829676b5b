/*
 * Provides two painted tags, one for beats and one for statuses, and a button with a menu for
 * choosing a status. The tags share one set of helpers for font, size and painting, so the space
 * they ask for matches what they draw. The dropdown reports a new pick through its callback and
 * does not adopt it; what it shows changes when its status is set from outside.
 */
#include "studio/planning/plotting/plot_status_widgets.h"

#include "studio/planning/plotting/plot_structure.h"
#include "studio/planning/plotting/plot_view_pieces.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace qv::plotting {

namespace status_widgets_detail {

QFont tagFont(const Theme& theme) { return plotFont(theme, 10, QFont::ExtraBold, false, 0.6); }

// The scaled 12 is the left and right padding of 6 that painting takes off again. The extra pixel
// is slack against rounding: at a scale of 1, text 50 wide asks for 63 and has 51 left inside, so
// it is not elided.
QSize tagSize(const Theme& theme, const QString& text) {
  const QFontMetrics metrics(tagFont(theme));
  return {metrics.horizontalAdvance(text) + theme.scaled(12) + 1, metrics.height() + theme.scaled(4)};
}

void paintTag(const Theme& theme, QWidget* widget, const QString& text, const QColor& color, double fillAlpha) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(color, fillAlpha));
  const int height = tagSize(theme, text).height();
  // Takes the widget's full width but only the tag's own height, centred: in a widget 24 high, a
  // tag of 17 starts at 3.5.
  const QRectF box(0, (widget->height() - height) / 2.0, widget->width(), height);
  painter.drawRoundedRect(box, theme.scaled(4), theme.scaled(4));
  painter.setPen(color);
  const QFont font = tagFont(theme);
  painter.setFont(font);
  const QRect inner = box.toRect().adjusted(theme.scaled(6), 0, -theme.scaled(6), 0);
  // Text is shortened only when the layout gives less width than the size hint asked for.
  painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, inner.width()));
}

}  // namespace status_widgets_detail

using namespace status_widgets_detail;

BeatTag::BeatTag(std::shared_ptr<state::Ref> ref, const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setTag(text, color);
}

void BeatTag::setTag(const QString& text, const QColor& color) {
  // Equal values return early, so repeated calls cost neither a layout pass nor a repaint. New
  // text also needs updateGeometry because it changes the size hint; a new colour needs just the
  // repaint.
  if (text == text_ && color == color_) return;
  if (text != text_) {
    text_ = text;
    setToolTip(text);
    updateGeometry();
  }
  color_ = color;
  update();
}

QSize BeatTag::sizeHint() const { return tagSize(themeOf(ref_), text_); }
// The height comes from the font alone, so any text would give the same result.
int BeatTag::tagHeight(const Theme& theme) { return tagSize(theme, QString()).height(); }
// Lets a tight layout squeeze the tag well below its text, which painting then elides; the tooltip
// still holds the whole text.
QSize BeatTag::minimumSizeHint() const {
  const Theme& theme = themeOf(ref_);
  return {theme.scaled(24), tagSize(theme, text_).height()};
}
void BeatTag::paintEvent(QPaintEvent*) { paintTag(themeOf(ref_), this, text_, color_, 0.12); }

StatusChip::StatusChip(std::shared_ptr<state::Ref> ref, const QString& status, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setStatus(status);
}

void StatusChip::setStatus(const QString& status) {
  // The flag lets the first call through even when the status equals the member's initial value;
  // otherwise colour and label would never be worked out.
  if (set_ && status == status_) return;
  set_ = true;
  status_ = status;
  color_ = statusColor(themeOf(ref_), status);
  text_ = statusLabel(status);
  updateGeometry();
  update();
}

QSize StatusChip::sizeHint() const { return tagSize(themeOf(ref_), text_); }
QSize StatusChip::minimumSizeHint() const {
  const Theme& theme = themeOf(ref_);
  return {theme.scaled(24), tagSize(theme, text_).height()};
}
void StatusChip::paintEvent(QPaintEvent*) { paintTag(themeOf(ref_), this, text_, color_, 0.15); }

StatusDropdown::StatusDropdown(const Theme& theme, const QString& status, std::function<void(const QString&)> onChange,
                               Look look, QWidget* parent)
    : QToolButton(parent), theme_(theme), status_(status), onChange_(std::move(onChange)), look_(look) {
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Status"));
  auto* menu = new QMenu(this);
  auto* group = new QActionGroup(menu);
  for (const QString& s : sceneStatuses()) {
    QAction* action = menu->addAction(statusLabel(s), this, [this, s] { choose(s); });
    action->setCheckable(true);
    // The raw status travels with the action, since the visible label is only its display form;
    // render compares against this data.
    action->setData(s);
    group->addAction(action);
  }
  setMenu(menu);
  // Must follow setMenu, as render walks the actions of the button's menu.
  render();
}

void StatusDropdown::setStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  render();
}

// What the menu shows can differ from the stored status, which is kept unmapped. Picking the shown
// entry then still counts as a change.
QString StatusDropdown::shownStatus() const {
  return statusMenuValue(status_);
}

void StatusDropdown::choose(const QString& status) {
  if (status == status_) {
    render();  // the menu's check mark follows the pick; put it back
    return;
  }
  // The callback comes last and nothing of this widget is touched afterwards, since the host may
  // replace the widgets around it in response.
  if (onChange_) onChange_(status);
}

void StatusDropdown::render() {
  const QString shown = shownStatus();
  for (QAction* action : menu()->actions()) action->setChecked(action->data().toString() == shown);
  setText(statusLabel(shown) + QStringLiteral("  ▾"));
  const QColor color = statusColor(theme_, shown);
  const bool dark = look_ == Look::dark;
  // The first arg call fills %1 and %2 together, and each later one fills the lowest number left,
  // so their order must stay radius, vertical padding, horizontal padding, text colour, font size.
  // The built-in indicator is hidden because the text carries its own arrow.
  setStyleSheet(
      QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px;"
                     " padding: %4px %5px; color: %6; font-weight: bold; font-size: %7px; }"
                     " QToolButton::menu-indicator { image: none; width: 0; }")
          .arg(cssColor(dark ? QColor(255, 255, 255) : color, dark ? 0.06 : 0.10), cssColor(color, dark ? 0.45 : 0.35))
          .arg(theme_.scaled(8))
          .arg(theme_.scaled(4))
          .arg(theme_.scaled(10))
          .arg(dark ? cssColor(QColor(255, 255, 255), 0.92) : cssColor(color))
          .arg(theme_.scaled(12)));
}

}  // namespace qv::plotting
