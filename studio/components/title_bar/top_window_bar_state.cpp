/*
 * Holds the reported word count and save time behind a provider. Each setter stores its value and
 * then emits changed(), even when nothing differs.
 */
#include "studio/components/title_bar/top_window_bar_state.h"

namespace qv {

const state::Provider<std::shared_ptr<TopWindowBarState>> topWindowBarStateProvider(
    [](state::Ref&) { return std::make_shared<TopWindowBarState>(); },
    {.name = QStringLiteral("topWindowBarStateProvider"), .accountData = true});

void TopWindowBarState::setWordCount(int words) {
  m_words = words;
  emit changed();
}

void TopWindowBarState::setLastSaved(Timestamp time) {
  m_lastSaved = time;
  emit changed();
}

}  // namespace qv
