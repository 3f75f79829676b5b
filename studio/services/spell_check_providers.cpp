/*
 * Builds the studio's spell-check objects on demand and starts the word list loading early. The
 * service provider reads the dictionary and host providers, so the service shares its dictionary
 * with the warm-up and a list read early serves its later checks.
 */
#include "studio/services/spell_check_providers.h"

#include "platform/state/try_read.h"
#include "platform/async/user_action.h"
#include "studio/providers/preferences_provider.h"
#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/native_spell_check_backend.h"
#include "studio/services/spell_check_service.h"
#include "studio/theme/assets_directory.h"

namespace qv {

namespace spell_check_providers {
namespace {
// Turns a preferences provider that yields nothing into null, so the dictionary checker can still
// be built without a preference store.
Preferences* preferencesOrNone(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }
}  // namespace
}  // namespace spell_check_providers

const state::Provider<std::shared_ptr<DictionarySpellChecker>> dictionarySpellCheckerProvider(
    [](state::Ref& ref) {
      return std::make_shared<DictionarySpellChecker>(assetsDirectory() + QStringLiteral("/dictionaries/en_words.txt"),
                                                      spell_check_providers::preferencesOrNone(ref));
    },
    {.name = QStringLiteral("dictionarySpellCheckerProvider")});

// Holds an empty pointer by default, which the service takes as having no host: it then goes
// straight to the word list without probing.
const state::Provider<std::shared_ptr<NativeSpellCheckBackend>> nativeSpellCheckBackendProvider(
    [](state::Ref&) { return std::shared_ptr<NativeSpellCheckBackend>(); },
    {.name = QStringLiteral("nativeSpellCheckBackendProvider")});

const state::Provider<std::shared_ptr<SpellCheckService>> spellCheckServiceProvider(
    [](state::Ref& ref) {
      return std::make_shared<SpellCheckService>(ref.read(dictionarySpellCheckerProvider),
                                                 ref.read(nativeSpellCheckBackendProvider));
    },
    {.name = QStringLiteral("spellCheckServiceProvider")});

namespace spell_check_providers {
namespace {
// Holds the checker until its list is read, even when the studio's scope closes meanwhile.
QCoro::Task<void> loadWordList(std::shared_ptr<DictionarySpellChecker> dictionary) {
  auto loading = dictionary->_ensureLoaded();
  co_await std::move(loading);
}
}  // namespace
}  // namespace spell_check_providers

void warmUpSpellChecking(state::Ref& ref) {
  // The dictionary is read from `ref` before the background task begins; the coroutine owns only
  // that pointer and does not touch `ref` after a suspension.
  startBackground(QStringLiteral("loading the word list"),
                  spell_check_providers::loadWordList(ref.read(dictionarySpellCheckerProvider)));
}

}  // namespace qv
