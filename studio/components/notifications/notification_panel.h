#pragma once

// The notification card under the title bar's bell: the list with its mark-read and delete actions.

#include "platform/core/uuid.h"
#include "studio/collaboration/collaboration_colors.h"

#include <QString>
#include <QWidget>

#include <functional>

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
enum class LineIcon;

// What a destructive action asks before it goes ahead.
struct DeleteConfirmation {
  QString title;
  QString message;
  QString confirmLabel;
};
// Answers true when the user confirmed. The default asks with a message box.
using ConfirmDelete = std::function<bool(QWidget* parent, const DeleteConfirmation& request)>;
bool askDeleteConfirmation(QWidget* parent, const DeleteConfirmation& request);

// The badge of a notification's component: its icon and colour.
struct ComponentBadge {
  LineIcon icon;
  QColor color;
};
ComponentBadge componentBadge(EventComponent component, const CollaborationColors& colors = {});

class NotificationPanel : public QWidget {
  Q_OBJECT

 public:
  explicit NotificationPanel(state::Ref& ref, QWidget* parent = nullptr, ConfirmDelete confirm = askDeleteConfirmation,
                             CollaborationColors colors = {});
  ~NotificationPanel() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void clearContent();
  void markAllRead();
  void deleteAll();
  void markRead(const Uuid& id);
  void deleteOne(const Uuid& id);

  state::ProviderWatcher* m_watcher;
  ConfirmDelete m_confirm;
  CollaborationColors m_colors;
  QVBoxLayout* m_content;
};

}  // namespace qv
