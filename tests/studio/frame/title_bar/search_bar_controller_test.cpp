/*
 * Tests the search bar's logic without widgets: grouping hits, choosing where a hit leads, and the
 * controller's path from typed text through a pause to a request and a results panel. The
 * controller gets a fake clock and a search function that records the queries and returns a
 * prepared reply. A test therefore sets the reply, changes the text, advances the clock past the
 * pause and settles before it checks the outcome.
 */
#include "studio/frame/title_bar/search_bar_controller.h"

#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace std::chrono_literals;

namespace {

SearchResult hit(const char* type, const char* title, const char* hint = "manuscript") {
  SearchResult r;
  r.id = Uuid::mint();
  r.resultType = QString::fromLatin1(type);
  r.title = QString::fromLatin1(title);
  r.sectionHint = QString::fromLatin1(hint);
  return r;
}

// Takes the hits by value, so the coroutine owns its copy and a later change to the fixture's
// reply does not reach a request already made.
QCoro::Task<std::optional<std::vector<SearchResult>>> answer(std::optional<std::vector<SearchResult>> hits) {
  co_return hits;
}

// The controller is declared last because it is built from the clock and its search function uses
// the other members through this. Members are destroyed in reverse order, so it also goes first.
struct SearchFixture {
  FakeClock clock;
  QStringList asked;
  // An empty list means a search without hits, while nullopt stands for no answer at all, as when
  // there is no author.
  std::optional<std::vector<SearchResult>> reply = std::vector<SearchResult>{};
  SearchBarController controller{clock, [this](QString query) {
                                   asked << query;
                                   return answer(reply);
                                 }};
  // Does not advance the clock: a pause still running keeps the controller busy, so the test must
  // let it pass beforehand.
  void settle() {
    EXPECT_TRUE(qvtest::pumpUntil([this] { return !controller.isBusy(); }));
    qvtest::flushEvents();
  }
};

}  // namespace

TEST(SearchGrouping, UsesTheFixedOrderAndDropsUnknownKinds) {
  const std::vector<SearchResult> hits{hit("scene", "S1"),    hit("project", "P1"), hit("mystery", "X"),
                                       hit("scene", "S2"),    hit("researchBoard", "R"), hit("worldNode", "W"),
                                       hit("book", "B"),      hit("plot", "Pl"),     hit("chapter", "C")};
  const auto groups = groupSearchResults(hits);
  QStringList titles;
  for (const auto& g : groups) titles << g.title;
  EXPECT_EQ(titles, (QStringList{"Projects", "Books", "Chapters", "Scenes", "World Building", "Plots",
                                 "Research Boards"}));
  // Scenes come fourth in the fixed order, and hits within a group keep the order in which they
  // arrived.
  ASSERT_EQ(groups[3].hits.size(), 2u);
  EXPECT_EQ(groups[3].hits[0].title, QStringLiteral("S1"));
  EXPECT_EQ(groups[3].hits[1].title, QStringLiteral("S2"));
  EXPECT_TRUE(groupSearchResults({hit("mystery", "X")}).empty());
}

