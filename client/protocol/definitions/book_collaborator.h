#pragma once

// BookCollaborator: one person a book is shared with.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct Book;

enum class BookCollaboratorRole { owner, coAuthor, editor, viewer };

struct BookCollaborator {
  Uuid id = Uuid::mint();
  Uuid bookId;
  Nested<Book> book{};
  std::optional<Uuid> profileId{};
  Nested<AuthorProfile> profile{};
  std::optional<QString> inviteEmail{};
  BookCollaboratorRole role;
  Timestamp invitedAt;
  std::optional<Timestamp> acceptedAt{};
  std::optional<Uuid> teamId{};
};

}  // namespace qv

QV_ENUM(qv::BookCollaboratorRole, "BookCollaboratorRole", "owner", "coAuthor", "editor", "viewer");
QV_RECORD(qv::BookCollaborator, "BookCollaborator", QV_DEF(id), QV_REQ(bookId), QV_OPT(book), QV_OPT(profileId),
          QV_OPT(profile), QV_OPT(inviteEmail), QV_REQ(role), QV_REQ(invitedAt), QV_OPT(acceptedAt), QV_OPT(teamId));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
