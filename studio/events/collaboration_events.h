/*
 * Declares sharing, discussion and team events as small values that don't change once built. The
 * caller passes in the records or names concerned, the constructor stores them in public const
 * fields, and text() words the event from what the object knows. A receiver reads the fields
 * directly, without accessors. Because the fields are const, an event that has them can't be
 * assigned to, and moving one copies them.
 */
#pragma once

// Sharing, comments, discussions and teams.

#include "studio/events/app_event.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/team.h"

namespace qv {

// The record is held by value, so its full definition has to be included above; a forward
// declaration would not compile.
class CollaboratorInvitedEvent final : public AppEvent {
 public:
  CollaboratorInvitedEvent(BookCollaborator collaborator, QString bookTitle);
  const BookCollaborator collaborator;
  const QString bookTitle;
  QString text() const override;
};

class CollaboratorRoleChangedEvent final : public AppEvent {
 public:
  CollaboratorRoleChangedEvent(BookCollaborator collaborator, QString bookTitle);
  const BookCollaborator collaborator;
  const QString bookTitle;
  QString text() const override;
};

// The three scene comment events have no fields of their own, so a receiver can't learn from them
// which comment or scene was concerned.
class SceneCommentCreatedEvent final : public AppEvent {
 public:
  SceneCommentCreatedEvent();
  QString text() const override;
};

class SceneCommentResolvedEvent final : public AppEvent {
 public:
  SceneCommentResolvedEvent();
  QString text() const override;
};

class SceneCommentDeletedEvent final : public AppEvent {
 public:
  SceneCommentDeletedEvent();
  QString text() const override;
};

// Takes a bare name where the invited and role events take a BookCollaborator, so no record is
// needed to build it. Both arguments are QStrings, so swapping them would compile unnoticed.
class CollaboratorRemovedEvent final : public AppEvent {
 public:
  CollaboratorRemovedEvent(QString collaboratorName, QString bookTitle);
  const QString collaboratorName;
  const QString bookTitle;
  QString text() const override;
};

class DiscussionPostCreatedEvent final : public AppEvent {
 public:
  // Being explicit keeps a plain QString from turning into an event by itself, which matters where
  // several classes take the same single title.
  explicit DiscussionPostCreatedEvent(QString postTitle);
  const QString postTitle;
  QString text() const override;
};

class DiscussionCommentCreatedEvent final : public AppEvent {
 public:
  explicit DiscussionCommentCreatedEvent(QString postTitle);
  const QString postTitle;
  QString text() const override;
};

class DiscussionPostApprovedEvent final : public AppEvent {
 public:
  explicit DiscussionPostApprovedEvent(QString postTitle);
  const QString postTitle;
  QString text() const override;
};

class DiscussionPostRejectedEvent final : public AppEvent {
 public:
  explicit DiscussionPostRejectedEvent(QString postTitle);
  const QString postTitle;
  QString text() const override;
};

// Carries no post title, unlike the approval of a post, so the two can't be handled through a
// common field.
class DiscussionCommentApprovedEvent final : public AppEvent {
 public:
  DiscussionCommentApprovedEvent();
  QString text() const override;
};

class DiscussionCommentRejectedEvent final : public AppEvent {
 public:
  DiscussionCommentRejectedEvent();
  QString text() const override;
};

class TeamCreatedEvent final : public AppEvent {
 public:
  explicit TeamCreatedEvent(Team team);
  const Team team;
  QString text() const override;
};

// Holds the whole Team, while the deleted event below keeps the name alone.
class TeamUpdatedEvent final : public AppEvent {
 public:
  explicit TeamUpdatedEvent(Team team);
  const Team team;
  QString text() const override;
};

class TeamDeletedEvent final : public AppEvent {
 public:
  explicit TeamDeletedEvent(QString teamName);
  const QString teamName;
  QString text() const override;
};

class TeamMemberInvitedEvent final : public AppEvent {
 public:
  TeamMemberInvitedEvent(QString memberName, QString teamName);
  const QString memberName;
  const QString teamName;
  QString text() const override;
};

// Says whose role changed and in which team; the role itself is not a field.
class TeamMemberRoleUpdatedEvent final : public AppEvent {
 public:
  TeamMemberRoleUpdatedEvent(QString memberName, QString teamName);
  const QString memberName;
  const QString teamName;
  QString text() const override;
};

class TeamMemberRemovedEvent final : public AppEvent {
 public:
  TeamMemberRemovedEvent(QString memberName, QString teamName);
  const QString memberName;
  const QString teamName;
  QString text() const override;
};

class TeamInviteAcceptedEvent final : public AppEvent {
 public:
  explicit TeamInviteAcceptedEvent(QString teamName);
  const QString teamName;
  QString text() const override;
};

class TeamInviteDeclinedEvent final : public AppEvent {
 public:
  explicit TeamInviteDeclinedEvent(QString teamName);
  const QString teamName;
  QString text() const override;
};

class TeamLeftEvent final : public AppEvent {
 public:
  explicit TeamLeftEvent(QString teamName);
  const QString teamName;
  QString text() const override;
};

class TeamProjectAddedEvent final : public AppEvent {
 public:
  TeamProjectAddedEvent(QString projectName, QString teamName);
  const QString projectName;
  const QString teamName;
  QString text() const override;
};

// The argument order is project first, then team, as in the added event.
class TeamProjectRemovedEvent final : public AppEvent {
 public:
  TeamProjectRemovedEvent(QString projectName, QString teamName);
  const QString projectName;
  const QString teamName;
  QString text() const override;
};

}  // namespace qv
