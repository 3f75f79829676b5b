/*
 * Fills two linked pickers, one for a team and one for a member of that team, from the owned teams
 * and the accepted memberships read through the watcher. The constructor, setValues() and the
 * watcher's callback lead to render(), which rebuilds both boxes from the ids kept in the widget.
 * A pick goes the other way: it only calls the matching callback with the chosen id. The stored
 * ids, and with them the member list and the row's visibility, change only when setValues() is
 * called.
 */
#include "studio/components/task_team_assignee_fields.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/team_provider.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include <set>

namespace qv {

namespace task_team_assignee_fields {
namespace {

// Memberships without an acceptedAt are dropped, so a pending one neither offers its team as a
// choice nor supplies a team record for the member list.
std::vector<TeamMember> accepted(const std::vector<TeamMember>& memberships) {
  std::vector<TeamMember> out;
  for (const TeamMember& membership : memberships)
    if (membership.acceptedAt) out.push_back(membership);
  return out;
}

// A caption above a choice.
QWidget* captioned(const QString& caption, QComboBox* choice, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = new QLabel(caption, box);
  label->setProperty("textRole", "labelMedium");
  column->addWidget(label);
  // The picker was created as a child of the whole widget. Moving it into the box lets a single
  // setVisible() on the box hide caption and picker together.
  choice->setParent(box);
  column->addWidget(choice);
  return box;
}

// The first entry of either box carries an empty string, which comes back as no id. A box with no
// selection has no current data and gives the same result, as does text that does not parse.
std::optional<Uuid> idOf(const QComboBox* choice) {
  const QString text = choice->currentData().toString();
  Uuid id;
  if (text.isEmpty() || !Uuid::tryParse(text.toLower(), id)) return std::nullopt;
  return id;
}

}  // namespace
}  // namespace task_team_assignee_fields

using namespace task_team_assignee_fields;

std::vector<TaskTeamChoice> taskTeamChoices(const std::vector<Team>& owned, const std::vector<TeamMember>& memberships) {
  std::vector<TaskTeamChoice> out;
  std::set<QString> listed;
  for (const Team& team : owned) {
    out.push_back({team.id, team.name});
    listed.insert(team.id.toString());
  }
  for (const TeamMember& membership : accepted(memberships)) {
    if (!membership.team) continue;
    // insert() reports false for an id already listed, which drops repeats as well as owned teams:
    // owned A, B with memberships in B, C, C gives A, B, C.
    if (!listed.insert(membership.team->id.toString()).second) continue;
    out.push_back({membership.team->id, membership.team->name});
  }
  return out;
}

std::vector<AuthorProfile> taskTeamMembers(const std::vector<Team>& owned, const std::vector<TeamMember>& memberships,
                                           const Uuid& teamId) {
  std::optional<Team> team;
  for (const Team& candidate : owned) {
    if (candidate.id == teamId) {
      team = candidate;
      break;
    }
  }
  // An owned record without a name is thrown away here, not kept as a last resort: if no accepted
  // membership carries the team either, the result is empty.
  if (!team || team->name.isEmpty()) {
    team.reset();
    for (const TeamMember& membership : accepted(memberships)) {
      if (membership.team && membership.team->id == teamId) {
        team = *membership.team;
        break;
      }
    }
  }
  std::vector<AuthorProfile> out;
  if (!team) return out;
  // The owner's id goes in first, so an owner who also appears among the members is not listed
  // twice: owner P with members P, Q, Q gives P, Q.
  std::set<QString> seen;
  if (team->owner) {
    out.push_back(*team->owner);
    seen.insert(team->owner->id.toString());
  }
  if (team->members) {
    for (const TeamMember& member : *team->members) {
      if (!member.acceptedAt || !member.profile) continue;
      if (!seen.insert(member.profile->id.toString()).second) continue;
      out.push_back(*member.profile);
    }
  }
  return out;
}

TaskTeamAssigneeFields::TaskTeamAssigneeFields(state::Ref& ref, std::optional<Uuid> teamId,
                                               std::optional<Uuid> assignedToProfileId, Changed onTeamChanged,
                                               Changed onAssigneeChanged, QWidget* parent)
    : QWidget(parent),
      m_teamId(teamId),
      m_assigneeId(assignedToProfileId),
      m_onTeamChanged(std::move(onTeamChanged)),
      m_onAssigneeChanged(std::move(onAssigneeChanged)) {
  setObjectName(QStringLiteral("taskTeamAssigneeFields"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  m_team = new QComboBox(this);
  m_team->setObjectName(QStringLiteral("assignToTeam"));
  m_team->setAccessibleName(QStringLiteral("Assign to Team"));
  column->addWidget(captioned(QStringLiteral("Assign to Team"), m_team, this));
  m_assignee = new QComboBox(this);
  m_assignee->setObjectName(QStringLiteral("assignToMember"));
  m_assignee->setAccessibleName(QStringLiteral("Assign to Member"));
  m_assigneeRow = captioned(QStringLiteral("Assign to Member"), m_assignee, this);
  column->addWidget(m_assigneeRow);
  // QComboBox emits activated for the user's picks and not for setCurrentIndex(), so a rebuild
  // does not call back into the dialog. Picking the entry already shown does report again.
  connect(m_team, &QComboBox::activated, this, [this](int) {
    if (m_rendering) return;
    if (m_onTeamChanged) m_onTeamChanged(idOf(m_team));
  });
  connect(m_assignee, &QComboBox::activated, this, [this](int) {
    if (m_rendering) return;
    if (m_onAssigneeChanged) m_onAssigneeChanged(idOf(m_assignee));
  });
  // The watcher must exist before the first render(), which reads both providers through it.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void TaskTeamAssigneeFields::setValues(std::optional<Uuid> teamId, std::optional<Uuid> assignedToProfileId) {
  m_teamId = teamId;
  m_assigneeId = assignedToProfileId;
  render();
}

void TaskTeamAssigneeFields::render() {
  // Loading or failed lists count as empty.
  const auto& ownedValue = m_watcher->watch(teamsIOwnProvider);
  const auto& membershipValue = m_watcher->watch(myTeamMembershipsProvider);
  const std::vector<Team> owned = ownedValue.hasData() ? *ownedValue.value : std::vector<Team>{};
  const std::vector<TeamMember> memberships =
      membershipValue.hasData() ? *membershipValue.value : std::vector<TeamMember>{};
  m_rendering = true;
  m_team->clear();
  m_team->addItem(QStringLiteral("No team"), QString());
  for (const TaskTeamChoice& choice : taskTeamChoices(owned, memberships))
    m_team->addItem(choice.name, choice.id.toString());
  // Entries carry the id's toString() text, so the search has to use the same form. "No team"
  // holds index 0, so teams A and B sit at 1 and 2.
  const int teamIndex = m_teamId ? m_team->findData(m_teamId->toString()) : 0;
  m_team->setCurrentIndex(teamIndex);  // -1: a team that is not offered shows no selection

  std::vector<AuthorProfile> members;
  if (m_teamId) members = taskTeamMembers(owned, memberships, *m_teamId);
  m_assignee->clear();
  m_assignee->addItem(QStringLiteral("Unassigned"), QString());
  for (const AuthorProfile& member : members)
    m_assignee->addItem(member.penName.value_or(QStringLiteral("Unknown")), member.id.toString());
  // The same rule as for the team: an assignee who is not a member of the shown team gives -1, and
  // m_assigneeId keeps its value.
  m_assignee->setCurrentIndex(m_assigneeId ? m_assignee->findData(m_assigneeId->toString()) : 0);
  m_assigneeRow->setVisible(m_teamId && !members.empty());
  m_rendering = false;
}

}  // namespace qv
