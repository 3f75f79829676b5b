#pragma once

// The manuscript editor's features served from this folder, installed into the editor's seams:
// footnote dialogs and world-node mentions with their hover cards.

#include "platform/state/provider_core.h"

namespace qv {

struct ManuscriptEditorSeams;

// Sets the seams this folder serves and leaves the others as they are.
void installManuscriptFeatureSeams(ManuscriptEditorSeams& seams);

// The editor's seams with this folder's features, for the start-up to install.
state::Override manuscriptEditorSeamsOverride();

}  // namespace qv
