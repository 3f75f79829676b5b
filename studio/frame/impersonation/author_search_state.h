#pragma once

// The impersonation dialog's author search apart from its widgets: a 300 ms pause after each
// change, a counter so that only the latest search reaches the screen, and what the results area
// shows.

#include "client/protocol/definitions/author_profile.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Clock;
class TimerHandle;

// "(no pen name)" for an absent or empty pen name.
QString penNameOrPlaceholder(const AuthorProfile& profile);

class AuthorSearchState {
 public:
  using Search = std::function<QCoro::Task<std::vector<AuthorProfile>>(QString query)>;
  enum class Area { loading, error, prompt, empty, results };

  AuthorSearchState(Clock& clock, Search search, std::function<void()> changed);
  ~AuthorSearchState();
  AuthorSearchState(const AuthorSearchState&) = delete;
  AuthorSearchState& operator=(const AuthorSearchState&) = delete;

  // Every change of the field: the search runs with this text once typing pauses for 300 ms.
  void _onQueryChanged(const QString& text);

  // What the results area shows, in order of precedence; `fieldText` is the field's current text.
  Area area(const QString& fieldText) const;
  QString areaText(const QString& fieldText) const;
  const std::vector<AuthorProfile>& results() const { return m_results; }
  bool isLoading() const { return m_loading; }
  const std::optional<QString>& error() const { return m_error; }

 private:
  static QCoro::Task<void> _search(AuthorSearchState* self, std::weak_ptr<bool> alive, QString text);
  void notify();

  Clock& m_clock;
  Search m_search;
  std::function<void()> m_changed;
  std::unique_ptr<TimerHandle> m_timer;
  bool m_loading = false;
  std::optional<QString> m_error;
  std::vector<AuthorProfile> m_results;
  int m_searchCounter = 0;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qv
