#pragma once

// Stand-ins for two things start-up does not provide yet: the signed-in author's profile as it
// loads, and the author the application context holds. TODO: once the session layer publishes its
// author profile provider and the application context, point these two at them; until then
// start-up overrides them with the session's own, and tests with fakes.

#include "client/protocol/definitions/all_records.h"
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
