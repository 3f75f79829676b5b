/*
 * Checks how the canvas state places, connects, arranges and searches elements, and how an address
 * typed in a note turns into a link preview. The first half works on content and viewport alone.
 * For previews, type() stores the text and calls _checkForLinks, which writes a loading preview at
 * once and starts fetchLinkPreview; a reply later fills the link properties of the same note. That
 * hook leads to a real local server in one fixture and to a scripted double in the other, and the
 * tests pump the event loop until the awaited result shows.
 */
#include "studio/planning/research_board/research_board_canvas_state.h"

#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "tests/studio/planning/research_board/board_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/page_host.h"
#include "tests/server/server_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr QRgb kPrimary = test::kBoardPrimary;
using test::Board;

TEST(BoardOperations, NotesStepAsideFromEachOtherAndAreSelected) {
  Board b;
  b.state->snapToGrid = true;  // notes are never snapped
  // A blocked note moves right and down by 24 at a time. Over a 200 × 100 note at (0, 0), four
  // moves reach y 96, which still overlaps, and the fifth clears it at 120. The third note needs
  // ten: at 216 it still overlaps the second, which ends at 220, and at 240 it does not.
  const QPointF expected[] = {{0, 0}, {120, 120}, {240, 240}};
  for (const QPointF& at : expected) {
    b.state->addElement(ElementType::text, QPointF(0, 0));
    const CanvasElement& note = b.last();
    EXPECT_EQ(note.position, at);
    EXPECT_EQ(note.size, QSizeF(200, 100));
    EXPECT_EQ(note.content, QStringLiteral("New Note"));
    EXPECT_FALSE(note.color);
    EXPECT_EQ(b.state->selectedIds(), QStringList{note.id});
    EXPECT_EQ(b.state->toolbarElement()->id, note.id);
  }
  EXPECT_EQ(b.changes, 3);
}

