#pragma once

#include "platform/state/provider.h"

namespace qv {

class Preferences;

// The key-value preference store; start-up installs the real one as an override, tests a memory one.
extern const state::Provider<Preferences*> preferencesProvider;

}  // namespace qv
