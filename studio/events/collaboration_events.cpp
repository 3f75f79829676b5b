/*
 * Defines the events of the collaboration area. Each constructor files its event under that
 * component, which also stamps the time, and keeps the values that name what changed. text()
 * builds the English line from those values whenever it is called, so the line depends on nothing
 * that changes after construction.
 */
#include "studio/events/collaboration_events.h"

#include "studio/events/event_texts.h"

namespace qv {

using namespace Qt::StringLiterals;

// Parameters and members share their names: in the initializer list the name inside the
// parentheses is the parameter, and in a constructor body it would be the moved-from parameter,
// not the member.
CollaboratorInvitedEvent::CollaboratorInvitedEvent(BookCollaborator collaborator, QString bookTitle)
    : AppEvent(EventComponent::collaboration), collaborator(std::move(collaborator)), bookTitle(std::move(bookTitle)) {}
// With a label L and a title T the line reads: Invited "L" to "T". The quotes are added even
// around an empty title, which then shows as a bare pair.
QString CollaboratorInvitedEvent::text() const {
  return u"Invited "_s + quoted(collaboratorLabel(collaborator)) + u" to "_s + quoted(bookTitle);
}

CollaboratorRoleChangedEvent::CollaboratorRoleChangedEvent(BookCollaborator collaborator, QString bookTitle)
    : AppEvent(EventComponent::collaboration), collaborator(std::move(collaborator)), bookTitle(std::move(bookTitle)) {}
// The line says that the role changed but not what it is now; a listener that needs more has the
// whole collaborator record in the event.
QString CollaboratorRoleChangedEvent::text() const {
  return u"Updated role for "_s + quoted(collaboratorLabel(collaborator)) + u" in "_s + quoted(bookTitle);
}

// The three scene comment events carry no values, so their lines are constant and two of the same
// kind differ only in their timestamps.
SceneCommentCreatedEvent::SceneCommentCreatedEvent() : AppEvent(EventComponent::collaboration) {}
QString SceneCommentCreatedEvent::text() const { return u"Added a comment"_s; }

SceneCommentResolvedEvent::SceneCommentResolvedEvent() : AppEvent(EventComponent::collaboration) {}
QString SceneCommentResolvedEvent::text() const { return u"Resolved a comment"_s; }

SceneCommentDeletedEvent::SceneCommentDeletedEvent() : AppEvent(EventComponent::collaboration) {}
QString SceneCommentDeletedEvent::text() const { return u"Deleted a comment"_s; }

// Takes a ready-made name where the two events above take the record, so text() quotes it as
// given, without collaboratorLabel(); the caller chooses what is shown.
CollaboratorRemovedEvent::CollaboratorRemovedEvent(QString collaboratorName, QString bookTitle)
    : AppEvent(EventComponent::collaboration),
      collaboratorName(std::move(collaboratorName)),
      bookTitle(std::move(bookTitle)) {}
QString CollaboratorRemovedEvent::text() const {
  return u"Removed "_s + quoted(collaboratorName) + u" from "_s + quoted(bookTitle);
}

DiscussionPostCreatedEvent::DiscussionPostCreatedEvent(QString postTitle)
    : AppEvent(EventComponent::collaboration), postTitle(std::move(postTitle)) {}
// The line reports a submission for review, not a publication; approval and rejection are separate
// events below.
QString DiscussionPostCreatedEvent::text() const {
  return u"Submitted discussion post "_s + quoted(postTitle) + u" for review"_s;
}

DiscussionCommentCreatedEvent::DiscussionCommentCreatedEvent(QString postTitle)
    : AppEvent(EventComponent::collaboration), postTitle(std::move(postTitle)) {}
// The title is that of the post commented on; the comment's own words are not part of the event.
QString DiscussionCommentCreatedEvent::text() const { return u"Commented on "_s + quoted(postTitle); }

DiscussionPostApprovedEvent::DiscussionPostApprovedEvent(QString postTitle)
    : AppEvent(EventComponent::collaboration), postTitle(std::move(postTitle)) {}
QString DiscussionPostApprovedEvent::text() const { return u"Approved discussion post "_s + quoted(postTitle); }

DiscussionPostRejectedEvent::DiscussionPostRejectedEvent(QString postTitle)
    : AppEvent(EventComponent::collaboration), postTitle(std::move(postTitle)) {}
QString DiscussionPostRejectedEvent::text() const { return u"Rejected discussion post "_s + quoted(postTitle); }

// Unlike the decisions on posts, those on comments carry no title, so the line cannot say which
// comment was meant.
DiscussionCommentApprovedEvent::DiscussionCommentApprovedEvent() : AppEvent(EventComponent::collaboration) {}
QString DiscussionCommentApprovedEvent::text() const { return u"Approved a discussion comment"_s; }

DiscussionCommentRejectedEvent::DiscussionCommentRejectedEvent() : AppEvent(EventComponent::collaboration) {}
QString DiscussionCommentRejectedEvent::text() const { return u"Rejected a discussion comment"_s; }

// Keeps its own Team value, so the line shows the name the team had when the event was made, even
// if it is renamed later.
TeamCreatedEvent::TeamCreatedEvent(Team team) : AppEvent(EventComponent::collaboration), team(std::move(team)) {}
QString TeamCreatedEvent::text() const { return u"Created team "_s + quoted(team.name); }

TeamUpdatedEvent::TeamUpdatedEvent(Team team) : AppEvent(EventComponent::collaboration), team(std::move(team)) {}
QString TeamUpdatedEvent::text() const { return u"Updated team "_s + quoted(team.name); }

// Needs only the name, so it can be fired without a Team record at hand.
TeamDeletedEvent::TeamDeletedEvent(QString teamName)
    : AppEvent(EventComponent::collaboration), teamName(std::move(teamName)) {}
QString TeamDeletedEvent::text() const { return u"Deleted team "_s + quoted(teamName); }

// Both arguments are plain strings, so swapping them compiles and only the line comes out wrong.
// The member comes first: M and T give: Invited "M" to team "T". The two member events below keep
// this order.
TeamMemberInvitedEvent::TeamMemberInvitedEvent(QString memberName, QString teamName)
    : AppEvent(EventComponent::collaboration), memberName(std::move(memberName)), teamName(std::move(teamName)) {}
QString TeamMemberInvitedEvent::text() const {
  return u"Invited "_s + quoted(memberName) + u" to team "_s + quoted(teamName);
}

TeamMemberRoleUpdatedEvent::TeamMemberRoleUpdatedEvent(QString memberName, QString teamName)
    : AppEvent(EventComponent::collaboration), memberName(std::move(memberName)), teamName(std::move(teamName)) {}
// The word "team" sets this line apart from the one for a book collaborator, which otherwise has
// the same wording.
QString TeamMemberRoleUpdatedEvent::text() const {
  return u"Updated role for "_s + quoted(memberName) + u" in team "_s + quoted(teamName);
}

TeamMemberRemovedEvent::TeamMemberRemovedEvent(QString memberName, QString teamName)
    : AppEvent(EventComponent::collaboration), memberName(std::move(memberName)), teamName(std::move(teamName)) {}
QString TeamMemberRemovedEvent::text() const {
  return u"Removed "_s + quoted(memberName) + u" from team "_s + quoted(teamName);
}

// Accepting, declining and leaving name the team alone; who did it is not in the line, and the
// activity log takes that from the profile in use.
TeamInviteAcceptedEvent::TeamInviteAcceptedEvent(QString teamName)
    : AppEvent(EventComponent::collaboration), teamName(std::move(teamName)) {}
QString TeamInviteAcceptedEvent::text() const { return u"Accepted invite to team "_s + quoted(teamName); }

TeamInviteDeclinedEvent::TeamInviteDeclinedEvent(QString teamName)
    : AppEvent(EventComponent::collaboration), teamName(std::move(teamName)) {}
QString TeamInviteDeclinedEvent::text() const { return u"Declined invite to team "_s + quoted(teamName); }

TeamLeftEvent::TeamLeftEvent(QString teamName)
    : AppEvent(EventComponent::collaboration), teamName(std::move(teamName)) {}
QString TeamLeftEvent::text() const { return u"Left team "_s + quoted(teamName); }

// The project comes before the team, here and in the removal event; as with members, the compiler
// cannot catch a swap.
TeamProjectAddedEvent::TeamProjectAddedEvent(QString projectName, QString teamName)
    : AppEvent(EventComponent::collaboration), projectName(std::move(projectName)), teamName(std::move(teamName)) {}
QString TeamProjectAddedEvent::text() const {
  return u"Added project "_s + quoted(projectName) + u" to team "_s + quoted(teamName);
}

TeamProjectRemovedEvent::TeamProjectRemovedEvent(QString projectName, QString teamName)
    : AppEvent(EventComponent::collaboration), projectName(std::move(projectName)), teamName(std::move(teamName)) {}
// Only the verb and the preposition differ from the line for adding: P and T give: Removed project
// "P" from team "T".
QString TeamProjectRemovedEvent::text() const {
  return u"Removed project "_s + quoted(projectName) + u" from team "_s + quoted(teamName);
}

}  // namespace qv
