/*
 * Decides when typed text becomes a search and which replies still count, and sorts hits into
 * headings and destinations. Each edit drops the waiting timer and raises a generation number; a
 * long enough text starts a new timer, which runs runSearch(). The mutable state sits in a shared
 * State that timers and running searches hold only weakly, so a late reply can tell that the
 * controller is gone. Changes are announced through notify().
 */
#include "studio/frame/title_bar/search_bar_controller.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"

#include <array>

namespace qv {

namespace {

struct SearchGroupKind {
  const char* resultType;
  const char* title;
  const char* icon;
};

// The order here is the order of the headings. The first string is compared with a hit's
// resultType, so it must match exactly.
constexpr std::array<SearchGroupKind, 7> kSearchGroupOrder{{
    {"project", "Projects", "energy_savings_leaf"},
    {"book", "Books", "menu_book"},
    {"chapter", "Chapters", "list"},
    {"scene", "Scenes", "article"},
    {"worldNode", "World Building", "public"},
    {"plot", "Plots", "account_tree"},
    {"researchBoard", "Research Boards", "science"},
}};

}  // namespace

std::vector<SearchGroup> groupSearchResults(const std::vector<SearchResult>& hits) {
  std::vector<SearchGroup> groups;
  for (const SearchGroupKind& entry : kSearchGroupOrder) {
    SearchGroup group{QString::fromLatin1(entry.resultType), QString::fromLatin1(entry.title),
                      QString::fromLatin1(entry.icon), {}};
    // One pass over the hits for each kind keeps their order: scene A, book B, scene C become
    // Books with B, then Scenes with A and C.
    for (const SearchResult& hit : hits)
      if (hit.resultType == group.resultType) group.hits.push_back(hit);
    if (!group.hits.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

SearchRoute routeForSearchResult(const SearchResult& hit) {
  const bool inWorkspace = hit.sectionHint == u"manuscript" || hit.sectionHint == u"worldBuilding" ||
                           hit.sectionHint == u"planning";
  // An unknown or empty hint leads to the projects section.
  SearchRoute route{inWorkspace ? QuorvantaSection::workspace : QuorvantaSection::projects, std::nullopt};
  if (hit.resultType == u"worldNode") route.worldNodeId = hit.id;
  return route;
}

// A blank-padded single letter such as " a " trims to size 1 and is refused.
bool isSearchableQuery(const QString& text) { return text.trimmed().size() >= 2; }

struct SearchBarController::State {
  explicit State(Clock& c) : clock(c) {}
  Clock& clock;
  SearchFn search;
  // Points at the controller's public member, so a callback assigned after construction is seen;
  // the destructor sets it to null.
  std::function<void()>* changed = nullptr;
  bool open = false;
  bool closing = false;
  bool busy = false;
  bool panelShown = false;
  std::vector<SearchResult> results;
  std::unique_ptr<TimerHandle> timer;
  // Each scheduled query gets a number; a reply to an older one is not the latest and is dropped.
  std::uint64_t generation = 0;

  void notify() {
    if (changed && *changed) (*changed)();
  }
};

namespace {

QCoro::Task<void> runSearch(std::weak_ptr<SearchBarController::State> weak, QString query,
                            std::uint64_t generation) {
  std::optional<std::vector<SearchResult>> hits;
  bool failed = false;
  {
    auto state = weak.lock();
    if (!state) co_return;
    auto call = state->search(query);
    // Gives up the strong hold before waiting, so a slow search does not keep State alive. The
    // search function can then be destroyed in the meantime, so its coroutine must not rely on
    // lambda captures.
    state.reset();
    try {
      hits = co_await std::move(call);
    } catch (...) {
      failed = true;
    }
  }
  auto state = weak.lock();
  // If "ab" is still under way when "abc" is typed, the reply to "ab" carries the older number and
  // is dropped; busy stays set for the newer search.
  if (!state || !state->open || state->closing || state->generation != generation) co_return;
  state->busy = false;
  // After a failure or without an author, the earlier results and panel stay as they are; an empty
  // reply hides the panel.
  if (!failed && hits) {
    state->results = std::move(*hits);
    state->panelShown = !state->results.empty();
  }
  state->notify();
}

}  // namespace

SearchBarController::SearchBarController(Clock& clock, SearchFn search)
    : m_state(std::make_shared<State>(clock)) {
  m_state->search = std::move(search);
  m_state->changed = &changed;
}

SearchBarController::~SearchBarController() {
  m_state->timer.reset();
  m_state->changed = nullptr;
}

bool SearchBarController::isOpen() const { return m_state->open; }
bool SearchBarController::isClosing() const { return m_state->closing; }
bool SearchBarController::isBusy() const { return m_state->busy; }
bool SearchBarController::isPanelShown() const { return m_state->panelShown; }
const std::vector<SearchResult>& SearchBarController::results() const { return m_state->results; }

void SearchBarController::open() {
  if (m_state->open) return;
  m_state->open = true;
  m_state->notify();
}

void SearchBarController::onQueryChanged(const QString& text) {
  State& s = *m_state;
  s.timer.reset();
  // Raised even for text too short to search, so that a reply still under way cannot bring the
  // panel back.
  ++s.generation;
  if (isSearchableQuery(text)) {
    s.busy = true;
    std::weak_ptr<State> weak = m_state;
    const std::uint64_t generation = s.generation;
    s.timer = s.clock.singleShot(kDebounce, [weak, text, generation] {
      startBackground(QStringLiteral("searching"), runSearch(weak, text, generation));
    });
  } else {
    s.panelShown = false;
    s.results.clear();
    s.busy = false;
  }
  s.notify();
}

void SearchBarController::clear() {
  State& s = *m_state;
  s.timer.reset();
  ++s.generation;
  s.busy = false;
  s.panelShown = false;
  s.results.clear();
  s.notify();
}

bool SearchBarController::collapse() {
  State& s = *m_state;
  if (!s.open || s.closing) return false;
  // `open` stays true until finishCollapse(), and the results stay for a hit that is just being
  // chosen.
  s.closing = true;
  s.timer.reset();
  ++s.generation;
  s.busy = false;
  s.panelShown = false;
  s.notify();
  return true;
}

void SearchBarController::finishCollapse() {
  State& s = *m_state;
  s.open = false;
  s.closing = false;
  s.results.clear();
  s.notify();
}

}  // namespace qv
