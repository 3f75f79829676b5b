#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/team.h"
#include "platform/state/provider.h"
#endif

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// One team's chat button: its initial with the unread badge; a click marks the chat read and opens it.
class TeamChatNavButton : public QToolButton {
  Q_OBJECT
 public:
  TeamChatNavButton(state::Ref& ref, Team team, bool collapsed, QWidget* parent = nullptr);
  QString badgeText() const;
  void _open();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  std::shared_ptr<state::Ref> m_ref;
  Team m_team;
  bool m_collapsed;
  state::ProviderWatcher* m_watcher;
  QLabel* m_badge;
};

// A button per team the author owns or has joined, above the profile card.
class TeamChatButtons : public QWidget {
  Q_OBJECT
 public:
  explicit TeamChatButtons(state::Ref& ref, QWidget* parent = nullptr);
  void setCollapsed(bool collapsed);
  QList<TeamChatNavButton*> buttons() const;

 private:
  void render();
  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QVBoxLayout* m_column;
  bool m_collapsed = false;
};

}  // namespace qv
