#pragma once

#include <memory>

namespace qv {

class RichTextEditor;
class SceneSpellChecker;
struct WritingToolSources;
namespace state {
class Ref;
}

// What the manuscript editor's seam takes from spell checking (the application wires them in): a
// checker for a scene's editor whose underlines follow the author's "Spelling Underlines" switch while
// the scene is open, and the switch as it stands.
std::shared_ptr<SceneSpellChecker> makeSceneSpellChecker(state::Ref& ref, RichTextEditor& editor);
bool spellUnderlinesSwitch(state::Ref& ref);

// The writing-tools rail's spelling badge: the number of issues of the focused scene's checker, and
// its change signal.
void contributeSpellCheckSources(WritingToolSources& sources);

}  // namespace qv
