#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QVariantAnimation;

namespace qv {

class AvatarCircle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// Who is working, at the foot of the rail and the drawer; a click opens the profile menu.
class ProfileCard : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileCard(state::Ref& ref, QWidget* parent = nullptr);
  void setCollapsed(bool collapsed);
  QString nameText() const;
  bool isMenuOpen() const { return m_menuOpen; }
  // 0 with the menu closed, 1 open; in between while the frame and the arrow change over.
  double openLook() const { return m_openLook; }
  AvatarCircle* avatar() const { return m_avatar; }
  QColor presenceColor() const;
  // The menu while it is showing; null otherwise.
  QMenu* openMenu() const;
  // Builds the menu at the card (the test's way in); _openMenu shows it.
  QMenu* _buildMenu();
  void _openMenu();
  void _showEditProfileDialog();

 signals:
  void impersonateRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  static QCoro::Task<void> _runMenu(QPointer<ProfileCard> self);
  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QWidget* m_avatarBox;
  AvatarCircle* m_avatar;
  QWidget* m_dot;
  QLabel* m_name;
  QLabel* m_role;
  QWidget* m_arrow;
  QVariantAnimation* m_openAnimation;
  double m_openFrom = 0;
  double m_openLook = 0;
  QPointer<QMenu> m_menu;
  bool m_collapsed = false;
  bool m_menuOpen = false;
};

}  // namespace qv
