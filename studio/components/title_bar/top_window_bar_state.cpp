#include "studio/components/title_bar/top_window_bar_state.h"

namespace qv {

TopWindowBarKey topWindowBarState;

void TopWindowBarState::setWordCount(int words) {
  m_words = words;
  emit changed();
}

void TopWindowBarState::setLastSaved(Timestamp time) {
  m_lastSaved = time;
  emit changed();
}

}  // namespace qv
