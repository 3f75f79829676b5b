#pragma once

#include "platform/state/provider.h"

namespace qv {

class Client;

// The studio's server client: the one the start-up session owns. Reading it before a session exists
// throws state::UnimplementedError; tests install their own client as an override.
extern const state::Provider<Client*> serverClientProvider;

}  // namespace qv
