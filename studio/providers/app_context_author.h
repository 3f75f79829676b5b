#pragma once

// The author the session's application context holds, read without watching anything: a provider,
// so tests can hand in a fake.

#include "client/protocol/definitions/author_profile.h"
#include "platform/state/provider.h"

#include <functional>
#include <optional>

namespace qv {

// Reads the author the application context holds right now, without watching anything.
extern const state::Provider<std::function<std::optional<AuthorProfile>()>> appContextAuthorReaderProvider;

// The author the application context holds at this moment; none while nobody is signed in.
std::optional<AuthorProfile> appContextAuthor(state::Ref& ref);

}  // namespace qv
