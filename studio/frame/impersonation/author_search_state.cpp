/*
 * Runs a delayed author search and decides what the results area shows. A change of the field sets
 * a timer, the timer starts _search, and each step that alters the visible state calls the changed
 * callback. Searches can overlap, so a counter lets only the newest one store its outcome.
 */
#include "studio/frame/impersonation/author_search_state.h"

#include "client/protocol/definitions/author_profile.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"

using namespace std::chrono_literals;

namespace qv {

QString penNameOrPlaceholder(const AuthorProfile& profile) {
  if (!profile.penName || profile.penName->isEmpty()) return QStringLiteral("(no pen name)");
  return *profile.penName;
}

AuthorSearchState::AuthorSearchState(Clock& clock, Search search, std::function<void()> changed)
    : m_clock(clock), m_search(std::move(search)), m_changed(std::move(changed)) {}

AuthorSearchState::~AuthorSearchState() = default;

void AuthorSearchState::_onQueryChanged(const QString& text) {
  m_timer = m_clock.singleShot(300ms, [this, text] { _search(this, m_alive, text); });
  // Notified before any search starts, because area() also depends on the field's text.
  notify();
}

// Static, with a weak pointer to the object's life, because the coroutine may still be suspended
// when the object is destroyed.
QCoro::Task<void> AuthorSearchState::_search(AuthorSearchState* self, std::weak_ptr<bool> alive, QString text) {
  const QString query = text.trimmed();
  // Numbered before the empty check, so clearing the field also outdates a search in flight.
  const int number = ++self->m_searchCounter;
  if (query.isEmpty()) {
    self->m_results.clear();
    self->m_loading = false;
    self->m_error.reset();
    self->notify();
    co_return;
  }
  self->m_loading = true;
  self->m_error.reset();
  self->notify();
  // A copy in the coroutine's frame keeps the callable alive even if the object goes away during
  // the wait.
  Search search = self->m_search;
  std::optional<std::vector<AuthorProfile>> found;
  std::exception_ptr failure;
  try {
    auto pending = search(query);
    found = co_await std::move(pending);
  } catch (...) {
    failure = std::current_exception();
  }
  // The life check must come first, since self may dangle. If search 1 returns after search 2
  // began, 1 differs from 2 and it leaves without touching the loading flag, which now belongs to
  // search 2.
  if (alive.expired() || self->m_searchCounter != number) co_return;
  if (found) self->m_results = std::move(*found);
  else self->m_error = userFailureText(QStringLiteral("Search failed: "), failure);
  self->m_loading = false;
  self->notify();
}

AuthorSearchState::Area AuthorSearchState::area(const QString& fieldText) const {
  if (m_loading) return Area::loading;
  if (m_error) return Area::error;
  // Tested before the results, so an emptied field hides old matches at once, before the delayed
  // search clears them.
  if (fieldText.trimmed().isEmpty()) return Area::prompt;
  if (m_results.empty()) return Area::empty;
  return Area::results;
}

QString AuthorSearchState::areaText(const QString& fieldText) const {
  switch (area(fieldText)) {
    case Area::error:
      // area() gives error only while m_error is set, so there is a value to read.
      return *m_error;
    case Area::prompt:
      return QStringLiteral("Start typing to find an author.");
    case Area::empty:
      return QStringLiteral("No authors found.");
    default:
      return {};
  }
}

void AuthorSearchState::notify() {
  if (m_changed) m_changed();
}

}  // namespace qv
