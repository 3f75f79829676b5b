/*
 * Exercises the palette's state without widgets: filtering commands as text changes, the pause
 * before a server search, merging hits into the list, dropping stale replies, and moving the
 * selection. The fixture passes the state hooks that read its own members, so a test changes the
 * author, the availability or the prepared replies and the state sees it. Time moves only through
 * the fake clock: a search starts 300 ms after the last change, and its reply takes another 100 ms
 * unless the test sets a delay.
 */
#include "studio/screens/palette/power_bar_overlay_state.h"

#include "platform/async/fake_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace std::chrono_literals;

namespace qv {
namespace {

// A server search whose replies arrive after a per-query delay on the fake clock.
struct FakeSearch {
  FakeClock& clock;
  std::vector<QString> calls;
  std::map<QString, std::chrono::milliseconds> delays;
  std::map<QString, std::vector<SearchResult>> replies;
  bool fail = false;

  // The arguments are copied into the coroutine, so a waiting reply depends on neither the
  // caller's variables nor later changes to `fail`; it needs only the clock to stay alive.
  static QCoro::Task<std::vector<SearchResult>> reply(FakeClock* clock, std::chrono::milliseconds delay,
                                                      std::vector<SearchResult> hits, bool fail) {
    co_await clock->delay(delay);
    if (fail) throw std::runtime_error("offline");
    co_return hits;
  }
  PowerBarOverlayState::Search function() {
    return [this](Uuid, QString query) {
      // Noted when the search starts, so `calls` also counts searches whose reply is later dropped
      // or fails.
      calls.push_back(query);
      const auto delay = delays.count(query) ? delays[query] : 100ms;
      // A query without prepared replies gets an empty list, since the map's operator[] adds one.
      return reply(&clock, delay, replies[query], fail);
    };
  }
};

SearchResult hit(const char* title) { return SearchResult{Uuid::mint(), "scene", title, std::nullopt, "workspace"}; }

class PowerBarOverlayStateTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeSearch search{clock, {}, {}, {}};
  std::optional<Uuid> author = Uuid::mint();
  CommandAvailability availability{true, true, true};
  int changes = 0;
  // Must stay the last member: make() hands out hooks onto the members above, which have to exist
  // before the state and outlive it.
  std::unique_ptr<PowerBarOverlayState> state = make();

