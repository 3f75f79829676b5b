#pragma once

#include "platform/state/provider.h"

#include <QString>

namespace qv {

// The application's version from the build's package information.
extern const state::FutureProvider<QString> appVersionProvider;

// Whether the signed-in user may use the administration endpoint; any failure of the check is "no".
extern const state::FutureProvider<bool> isAdminProvider;

}  // namespace qv