// A note or group added where the view does not reach is brought into view by the least pan, at any
// zoom; one already in view leaves the view alone.
TEST(BoardOperations, AnAddedElementIsRevealed) {
  const struct {
    const char* name;
    QTransform view;
    bool pans;
  } cases[] = {
      {"already in view", QTransform(1, 0, 0, 1, 100, 100), false},
      {"panned far away", QTransform(1, 0, 0, 1, -5000, 3000), true},
      {"zoomed out and panned", QTransform(0.25, 0, 0, 0.25, 900, -700), true},
      {"zoomed in past it", QTransform(3, 0, 0, 3, 2000, 2000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (ElementType type : {ElementType::text, ElementType::group}) {
      Board b;
      b.viewport.size = QSizeF(1200, 800);
      b.viewport.transform = c.view;
      b.state->addElement(type, QPointF(0, 0));
      b.state->revealElement(b.last().id);
      // Maps the element into view coordinates. The rectangle tested is the 1200 × 800 view less
      // 24 on each side, so a revealed element must keep that margin, not just touch the view.
      const QRectF shown = b.viewport.transform.mapRect(b.last().rect());
      EXPECT_TRUE(QRectF(24, 24, 1152, 752).contains(shown)) << shown.x() << "," << shown.y();
      EXPECT_EQ(b.viewport.transform != c.view, c.pans);
      EXPECT_EQ(b.viewport.transform.m11(), c.view.m11());  // a pan, never a zoom
    }
  }
}

TEST(BoardOperations, PlacementIgnoresGroupsAndTouchingEdgesAndGivesUpAfterFiftyMoves) {
  Board b;
  // A note inside the group's frame stays put, as groups do not count as obstacles; nor does an
  // edge shared at x 0.
  b.add(ElementType::group, "g", {0, 0}, {1000, 1000});
  b.add(ElementType::text, "left", {-200, 0}, {200, 100});  // touches the new note's left edge
  b.state->addElement(ElementType::text, QPointF(0, 0));
  EXPECT_EQ(b.last().position, QPointF(0, 0));

  Board crowded;
  // The wall reaches to 4990, so all fifty moves of 24 stay covered; the note is placed at 50 × 24
  // = 1200 even so, which bounds the search.
  crowded.add(ElementType::image, "wall", {-10, -10}, {5000, 5000});
  crowded.state->addElement(ElementType::text, QPointF(0, 0));
  EXPECT_EQ(crowded.last().position, QPointF(1200, 1200));
}

TEST(BoardOperations, GroupsImagesShapesAndLinksTakeTheirSizesColoursAndSnapping) {
  Board b;
  b.state->snapToGrid = true;
  b.state->addElement(ElementType::group, QPointF(13, 13));
  // Groups keep the exact point even with snapping on, where 13 would round to 0.
  EXPECT_EQ(b.last().position, QPointF(13, 13));
  EXPECT_EQ(b.last().size, QSizeF(200, 150));
  EXPECT_EQ(b.last().content, QStringLiteral("New Group"));
  EXPECT_EQ(b.last().color, std::optional<QRgb>(kPrimary));

  struct Case {
    const char* what;
    std::function<void(ResearchBoardCanvasState&)> add;
    QPointF at;
    QSizeF size;
    std::optional<QRgb> color;
    QStringList keys;
  };
  const EntityLinkTarget scene{QStringLiteral("scene"), QStringLiteral("s-1"), QStringLiteral("Quay"), std::nullopt};
  const EntityLinkTarget place{QStringLiteral("worldNode"), QStringLiteral("w-1"), QStringLiteral("Harbour"),
                               QStringLiteral("location")};
  // Expected places are the given ones rounded to steps of 50, halves away from zero: 26 gives 50,
  // -25 gives -50, 75 gives 100 and 74.9 gives 50. Without a point the place is (200, 200), as the
  // view has no size yet. The world link lands on the line already there: it does not step aside
  // as a note does.
  const Case cases[] = {
      {"image", [](auto& s) { s.addImageElement(QPointF(26, -25), QStringLiteral("https://img.example/a.png")); },
       {50, -50}, {320, 240}, std::nullopt, {"image_url"}},
      {"arrow", [](auto& s) { s.addShapeElement(QStringLiteral("arrow"), QPointF(75, 0)); }, {100, 0}, {200, 24},
       kPrimary, {"shape"}},
      {"line", [](auto& s) { s.addShapeElement(QStringLiteral("line"), std::nullopt); }, {200, 200}, {200, 24},
       kPrimary, {"shape"}},
      {"rectangle", [](auto& s) { s.addShapeElement(QStringLiteral("rectangle"), QPointF(1, 1)); }, {0, 0},
       {160, 120}, kPrimary, {"shape"}},
      {"scene link", [&](auto& s) { s.addEntityLinkElement(scene, QPointF(74.9, 124)); }, {50, 100}, {250, 64},
       std::nullopt, {"entityKind", "entityId", "entityTitle"}},
      {"world link", [&](auto& s) { s.addEntityLinkElement(place, std::nullopt); }, {200, 200}, {250, 64},
       std::nullopt, {"entityKind", "entityId", "entityTitle", "worldNodeType"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.add(*b.state);
    EXPECT_EQ(b.last().position, c.at);
    EXPECT_EQ(b.last().size, c.size);
    EXPECT_EQ(b.last().color, c.color);
    EXPECT_EQ(b.last().properties.keys(), c.keys);
    EXPECT_EQ(b.state->selectedIds(), QStringList{b.last().id});
  }
}

TEST(BoardOperations, ElementsWithoutAPlaceGoToTheMiddleOfTheView) {
  Board b;
  b.state->addImageElement(std::nullopt, QStringLiteral("u"));
  EXPECT_EQ(b.last().position, QPointF(200, 200));  // before layout
  b.viewport.size = QSizeF(800, 600);
  // A view point shows the scene point (point - offset) / scale: (400 + 100) / 2 = 250 and (300 -
  // 40) / 2 = 130. That becomes the element's top left corner, not its centre.
  b.viewport.transform = QTransform(2, 0, 0, 2, -100, 40);
  b.state->addImageElement(std::nullopt, QStringLiteral("u"));
  EXPECT_EQ(b.last().position, QPointF(250, 130));
}

TEST(BoardOperations, ConnectionsJoinTwoDifferentElementsOnce) {
  Board b;
  b.add(ElementType::text, "a", {0, 0}, {10, 10});
  b.add(ElementType::text, "b", {50, 0}, {10, 10});
  b.state->setConnectingFromId(QStringLiteral("a"));
  // Joining an element to itself adds nothing. The last call is refused because a pair counts once
  // in either direction, and a refusal reports no change.
  b.state->_addConnection("a", "a");
  b.state->_addConnection("a", "b");
  b.state->setConnectingFromId(QStringLiteral("b"));
  b.state->_addConnection("b", "a");
  ASSERT_EQ(b.content.connections.size(), 1u);
  EXPECT_EQ(b.content.connections[0].fromId, QStringLiteral("a"));
  EXPECT_EQ(b.content.connections[0].label, QString());
  EXPECT_FALSE(b.content.connections[0].color);
  EXPECT_EQ(b.state->connectingFromId(), std::optional<QString>(QStringLiteral("b")));  // refused: left alone
  EXPECT_EQ(b.changes, 1);
}

TEST(BoardOperations, AutoArrangeLaysItemsInRowsOnTheGrid) {
  Board b;
  // Given out of order; sorted by y, then x.
  const QPointF given[] = {{900, 40}, {0, 0}, {10, 40}, {500, 0}, {0, 300}, {0, 40}};
  for (int i = 0; i < 6; ++i) b.add(ElementType::text, QByteArray::number(i).constData(), given[i], {300, 100});
  // The sorted order is 1, 3, 5, 2, 0, 4. Each item takes its width plus 50, so x runs 100, 450,
  // 800, 1150, and 1150 + 300 = 1450 still fits the limit of 1500. The fifth would start at 1500,
  // so it opens a row at y 100 + 100 + 50 = 250.
  b.state->autoArrange();
  const std::map<QString, QPointF> expected{{"1", {100, 100}},  {"3", {450, 100}},  {"5", {800, 100}},
                                            {"2", {1150, 100}}, {"0", {100, 250}},  {"4", {450, 250}}};
  for (const auto& e : b.content.elements) EXPECT_EQ(e.position, expected.at(e.id)) << e.id.toStdString();
  EXPECT_EQ(b.changes, 1);
}

TEST(BoardOperations, AutoArrangeStartsANewRowBelowTheTallestAndKeepsTiesInBoardOrder) {
  Board b;
  b.add(ElementType::text, "tall", {0, 0}, {700, 333});
  b.add(ElementType::text, "wide", {0, 0}, {800, 10});   // same place: stays after "tall"
  b.add(ElementType::text, "next", {5, 5}, {10, 10});
  b.state->autoArrange();
  EXPECT_EQ(b.content.elements[0].position, QPointF(100, 100));
  EXPECT_EQ(b.content.elements[1].position, QPointF(100, 500));  // 800 + 850 > 1500: ceil((100+333+50)/50)*50
  EXPECT_EQ(b.content.elements[2].position, QPointF(950, 500));
}

TEST(BoardOperations, AutoArrangeMovesAGroupWithEverythingInsideItAndRefreshesItsFrame) {
  Board b;
  b.add(ElementType::group, "outer", {0, 0}, {400, 400}, "Outer");
  b.add(ElementType::text, "direct", {100, 100}, {200, 100}, "", "outer");
  b.add(ElementType::group, "inner", {50, 250}, {300, 200}, "Inner", "outer");
  b.add(ElementType::text, "deep", {120, 300}, {100, 50}, "", "inner");
  b.add(ElementType::text, "loose", {0, 1000}, {100, 100});
  // Just outer and loose are laid out, as the items in no group. The rest move with outer, even
  // the note two levels down, so their distances to each other stay the same until the frames are
  // refreshed.
  b.state->autoArrange();
  // The outer group moves from (0, 0) to (100, 100); everything inside it moves by the same (100, 100).
  EXPECT_EQ(b.content.find("direct")->position, QPointF(200, 200));
  EXPECT_EQ(b.content.find("deep")->position, QPointF(220, 400));
  // Frames come from the members afterwards.
  EXPECT_EQ(b.content.find("inner")->position, QPointF(188, 328));
  // A frame stands 32 outside its notes at the left, right and bottom, and 72 above them. Inner
  // comes from deep alone: (220 - 32, 400 - 72). Outer spans direct and deep: x 168 to 400 + 32 =
  // 432 and y 128 to 450 + 32 = 482, giving 264 × 354. The inner frame's edge at 188 does not push
  // outer further left.
  EXPECT_EQ(b.content.find("outer")->position, QPointF(168, 128));
  EXPECT_EQ(b.content.find("outer")->size, QSizeF(264, 354));
  // The loose note goes after the outer group (its old width 400) in the same row.
  EXPECT_EQ(b.content.find("loose")->position, QPointF(550, 100));
}

TEST(BoardOperations, SearchStepsThroughMatchesInBoardOrder) {
  Board b;
  b.viewport.size = QSizeF(1000, 800);
  b.viewport.transform = QTransform(0.5, 0, 0, 0.5, 7, 9);
  b.add(ElementType::text, "A", {0, 0}, {200, 100}, "Harbour map");
  b.add(ElementType::group, "G", {0, 0}, {10, 10}, "harbour group");  // groups never count
  b.add(ElementType::image, "I", {0, 0}, {10, 10});
  b.add(ElementType::text, "B", {1000, 600}, {200, 100}, "Old HARBOUR");
  b.add(ElementType::text, "X", {0, 0}, {10, 10}, "Lighthouse");
  b.add(ElementType::entityLink, "C", {2000, 0}, {250, 64}).properties.setString("entityTitle", "Harbourmaster");
  b.state->searchQuery = QStringLiteral("  harbour ");

  // A blank query matches everything in _matchesSearch, but stepping with one must select nothing.
  b.state->centerNextMatch(QStringLiteral("   "));
  EXPECT_TRUE(b.state->selectedIds().isEmpty());

  b.state->selectElement(QStringLiteral("B"));
  QStringList visited;
  // The matches are A, B and C in board order, so from B the steps go to C, wrap round to A and
  // end on B again.
  for (int i = 0; i < 3; ++i) {
    b.state->centerNextMatch(QStringLiteral("harbour"));
    visited << b.state->toolbarElement()->id;
    EXPECT_EQ(b.state->selectedIds(), QStringList{visited.last()});
  }
  EXPECT_EQ(visited, (QStringList{"C", "A", "B"}));
  // B's centre (1100, 650) shows in the middle of the view at the same zoom.
  EXPECT_EQ(b.viewport.transform, QTransform(0.5, 0, 0, 0.5, 500 - 550, 400 - 325));
  EXPECT_EQ(b.changes, 0);

  b.state->selectElement(QStringLiteral("X"));  // not a match: start from the first
  b.state->centerNextMatch(QStringLiteral("harbour"));
  EXPECT_EQ(b.state->toolbarElement()->id, QStringLiteral("A"));
}

TEST(BoardOperations, WhatMatchesASearch) {
  Board b;
  b.state->searchQuery = QStringLiteral("quay");
  // auto drops the reference that add returns, so these are copies that later additions cannot
  // disturb.
  const auto shape = b.add(ElementType::shape, "s", {}, {1, 1});
  const auto image = b.add(ElementType::image, "i", {}, {1, 1});
  const auto note = b.add(ElementType::text, "n", {}, {1, 1}, "The QUAY at dusk");
  const auto other = b.add(ElementType::text, "o", {}, {1, 1}, "Market");
  const auto link = b.add(ElementType::entityLink, "l", {}, {1, 1}, "quay");  // only the title counts
  // A shape matches though it has no such text, while an image without it does not. With a blank
  // query even the image matches.
  EXPECT_TRUE(b.state->_matchesSearch(shape));
  EXPECT_FALSE(b.state->_matchesSearch(image));
  EXPECT_TRUE(b.state->_matchesSearch(note));
  EXPECT_FALSE(b.state->_matchesSearch(other));
  EXPECT_FALSE(b.state->_matchesSearch(link));
  b.state->searchQuery = QStringLiteral(" ");
  EXPECT_TRUE(b.state->_matchesSearch(image));
}

// ---- link previews, read by the local server ----

// The board over the local server, allowed to read this computer's pages. The board's address pattern
// stops at a port, so the web addresses typed name the open internet and the fetch sends them to the page
// host on this computer, as a name server would; the server reads the page and answers the card.
struct ServerPreviewBoard;
QCoro::Task<std::optional<LinkMetadata>> fetchFromHost(ServerPreviewBoard* board, QString url);

// Runs the preview path from end to end: page host, local server, signed-in client, board. Members
// are destroyed in reverse order of declaration, so the session goes before the server it talks
// to, and the server before the pages it reads.
struct ServerPreviewBoard : Board {
  static server::LocalServerOptions readingThisComputer() {
    server::LocalServerOptions options = qvtest::memoryServerOptions();
    options.linkPreviews.allowPrivateAddresses = true;
    options.linkPreviews.timeoutMs = 3000;
    return options;
  }
  qvtest::PageHost pages;
  server::LocalServer server{readingThisComputer()};
  std::unique_ptr<qvtest::StudioSession> author;
  int asked = 0;    // fetches the board started
  int replies = 0;  // replies that came back, just before the board handles each
  ServerPreviewBoard() {
    EXPECT_TRUE(server.listen());
    server.store().begin();
    server.accounts().create(QStringLiteral("orla.penhallow@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    server.store().commit();
    author = qvtest::signInTo(server, QStringLiteral("orla.penhallow@example.test"), QStringLiteral("Quiet#Harbour7"));
    state->fetchLinkPreview = [this](QString url) { return fetchFromHost(this, std::move(url)); };
    add(ElementType::text, "n", {0, 0}, {200, 100});
  }
  CanvasElement& note() { return *content.find("n"); }
  std::optional<QString> prop(const char* key) { return note().properties.string(QString::fromLatin1(key)); }
  // Stores the content first, then has it checked for links. _checkForLinks does not report the
  // text change, so changes counts just what the preview does.
  void type(const QString& text) {
    note().content = text;
    state->_checkForLinks("n", text);
  }
};

QCoro::Task<std::optional<LinkMetadata>> fetchFromHost(ServerPreviewBoard* board, QString url) {
  // The destructor does the counting, so a call that throws is counted too. Locals of a coroutine
  // are destroyed before the awaiting caller resumes, hence replies goes up just ahead of the
  // board's handling.
  struct Count {
    int& replies;
    ~Count() { ++replies; }
  } count{board->replies};
  ++board->asked;
  QUrl onHost(url);
  // QUrl lower-cases the scheme, so HTTPS typed in capitals gets through here. Path and query are
  // kept, which lets the page host answer by them; an ftp address goes to the server as it is.
  if (onHost.scheme() == u"http" || onHost.scheme() == u"https") {
    onHost.setScheme(QStringLiteral("http"));
    onHost.setHost(QStringLiteral("127.0.0.1"));
    onHost.setPort(board->pages.port());
  }
  auto call = board->author->client->researchBoard.scrapeMetadata(onHost.toString());
  co_return co_await std::move(call);
}

TEST(BoardLinkPreviews, TheLinkKeepsItsPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"at http://localhost:8080/notes/a later", "http://localhost:8080/notes/a"},
      {"https://example.org:443", "https://example.org:443"},
      {"ftp://files.example.org:21/x?y=1", "ftp://files.example.org:21/x?y=1"},
      {"plain http://example.org/a, then", "http://example.org/a,"},
  };
  ServerPreviewBoard b;
  int typed = 0;
  for (const auto& [text, url] : cases) {
    // link_url is written before type returns, so it is checked without a wait. The link runs up
    // to the next white space, a comma included, and keeps even a port that is the scheme's
    // default.
    b.type(QString::fromUtf8(text));
    ++typed;
    EXPECT_EQ(b.prop("link_url"), QString::fromUtf8(url)) << text;
    ASSERT_TRUE(qvtest::pumpUntil([&] { return b.replies == typed; }));
  }
}

TEST(BoardLinkPreviews, TheCardTheServerReadsFillsThePreview) {
  ServerPreviewBoard b;
  // The page has both a plain title and an og:title; the card must take the latter.
  b.pages.page("/a?x=1", R"(<html><head><title>Plain title</title><meta property="og:title" content="Tide tables">
      <meta property="og:description" content="When the sea turns"><meta property="og:image" content="/t.png"></head></html>)");
  b.type(QStringLiteral("See HTTPS://example.org/a?x=1 later"));
  EXPECT_EQ(b.prop("link_url"), QStringLiteral("HTTPS://example.org/a?x=1"));
  EXPECT_EQ(b.prop("link_title"), QStringLiteral("Loading preview..."));
  EXPECT_EQ(b.prop("link_description"), QStringLiteral("HTTPS://example.org/a?x=1"));
  // The preview adds 120 to the height of 100 and leaves the width. Clearing it later takes the
  // 120 off again.
  EXPECT_EQ(b.note().size, QSizeF(200, 220));
  EXPECT_EQ(b.changes, 0);  // the caller reports the text change itself
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.changes == 1; }));
  EXPECT_EQ(b.prop("link_title"), QStringLiteral("Tide tables"));
  EXPECT_EQ(b.prop("link_description"), QStringLiteral("When the sea turns"));
  EXPECT_EQ(b.prop("link_image"), b.pages.url("/t.png")) << "the picture's address as the page gives it, made whole";
  EXPECT_EQ(b.prop("link_url"), QStringLiteral("HTTPS://example.org/a?x=1")) << "the note keeps what was typed";

  // The same address again asks nothing; removing it clears the preview.
  b.type(QStringLiteral("HTTPS://example.org/a?x=1 still"));
  EXPECT_EQ(b.asked, 1);
  b.type(QStringLiteral("no address now"));
  EXPECT_EQ(b.note().properties.keys(), QStringList());
  EXPECT_EQ(b.note().size, QSizeF(200, 100));
  EXPECT_EQ(b.changes, 2);
  b.type(QStringLiteral("still none"));
  EXPECT_EQ(b.changes, 2);

  // A page with a title only: its title, the address for a description, no picture.
  b.pages.page("/plain", "<title>Harbour notes</title>");
  b.type(QStringLiteral("https://example.org/plain"));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.changes == 3; }));
  EXPECT_EQ(b.prop("link_title"), QStringLiteral("Harbour notes"));
  EXPECT_EQ(b.prop("link_description"), QStringLiteral("https://example.org/plain"));
  EXPECT_FALSE(b.note().properties.contains("link_image"));
}

