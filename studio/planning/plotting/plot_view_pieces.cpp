/*
 * Supplies the small widgets and helpers plot views are built from: theme-sized fonts, painted and
 * tappable boxes, a timed hover fade, a cache of measured heights and pop-up menus. Mouse and
 * keyboard both end in TapBox::tap. For a menu, MenuButton asks its callback for the entries at
 * each click and fillMenu turns them into actions with row widgets; a release on a row closes the
 * menu and triggers its action, which runs the entry's callback.
 */
#include "studio/planning/plotting/plot_view_pieces.h"

#include "platform/async/clock.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidgetAction>

#include <cmath>

namespace qv::plotting {

// Replaces the colour's own alpha instead of multiplying it: 0.06 gives 6 % opacity even for a
// colour that was already translucent.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
}

// The size follows the theme's scale but the letter spacing does not; it is taken as absolute
// pixels. The lower limit of 1 is there because Qt refuses a pixel size of zero or less.
QFont plotFont(const Theme& theme, double pixels, QFont::Weight weight, bool italic, double letterSpacing) {
  QFont font;
  font.setPixelSize(std::max(1, theme.scaled(pixels)));
  font.setWeight(weight);
  font.setItalic(italic);
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

// Labels, buttons and text fields read different palette roles, so all three are set. Without a
// colour group given, Qt sets the colour for the disabled state too, so such a widget does not
// grey out.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Set before any text arrives, so a title containing something like "<b>" shows as typed instead
  // of being taken for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  setTextColor(label, color);
  label->setText(text);
  return label;
}

void PaintedBox::setLook(QColor fill, QColor border, double borderWidth, double radius) {
  if (fill == fill_ && border == border_ && borderWidth == borderWidth_ && radius == radius_) return;
  fill_ = fill;
  border_ = border;
  borderWidth_ = borderWidth;
  radius_ = radius;
  update();
}

void PaintedBox::paintEvent(QPaintEvent*) {
  if (fill_.alpha() == 0 && (border_.alpha() == 0 || borderWidth_ <= 0)) return;
  // Boxes of one size and look are alike (the cards of a board): the antialiased shape is drawn once into
  // a pixmap and copied from then on, since copying costs a fraction of drawing it while scrolling.
  const qreal ratio = devicePixelRatioF();
  // The key must name everything that affects the picture. A new look field left out of it would
  // let boxes with different looks share one pixmap.
  const QString key = QStringLiteral("qv-painted-box:%1x%2:%3:%4:%5:%6:%7")
                          .arg(width())
                          .arg(height())
                          .arg(fill_.rgba(), 0, 16)
                          .arg(border_.rgba(), 0, 16)
                          .arg(borderWidth_)
                          .arg(radius_)
                          .arg(ratio);
  QPixmap box;
  if (!QPixmapCache::find(key, &box)) {
    // The pixmap is sized in device pixels, while its ratio lets the painter go on in the widget's
    // units: a 100 by 40 box at ratio 2 gets 200 by 80 pixels. A new pixmap has undefined content,
    // hence the transparent fill.
    box = QPixmap((QSizeF(size()) * ratio).toSize());
    box.setDevicePixelRatio(ratio);
    box.fill(Qt::transparent);
    QPainter shape(&box);
    shape.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its outline, so half its width would fall outside the pixmap. With a
    // border of 2 the outline moves in by 1 and the stroke covers 0 to 2.
    const double inset = borderWidth_ / 2;
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    shape.setPen(borderWidth_ > 0 && border_.alpha() > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
    shape.setBrush(fill_);
    shape.drawRoundedRect(area, radius_, radius_);
    shape.end();
    QPixmapCache::insert(key, box);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, box);
}

// Strong focus lets the box be reached by Tab as well as by click, which is what brings it the key
// presses handled below.
TapBox::TapBox(std::function<void()> onTap, QWidget* parent) : PaintedBox(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void TapBox::tap() {
  if (onTap_) onTap_();
}

void TapBox::enterEvent(QEnterEvent*) {
  hovered_ = true;
  hoverChanged();
}

void TapBox::leaveEvent(QEvent*) {
  hovered_ = false;
  hoverChanged();
}

void TapBox::mousePressEvent(QMouseEvent* event) {
  // Taken so that a press on a box inside another tappable box is not also the outer box's.
  event->accept();
}

// The tap counts on release and only inside the box, so a press can be called off by dragging away
// before letting go.
void TapBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void TapBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    tap();
    return;
  }
  PaintedBox::keyPressEvent(event);
}

