#pragma once

// The update check's state holder and the release-update stream that asks it to check whenever the
// server announces a release.

#include "platform/state/notifier.h"
#include "platform/state/provider.h"

#include <memory>

namespace qv {

class UpdateNotifier;

// The studio's update check: the server client of the moment, the preference store, the desktop's
// browser and this build's version. Built once; tests override it with one made of fakes.
extern const state::Provider<std::shared_ptr<UpdateNotifier>> updateProvider;

}  // namespace qv
