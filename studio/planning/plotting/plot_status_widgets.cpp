#include "studio/planning/plotting/plot_status_widgets.h"

#include "studio/planning/plotting/plot_structure.h"
#include "studio/planning/plotting/plot_view_pieces.h"
#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/quorvanta_theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace qv::plotting {

namespace {

void paintTag(QWidget* widget, const QColor& fill, double radius) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(widget->rect()), radius, radius);
}

QLabel* tagLabel(QWidget* parent) {
  auto* row = new QHBoxLayout(parent);
  row->setContentsMargins(scaled(6), scaled(2), scaled(6), scaled(2));
  auto* label = plainLabel(QString(), plotFont(10, QFont::ExtraBold, false, 0.6), Qt::black, parent);
  row->addWidget(label);
  parent->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return label;
}

}  // namespace

BeatTag::BeatTag(const QString& text, const QColor& color, QWidget* parent) : QWidget(parent) {
  label_ = tagLabel(this);
  setTag(text, color);
}

void BeatTag::setTag(const QString& text, const QColor& color) {
  if (label_->text() != text) label_->setText(text);
  if (color != color_) {
    color_ = color;
    setTextColor(label_, color);
    update();
  }
}

QString BeatTag::text() const { return label_->text(); }

void BeatTag::paintEvent(QPaintEvent*) { paintTag(this, withAlpha(color_, 0.12), scaled(4)); }

StatusChip::StatusChip(const QString& status, QWidget* parent) : QWidget(parent) {
  label_ = tagLabel(this);
  status_ = QStringLiteral("\x01");  // differs from every stored status, so the first set renders
  setStatus(status);
}

void StatusChip::setStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  color_ = statusColor(status);
  label_->setText(statusLabel(status));
  setTextColor(label_, color_);
  update();
}

QString StatusChip::text() const { return label_->text(); }

void StatusChip::paintEvent(QPaintEvent*) { paintTag(this, withAlpha(color_, 0.15), scaled(4)); }

StatusDropdown::StatusDropdown(const QString& status, std::function<void(const QString&)> onChange, Look look,
                               QWidget* parent)
    : QToolButton(parent), status_(status), onChange_(std::move(onChange)), look_(look) {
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
    action->setData(s);
    group->addAction(action);
  }
  setMenu(menu);
  render();
}

void StatusDropdown::setStatus(const QString& status) {
  if (status == status_) return;
  status_ = status;
  render();
}

QString StatusDropdown::shownStatus() const {
  return sceneStatuses().contains(status_) ? status_ : QStringLiteral("outlined");
}

void StatusDropdown::choose(const QString& status) {
  if (status == status_) {
    render();  // the menu's check mark follows the pick; put it back
    return;
  }
  if (onChange_) onChange_(status);
}

void StatusDropdown::render() {
  const QString shown = shownStatus();
  for (QAction* action : menu()->actions()) action->setChecked(action->data().toString() == shown);
  setText(statusLabel(shown) + QStringLiteral("  ▾"));
  const QColor color = statusColor(shown);
  const bool dark = look_ == Look::dark;
  setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px;"
                               " padding: %4px %5px; color: %6; font-weight: bold; font-size: %7px; }"
                               " QToolButton::menu-indicator { image: none; width: 0; }")
                    .arg(cssColor(dark ? QColor(255, 255, 255) : color, dark ? 0.06 : 0.10),
                         cssColor(color, dark ? 0.45 : 0.35))
                    .arg(scaled(8))
                    .arg(scaled(4))
                    .arg(scaled(10))
                    .arg(dark ? cssColor(QColor(255, 255, 255), 0.92) : cssColor(color))
                    .arg(scaled(12)));
}

}  // namespace qv::plotting