TEST(BoardLinkPreviews, APageTheServerCannotReadLeavesTheLoadingPreview) {
  ServerPreviewBoard b;
  for (const char* address : {"https://example.org/missing", "ftp://files.example/x"}) {
    SCOPED_TRACE(address);
    const int before = b.replies;
    b.type(QString::fromLatin1(address));
    // Waits on replies, since an unreadable page reports no change to wait for.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return b.replies == before + 1; }));
    EXPECT_EQ(b.prop("link_title"), QStringLiteral("Loading preview..."));
    EXPECT_EQ(b.prop("link_url"), QString::fromLatin1(address));
  }
  EXPECT_EQ(b.changes, 0);
}

// ---- link previews, against the server double ----
// Faults only: replies held back (a slow network), a 500, and cards the local server never sends (one
// without a single field, pictures that are no web address), to show the board stays safe with them.

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

struct PreviewBoard;
// As a free function it keeps board and url in its own coroutine frame, so a fetch under way does
// not depend on the lambda that began it. That lambda may go first, as when the last test resets
// state.
QCoro::Task<std::optional<LinkMetadata>> countedFetch(PreviewBoard* board, QString url);

struct PreviewBoard : Board {
  // Has to be declared before client, whose initialiser asks it for its address.
  FakeServer server;
  Client client{server.apiUrl().toString()};
  int replies = 0;  // replies that came back, just before the board handles each
  PreviewBoard() {
    state->fetchLinkPreview = [this](QString url) { return countedFetch(this, std::move(url)); };
    add(ElementType::text, "n", {0, 0}, {200, 100});
  }
  CanvasElement& note() { return *content.find("n"); }
  std::optional<QString> prop(const char* key) { return note().properties.string(QString::fromLatin1(key)); }
  void type(const QString& text) {
    note().content = text;
    state->_checkForLinks("n", text);
  }
  // Counts requests that reached the double, which can run ahead of replies: a held-back reply
  // shows here first.
  int calls() const { return int(server.callsOf("researchBoard", "scrapeMetadata").size()); }
};

