#pragma once

#include "platform/state/provider.h"

namespace qv {

class Clock;

// The clock every loader, retry and timer of the studio reads; tests override it with a FakeClock.
extern const state::Provider<Clock*> clockProvider;

}  // namespace qv
