/*
 * Drives the author search state on a fake clock, with a scripted search function in place of the
 * server. Each query handed to that function is recorded in the fixture, then answered after its
 * own delay with hits or a thrown error. Tests set the script first, change the query, advance the
 * clock past the typing pause and the reply delay, and then read the area, its text, the results
 * and the error.
 */
#include "studio/frame/impersonation/author_search_state.h"

#include "client/protocol/definitions/author_profile.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

namespace qv {
namespace {

AuthorProfile author(std::optional<QString> penName) {
  AuthorProfile p{};
  p.id = Uuid::mint();
  p.penName = std::move(penName);
  return p;
}

class AuthorSearchStateTest : public ::testing::Test {
 protected:
  FakeClock clock;
  std::vector<QString> calls;
  std::map<QString, std::chrono::milliseconds> delays;
  std::map<QString, std::vector<AuthorProfile>> replies;
  std::map<QString, QString> failures;
  // Declared last, so it is built after the clock and maps it uses and destroyed before them.
  AuthorSearchState state{clock, [this](QString q) { return reply(q); }, {}};

  // Not a coroutine itself: the query is recorded as soon as the search is called. An unscripted
  // query answers with no hits after 100 ms.
  QCoro::Task<std::vector<AuthorProfile>> reply(QString query) {
    calls.push_back(query);
    const auto delay = delays.count(query) ? delays[query] : 100ms;
    auto hits = replies[query];
    auto failure = failures.count(query) ? std::optional<QString>(failures[query]) : std::nullopt;
    return answer(&clock, delay, std::move(hits), std::move(failure));
  }
  // Static and given its values by copy, so a suspended reply depends on nothing in the fixture
  // but the clock.
  static QCoro::Task<std::vector<AuthorProfile>> answer(FakeClock* clock, std::chrono::milliseconds delay,
                                                        std::vector<AuthorProfile> hits, std::optional<QString> failure) {
    co_await clock->delay(delay);
    if (failure) throw Error(*failure);
    co_return hits;
  }
};

TEST_F(AuthorSearchStateTest, TypingThenClearingWithinThePauseCallsNobody) {
  state._onQueryChanged("ma");
  EXPECT_EQ(state.areaText("ma"), "No authors found.");  // before the pause ends
  clock.advance(100ms);
  state._onQueryChanged("");
  clock.advance(1s);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(state.areaText(""), "Start typing to find an author.");
  state._onQueryChanged("   ");
  clock.advance(300ms);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(state.area("   "), AuthorSearchState::Area::prompt);
}

TEST_F(AuthorSearchStateTest, SearchesTrimmedTextAndShowsOnlyTheLatestReply) {
  replies["mar"] = {author(QString("Mara"))};
  replies["mary"] = {author(QString("Mary")), author(std::nullopt)};
  delays["mar"] = 1s;
  state._onQueryChanged(" mar ");
  clock.advance(300ms);
  EXPECT_EQ(state.area(" mar "), AuthorSearchState::Area::loading);
  state._onQueryChanged("mary");
  clock.advance(300ms);
  clock.advance(100ms);
  ASSERT_EQ(state.results().size(), 2u);
  // "mar" was asked at 300 ms and is due at 1300 ms; "mary" was asked at 600 ms and answered at
  // 700 ms. This step ends at 1700 ms, past the late reply.
  clock.advance(1s);  // the older, slower reply arrives and is dropped
  EXPECT_EQ(calls, std::vector<QString>({"mar", "mary"}));
  ASSERT_EQ(state.results().size(), 2u);
  EXPECT_EQ(penNameOrPlaceholder(state.results()[0]), "Mary");
  EXPECT_EQ(penNameOrPlaceholder(state.results()[1]), "(no pen name)");
  // A pen name that is present but null reads the same as an absent one.
  EXPECT_EQ(penNameOrPlaceholder(author(QString())), "(no pen name)");
  EXPECT_EQ(state.area("mary"), AuthorSearchState::Area::results);
}

TEST_F(AuthorSearchStateTest, AFailureHidesEarlierResultsUntilTheNextSearch) {
  replies["mary"] = {author(QString("Mary"))};
  failures["mark"] = "Forbidden";
  state._onQueryChanged("mary");
  clock.advance(400ms);
  state._onQueryChanged("mark");
  clock.advance(400ms);
  EXPECT_EQ(state.areaText("mark"), "Search failed: Forbidden");
  // The earlier hit is still held; the error merely takes precedence over it in the area.
  EXPECT_EQ(state.results().size(), 1u);
  state._onQueryChanged("mary");
  clock.advance(300ms);
  EXPECT_EQ(state.area("mary"), AuthorSearchState::Area::loading);
  EXPECT_FALSE(state.error());
  clock.advance(100ms);
  EXPECT_EQ(state.area("mary"), AuthorSearchState::Area::results);
}

TEST_F(AuthorSearchStateTest, AReplyAfterTheDialogClosedIsDropped) {
  auto owned = std::make_unique<AuthorSearchState>(clock, [this](QString q) { return reply(q); }, [] {});
  owned->_onQueryChanged("mary");
  // Far enough for the search to have been called, but short of its reply, so the state is
  // destroyed with a reply pending.
  clock.advance(350ms);
  owned.reset();
  clock.advance(1s);
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
}  // namespace qv
