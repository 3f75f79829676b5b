#pragma once

// Books shared between authors, as the signed-in author sees them.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "platform/state/provider.h"

#include <vector>

namespace qv {

// Books other authors share with the user; empty (not loading) while the profile is not known.
extern const state::FutureProvider<std::vector<BookCollaborator>> sharedWithMeProvider;
// The user's books that have collaborators; empty while the profile is not known.
extern const state::FutureProvider<std::vector<Book>> mySharedBooksProvider;

}  // namespace qv
