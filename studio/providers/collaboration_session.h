#pragma once

// What the collaboration and notification code needs of the session: the server client, the author
// profile as it loads, and the author held by the application context at this moment. Start-up
// overrides these with the session's own; tests with fakes.

#include "client/protocol/definitions/all_records.h"
#include "platform/state/provider.h"

#include <functional>
#include <optional>

namespace qv {

class Client;
class Clock;

// The process-wide server client.
extern const state::Provider<Client*> collaborationClientProvider;
// The author profile in use as it loads (loading, data or error); watched for its changes.
extern const state::Provider<state::AsyncValue<AuthorProfile>> sessionAuthorProvider;
// Reads the author the application context holds right now, without watching anything.
extern const state::Provider<std::function<std::optional<AuthorProfile>()>> currentAuthorReaderProvider;

Client& collaborationClient(state::Ref& ref);
Clock& collaborationClock(state::Ref& ref);
std::optional<AuthorProfile> currentAuthor(state::Ref& ref);

}  // namespace qv
