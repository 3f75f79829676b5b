/*
 * Paints the notification card and rebuilds its content from notificationsProvider each time the
 * watcher calls render(), which shows a loading ring, an error line, an empty state or a scrolling
 * list of tiles. Tiles hold no actions of their own: they call back to the panel, which queues the
 * work, starts it in the background through NotificationActions and leaves the widgets alone, so
 * the list changes only through the next render(). Deletions first wait for the confirm function.
 * The panel may be destroyed during that wait, so those coroutines hold it by QPointer and check
 * it again before going on.
 */
#include "studio/frame/notifications/notification_panel.h"

#include "studio/components/color_dot.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"

#include "client/protocol/definitions/app_notification.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/frame/notifications/notification_time.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv {

// Theme and request are taken by value, so they live in the coroutine's own frame and stay valid
// while it is suspended waiting for the answer.
QCoro::Task<bool> askDeleteConfirmation(Theme theme, QWidget* parent, DeleteConfirmation request) {
  QCoro::Task<bool> ask = ConfirmDeleteDialog::run(theme, parent, request.title, request.message, request.confirmLabel);
  const bool confirmed = co_await std::move(ask);
  co_return confirmed;
}

ComponentBadge componentBadge(EventComponent component, const CollaborationColors& colors) {
  // These are 0xAARRGGBB values, but this QColor constructor ignores the alpha byte and makes an
  // opaque colour; transparency is added later with withAlpha.
  const QColor indigo(0xFF6366F1), grey(0xFF9698B4), sage(0xFF6F8A7A), green(0xFF5C8A64), amber(0xFFB88A3B);
  switch (component) {
    case EventComponent::project: return {QStringLiteral("folder_open"), indigo};
    case EventComponent::book: return {QStringLiteral("menu_book"), indigo};
    case EventComponent::draft: return {QStringLiteral("history"), grey};
    case EventComponent::chapter: return {QStringLiteral("auto_stories"), colors.info};
    case EventComponent::scene: return {QStringLiteral("article"), colors.info};
    case EventComponent::mindMap: return {QStringLiteral("account_tree"), sage};
    case EventComponent::worldNode: return {QStringLiteral("public"), sage};
    case EventComponent::collaboration: return {QStringLiteral("people"), green};
    case EventComponent::timelineEvent: return {QStringLiteral("timeline"), indigo};
    case EventComponent::researchBoard: return {QStringLiteral("science"), green};
    case EventComponent::task: return {QStringLiteral("check_circle"), amber};
    case EventComponent::plot: return {QStringLiteral("account_tree"), sage};
    case EventComponent::backup: return {QStringLiteral("cloud_upload"), colors.info};
    case EventComponent::server: return {QStringLiteral("cloud"), grey};
  }
  // Reached for a value that matches no case above, such as a number cast to the enum; it gets the
  // same badge as a server notification.
  return {QStringLiteral("cloud"), grey};
}

namespace {

constexpr double kNotificationPanelRadius = 16;

// Changes its own copy, so the shared theme colours passed in keep their alpha.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// Labels draw their text with WindowText and buttons with ButtonText, so setting both lets one
// helper serve either kind of widget.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

// The format is set before the text because a QLabel's default is to detect markup and would
// render a title that looks like HTML as rich text.
QLabel* plainLabel(const QString& text, int pixelSize, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // titles and bodies come from the server
  label->setText(text);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  return label;
}

class Badge : public QWidget {
 public:
  Badge(ComponentBadge badge, bool read, QWidget* parent) : QWidget(parent), m_badge(badge), m_read(read) {
    setFixedSize(34, 34);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(m_badge.color, m_read ? 0.08 : 0.14));
    painter.drawRoundedRect(rect(), 8, 8);
    // The 17 px icon sits 8.5 px in from each edge of the 34 px square: 8.5 + 17 + 8.5 = 34.
    // Passing the device pixel ratio keeps it sharp on scaled displays.
    painter.drawPixmap(QPointF(8.5, 8.5), materialIconPixmap(m_badge.icon, m_badge.color, 17, IconStyle::outlined,
                                                             devicePixelRatioF()));
  }

