/*
 * Keeps a saved total and a map of unsaved words per scene, adds them up when asked, and emits
 * changed() so that listeners read the figures back.
 */
#include "studio/frame/title_bar/top_window_bar_state.h"

#include <algorithm>

namespace qv {

const state::Provider<std::shared_ptr<TopWindowBarState>> topWindowBarStateProvider(
    [](state::Ref&) { return std::make_shared<TopWindowBarState>(); },
    {.name = QStringLiteral("topWindowBarStateProvider"), .accountData = true});

void TopWindowBarState::setWordCount(int words) {
  m_words = words;
  m_reported = true;
  emit changed();
}

void TopWindowBarState::addSavedWords(int words) {
  if (words == 0) return;
  m_words += words;
  emit changed();
}

void TopWindowBarState::setUnsavedWords(const Uuid& sceneId, int words) {
  const auto at = m_unsaved.find(sceneId);
  const int before = at == m_unsaved.end() ? 0 : at->second;
  if (before == words) return;
  // An absent scene counts as 0, so a zero for one has already returned and `at` is a real entry
  // here.
  if (words == 0) m_unsaved.erase(at);
  else m_unsaved[sceneId] = words;
  emit changed();
}

int TopWindowBarState::wordCount() const {
  int total = m_words;
  for (const auto& [id, words] : m_unsaved) total += words;
  // 100 saved with -120 unsaved gives 0, not -20.
  return std::max(0, total);
}

void TopWindowBarState::setLastSaved(Timestamp time) {
  m_lastSaved = time;
  emit changed();
}

}  // namespace qv
