#pragma once

#include "platform/state/provider.h"

#include <memory>

namespace qv {

class DictionarySpellChecker;
class NativeSpellCheckBackend;
class SpellCheckService;

// The word-list checker over "dictionaries/en_words.txt" among the assets and the learned words of
// the preference store.
extern const state::Provider<std::shared_ptr<DictionarySpellChecker>> dictionarySpellCheckerProvider;
// The host's spell-check service: none unless a platform installs one.
extern const state::Provider<std::shared_ptr<NativeSpellCheckBackend>> nativeSpellCheckBackendProvider;
// The one spell-check service of the studio.
extern const state::Provider<std::shared_ptr<SpellCheckService>> spellCheckServiceProvider;

// Starts reading the word list in the background, so the first check does not wait for it. The home
// page calls it once, after its first frame.
void warmUpSpellChecking(state::Ref& ref);

}  // namespace qv
