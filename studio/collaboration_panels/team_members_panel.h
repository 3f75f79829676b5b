#pragma once

// The member column of team chat: the team's owner and accepted members, present ones first.

#include "platform/core/uuid.h"
#include "studio/collaboration_panels/collaboration_colors.h"

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class TeamMembersPanel : public QWidget {
  Q_OBJECT

 public:
  TeamMembersPanel(state::Ref& ref, Uuid teamId, QWidget* parent = nullptr);
  ~TeamMembersPanel() override;

 private:
  void render();

  state::ProviderWatcher* m_watcher;
  Uuid m_teamId;
  CollaborationColors m_colors;
  QVBoxLayout* m_list;
  QStringList m_shown;  // what the rows show now, to skip rebuilding for unrelated presence changes
};

}  // namespace qv