TEST(SearchRouting, SendsWorkspaceHintsToWorkspaceAndTheRestToProjects) {
  struct Case {
    const char* type;
    const char* hint;
    QuorvantaSection section;
    bool opensNode;
  };
  // The hint alone picks the section and the type alone decides about the node: a worldNode with
  // an unknown hint goes to projects but still carries its id.
  const Case cases[] = {{"scene", "manuscript", QuorvantaSection::workspace, false},
                        {"worldNode", "worldBuilding", QuorvantaSection::workspace, true},
                        {"plot", "planning", QuorvantaSection::workspace, false},
                        {"project", "projects", QuorvantaSection::projects, false},
                        {"worldNode", "elsewhere", QuorvantaSection::projects, true},
                        {"book", "", QuorvantaSection::projects, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    const SearchResult h = hit(c.type, "t", c.hint);
    const SearchRoute route = routeForSearchResult(h);
    EXPECT_EQ(route.section, c.section);
    EXPECT_EQ(route.worldNodeId.has_value(), c.opensNode);
    if (c.opensNode) {
      EXPECT_EQ(*route.worldNodeId, h.id);
    }
  }
}

TEST(SearchDebounce, SendsOneRequest350msAfterTheLastKeystroke) {
  SearchFixture f;
  f.controller.open();
  f.controller.onQueryChanged("d");
  f.clock.advance(1s);
  EXPECT_TRUE(f.asked.isEmpty());
  EXPECT_FALSE(f.controller.isBusy());
  f.controller.onQueryChanged("dr");
  // Busy begins with the keystroke, not with the request.
  EXPECT_TRUE(f.controller.isBusy());
  f.clock.advance(200ms);
  f.controller.onQueryChanged("dra");
  // "dra" restarts the pause: 200 + 349 = 549 ms after "dr" nothing has been sent, and one more
  // millisecond completes the 350 counted from "dra".
  f.clock.advance(349ms);
  EXPECT_TRUE(f.asked.isEmpty());
  f.clock.advance(1ms);
  f.settle();
  EXPECT_EQ(f.asked, QStringList{"dra"});
  EXPECT_FALSE(f.controller.isBusy());
}

TEST(SearchDebounce, CountsCharactersWithoutOuterBlanksButSendsThemAsTyped) {
  struct Case {
    const char* text;
    bool sends;
  };
  // Two characters are needed after trimming: " a " counts as one and is held back, " ab" counts
  // as two and is sent with its leading blank.
  const Case cases[] = {{" a ", false}, {"  ", false}, {" ab", true}, {"a b", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SearchFixture f;
    f.controller.open();
    f.controller.onQueryChanged(QString::fromLatin1(c.text));
    f.clock.advance(350ms);
    f.settle();
    EXPECT_EQ(f.asked, c.sends ? QStringList{QString::fromLatin1(c.text)} : QStringList{});
  }
}

TEST(SearchDebounce, EscapeBeforeThePauseSendsNothing) {
  SearchFixture f;
  f.controller.open();
  f.controller.onQueryChanged("dragons");
  EXPECT_TRUE(f.controller.collapse());
  f.clock.advance(1s);
  f.settle();
  EXPECT_TRUE(f.asked.isEmpty());
  EXPECT_FALSE(f.controller.isPanelShown());
  // Closing takes two steps: collapse drops the waiting query, and finishCollapse leaves the bar
  // no longer open.
  f.controller.finishCollapse();
  EXPECT_FALSE(f.controller.isOpen());
}

TEST(SearchPanel, ShowsForHitsAndGoesAwayForNoHitsOrAShortText) {
  SearchFixture f;
  f.controller.open();
  // The reply must be set before the clock reaches the end of the pause, since that is when it is
  // read.
  f.reply = std::vector<SearchResult>{hit("scene", "Opening")};
  f.controller.onQueryChanged("op");
  f.clock.advance(350ms);
  f.settle();
  EXPECT_TRUE(f.controller.isPanelShown());
  EXPECT_EQ(f.controller.results().size(), 1u);

  f.reply = std::vector<SearchResult>{};
  f.controller.onQueryChanged("opx");
  f.clock.advance(350ms);
  f.settle();
  EXPECT_FALSE(f.controller.isPanelShown());

  f.reply = std::vector<SearchResult>{hit("scene", "Opening")};
  f.controller.onQueryChanged("ope");
  f.clock.advance(350ms);
  f.settle();
  ASSERT_TRUE(f.controller.isPanelShown());
  // A text that is too short clears the panel and its results at once, with no pause and no
  // request.
  f.controller.onQueryChanged("o");
  EXPECT_FALSE(f.controller.isPanelShown());
  EXPECT_TRUE(f.controller.results().empty());
}

TEST(SearchPanel, WithoutAnAuthorNothingChangesButBusyEnds) {
  SearchFixture f;
  f.controller.open();
  f.reply = std::nullopt;
  f.controller.onQueryChanged("op");
  f.clock.advance(350ms);
  f.settle();
  EXPECT_FALSE(f.controller.isBusy());
  EXPECT_FALSE(f.controller.isPanelShown());
}