QCoro::Task<std::optional<LinkMetadata>> countedFetch(PreviewBoard* board, QString url) {
  struct Count {
    int& replies;
    ~Count() { ++replies; }
  } count{board->replies};
  auto call = board->client.researchBoard.scrapeMetadata(url);
  co_return co_await std::move(call);
}

// Builds the reply through LinkMetadata and toJson, so its shape follows the protocol type. A null
// title, description or image stands for a field the page does not give, and delayMs holds the
// reply back.
Reply metadata(const char* url, std::optional<QString> title, std::optional<QString> description,
               std::optional<QString> image, int delayMs = 0) {
  LinkMetadata m{QString::fromLatin1(url), title, description, image};
  Reply r = Reply::json(dumpJson(toJson(m)));
  r.delayMs = delayMs;
  return r;
}

TEST(BoardLinkPreviews, RepliesWithoutFieldsOrWithAnImageThatIsNoWebAddress) {
  struct Case {
    const char* what;
    std::optional<QString> image;
  };
  const Case cases[] = {{"none", std::nullopt},
                        {"local file", QStringLiteral("file:///etc/passwd")},
                        {"script", QStringLiteral("javascript:alert(1)")},
                        {"no host", QStringLiteral("http://")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewBoard b;
    // A picture left from an earlier preview shows both halves of the rule: it stays while loading
    // and is removed once a reply brings no usable one.
    b.note().properties.setString("link_image", "https://old.example/x.png");
    b.server.expect("researchBoard", "scrapeMetadata", metadata("http://a.example", std::nullopt, std::nullopt, c.image));
    b.type(QStringLiteral("http://a.example"));
    EXPECT_EQ(b.prop("link_image"), QStringLiteral("https://old.example/x.png"));  // kept while loading
    ASSERT_TRUE(qvtest::pumpUntil([&] { return b.changes == 1; }));
    EXPECT_EQ(b.prop("link_title"), QStringLiteral("No Title"));
    EXPECT_EQ(b.prop("link_description"), QStringLiteral("http://a.example"));
    EXPECT_FALSE(b.note().properties.contains("link_image"));
  }
}

// A page the server cannot read (answered null) is read against the server above.
TEST(BoardLinkPreviews, AFailureSaysUnavailableWithoutAChange) {
  PreviewBoard b;
  b.server.expect("researchBoard", "scrapeMetadata", Reply::statusOnly(500, "{}"));
  b.type(QStringLiteral("https://down.example/"));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.prop("link_title") == QStringLiteral("Preview unavailable"); }));
  EXPECT_EQ(b.prop("link_url"), QStringLiteral("https://down.example/"));
  EXPECT_EQ(b.changes, 0);
}

