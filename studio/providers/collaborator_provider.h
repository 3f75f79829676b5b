#pragma once

// The collaborators of a book and the writes on them.

#include "client/protocol/definitions/book_collaborator.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <vector>

namespace qv {

extern const state::Family<state::FutureProvider<std::vector<BookCollaborator>>, Uuid> collaboratorsProvider;

// Book collaborator writes: the call, then the invalidations, then the event. A failure writes a
// debug line and reaches the caller. The book title only words the event.
class CollaboratorActions {
 public:
  static QCoro::Task<BookCollaborator> invite(state::SharedRef ref, Uuid bookId, QString identifier,
                                              BookCollaboratorRole role, QString bookTitle);
  static QCoro::Task<BookCollaborator> updateRole(state::SharedRef ref, BookCollaborator collaborator,
                                                  BookCollaboratorRole role, QString bookTitle);
  // The server's answer; only a true one changes anything here.
  static QCoro::Task<bool> remove(state::SharedRef ref, BookCollaborator collaborator, QString bookTitle);
  static QCoro::Task<BookCollaborator> acceptInvite(state::SharedRef ref, BookCollaborator collaborator);
};

// The pen name of a collaborator's profile, or "collaborator" when there is none.
QString collaboratorName(const BookCollaborator& collaborator);

}  // namespace qv
