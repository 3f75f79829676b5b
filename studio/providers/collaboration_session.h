#pragma once

// The author as the collaboration layer reads it: the profile provider's state, and the author the
// session's application context holds (app_context_author.h). Providers, so tests can hand in fakes.

#include "client/protocol/definitions/author_profile.h"
#include "platform/state/provider.h"
#include "studio/providers/app_context_author.h"

#include <functional>
#include <optional>

namespace qv {

// The signed-in (or impersonated) author's profile as it loads: loading, data or error. Watched
// by whatever must follow a change of author.
extern const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider;

}  // namespace qv
