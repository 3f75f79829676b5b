/*
 * Keeps what the palette lists in step with what is typed. New text first refilters the commands
 * and appends the content hits already held, so the list answers at once; after a pause a server
 * search runs, and its reply replaces those hits and rebuilds the list. Selection moves work on
 * the same list, and the `changed` hook tells the owner when to redraw.
 */
#include "studio/screens/palette/power_bar_overlay_state.h"

#include "platform/async/clock.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace qv {

PowerBarOverlayState::PowerBarOverlayState(Clock& clock, Hooks hooks) : m_clock(clock), m_hooks(std::move(hooks)) {
  m_results = m_hooks.availableCommands();
}

PowerBarOverlayState::~PowerBarOverlayState() = default;

bool PowerBarOverlayState::hasPendingSearch() const { return m_searchTimer && m_searchTimer->isActive(); }

void PowerBarOverlayState::_onQueryChanged(const QString& text) {
  if (text == m_query) return;
  m_searchTimer.reset();
  m_query = text;
  if (text.isEmpty()) {
    m_contentHits.clear();
    m_results = m_hooks.availableCommands();
    m_selectedIndex = 0;
    notify();
    return;
  }
  rebuild(text);
  notify();
  // Surrounding blanks don't count: "abc " trims to 3 characters and starts no search, while
  // "dune" has 4 and does.
  if (text.trimmed().size() > 3) {
    m_searchTimer = m_clock.singleShot(300ms, [this, text] {
      _runSearch(this, m_alive, text);
    });
  }
}

void PowerBarOverlayState::rebuild(const QString& text) {
  std::vector<PowerBarResult> results;
  for (auto& entry : m_hooks.availableCommands())
    if (_matches(entry, text)) results.push_back(std::move(entry));
  for (const auto& hit : m_contentHits) results.push_back(_contentResult(hit));
  m_results = std::move(results);
  m_selectedIndex = 0;
}

QCoro::Task<void> PowerBarOverlayState::_runSearch(PowerBarOverlayState* self, std::weak_ptr<bool> alive,
                                                    QString text) {
  const std::optional<Uuid> authorId = self->m_hooks.authorId ? self->m_hooks.authorId() : std::nullopt;
  if (!authorId) co_return;
  self->m_searching = true;
  self->notify();
  // The copy keeps the callable alive in the coroutine while it waits, even if the palette and its
  // hooks are destroyed meanwhile.
  Search search = self->m_hooks.search;
  std::optional<std::vector<SearchResult>> reply;
  try {
    auto pending = search(*authorId, text);
    reply = co_await std::move(pending);
  } catch (...) {
    // A failed search changes nothing but the progress bar.
  }
  // `self` may be gone after the wait, so this check must come before any use of it.
  if (alive.expired()) co_return;
  if (reply && self->m_query == text) {
    self->m_contentHits = std::move(*reply);
    self->rebuild(text);
    // Runs that drive the built studio from outside wait for this line before they choose a hit.
    qInfo("Command palette search answered");
  }
  self->m_searching = false;
  self->notify();
}

bool PowerBarOverlayState::_moveSelection(int delta) {
  if (m_results.empty()) return false;
  // With 3 results and index 1, a delta of 5 gives 6, clamped to 2.
  const int next = std::clamp(m_selectedIndex + delta, 0, int(m_results.size()) - 1);
  if (next == m_selectedIndex) return false;
  m_selectedIndex = next;
  notify();
  return true;
}

std::optional<PowerBarResult> PowerBarOverlayState::selectedEntry() const {
  if (m_results.empty()) return std::nullopt;
  return m_results[std::clamp(m_selectedIndex, 0, int(m_results.size()) - 1)];
}

void PowerBarOverlayState::notify() {
  if (m_hooks.changed) m_hooks.changed();
}

}  // namespace qv