TEST(BoardLinkPreviews, AReplyForAnEditedAddressIsDropped) {
  PreviewBoard b;
  b.server.expect("researchBoard", "scrapeMetadata",
                  metadata("https://first.example", QStringLiteral("First"), std::nullopt, std::nullopt, 150));
  b.server.expect("researchBoard", "scrapeMetadata",
                  metadata("https://second.example", QStringLiteral("Second"), std::nullopt, std::nullopt));
  b.type(QStringLiteral("https://first.example"));
  // The first request must have reached the double before the second is typed, or it might not be
  // the one that gets the reply held back by 150 ms.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.calls() == 1; }));
  b.type(QStringLiteral("https://second.example"));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.prop("link_title") == QStringLiteral("Second"); }));
  // The first reply arrives later and changes nothing.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.replies == 2; }));
  // Both replies are in by now, so a board that did not compare the address would show First here.
  EXPECT_EQ(b.prop("link_title"), QStringLiteral("Second"));
  EXPECT_EQ(b.prop("link_url"), QStringLiteral("https://second.example"));
  EXPECT_EQ(b.changes, 1);
}

TEST(BoardLinkPreviews, AReplyAfterTheCanvasClosedIsDropped) {
  PreviewBoard b;
  b.server.expect("researchBoard", "scrapeMetadata",
                  metadata("https://a.example", QStringLiteral("Late"), std::nullopt, std::nullopt, 50));
  b.type(QStringLiteral("https://a.example"));
  // Destroys the canvas state while its fetch is under way. The content belongs to the fixture, so
  // the note can still be read afterwards and must hold the loading text.
  b.state.reset();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return b.replies == 1; }));
  EXPECT_EQ(b.prop("link_title"), QStringLiteral("Loading preview..."));
}

}  // namespace
}  // namespace qv
