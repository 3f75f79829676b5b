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

// Watches only who the session's author is: the profile's id once one has loaded (kept while it
// reloads), none before. What loads the author's own lists follows a new author with it, and a reload
// of the same author's profile (a feature switch, a new pen name) loads nothing again.
std::optional<Uuid> watchSessionAuthorId(state::Ref& ref);

// The session's author as it settles: the profile once one has loaded, kept while it reloads, and
// the reloaded one; `failed` when the load failed. What watches it loads again when a load of the
// profile ends (a reload, a new author), not as well when the reload starts.
struct SettledAuthor {
  std::optional<AuthorProfile> profile;
  bool failed = false;
  int settles = 0;  // the loads that ended since the watch began
  bool operator==(const SettledAuthor& other) const {
    return settles == other.settles && failed == other.failed && profile.has_value() == other.profile.has_value();
  }
};
SettledAuthor watchSettledSessionAuthor(state::Ref& ref);

}  // namespace qv
