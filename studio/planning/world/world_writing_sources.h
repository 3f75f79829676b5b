#pragma once

// What world building gives the writing panels (the character pickers of the world-nodes panel and
// the AI chat): the project's characters from the world-building store.

namespace qv {

struct WritingToolSources;

void contributeWorldSources(WritingToolSources& sources);

}  // namespace qv