  std::unique_ptr<PowerBarOverlayState> make() {
    return std::make_unique<PowerBarOverlayState>(
        clock, PowerBarOverlayState::Hooks{[this] { return _availableCommands(availability); },
                                           [this] { return author; }, search.function(), [this] { ++changes; }});
  }
  QStringList titles() const {
    QStringList out;
    for (const auto& r : state->results()) out << r.title;
    return out;
  }
  void type(const char* text) { state->_onQueryChanged(QString::fromUtf8(text)); }
};

TEST_F(PowerBarOverlayStateTest, StartsWithEveryAvailableCommand) {
  EXPECT_EQ(state->results().size(), 45u);
  EXPECT_EQ(state->selectedIndex(), 0);
  availability.isModerator = false;
  availability.aiEnabled = false;
  // The existing state read its commands when it was built, so a new one is made. Without the
  // moderator and AI commands, 45 becomes 43; the quests command stays.
  EXPECT_EQ(make()->results().size(), 43u);
}

TEST_F(PowerBarOverlayStateTest, SearchesOnlyLongQueriesAfterAPause) {
  struct Case {
    const char* query;
    bool searches;
  };
  // The length counts without outer blanks and must exceed three: "  new  " counts as 3 and is not
  // searched, " plot " counts as 4 and is sent with its blanks.
  const Case cases[] = {{"new", false}, {"  new  ", false}, {"a", false}, {"plot", true}, {" plot ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    search.calls.clear();
    // A fresh state keeps one case's text and timer out of the next.
    state = make();
    type(c.query);
    clock.advance(299ms);
    EXPECT_TRUE(search.calls.empty());
    clock.advance(1ms);
    EXPECT_EQ(search.calls.size(), c.searches ? 1u : 0u);
    if (c.searches) {
      EXPECT_EQ(search.calls.front(), c.query);  // sent as typed
    }
  }
}

TEST_F(PowerBarOverlayStateTest, TypingRestartsThePauseSoOnlyTheLastTextIsSearched) {
  // Measured from the start, the pauses would end at 300, 500 and 700 ms. Typing at 200 and 400 ms
  // cancels the first two, so one search runs, at 700 ms.
  type("drag");
  clock.advance(200ms);
  type("drago");
  clock.advance(200ms);
  type("dragon");
  clock.advance(300ms);
  EXPECT_EQ(search.calls, std::vector<QString>({"dragon"}));
}

TEST_F(PowerBarOverlayStateTest, HitsFollowTheMatchingCommandsAndStayUntilTheQueryEmpties) {
  search.replies["scene"] = {hit("Opening scene"), hit("Battle")};
  type("scene");
  clock.advance(300ms);
  EXPECT_TRUE(state->isSearching());
  clock.advance(100ms);
  EXPECT_FALSE(state->isSearching());
  // "Battle" does not contain the query: server hits are listed as they came, and only commands
  // are matched against the text.
  EXPECT_EQ(titles(), QStringList({"New Scene", "Opening scene", "Battle"}));

  // A shorter query keeps the last hits at the end without searching.
  type("sce");
  EXPECT_EQ(titles(), QStringList({"New Scene", "Opening scene", "Battle"}));
  type("x");
  EXPECT_EQ(titles(), QStringList({"Import DOCX", "Export EPUB", "Export PDF", "Export DOCX", "Export Project",
                                   "Go to Import / Export", "Opening scene", "Battle"}));
  type("");
  EXPECT_EQ(state->results().size(), 45u);
  EXPECT_TRUE(state->contentHits().empty());
}

TEST_F(PowerBarOverlayStateTest, ALateReplyForOlderTextIsDropped) {
  // On the clock, "dragon" is searched at 300 ms with its reply due at 1300, while "dragons" is
  // searched at 600 and answered at 700. The last advance passes 1300, so the stale reply really
  // does arrive.
  search.delays["dragon"] = 1000ms;
  search.replies["dragon"] = {hit("Old dragon")};
  search.replies["dragons"] = {hit("Dragons")};
  type("dragon");
  clock.advance(300ms);  // slow search in flight
  type("dragons");
  clock.advance(300ms);
  clock.advance(100ms);  // the newer reply arrives first
  EXPECT_EQ(titles(), QStringList({"Dragons"}));
  clock.advance(1s);  // then the stale one
  EXPECT_EQ(titles(), QStringList({"Dragons"}));
  EXPECT_EQ(search.calls.size(), 2u);
}

TEST_F(PowerBarOverlayStateTest, NoAuthorNoFailureReportAndNoReplyAfterClosing) {
  author.reset();
  type("dragon");
  clock.advance(1s);
  // The pause has long passed; the missing author alone keeps the search from starting.
  EXPECT_TRUE(search.calls.empty());

  author = Uuid::mint();
  search.fail = true;
  type("dragons");
  clock.advance(300ms);
  EXPECT_TRUE(state->isSearching());
  clock.advance(100ms);
  EXPECT_FALSE(state->isSearching());
  // A failed search ends like one without hits. No command matches "dragons" either, so the list
  // is empty.
  EXPECT_TRUE(titles().isEmpty());

  search.fail = false;
  search.replies["wyvern"] = {hit("Wyvern")};
  type("wyvern");
  // 300 ms for the pause plus 50 of the reply's 100, so the state is destroyed in mid-search and
  // the reply resumes without it.
  clock.advance(350ms);
  state.reset();  // closed while the reply is on its way
  clock.advance(1s);
  EXPECT_EQ(search.calls.size(), 2u);

  state = make();
  type("basilisk");
  state.reset();  // closed before the pause ends: nothing is searched
  clock.advance(1s);
  // Still the calls for "dragons" and "wyvern"; "basilisk" never became one.
  EXPECT_EQ(search.calls.size(), 2u);
}

TEST_F(PowerBarOverlayStateTest, SelectionStaysWithinTheList) {
  // The result tells whether the selection moved; at either end it stays put instead of wrapping
  // round.
  EXPECT_FALSE(state->_moveSelection(-1));
  EXPECT_TRUE(state->_moveSelection(1));
  EXPECT_EQ(state->selectedEntry()->title, "New Task");
  // More steps than there are rows: the 45 commands end at index 44.
  for (int i = 0; i < 60; ++i) state->_moveSelection(1);
  EXPECT_EQ(state->selectedIndex(), 44);
  EXPECT_FALSE(state->_moveSelection(1));
  type("pdf");  // a new list selects its first row
  EXPECT_EQ(state->selectedIndex(), 0);
  EXPECT_EQ(state->selectedEntry()->title, "Export PDF");
  // With no rows there is nothing to move to, and the selected entry is empty instead of pointing
  // at row 0.
  type("zzz");
  EXPECT_FALSE(state->_moveSelection(1));
  EXPECT_FALSE(state->selectedEntry());
}

}  // namespace
}  // namespace qv
