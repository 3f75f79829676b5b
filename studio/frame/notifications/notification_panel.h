#pragma once

// The notification card under the title bar's bell: the list with its mark-read and delete actions.

#include "platform/core/uuid.h"
#include "studio/collaboration_panels/collaboration_colors.h"
#include "studio/providers/quorvanta_section.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

struct AppNotification;
enum class EventComponent;

// What a destructive action asks before it goes ahead.
struct DeleteConfirmation {
  QString title;
  QString message;
  QString confirmLabel;
};
// Completes with true when the user confirmed. The default asks with the in-window delete
// confirmation, in the panel's theme.
using ConfirmDelete = std::function<QCoro::Task<bool>(QWidget* parent, DeleteConfirmation request)>;
QCoro::Task<bool> askDeleteConfirmation(Theme theme, QWidget* parent, DeleteConfirmation request);

// The badge of a notification's component: its icon and colour.
struct ComponentBadge {
  QString icon;  // a Material icon name
  QColor color;
};
ComponentBadge componentBadge(EventComponent component, const CollaborationColors& colors);

class NotificationPanel : public QWidget {
  Q_OBJECT

 public:
  explicit NotificationPanel(state::Ref& ref, QWidget* parent = nullptr, ConfirmDelete confirm = {});
  ~NotificationPanel() override;
  QWidget* markAllReadButton() const { return m_markAll; }
  QWidget* deleteAllButton() const { return m_deleteAll; }
  // The section that shows what a notification of this component is about: the collaboration page for
  // teams and shared books, the task planner for tasks; none for the rest.
  static std::optional<QuorvantaSection> sectionOf(EventComponent component);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void clearContent();
  void markAllRead();
  void deleteAll();
  void markRead(const Uuid& id);
  void openItem(EventComponent component);
  void deleteOne(const Uuid& id);
  static QCoro::Task<void> _runDeleteAll(QPointer<NotificationPanel> self);
  static QCoro::Task<void> _runDeleteOne(QPointer<NotificationPanel> self, Uuid id);

  state::ProviderWatcher* m_watcher;
  ConfirmDelete m_confirm;
  CollaborationColors m_colors;
  QVBoxLayout* m_content;
  QWidget* m_markAll = nullptr;
  QWidget* m_deleteAll = nullptr;
};

}  // namespace qv
