#pragma once

// The manuscript editor's features served from this folder, installed into the editor's seams:
// footnote dialogs and world-node mentions with their hover cards.

#include "platform/state/provider_core.h"

#include <functional>

namespace qv {

struct ManuscriptEditorSeams;

// Sets the seams this folder serves and leaves the others as they are.
void installManuscriptFeatureSeams(ManuscriptEditorSeams& seams);

// The editor's seams with this folder's features, for the start-up to install. `more` sets the seams
// other features serve (the spell checker, say); the provider can be overridden only once.
state::Override manuscriptEditorSeamsOverride(std::function<void(ManuscriptEditorSeams&)> more = {});

}  // namespace qv
