#pragma once

// The palette's list, query, selection and server search, apart from the widget that shows them.
// The search waits for a 300 ms pause and only runs for queries longer than 3 characters (without
// surrounding blanks); a reply for text that is no longer the query is dropped.

#include "platform/core/uuid.h"
#include "studio/screens/palette/power_bar_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Clock;
class TimerHandle;

class PowerBarOverlayState {
 public:
  using Search = std::function<QCoro::Task<std::vector<SearchResult>>(Uuid authorId, QString query)>;
  struct Hooks {
    // Re-read on every rebuild of the list: the feature switches may change while the palette is open.
    std::function<std::vector<PowerBarResult>()> availableCommands;
    // The author in use; nothing means no server search.
    std::function<std::optional<Uuid>()> authorId;
    Search search;
    // Called after every change of what the palette shows.
    std::function<void()> changed;
  };

  PowerBarOverlayState(Clock& clock, Hooks hooks);
  ~PowerBarOverlayState();
  PowerBarOverlayState(const PowerBarOverlayState&) = delete;
  PowerBarOverlayState& operator=(const PowerBarOverlayState&) = delete;

  void _onQueryChanged(const QString& text);
  // Moves the selection, clamped to the list; true when it moved.
  bool _moveSelection(int delta);
  // The entry Enter runs: the selected one, clamped to the list; nothing for an empty list.
  std::optional<PowerBarResult> selectedEntry() const;

  const QString& query() const { return m_query; }
  const std::vector<PowerBarResult>& results() const { return m_results; }
  const std::vector<SearchResult>& contentHits() const { return m_contentHits; }
  int selectedIndex() const { return m_selectedIndex; }
  bool isSearching() const { return m_searching; }
  bool hasPendingSearch() const;

 private:
  static QCoro::Task<void> _runSearch(PowerBarOverlayState* self, std::weak_ptr<bool> alive, QString text);
  void rebuild(const QString& text);
  void notify();

  Clock& m_clock;
  Hooks m_hooks;
  QString m_query;
  std::vector<PowerBarResult> m_results;
  std::vector<SearchResult> m_contentHits;
  int m_selectedIndex = 0;
  bool m_searching = false;
  std::unique_ptr<TimerHandle> m_searchTimer;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qv