 private:
  ComponentBadge m_badge;
  bool m_read;
};

// One notification. Hovering highlights it and shows the delete button; a click asks for what it is
// about to be opened (and an unread one to be marked read).
class NotificationTile : public QWidget {
 public:
  // Builds the row from left to right: badge, text column, delete button. The notification is read
  // only here, so a tile never updates itself; a change in read state or text needs the new tile
  // that render() makes.
  NotificationTile(const AppNotification& notification, Timestamp now, const CollaborationColors& colors,
                   std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent)
      : QWidget(parent),
        m_read(notification.isRead),
        m_onTap(std::move(onTap)),
        m_tint(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("notificationTile"));
    setProperty("notificationId", notification.id.toString());
    setAttribute(Qt::WA_Hover);
    m_rest = m_read ? QColor(Qt::transparent) : withAlpha(colors.info, 0.04);
    m_hover = withAlpha(QColor(0xFFF7F7FC), 0.6);
    // Must hold a colour before the first paint or hover, since paintEvent fills with it and
    // setHovered starts its fade from it.
    m_background = m_rest;
    m_tint->setDuration(120);
    // Each animation step stores the blended colour and asks for a repaint; paintEvent itself
    // knows nothing of the hover state.
    connect(m_tint, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      m_background = value.value<QColor>();
      update();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new Badge(componentBadge(notification.component, colors), m_read, this), 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout();
    middle->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    if (!m_read) {
      auto* dot = new ColorDot(colors.info, 7, this);
      dot->setObjectName(QStringLiteral("unreadDot"));
      titleRow->addWidget(dot, 0, Qt::AlignVCenter);
    }
    QLabel* title = plainLabel(shownText(notification.title), 13, this);
    title->setObjectName(QStringLiteral("notificationTitle"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setWeight(m_read ? QFont::Normal : QFont::DemiBold);
    title->setFont(titleFont);
    setTextColor(title, m_read ? colors.softInk : colors.ink);
    titleRow->addWidget(title, 1);
    middle->addLayout(titleRow);
    // A missing body and an empty one are treated alike: no label is added, so the column has no
    // blank line between title and time.
    if (notification.body && !notification.body->isEmpty()) {
      QLabel* body = plainLabel(shownText(*notification.body), 12, this);
      body->setObjectName(QStringLiteral("notificationBody"));
      body->setWordWrap(true);
      setTextColor(body, withAlpha(colors.softInk, 0.7));
      middle->addWidget(body);
    }
    QLabel* time = plainLabel(_formatTime(notification.createdAt, now), 11, this);
    time->setObjectName(QStringLiteral("notificationTime"));
    setTextColor(time, QColor(0xFF9698B4));
    middle->addWidget(time);
    row->addLayout(middle, 1);

    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteNotificationButton"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(materialIcon(QStringLiteral("close"), colors.softInk, 15));
    m_delete->setIconSize(QSize(15, 15));
    // Hidden but still taking its place, so the text does not move when it appears.
    QSizePolicy keep = m_delete->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(keep);
    m_delete->hide();
    // The button accepts its own left click, so deleting does not also reach the tile's
    // mouseReleaseEvent and open the item.
    connect(m_delete, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
    row->addWidget(m_delete, 0, Qt::AlignTop);
  }

 protected:
  void enterEvent(QEnterEvent*) override { setHovered(true); }
  void leaveEvent(QEvent*) override { setHovered(false); }
  // Acts on release and only inside the tile, so pressing and then dragging off cancels the click.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onTap();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
  }

 private:
  // Starts the fade from the colour now on screen rather than from an end colour. If the pointer
  // leaves 60 ms into the 120 ms fade, the tile returns from that halfway tint without a jump. The
  // running fade is stopped first so that changing its ends does not disturb it.
  void setHovered(bool hovered) {
    m_delete->setVisible(hovered);
    m_tint->stop();
    m_tint->setStartValue(m_background);
    m_tint->setEndValue(hovered ? m_hover : m_rest);
    m_tint->start();
  }

  bool m_read;
  std::function<void()> m_onTap;
  QVariantAnimation* m_tint;
  QToolButton* m_delete = nullptr;
  QColor m_rest;
  QColor m_hover;
  QColor m_background;
};

// A scroll area only as tall as its content.
class FittingScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // Asks for the content's full height plus the frame on both sides, so 200 px of tiles in a
  // frameless area ask for 200 px. Once the panel reaches its maximum height the layout gives less
  // than this, and the list scrolls.
  QSize sizeHint() const override {
    const QSize inner = widget() ? widget()->sizeHint() : QSize();
    return {QScrollArea::sizeHint().width(), inner.height() + 2 * frameWidth()};
  }
};

}  // namespace

