#pragma once

// Installs the prose cover flows behind the book views' seam: a cover service over the server
// client, the web, the author's formats and pen name and the shipped fonts.

#include "platform/state/provider.h"

namespace qv {

state::Override proseCoverWorkflowOverride();

}  // namespace qv
