#pragma once

// The team and assignee pickers of the task dialogs. The dialog holds both values and gives them
// back after each pick; a current value that is not among the choices shows as no selection and
// stays as it is until the author picks another.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#endif

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

struct TaskTeamChoice {
  Uuid id;
  QString name;
};

// Owned teams in order, then the teams of accepted memberships not listed yet.
std::vector<TaskTeamChoice> taskTeamChoices(const std::vector<Team>& owned, const std::vector<TeamMember>& memberships);
// The team's owner (when the record carries it), then its accepted members with a profile, each once.
// The team is looked up among the owned teams; when none has the id or the one found has no name,
// the team record of an accepted membership serves instead.
std::vector<AuthorProfile> taskTeamMembers(const std::vector<Team>& owned, const std::vector<TeamMember>& memberships,
                                           const Uuid& teamId);

class TaskTeamAssigneeFields : public QWidget {
  Q_OBJECT
 public:
  using Changed = std::function<void(std::optional<Uuid>)>;
  TaskTeamAssigneeFields(state::Ref& ref, std::optional<Uuid> teamId, std::optional<Uuid> assignedToProfileId,
                         Changed onTeamChanged, Changed onAssigneeChanged, QWidget* parent = nullptr);

  // The dialog's values after a change; the pickers are rebuilt from them.
  void setValues(std::optional<Uuid> teamId, std::optional<Uuid> assignedToProfileId);

  QComboBox* teamChoice() const { return m_team; }
  // Hidden while no team is selected or the team has no members.
  QComboBox* assigneeChoice() const { return m_assignee; }
  QWidget* assigneeRow() const { return m_assigneeRow; }

 private:
  void render();

  state::ProviderWatcher* m_watcher;
  std::optional<Uuid> m_teamId;
  std::optional<Uuid> m_assigneeId;
  Changed m_onTeamChanged;
  Changed m_onAssigneeChanged;
  QComboBox* m_team;
  QComboBox* m_assignee;
  QWidget* m_assigneeRow;
  bool m_rendering = false;
};

}  // namespace qv
