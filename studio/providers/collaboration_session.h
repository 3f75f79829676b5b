#pragma once

// The author as the collaboration layer reads it: the profile provider's state, and the author the
// session's application context holds. Providers, so tests can hand in fakes.

#include "client/protocol/definitions/author_profile.h"
#include "platform/state/provider.h"

#include <functional>
#include <optional>

namespace qv {

// The signed-in (or impersonated) author's profile as it loads: loading, data or error. Watched
// by whatever must follow a change of author.
extern const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider;

// Reads the author the application context holds right now, without watching anything.
extern const state::Provider<std::function<std::optional<AuthorProfile>()>> appContextAuthorReaderProvider;

// The author the application context holds at this moment; none while nobody is signed in.
std::optional<AuthorProfile> appContextAuthor(state::Ref& ref);

}  // namespace qv
