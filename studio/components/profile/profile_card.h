#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QMenu;

namespace qv {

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
  // Builds the menu at the card (the test's way in); exec() shows it.
  QMenu* _buildMenu();
  void _openMenu();
  void _showEditProfileDialog();

 signals:
  void impersonateRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();
  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QLabel* m_avatar;
  QLabel* m_name;
  QLabel* m_role;
  bool m_collapsed = false;
  bool m_menuOpen = false;
};

}  // namespace qv
