#pragma once

#include "studio/frame/title_bar/title_bar_services.h"

#include <QWidget>

#include <memory>

namespace qv {

namespace state {
class Ref;
}  // namespace state

enum class MobileMenuAction { documentation, support, feedback, refresh };

// The narrow layout's bar: the drawer button, the name, the bell, an overflow menu and the window
// buttons.
class MobileTopBar : public QWidget {
  Q_OBJECT
 public:
  MobileTopBar(state::Ref& ref, TitleBarServices services, QWidget* parent = nullptr);
  void _choose(MobileMenuAction action);

 signals:
  // The home page opens its navigation drawer.
  void navigationRequested();

 private:
  std::shared_ptr<state::Ref> m_ref;
  TitleBarServices m_services;
};

}  // namespace qv
