/*
 * Routes each spelling request to the host's backend or to the studio's word list. An operation
 * first awaits the probe result shared through `m_probe`, then tries the host. The catch clauses
 * steer what follows: a missing handler drops out of the block to the word-list call at the end,
 * while a platform error ends the request there. The probe's answer is kept for the life of the
 * service, but a missing handler affects just the call that met it.
 */
#include "studio/services/spell_check_service.h"

#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/native_spell_check_backend.h"

namespace qv {

SpellCheckService::SpellCheckService(std::shared_ptr<DictionarySpellChecker> dictionary,
                                     std::shared_ptr<NativeSpellCheckBackend> native)
    : m_dictionary(std::move(dictionary)), m_native(std::move(native)) {}

QCoro::Task<bool> SpellCheckService::_hasNative() {
  if (!m_native) co_return false;
  // Every awaited task is named first: g++ 12 destroys temporaries of a co_await expression twice.
  QCoro::Task<bool> probing = m_probe.get([this] { return _probeNative(); });
  co_return co_await std::move(probing);
}

// Runs at most once, through `m_probe`. No answer and both host exceptions count as "not there";
// another exception is stored by `m_probe` and thrown again to every later caller.
QCoro::Task<bool> SpellCheckService::_probeNative() {
  try {
    const std::optional<bool> available = co_await m_native->isAvailable();
    co_return available.value_or(false);
  } catch (const NativeSpellCheckMissingError&) {
    co_return false;
  } catch (const NativeSpellCheckPlatformError&) {
    co_return false;
  }
}

// Each call keeps what it uses alive by itself: the service may be gone before the host answers.
QCoro::Task<std::vector<SpellingIssue>> SpellCheckService::check(QString text) {
  if (text.isEmpty()) co_return std::vector<SpellingIssue>{};
  const auto dictionary = m_dictionary;
  const auto native = m_native;
  auto probing = _hasNative();
  if (co_await std::move(probing)) {
    try {
      auto asking = native->check(text);
      auto issues = co_await std::move(asking);
      // A host that answers without a value is taken to have found nothing; the word list is not
      // asked for a second opinion.
      co_return issues.value_or(std::vector<SpellingIssue>{});
    } catch (const NativeSpellCheckMissingError&) {
      // served by the word list below
    } catch (const NativeSpellCheckPlatformError&) {
      // An empty result here keeps the word list from judging a text whose host check failed.
      co_return std::vector<SpellingIssue>{};
    }
  }
  auto checking = dictionary->check(text);
  co_return co_await std::move(checking);
}

QCoro::Task<QStringList> SpellCheckService::suggestions(QString word) {
  const auto dictionary = m_dictionary;
  const auto native = m_native;
  auto probing = _hasNative();
  if (co_await std::move(probing)) {
    try {
      auto asking = native->suggestions(word);
      auto words = co_await std::move(asking);
      co_return words.value_or(QStringList{});
    } catch (const NativeSpellCheckMissingError&) {
    } catch (const NativeSpellCheckPlatformError&) {
      // No suggestions, rather than words from a dictionary the host does not use.
      co_return QStringList{};
    }
  }
  auto suggesting = dictionary->suggestions(word);
  co_return co_await std::move(suggesting);
}

QCoro::Task<void> SpellCheckService::learnWord(QString word) {
  const auto dictionary = m_dictionary;
  const auto native = m_native;
  auto probing = _hasNative();
  if (co_await std::move(probing)) {
    try {
      auto learning = native->learnWord(word);
      co_await std::move(learning);
      // A word the host has learned is not added to the word list as well.
      co_return;
    } catch (const NativeSpellCheckMissingError&) {
    } catch (const NativeSpellCheckPlatformError&) {
      co_return;
    }
  }
  auto learning = dictionary->learnWord(word);
  co_await std::move(learning);
}

QCoro::Task<void> SpellCheckService::ignoreWord(QString word) {
  const auto dictionary = m_dictionary;
  const auto native = m_native;
  auto probing = _hasNative();
  if (co_await std::move(probing)) {
    try {
      auto ignoring = native->ignoreWord(word);
      co_await std::move(ignoring);
      co_return;
    } catch (const NativeSpellCheckMissingError&) {
    } catch (const NativeSpellCheckPlatformError&) {
      co_return;
    }
  }
  // Reached without a host or when it has no handler for ignoring. This call is not awaited,
  // unlike learning a word.
  dictionary->ignoreWord(word);
}

}  // namespace qv
