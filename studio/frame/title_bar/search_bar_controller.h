#pragma once

// What the title bar's search does, apart from drawing: when a query goes to the server, which hits
// show under which heading, and where choosing a hit leads.

#include "client/protocol/definitions/search_result.h"
#include "platform/core/uuid.h"
#include "studio/providers/quorvanta_section.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Clock;

struct SearchGroup {
  QString resultType;
  QString title;  // the heading, shown in capitals
  QString icon;   // an icon name of the studio's set
  std::vector<SearchResult> hits;
};

// Hits grouped by kind in the fixed kind order, each group in the server's order; kinds the studio
// has no heading for are left out.
std::vector<SearchGroup> groupSearchResults(const std::vector<SearchResult>& hits);

struct SearchRoute {
  QuorvantaSection section;
  std::optional<Uuid> worldNodeId;
  bool operator==(const SearchRoute&) const = default;
};
SearchRoute routeForSearchResult(const SearchResult& hit);

// Whether a typed text is long enough to search: two characters once blanks at either end are gone.
bool isSearchableQuery(const QString& text);

// The open/closing/busy states of the search field and its pending query. The view calls in on user
// input and redraws on `changed`; the server call is injected. Replies arriving after the bar closed
// or was destroyed are dropped.
class SearchBarController {
 public:
  static constexpr std::chrono::milliseconds kDebounce{350};
  // nullopt: nobody is signed in, so nothing was asked.
  using SearchFn = std::function<QCoro::Task<std::optional<std::vector<SearchResult>>>(QString query)>;

  SearchBarController(Clock& clock, SearchFn search);
  ~SearchBarController();

  bool isOpen() const;
  bool isClosing() const;
  bool isBusy() const;
  bool isPanelShown() const;
  const std::vector<SearchResult>& results() const;

  void open();
  void onQueryChanged(const QString& text);
  // The clear button: nothing pending, no results, no panel.
  void clear();
  // Starts closing; false when already closed or closing. The view runs its animation, then calls
  // finishCollapse().
  bool collapse();
  void finishCollapse();

  std::function<void()> changed;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace qv
