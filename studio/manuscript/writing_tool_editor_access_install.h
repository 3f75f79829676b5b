#pragma once

// The manuscript editor as the writing-tools rail reaches it.

#include "platform/state/provider_core.h"
#include "studio/writing_panels/writing_tool_editor_access.h"

namespace qv {

// The rail's access backed by DocumentEditorState, and the override that installs it.
WritingToolEditorAccess manuscriptWritingToolEditorAccess();
state::Override writingToolEditorAccessOverride();

}  // namespace qv
