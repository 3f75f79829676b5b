#pragma once

#include "platform/state/provider.h"

namespace qv {

class Client;

// The studio's server client. TODO: start-up's session owns the client; until it is wired here,
// start-up or a test installs it as an override.
extern const state::Provider<Client*> serverClientProvider;

}  // namespace qv