HoverFade::HoverFade(Clock& clock, std::chrono::milliseconds duration, std::function<void()> onStep)
    : clock_(clock), duration_(duration), onStep_(std::move(onStep)) {}

HoverFade::~HoverFade() = default;

// Does nothing when the fade already runs towards this target or rests on it. A change of
// direction starts from the current value and takes the full duration: with 100 ms, a fade turned
// back at 0.5 stands at 0.25 after 50 ms. A running timer is kept, so there is only one.
void HoverFade::setHovered(bool hovered) {
  const double target = hovered ? 1.0 : 0.0;
  if (target == to_ && (timer_ || value_ == target)) return;
  from_ = value_;
  to_ = target;
  start_ = clock_.monotonicMillis();
  if (!timer_) timer_ = clock_.repeating(std::chrono::milliseconds(16), [this] { step(); });
}

// Jumps to the end state without calling onStep_, so the caller has to repaint if the change
// should show.
void HoverFade::settle(bool hovered) {
  timer_.reset();
  from_ = to_ = value_ = hovered ? 1.0 : 0.0;
}

void HoverFade::step() {
  // Progress comes from the clock, not from counting ticks, so late ticks make the fade coarser
  // but not slower.
  const double t = std::clamp(double(clock_.monotonicMillis() - start_) / double(duration_.count()), 0.0, 1.0);
  value_ = from_ + (to_ - from_) * t;
  if (t >= 1.0) timer_.reset();  // the handle may go from inside its own callback
  if (onStep_) onStep_();
}

// Measures only on a key's first use at the current scale, so the key must hold all else the
// height depends on, such as text and width. The scale is read by scaling 1000, since scaled gives
// whole numbers and a small size could round alike at two close scales. A different reading drops
// all the heights.
int MeasureCache::height(const Theme& theme, const QString& key, const std::function<int()>& measure) {
  const int scale = theme.scaled(1000);
  if (scale != scale_) {
    heights_.clear();
    scale_ = scale;
  }
  auto it = heights_.find(key);
  if (it != heights_.end()) return it->second;
  const int value = measure();
  heights_.emplace(key, value);
  return value;
}

// The size is fixed from the theme given here and does not follow a later change of scale.
Dot::Dot(const Theme& theme, double diameter, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
  const int size = std::max(1, theme.scaled(diameter));
  setFixedSize(size, size);
}

void Dot::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void Dot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QRectF(rect()));
}

ElidedLabel* elidedLabel(int maxLines, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new ElidedLabel(QString(), maxLines, parent);
  label->setFont(font);
  setTextColor(label, color);
  return label;
}