// The colours are taken from the theme once, here, and every later render() reuses them, so a
// panel that is already open keeps the colours it was built with.
NotificationPanel::NotificationPanel(state::Ref& ref, QWidget* parent, ConfirmDelete confirm)
    : QWidget(parent),
      m_watcher(new state::ProviderWatcher(ref, this, [this] { render(); })),
      m_confirm(std::move(confirm)),
      m_colors(CollaborationColors::of(themeOf(ref))) {
  setObjectName(QStringLiteral("notificationPanel"));
  if (!m_confirm)
    m_confirm = [shared = ref.shared_from_this()](QWidget* parent, DeleteConfirmation request) {
      // The lambda holds a shared reference, which keeps the ref alive for as long as the function
      // exists, and looks the theme up when the question is asked. It only returns the task and is
      // not a coroutine itself, so its captures are not needed after it returns.
      return askDeleteConfirmation(themeOf(shared), parent, std::move(request));
    };
  setFixedWidth(360);
  setMaximumHeight(520);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(16, 12, 8, 8);
  header->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Notifications"), this);
  QFont display(headingFontFamily());
  display.setPixelSize(17);
  display.setBold(true);
  title->setFont(display);
  setTextColor(title, m_colors.ink);
  header->addWidget(title, 1);
  auto* markAll = new QPushButton(QStringLiteral("Mark all read"), this);
  m_markAll = markAll;
  markAll->setObjectName(QStringLiteral("markAllReadButton"));
  markAll->setFlat(true);
  setTextColor(markAll, m_colors.softInk);
  connect(markAll, &QPushButton::clicked, this, [this] { markAllRead(); });
  header->addWidget(markAll);
  auto* sweep = new QToolButton(this);
  m_deleteAll = sweep;
  sweep->setObjectName(QStringLiteral("deleteAllButton"));
  sweep->setAutoRaise(true);
  sweep->setToolTip(QStringLiteral("Delete all"));
  sweep->setIcon(materialIcon(QStringLiteral("delete_sweep"), m_colors.softInk, 18, IconStyle::outlined));
  connect(sweep, &QToolButton::clicked, this, [this] { deleteAll(); });
  header->addWidget(sweep);
  column->addLayout(header);

  m_content = new QVBoxLayout();
  m_content->setContentsMargins(0, 0, 0, 0);
  m_content->setSpacing(0);
  column->addLayout(m_content, 1);
  // Has to come last: it fills m_content and enables or disables both header buttons, so all three
  // must exist. It also makes the first watch of the provider.
  render();
}

NotificationPanel::~NotificationPanel() = default;

void NotificationPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(m_colors.ink, 0.1), 1));
  painter.setBrush(Qt::white);
  // The half-pixel inset centres the 1 px outline on whole pixels: at a width of 360 it runs from
  // 0.5 to 359.5, so the border is neither blurred nor cut off at the edge.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kNotificationPanelRadius, kNotificationPanelRadius);
}

void NotificationPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Clipped to its rounded corners, so the list's tiles never show past them.
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), kNotificationPanelRadius, kNotificationPanelRadius);
  // A mask is a fixed region in widget coordinates and does not follow the widget's size, so it is
  // rebuilt on every resize.
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