namespace {

// One menu row, made each time its menu opens; a press anywhere on it chooses the entry.
class MenuEntryRow : public QWidget {
 public:
  MenuEntryRow(const Theme& theme, const MenuEntry& entry, QAction* action, QWidget* parent)
      : QWidget(parent), action_(action), hoverFill_(withAlpha(theme.ink, 0.06)) {
    const QColor color = entry.danger ? QColor::fromRgba(kDangerColor) : theme.ink;
    setFixedHeight(theme.scaled(48));
    setMinimumWidth(theme.scaled(180));
    setMouseTracking(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme.scaled(16), 0, theme.scaled(20), 0);
    row->setSpacing(theme.scaled(12));
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIconPixmap(entry.icon, color, theme.scaled(18), IconStyle::filled, devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(plainLabel(entry.text, plotFont(theme, 14), color, this), 1);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    QWidget* menu = parentWidget();
    // The menu closes first, so that whatever the action opens does not come up while the popup is
    // still showing.
    if (menu) menu->close();
    action_->trigger();
  }
  void paintEvent(QPaintEvent*) override {
    if (!hovered_) return;
    QPainter painter(this);
    painter.fillRect(rect(), hoverFill_);
  }

 private:
  QAction* action_;
  QColor hoverFill_;
  bool hovered_ = false;
};

}  // namespace

// clear() deletes the old actions because the menu owns them, and their row widgets go with them,
// so filling again at each opening does not pile up entries.
void fillMenu(const Theme& theme, QMenu* menu, const std::vector<MenuEntry>& entries) {
  menu->clear();
  for (const MenuEntry& entry : entries) {
    if (entry.dividerBefore) menu->addSeparator();
    auto* action = new QWidgetAction(menu);
    action->setText(entry.text);
    action->setProperty("danger", entry.danger);
    action->setDefaultWidget(new MenuEntryRow(theme, entry, action, menu));
    // Copied into the connection because the entries may be gone by the time one is chosen;
    // MenuButton passes a temporary list.
    const std::function<void()> run = entry.action;
    QObject::connect(action, &QAction::triggered, menu, [run] {
      if (run) run();
    });
    menu->addAction(action);
  }
}

MenuButton::MenuButton(std::shared_ptr<state::Ref> ref, const QString& toolTip,
                       std::function<std::vector<MenuEntry>()> entries, QWidget* parent)
    : QToolButton(parent), ref_(std::move(ref)), entries_(std::move(entries)) {
  setToolTip(toolTip);
  setAccessibleName(toolTip);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The menu opens from a click instead of through setMenu, which would draw an arrow beside the icon.
  menu_ = new QMenu(this);
  connect(this, &QToolButton::clicked, this, [this] { preparedMenu()->popup(mapToGlobal(rect().bottomLeft())); });
}

// Asks for the entries and the theme afresh at each opening, so the menu follows the current
// state. entries_ must hold a function, since calling an empty one throws.
QMenu* MenuButton::preparedMenu() {
  fillMenu(themeOf(ref_), menu_, entries_());
  return menu_;
}

std::vector<MenuEntry> bookMenuEntries(std::function<void()> addChapter, std::function<void()> addPart,
                                       std::function<void()> rename, std::function<void()> remove) {
  return {
      {QStringLiteral("add"), QStringLiteral("New Chapter"), false, std::move(addChapter)},
      {QStringLiteral("segment"), QStringLiteral("New Part"), false, std::move(addPart)},
      {QStringLiteral("edit"), QStringLiteral("Rename"), false, std::move(rename)},
      {QStringLiteral("delete"), QStringLiteral("Delete"), true, std::move(remove)},
  };
}

// dangerDelete changes only how the Delete entry is marked and coloured, not what it does. An
// empty callback still gives a row, which closes the menu and does nothing more.
std::vector<MenuEntry> partMenuEntries(std::function<void()> addChapter, std::function<void()> rename,
                                       std::function<void()> remove, bool dangerDelete) {
  return {
      {QStringLiteral("add"), QStringLiteral("New Chapter"), false, std::move(addChapter)},
      {QStringLiteral("edit"), QStringLiteral("Rename"), false, std::move(rename)},
      {QStringLiteral("delete"), QStringLiteral("Delete"), dangerDelete, std::move(remove)},
  };
}

// `before` must list the widgets now in the layout from firstIndex on. They are all taken out
// first, so the indexes count correctly: with firstIndex 1, A, B, C becoming C, A puts C at 1 and
// A at 2. B leaves the layout but stays a child of its parent, so the caller must hide or delete
// it.
void placeInOrder(QBoxLayout* layout, int firstIndex, const std::vector<QWidget*>& before,
                  const std::vector<QWidget*>& after) {
  if (before == after) return;
  for (QWidget* widget : before) layout->removeWidget(widget);
  int index = firstIndex;
  for (QWidget* widget : after) {
    layout->insertWidget(index++, widget);
    // A child added to a parent already on screen stays hidden until it is shown.
    widget->show();
  }
}

}  // namespace qv::plotting