// takeAt hands over the layout item, and deleting that item does not delete its widget, so both
// are deleted. The widgets go at once, not through deleteLater, so this must not run while one of
// the tiles is still handling an event.
void NotificationPanel::clearContent() {
  while (QLayoutItem* item = m_content->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// The order of the checks decides what is shown. Loading and error count only when there is
// nothing loaded to show, so a reload that still carries three earlier notifications keeps its
// three tiles instead of switching to the ring.
void NotificationPanel::render() {
  const auto& notifications = m_watcher->watch(notificationsProvider);
  clearContent();
  // The bulk actions need something loaded to act on.
  const bool anyLoaded = notifications.hasValue() && !notifications.value->empty();
  m_markAll->setEnabled(anyLoaded);
  m_deleteAll->setEnabled(anyLoaded);
  if (notifications.isLoading() && !notifications.hasValue()) {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("notificationsLoading"));
    area->setFixedHeight(80);
    auto* center = new QHBoxLayout(area);
    center->addWidget(new BusyRing(m_colors.softInk, 20, 2.5, area), 0, Qt::AlignCenter);
    m_content->addWidget(area);
    return;
  }
  if (notifications.hasError() && !notifications.hasData()) {
    QLabel* error = plainLabel(QStringLiteral("Could not load notifications."), 13, this);
    error->setObjectName(QStringLiteral("notificationsError"));
    error->setAlignment(Qt::AlignCenter);
    error->setMinimumHeight(80);
    setTextColor(error, m_colors.softInk);
    m_content->addWidget(error);
    return;
  }
  // Copied, so building the tiles does not depend on the provider's value staying in place. With
  // no value at all the list is empty and the empty state below is shown.
  const std::vector<AppNotification> list = notifications.hasValue() ? *notifications.value
                                                                     : std::vector<AppNotification>{};
  if (list.empty()) {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("notificationsEmpty"));
    auto* stack = new QVBoxLayout(empty);
    stack->setContentsMargins(16, 24, 16, 24);
    auto* bell = new QLabel(empty);
    bell->setPixmap(materialIconPixmap(QStringLiteral("notifications_none"), withAlpha(m_colors.softInk, 0.6), 32,
                                       IconStyle::outlined, devicePixelRatioF()));
    stack->addWidget(bell, 0, Qt::AlignHCenter);
    QLabel* text = plainLabel(QStringLiteral("No notifications yet"), 13, empty);
    setTextColor(text, m_colors.softInk);
    stack->addWidget(text, 0, Qt::AlignHCenter);
    m_content->addWidget(empty);
    return;
  }

  // Read once per render, so all tiles measure their age from the same instant. No timer refreshes
  // them: "5m ago" stays as it is until the next render.
  const Timestamp now = m_watcher->ref().read(clockProvider)->now();
  auto* scroll = new FittingScrollArea(this);
  scroll->setObjectName(QStringLiteral("notificationList"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the host follow the viewport's width, so long titles wrap inside the panel; with the
  // horizontal bar off, wider content could not be reached.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* host = new QWidget(scroll);
  auto* tiles = new QVBoxLayout(host);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Dividers go only between tiles: three notifications get two.
    if (i > 0) {
      auto* divider = new QFrame(host);
      divider->setFrameShape(QFrame::HLine);
      divider->setFixedHeight(1);
      QPalette palette = divider->palette();
      palette.setColor(QPalette::WindowText, withAlpha(m_colors.ink, 0.08));
      divider->setPalette(palette);
      tiles->addWidget(divider);
    }
    // Copied out for the callbacks to capture by value, because the list is local to this function
    // and gone by the time a tile is clicked.
    const Uuid id = list[i].id;
    const bool read = list[i].isRead;
    const EventComponent component = list[i].component;
    // Queued: the action may rebuild the list, and a confirmation runs an event loop, while the
    // tile that asked is still inside its own event handler.
    tiles->addWidget(new NotificationTile(
        list[i], now, m_colors,
        [this, id, read, component] {
          // The panel is the context object of the queued call, so Qt drops the call if the panel
          // is destroyed before it runs.
          QMetaObject::invokeMethod(
              this,
              [this, id, read, component] {
                // Marking read is only started, not waited for, so the section opens without
                // delay. A notification that is already read sends no second request.
                if (!read) markRead(id);
                openItem(component);
              },
              Qt::QueuedConnection);
        },
        [this, id] { QMetaObject::invokeMethod(this, [this, id] { deleteOne(id); }, Qt::QueuedConnection); }, host));
  }
  // The scroll area takes ownership of the host, so when clearContent deletes the scroll area, all
  // tiles and dividers go with it.
  scroll->setWidget(host);
  m_content->addWidget(scroll);
}

void NotificationPanel::markAllRead() {
  startBackground(QStringLiteral("marking notifications read"), NotificationActions::markAllAsRead(m_watcher->ref()));
}

void NotificationPanel::deleteAll() {
  startBackground(QStringLiteral("deleting notifications"), _runDeleteAll(this));
}

// Static and given a QPointer because the panel can be closed while the question is open. Members
// may be used freely before the wait, but after it only once the pointer has been checked.
QCoro::Task<void> NotificationPanel::_runDeleteAll(QPointer<NotificationPanel> self) {
  if (!self->m_confirm) co_return;
  const DeleteConfirmation request{QStringLiteral("Delete all notifications?"), QStringLiteral("This cannot be undone."),
                                   QStringLiteral("Delete all")};
  // A copy in the coroutine's frame, so the function and its captures outlive m_confirm if the
  // panel is destroyed before the answer comes.
  auto confirm = self->m_confirm;
  QCoro::Task<bool> ask = confirm(self, request);
  const bool confirmed = co_await std::move(ask);
  // Stops on a refusal and also when the panel is gone, even if the user confirmed; the next line
  // needs the panel's watcher.
  if (!confirmed || !self) co_return;
  QCoro::Task<void> call = NotificationActions::deleteAll(self->m_watcher->ref());
  co_await std::move(call);
}

void NotificationPanel::markRead(const Uuid& id) {
  startBackground(QStringLiteral("marking a notification read"), NotificationActions::markAsRead(m_watcher->ref(), id));
}

std::optional<QuorvantaSection> NotificationPanel::sectionOf(EventComponent component) {
  switch (component) {
    case EventComponent::collaboration: return QuorvantaSection::collaboration;
    case EventComponent::task: return QuorvantaSection::tasks;
    // Any component without a case has no section, so clicking a chapter notification, for
    // example, only marks it read. A component added later behaves the same until it gets a case
    // here.
    default: return std::nullopt;
  }
}

void NotificationPanel::openItem(EventComponent component) {
  // The panel does not switch pages itself; it only writes the wanted section into
  // requestedSectionProvider.
  if (const auto section = sectionOf(component)) m_watcher->ref().notifier(requestedSectionProvider).set(*section);
}

void NotificationPanel::deleteOne(const Uuid& id) {
  startBackground(QStringLiteral("deleting a notification"), _runDeleteOne(this, id));
}

// Follows the same steps as _runDeleteAll. The id is taken by value because the queued lambda that
// supplied it is gone before the user answers.
QCoro::Task<void> NotificationPanel::_runDeleteOne(QPointer<NotificationPanel> self, Uuid id) {
  if (!self->m_confirm) co_return;
  const DeleteConfirmation request{QStringLiteral("Delete notification?"),
                                   QStringLiteral("This notification will be permanently removed."),
                                   QStringLiteral("Delete")};
  auto confirm = self->m_confirm;
  QCoro::Task<bool> ask = confirm(self, request);
  const bool confirmed = co_await std::move(ask);
  if (!confirmed || !self) co_return;
  QCoro::Task<void> call = NotificationActions::deleteNotification(self->m_watcher->ref(), id);
  co_await std::move(call);
}

}  // namespace qv
