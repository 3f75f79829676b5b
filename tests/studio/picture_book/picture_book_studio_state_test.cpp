// The picture book studio's working state on the fake clock against the local server behind the double
// (VisualBookServer): selection, editing commands, the 900 ms autosave, conflicts (a save from another
// device) and closing. Faults only: a method failed with a 500.

#include "export/fixed_layout/picture_book_preflight.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/frame/workspace_tabs/picture_book_page_selection.h"
#include "studio/picture_book/picture_book_settings_dialog.h"
#include "studio/picture_book/picture_book_studio_state.h"
#include "studio/providers/picture_book_actions.h"
#include "studio/providers/picture_book_providers.h"
#include "tests/support/picture_host.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/visual_book_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Constant ids let the tests compare selection and order by name. Pages A and B belong to the
// first spread, page C to the second, and the three layers to page A.
const Uuid kBookId = fixedId("b00cb00c-0000-4000-8000-0000000000b0");
const Uuid kSpread1 = fixedId("51515151-0000-4000-8000-000000000001");
const Uuid kSpread2 = fixedId("52525252-0000-4000-8000-000000000002");
const Uuid kPageA = fixedId("9a9a9a9a-0000-4000-8000-00000000000a");
const Uuid kPageB = fixedId("9b9b9b9b-0000-4000-8000-00000000000b");
const Uuid kPageC = fixedId("9c9c9c9c-0000-4000-8000-00000000000c");
const Uuid kBottom = fixedId("e1e1e1e1-0000-4000-8000-000000000001");
const Uuid kMiddle = fixedId("e2e2e2e2-0000-4000-8000-000000000002");
const Uuid kTop = fixedId("e3e3e3e3-0000-4000-8000-000000000003");
const Timestamp kMade = Timestamp::fromMillis(1'700'000'000'000);

// The element is tied to page A whatever page it is later put in, so use it for that page only.
PictureBookPageElement element(const Uuid& id, const char* type, std::int64_t sortOrder, const char* payload) {
  PictureBookPageElement e{};
  e.id = id;
  e.pageId = kPageA;
  e.type = QString::fromLatin1(type);
  e.sortOrder = sortOrder;
  e.geometryJson = QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.5,"height":0.5,"rotationDegrees":0.0})");
  e.payloadJson = QString::fromLatin1(payload);
  e.createdAt = kMade;
  return e;
}

// Without elements the page gets an empty list and not an absent one, so code that dereferences
// the list, such as layersOfA, still works.
PictureBookPage page(const Uuid& id, const Uuid& spread, std::int64_t sortOrder,
                     std::vector<PictureBookPageElement> elements = {}) {
  PictureBookPage p{};
  p.id = id;
  p.spreadId = spread;
  p.sortOrder = sortOrder;
  p.createdAt = kMade;
  p.elements = std::move(elements);
  return p;
}

// A facing spread (page A with three layers, the middle one with a gap below the top, and page B),
// then a single spread of page C. Stored out of order: the studio sorts them.
Json sampleSpreads() {
  PictureBookSpread first{};
  first.id = kSpread1;
  first.documentId = kBookId;
  first.sortOrder = 0;
  first.layout = QStringLiteral("facing");
  first.createdAt = kMade;
  // Page A's layers are listed as 5, 0, 2. Neither the order nor the numbers are what a
  // renumbering would give, so a test can tell a sorted page from a renumbered one.
  first.pages = std::vector<PictureBookPage>{
      page(kPageA, kSpread1, 0,
           {element(kTop, "text", 5, R"({"delta":"[{\"insert\":\"Once\\n\"}]","color":"#000000","style":{"fontSize":24}})"),
            element(kBottom, "image", 0, R"({"assetId":"a1"})"), element(kMiddle, "image", 2, R"({"assetId":"a2"})")}),
      page(kPageB, kSpread1, 1)};
  PictureBookSpread second{};
  second.id = kSpread2;
  second.documentId = kBookId;
  second.sortOrder = 1;
  second.createdAt = kMade;
  second.pages = std::vector<PictureBookPage>{page(kPageC, kSpread2, 0)};
  return Json::array({toJson(second), toJson(first)});
}

// Joins the server double, the tree's page selection and the studio, and scripts the user's
// answers. The answer fields are read when a question is asked, so a test may set them any time
// before the command that asks. The studio is declared last and so destroyed first, while the
// selection, the lists and the reporter that it uses still exist.
struct StudioFixture : ManuscriptFixture {
  qvtest::VisualBookServer books{server};
  PictureBookPageSelection selection;
  QStringList notices;
  QStringList userErrors;
  // Collects errors told outside the studio's own notify. The closing tests depend on it, as the
  // studio is gone by the time they look.
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { userErrors << message; }};
  // Empty stands for the user cancelling the question.
  std::optional<QString> conflictAnswer;
  std::optional<std::pair<QString, QByteArray>> pickedFile;
  std::optional<QString> inUseAnswer;
  // Optional, so that "never asked" can be told from "asked, with no replacement on offer".
  std::optional<bool> offeredReplace;
  int inUseCount = 0;
  std::optional<IllustrationAsset> replacement;
  bool deletePage = true;
  std::vector<bool> pageDeleteAsked;  // whether the page held elements, per question
  std::unique_ptr<PictureBookStudioState> s;

  // Only seeds the server. The studio is made in open(), which leaves a test room to change the
  // stored book, the assets or the selection first.
  StudioFixture() {
    PictureBookDocument d{};
    d.id = kBookId;
    d.projectId = kProjectId;
    d.title = QStringLiteral("The Moth Who Kept the Lamp");
    d.trimWidthPt = 576;
    d.trimHeightPt = 576;
    d.defaultBackground = QStringLiteral("#FFF8E7");
    d.createdAt = kMade;
    books.setPictureBooks(Json::array({toJson(d)}));
    books.setPictureBookSpreads(kBookId.toString(), sampleSpreads());
  }

  // Fetches the book as stored now and builds the studio from it, so seeding must come before and
  // a save from another device after. Until this has run, s is null.
  void open() {
    const PictureBookSnapshot latest = await(PictureBookActions::fetchLatest(ref(), kBookId));
    PictureBookStudioQuestions questions;
    questions.confirmElementDelete = []() -> QCoro::Task<bool> { co_return true; };
    questions.confirmPageDelete = [this](bool hasElements) -> QCoro::Task<bool> {
      pageDeleteAsked.push_back(hasElements);
      co_return deletePage;
    };
    questions.resolveConflict = [this]() -> QCoro::Task<std::optional<QString>> { co_return conflictAnswer; };
    questions.notify = [this](const QString& text) { notices << text; };
    questions.pickImage = [this]() -> QCoro::Task<std::optional<std::pair<QString, QByteArray>>> { co_return pickedFile; };
    questions.confirmAssetDelete = [](IllustrationAsset) -> QCoro::Task<bool> { co_return true; };
    questions.resolveAssetInUse = [this](IllustrationAsset, int count,
                                         bool canReplace) -> QCoro::Task<std::optional<QString>> {
      inUseCount = count;
      offeredReplace = canReplace;
      co_return inUseAnswer;
    };
    questions.chooseReplacement =
        [this](std::vector<IllustrationAsset>) -> QCoro::Task<std::optional<IllustrationAsset>> { co_return replacement; };
    s = std::make_unique<PictureBookStudioState>(ref(), clock, latest.document, latest.spreads, &selection,
                                                 std::move(questions));
    // The state is not given assets by its constructor; they are read through the provider and
    // handed over here, which is how a library seeded before open() reaches it.
    s->setAssets(await(c().future(pictureBookAssetsProvider(kProjectId))));
  }
  // Counts the calls that reached the server, refused ones included: a save that ends in a
  // conflict still makes this 1.
  qsizetype saves() const { return server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout")).size(); }
  std::vector<PictureBookSpread> stored() const {
    std::vector<PictureBookSpread> out;
    for (const Json& j : books.pictureBookSpreads(kBookId.toString())) out.push_back(fromJson<PictureBookSpread>(j));
    return out;
  }
  // The book saved from another device: the stored version moves on.
  void savedElsewhere() {
    Json documents = books.pictureBooks();
    // Only the version moves and the spreads stay as they were, so the conflict that follows comes
    // from the version and not from differing content.
    documents[0]["updatedAt"] = "2031-01-01T00:00:00.000Z";
    books.setPictureBooks(documents);
  }
  // Waits for the running save to end, however it ends. A failed or refused save settles too, so
  // the tests check the status line or the stored spreads afterwards.
  bool settled() { return pumpUntil([&] { return !s->saving(); }); }
  // Reads the numbers in the order the elements are held, without sorting, so a comparison with
  // {0, 1, 2} checks the list's order as well as its numbering.
  std::vector<std::int64_t> layersOfA() const {
    std::vector<std::int64_t> orders;
    for (const auto& spread : s->spreads())
      for (const auto& p : *spread.pages)
        if (p.id == kPageA)
          for (const auto& e : *p.elements) orders.push_back(e.sortOrder);
    return orders;
  }
};

// The edits fall at 0, 300 and 600 ms and the loop ends at 900. Each edit starts the wait again,
// so the save is due at 600 + 900 = 1500 ms: 599 ms later, at 1499, there is none, and one more
// millisecond sends it.
TEST(PictureBookStudioState, ABurstOfEditsMakesOneSave900MsAfterTheLast) {
  StudioFixture f;
  f.open();
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saved"));
  EXPECT_FALSE(f.s->saveButtonEnabled());
  for (int i = 0; i < 3; ++i) {
    f.s->_addSpread(1);
    f.clock.advance(300ms);
  }
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Unsaved changes"));
  EXPECT_TRUE(f.s->saveButtonEnabled());
  f.clock.advance(599ms);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 0);
  f.clock.advance(1ms);
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saving…"));
  EXPECT_FALSE(f.s->saveButtonEnabled());
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(f.saves(), 1);
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saved"));
  // The two sample spreads and the three added ones, all carried by the single save.
  EXPECT_EQ(f.stored().size(), 5u);
  EXPECT_TRUE(f.s->document().updatedAt) << "the next save claims the version this one stored";
}

TEST(PictureBookStudioState, AFindingTakesTheStudioToItsSpreadPageAndElement) {
  StudioFixture f;
  f.open();
  f.s->selectElement(kTop);
  // The first three fields describe the finding; the last two are the selection expected after it.
  // For a spread outside the book that is the starting selection.
  struct Case {
    int spreadIndex;
    int pageIndex;
    std::optional<Uuid> element;
    Uuid spread;
    std::optional<Uuid> page;
  };
  // Page C is the book's third page, on its second spread; a page outside the book falls back to the
  // spread's first page, a spread outside it changes nothing.
  const Case cases[] = {{1, 2, kMiddle, kSpread2, kPageC},
                        {0, 1, std::nullopt, kSpread1, kPageB},
                        {1, 7, std::nullopt, kSpread2, kPageC},
                        {0, -1, kBottom, kSpread1, kPageA},
                        {2, 0, kTop, kSpread1, kPageA},
                        {-1, -1, kTop, kSpread1, kPageA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.spreadIndex << "/" << c.pageIndex);
    PictureBookPreflightIssue issue;
    issue.spreadIndex = c.spreadIndex;
    issue.pageIndex = c.pageIndex;
    issue.elementId = c.element;
    int changes = 0;
    // Connected for this one call, so the count leaves out the resetting call below. It must be
    // cut within the round, since the lambda refers to a counter that ends with it.
    const auto connection = QObject::connect(f.s.get(), &PictureBookStudioState::changed, [&] { ++changes; });
    f.s->_selectPreflightIssue(issue);
    QObject::disconnect(connection);
    // The sample book has spreads 0 and 1 only.
    const bool outside = c.spreadIndex < 0 || c.spreadIndex > 1;
    EXPECT_EQ(changes, outside ? 0 : 1);
    EXPECT_EQ(f.s->selectedSpreadId(), c.spread);
    EXPECT_EQ(f.s->selectedPageId(), c.page);
    if (!outside) {
      EXPECT_EQ(f.s->selectedElementId(), c.element);
      EXPECT_EQ(f.selection.value(), c.page);
    }
    // The next case starts from page A with its top layer selected.
    f.s->_selectPreflightIssue(PictureBookPreflightIssue{{}, {}, 0, 0, false, kTop});
  }
}

// The second edit comes after the running save took its content, so that save's success must not
// mark the book clean. The studio stays dirty with the timer armed, and a second save carries the
// rest.
TEST(PictureBookStudioState, AnEditDuringASaveGetsASaveOfItsOwn) {
  StudioFixture f;
  f.open();
  f.s->_addSpread(1);
  f.clock.advance(900ms);
  ASSERT_TRUE(f.s->saving());
  f.s->_addSpread(2);
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Unsaved changes"));
  EXPECT_TRUE(f.s->saveArmed());
  f.clock.advance(900ms);
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(f.saves(), 2);
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saved"));
  // Two sample spreads and one from each edit; _addSpread(2) makes one spread of two pages, not
  // two spreads.
  EXPECT_EQ(f.stored().size(), 4u);
}

TEST(PictureBookStudioState, AFailedSaveKeepsTheEditsAndTheNextEditClearsItsText) {
  StudioFixture f;
  f.open();
  // The failure is spent on one call: nothing lifts it below, yet the second save goes through.
  f.books.failMethod(QStringLiteral("saveDocumentLayout"));
  f.s->_addSpread(1);
  f.clock.advance(900ms);
  ASSERT_TRUE(f.settled());
  EXPECT_TRUE(f.s->statusLine().startsWith(QStringLiteral("Changes are still local. Save failed: ")));
  EXPECT_EQ(f.s->saveButtonLabel(), QStringLiteral("Save"));
  // The button stays usable, because pressing it or editing again is the way to another attempt.
  EXPECT_TRUE(f.s->dirty() && f.s->saveButtonEnabled());
  EXPECT_FALSE(f.s->saveArmed()) << "not retried by itself";
  f.s->_addSpread(1);
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Unsaved changes"));
  f.clock.advance(900ms);
  ASSERT_TRUE(f.settled());
  // Two sample spreads and two added. The spread from the failed save is among them, so its edit
  // was kept and sent with the later one.
  EXPECT_EQ(f.stored().size(), 4u);
}

// Each case adds one spread before the conflict and one during it. Overwriting stores both, 2 + 2
// = 4; reloading, cancelling or a failed fetch leaves the server's 2.
TEST(PictureBookStudioState, AConflictStopsSavingUntilResolved) {
  struct Case {
    const char* name;
    std::optional<QString> answer;
    bool fetchFails;
    bool conflictAfter;
    std::size_t storedAfter;  // spreads on the server once settled
  };
  const Case cases[] = {
      {"cancel", std::nullopt, false, true, 2},
      {"failed fetch", QStringLiteral("overwrite"), true, true, 2},
      {"keep my changes", QStringLiteral("overwrite"), false, false, 4},
      {"reload latest", QStringLiteral("reload"), false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioFixture f;
    f.open();
    // Done after open(), so the studio still claims the older version. Before it, the studio would
    // load the new version and no conflict would arise.
    f.savedElsewhere();
    f.s->_addSpread(1);
    f.clock.advance(900ms);
    ASSERT_TRUE(f.settled());
    EXPECT_TRUE(f.s->conflict());
    EXPECT_EQ(f.s->statusLine(), QStringLiteral("This book changed elsewhere. Resolve before saving."));
    EXPECT_EQ(f.s->saveButtonLabel(), QStringLiteral("Resolve"));
    EXPECT_TRUE(f.s->saveButtonEnabled());
    f.s->_addSpread(1);
    EXPECT_FALSE(f.s->saveArmed()) << "edits during a conflict start no save";
    EXPECT_EQ(f.s->statusLine(), QStringLiteral("This book changed elsewhere. Resolve before saving."));

    f.conflictAnswer = c.answer;
    // Overwriting needs the latest document too, so when that fetch fails nothing may be sent and
    // the conflict has to stay.
    if (c.fetchFails) f.books.failMethod(QStringLiteral("getDocument"));
    await(f.s->_resolveConflict());
    // Overwriting saves once more, so the server is read only after that save has ended.
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.s->conflict(), c.conflictAfter);
    EXPECT_EQ(f.stored().size(), c.storedAfter);
    if (c.fetchFails) {
      EXPECT_TRUE(f.s->statusLine().startsWith(QStringLiteral("Conflict refresh failed: ")));
    }
    if (!c.answer) {
      EXPECT_EQ(f.s->saveButtonLabel(), QStringLiteral("Resolve"));
    }
    if (c.answer == QStringLiteral("overwrite") && !c.fetchFails) {
      EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saved"));
    }
    // Reloading gives up the local edits together with their undo steps, which would otherwise
    // bring back content of the discarded version. The selection, last on an added spread, returns
    // to the book's first page.
    if (c.answer == QStringLiteral("reload")) {
      EXPECT_FALSE(f.s->dirty());
      EXPECT_FALSE(f.s->history().canUndo());
      EXPECT_EQ(f.s->spreads().size(), 2u);
      EXPECT_EQ(f.s->selectedSpreadId(), kSpread1);
      EXPECT_EQ(f.s->selectedPageId(), kPageA);
    }
  }
}

TEST(PictureBookStudioState, LayerMovesAtTheEndsAddNoStepAndOthersRenumber) {
  StudioFixture f;
  f.open();
  ASSERT_EQ(f.s->selectedPageId(), kPageA);
  f.s->selectElement(kBottom);
  // Moving the lowest layer down and the highest up has nowhere to go. Neither may leave an undo
  // step that undoes nothing, or mark the book for saving.
  f.s->_moveLayer(-1);
  f.s->selectElement(kTop);
  f.s->_moveLayer(+1);
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_FALSE(f.s->dirty());

  f.s->_moveLayer(-1);  // the top (5) goes below the middle (2)
  // The layers 0, 2, 5 become bottom 0, top 1, middle 2: a move renumbers the whole page without
  // gaps and reorders the list to match.
  EXPECT_EQ(f.layersOfA(), (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(f.s->_selectedElement()->sortOrder, 1);
  EXPECT_TRUE(f.s->history().canUndo());

  // Removing keeps the others' numbers.
  f.s->selectElement(kBottom);
  // Deleting layer 0 leaves 1 and 2 as they are. The gap is harmless, as only the order of the
  // numbers matters, and undo restores the full list.
  await(f.s->_deleteSelectedElement());
  EXPECT_EQ(f.layersOfA(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(f.s->selectedElementId(), std::nullopt);
  f.s->_undo();
  EXPECT_EQ(f.layersOfA(), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(PictureBookStudioState, NewSpreadsTakeTheirLayoutFromThePageCountAndTextIsOnePlainInsert) {
  StudioFixture f;
  f.open();
  const struct {
    int pages;
    const char* layout;
  } cases[] = {{1, "single"}, {2, "facing"}, {3, "custom"}};
  for (const auto& c : cases) {
    f.s->_addSpread(c.pages);
    // Taken anew in each round, since the next _addSpread changes the list that it refers to.
    const PictureBookSpread& made = f.s->spreads().back();
    EXPECT_EQ(made.layout, QString::fromLatin1(c.layout));
    // The book starts with two spreads, so the new ones get 2, 3 and 4.
    EXPECT_EQ(made.sortOrder, std::int64_t(f.s->spreads().size() - 1));
    ASSERT_EQ(made.pages->size(), std::size_t(c.pages));
    for (int i = 0; i < c.pages; ++i) {
      EXPECT_EQ(made.pages->at(std::size_t(i)).sortOrder, i);
      // New pages take the book's default background, which the fixture sets.
      EXPECT_EQ(made.pages->at(std::size_t(i)).backgroundColor, QStringLiteral("#FFF8E7"));
    }
    EXPECT_EQ(f.s->selectedPageId(), made.pages->front().id);
  }
  // Page A was published on opening and has stayed there, although the studio's own selection
  // moved three times.
  EXPECT_EQ(f.selection.value(), kPageA) << "a new spread is not told to the tree";

  f.s->_selectPageById(kPageA);
  f.s->selectElement(kTop);
  f.s->_updateText(QStringLiteral("The moth flew home"));
  // The delta is JSON text held as a string inside the JSON payload, so it is parsed twice.
  const Json payload = parseJson(f.s->_selectedElement()->payloadJson.toUtf8());
  // The old "Once" is replaced whole and the closing newline is added by _updateText, while the
  // payload's other keys, checked below, stay.
  EXPECT_EQ(parseJson(QByteArray::fromStdString(payload["delta"].get<std::string>())),
            Json::array({Json{{"insert", "The moth flew home\n"}}}));
  EXPECT_EQ(payload["color"], "#000000");
  EXPECT_EQ(payload["style"]["fontSize"], 24);
}

// The shared selection drives the studio whenever it changes, but the studio writes back only for
// some moves: picking a spread in the rail is published, picking a page on the canvas is not.
TEST(PictureBookStudioState, TheTreeAndTheStudioShareThePageSelection) {
  StudioFixture f;
  f.selection.set(kPageC);
  f.open();
  EXPECT_EQ(f.s->selectedSpreadId(), kSpread2) << "the tree's choice is kept on opening";
  EXPECT_EQ(f.selection.value(), kPageC);

  // Setting the shared value is enough: the studio follows to the page's spread without a command
  // of its own.
  f.selection.set(kPageB);
  EXPECT_EQ(f.s->selectedSpreadId(), kSpread1);
  EXPECT_EQ(f.s->selectedPageId(), kPageB);
  f.s->_selectSpread(f.s->spreads().back());
  EXPECT_EQ(f.selection.value(), kPageC) << "the rail publishes its spread's first page";
  f.s->_selectPageById(kPageA);
  EXPECT_EQ(f.selection.value(), kPageC) << "choosing a page on the canvas is not published";
}

// A reload is judged by its version. The one that the studio's own save stored changes nothing, so
// undo survives; another version replaces the book, clears the history and is told to the user.
TEST(PictureBookStudioState, TheOwnSavesEchoKeepsUndoAndAForeignVersionReplacesIt) {
  StudioFixture f;
  f.open();
  f.s->_addSpread(1);
  f.clock.advance(900ms);
  ASSERT_TRUE(f.settled());
  PictureBookSnapshot latest = await(PictureBookActions::fetchLatest(f.ref(), kBookId));
  f.s->takeReload(latest.document, latest.spreads);
  EXPECT_TRUE(f.s->history().canUndo());
  EXPECT_TRUE(f.notices.isEmpty());

  f.savedElsewhere();
  latest = await(PictureBookActions::fetchLatest(f.ref(), kBookId));
  // Drops the added spread from the fetched copy. Otherwise both sides would hold three spreads
  // and the count could not show that the newer version was taken.
  latest.spreads.pop_back();
  f.s->selectElement(kTop);
  f.s->takeReload(latest.document, latest.spreads);
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_EQ(f.s->spreads().size(), latest.spreads.size());
  EXPECT_EQ(f.notices, QStringList{"This book was updated elsewhere; the newer version is shown."});
}

TEST(PictureBookStudioState, ClosingSendsTheLatestEditsAfterARunningSaveOrSaysWhyNot) {
  {
    StudioFixture f;
    f.open();
    f.s->_addSpread(1);
    f.clock.advance(900ms);
    ASSERT_TRUE(f.s->saving());
    // This edit misses the running save and its 900 ms never pass, so only closing can send it.
    f.s->_addSpread(3);
    f.s.reset();
    // With the studio gone there is no state to ask, so the wait is on the server: two saves, and
    // 2 + 1 + 1 = 4 spreads.
    ASSERT_TRUE(pumpUntil([&] { return f.saves() == 2 && f.stored().size() == 4u; }));
    EXPECT_TRUE(f.userErrors.isEmpty()) << f.userErrors.join("; ").toStdString();
  }
  {
    StudioFixture f;
    f.open();
    f.savedElsewhere();
    f.s->_addSpread(1);
    f.clock.advance(900ms);
    ASSERT_TRUE(f.settled());
    f.s.reset();
    ASSERT_TRUE(pumpUntil([&] { return !f.userErrors.isEmpty(); }));
    EXPECT_TRUE(f.userErrors.front().contains(QStringLiteral("local edits were not saved")));
    // The refused save is the only one. Closing during a conflict must not send another, which
    // could write over the other device's version, so the loss is reported instead.
    EXPECT_EQ(f.saves(), 1);
  }
  {
    // The last save of a closed studio that fails is told, since no status line is left to show it.
    StudioFixture f;
    f.open();
    f.books.failMethod(QStringLiteral("saveDocumentLayout"));
    // The clock is not advanced, so the failing save is the one that closing sends.
    f.s->_addSpread(1);
    f.s.reset();
    ASSERT_TRUE(pumpUntil([&] { return !f.userErrors.isEmpty(); }));
    EXPECT_TRUE(f.userErrors.front().startsWith(QStringLiteral("Error saving the closed picture book: ")))
        << f.userErrors.front().toStdString();
    EXPECT_EQ(f.userErrors.size(), 1);
  }
}

// Describes an approved 800 by 600 PNG with no bytes behind it, which is enough for placing and
// deleting, as those work on the record.
IllustrationAsset asset(const char* id, const char* name) {
  IllustrationAsset a{};
  a.id = Uuid::parse(QString::fromLatin1(id));
  a.projectId = kProjectId;
  a.storagePath = QStringLiteral("illustrations/") + QString::fromLatin1(name);
  a.originalFileName = QString::fromLatin1(name);
  a.mimeType = QStringLiteral("image/png");
  a.byteSize = 1000;
  a.pixelWidth = 800;
  a.pixelHeight = 600;
  a.status = QStringLiteral("approved");
  a.createdAt = kMade;
  return a;
}

// Kept as text because the tests splice them into payloads and search payloads for them.
const char* const kMoth = "a1a1a1a1-0000-4000-8000-0000000000a1";
const char* const kLamp = "a2a2a2a2-0000-4000-8000-0000000000a2";

// Page A's images point at "a1" and "a2"; these tests give them real ids first.
void placeMothTwice(StudioFixture& f) {
  // Gives both images on page A the same asset and a crop, and leaves the text block alone. It
  // changes the server's copy, so it must run before open().
  Json spreads = f.books.pictureBookSpreads(kBookId.toString());
  for (Json& spread : spreads)
    for (Json& page : spread["pages"])
      for (Json& e : page["elements"])
        if (e["type"] == "image")
          e["payloadJson"] = std::string(R"({"assetId":")") + kMoth + R"(","crop":{"x":0.2,"y":0.0,"width":0.5,"height":1.0}})";
  f.books.setPictureBookSpreads(kBookId.toString(), spreads);
}

TEST(PictureBookStudioIllustrations, UploadingWithoutAPageKeepsTheAssetAndAsksForAPage) {
  StudioFixture f;
  // Without spreads there is no page to select, so the upload succeeds but the placing cannot.
  f.books.setPictureBookSpreads(kBookId.toString(), Json::array());
  f.open();
  f.pickedFile = std::pair{QStringLiteral("fox.png"), qvtest::pngBytes(Qt::darkYellow)};
  await(f.s->_uploadIllustration());
  EXPECT_EQ(f.notices, QStringList{"Add a spread and choose a page before inserting art."});
  ASSERT_EQ(f.books.assets().size(), 1u);
  EXPECT_EQ(f.books.assets()[0]["originalFileName"], "fox.png");
  EXPECT_EQ(f.s->assets().size(), 1u);
  EXPECT_FALSE(f.s->uploading());
  // A new asset belongs to the library and not to the book, so it leaves nothing to save.
  EXPECT_FALSE(f.s->dirty());

  // Too large a file is refused before anything is sent.
  f.pickedFile = std::pair{QStringLiteral("huge.png"), QByteArray(PictureBookStudioState::kUploadLimit + 1, 'x')};
  await(f.s->_uploadIllustration());
  EXPECT_TRUE(f.s->statusLine().startsWith(QStringLiteral("Upload failed: ")));
  // Still the single call made for fox.png; the oversized file never reached the server.
  EXPECT_EQ(f.server.callsOf(QStringLiteral("fileUpload"), QStringLiteral("uploadPictureBookIllustration")).size(), 1);

  // A file that is no picture is refused by the server, which keeps nothing of it.
  f.pickedFile = std::pair{QStringLiteral("notes.png"), QByteArray("not a picture at all")};
  await(f.s->_uploadIllustration());
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Upload failed: Bad request: The file is not a picture"));
  EXPECT_EQ(f.books.assets().size(), 1u);
  EXPECT_EQ(f.s->assets().size(), 1u);
  EXPECT_FALSE(f.s->uploading());
}

TEST(PictureBookStudioIllustrations, PlacingPutsTheImageOnTopOfTheSelectedPage) {
  StudioFixture f;
  f.open();
  f.s->_insertIllustration(asset(kMoth, "moth.png"));
  const PictureBookPageElement* placed = f.s->_selectedElement();
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->type, QStringLiteral("image"));
  // The layers 0, 2, 5 are first renumbered 0, 1, 2, and the image takes the next number, 3. A new
  // text block differs: it leaves the others alone and takes the highest plus one.
  EXPECT_EQ(placed->sortOrder, 3);
  EXPECT_EQ(f.layersOfA(), (std::vector<std::int64_t>{0, 1, 2, 3})) << "the others renumbered in layer order";
  EXPECT_TRUE(f.s->dirty());
}

TEST(PictureBookStudioIllustrations, DeletingAnUnusedAssetAsksAndDeletesIt) {
  StudioFixture f;
  f.books.setAssets(Json::array({toJson(asset(kLamp, "lamp.png"))}));
  f.open();
  await(f.s->_deleteAsset(asset(kLamp, "lamp.png")));
  EXPECT_TRUE(f.books.assets().empty());
  EXPECT_EQ(f.notices, QStringList{"Illustration deleted."});
  // No page uses the asset, so no layout has to be saved before the delete.
  EXPECT_EQ(f.saves(), 0);
}

// The order matters: the pages stop using the asset, that layout is saved, and only then is the
// asset deleted. Deleting first would leave stored pages pointing at a missing picture if the save
// failed.
TEST(PictureBookStudioIllustrations, AnAssetInUseIsRemovedOrReplacedSavedAndOnlyThenDeleted) {
  struct Case {
    const char* name;
    bool otherAsset;
    QString answer;
    bool deleted;
  };
  const Case cases[] = {
      {"remove, nothing else in the library", false, QStringLiteral("remove"), true},
      {"replace", true, QStringLiteral("replace"), true},
      {"remove, but the save is refused", true, QStringLiteral("remove"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioFixture f;
    placeMothTwice(f);
    Json library = Json::array({toJson(asset(kMoth, "moth.png"))});
    if (c.otherAsset) library.push_back(toJson(asset(kLamp, "lamp.png")));
    f.books.setAssets(library);
    f.open();
    // Moves the stored version on, so the save is refused; the asset must then survive, because
    // the server's pages still use it.
    if (!c.deleted) f.savedElsewhere();
    f.inUseAnswer = c.answer;
    f.replacement = asset(kLamp, "lamp.png");
    await(f.s->_deleteAsset(asset(kMoth, "moth.png")));
    // Counts placements and not pages: both images are on page A.
    EXPECT_EQ(f.inUseCount, 2);
    EXPECT_EQ(f.offeredReplace, c.otherAsset) << "no replacing without another asset";
    EXPECT_EQ(f.saves(), 1);
    // True when exactly one asset is gone, compared with whether this case expects a deletion.
    EXPECT_EQ(f.books.assets().size() == library.size() - 1, c.deleted);
    EXPECT_EQ(f.s->dirty(), !c.deleted);
    if (c.answer == QStringLiteral("remove")) {
      // Both images are gone and the text block goes from 5 to 0. This holds for the refused save
      // too, where the edit stays local and unsaved.
      EXPECT_EQ(f.layersOfA(), (std::vector<std::int64_t>{0})) << "the text block is left, renumbered";
    } else {
      int repointed = 0;
      for (const auto& p : *f.s->spreads()[0].pages)
        for (const auto& e : p.elements.value_or(std::vector<PictureBookPageElement>{}))
          if (e.payloadJson.contains(QString::fromLatin1(kLamp))) {
            ++repointed;
            EXPECT_TRUE(e.payloadJson.contains(QStringLiteral("\"crop\""))) << "the crop is kept";
          }
      // Both placements now name the other asset. With the crop still there, only the asset id was
      // exchanged and not the whole payload.
      EXPECT_EQ(repointed, 2);
    }
  }
}

TEST(PictureBookStudioIllustrations, BatchResultsSkipVanishedPagesAndPagesAreNumberedAcrossSpreads) {
  StudioFixture f;
  f.open();
  const auto pages = f.s->batchPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].pageId, kPageA);
  EXPECT_EQ(pages[2].pageId, kPageC);
  // Numbered through the whole book: A is 1, B is 2, and C is 3 although it comes first on its own
  // spread.
  EXPECT_EQ(pages[2].pageNumber, 3);
  EXPECT_EQ(pages[0].aspectRatio, QStringLiteral("square"));
  // The second result names a freshly minted page id, as if its page had been deleted while the
  // batch ran. It is passed over, and the notice counts only what was placed.
  f.s->_applyBatchIllustrations({{kPageC, asset(kMoth, "moth.png")}, {Uuid::mint(), asset(kLamp, "lamp.png")}});
  EXPECT_EQ(f.notices, QStringList{"1 illustration placed."});
  EXPECT_EQ(f.s->_findPage(kPageC)->elements->size(), 1u);

  const struct {
    double width, height;
    const char* ratio;
  } trims[] = {{720, 576, "landscape"}, {576, 720, "portrait"}, {576, 576, "square"}};
  for (const auto& t : trims) {
    PictureBookDocument d = f.s->document();
    d.trimWidthPt = t.width;
    d.trimHeightPt = t.height;
    // Built with no spreads, selection or questions, which is enough for reading a value that
    // depends on the trim size alone.
    PictureBookStudioState shaped(f.ref(), f.clock, d, {}, nullptr, {});
    EXPECT_EQ(shaped.aspectRatio(), QString::fromLatin1(t.ratio));
  }
  PictureBookDocument marginless = f.s->document();
  marginless.safeMarginPt = 0;
  // A margin of zero falls back to 36 pt, half an inch, for the story layout.
  EXPECT_DOUBLE_EQ(PictureBookStudioState(f.ref(), f.clock, marginless, {}, nullptr, {}).storyAssistSafeMargin(), 36);
}

// The selected spread's pages as "id-suffix:sortOrder" in stored order, and its layout.
QString describeSelectedSpread(const PictureBookStudioState& s) {
  // Needs a selected spread, as the pointer is not checked. The opened sample gives "facing [A:0
  // B:1]"; page C would also read "new".
  QStringList pages;
  const PictureBookSpread* spread = s._selectedSpread();
  for (const PictureBookPage& p : spread->pages.value_or(std::vector<PictureBookPage>{}))
    pages << QStringLiteral("%1:%2").arg(p.id == kPageA ? QStringLiteral("A") : p.id == kPageB ? QStringLiteral("B") : QStringLiteral("new")).arg(p.sortOrder);
  return spread->layout + QStringLiteral(" [") + pages.join(u' ') + QLatin1Char(']');
}

TEST(PictureBookStudioCommands, PagesAreAddedAndDeletedWithTheirLayoutAndSelection) {
  StudioFixture f;
  f.open();
  // The one-page spread takes a second page and faces, then a third and becomes custom.
  f.s->_selectSpread(f.s->spreads()[1]);
  f.s->_addPage();
  const std::optional<Uuid> second = f.s->selectedPageId();
  EXPECT_NE(second, kPageC);
  EXPECT_EQ(f.s->_selectedPage()->sortOrder, 1);
  EXPECT_EQ(f.s->_selectedSpread()->layout, QStringLiteral("facing"));
  f.s->_addPage();
  const std::optional<Uuid> third = f.s->selectedPageId();
  EXPECT_EQ(f.s->_selectedSpread()->layout, QStringLiteral("custom"));
  EXPECT_EQ(f.s->_selectedSpread()->pages->size(), 3u);

  // Deleting the second of three renumbers the rest and selects the page that was third.
  f.s->_selectPageById(*second);
  // From C 0, second 1, third 2, the third page moves up to 1 and is selected, having taken the
  // deleted one's place.
  await(f.s->_deleteSelectedPage());
  EXPECT_EQ(f.pageDeleteAsked, std::vector<bool>{false}) << "an empty page is asked about as one";
  EXPECT_EQ(f.s->_selectedSpread()->layout, QStringLiteral("facing"));
  EXPECT_EQ(f.s->_selectedSpread()->pages->at(1).sortOrder, 1);
  EXPECT_EQ(f.s->selectedPageId(), third);

  // The last page selects the one before it; a spread left without pages stays, with none selected.
  await(f.s->_deleteSelectedPage());
  EXPECT_EQ(f.s->selectedPageId(), kPageC);
  EXPECT_EQ(f.s->_selectedSpread()->layout, QStringLiteral("single"));
  // Emptying the spread does not delete it. With no pages it counts as custom, and the studio must
  // cope with a selected spread that has no selected page.
  await(f.s->_deleteSelectedPage());
  EXPECT_EQ(f.s->spreads().size(), 2u);
  EXPECT_EQ(f.s->_selectedSpread()->id, kSpread2);
  EXPECT_TRUE(f.s->_selectedSpread()->pages->empty());
  EXPECT_EQ(f.s->_selectedSpread()->layout, QStringLiteral("custom"));
  EXPECT_EQ(f.s->_selectedPage(), nullptr);
  f.s->_addText();
  EXPECT_EQ(f.s->selectedElementId(), std::nullopt) << "no page, no text block";

  // A page with art is asked about as such; cancelling changes nothing and takes no step.
  f.s->_selectSpread(f.s->spreads()[0]);
  const QString before = describeSelectedSpread(*f.s);
  f.deletePage = false;
  // Taken before the question, because earlier edits already left undo steps: the check is that
  // cancelling adds nothing, not that the history is empty.
  const bool couldUndo = f.s->history().canUndo();
  const std::int64_t revision = f.s->revision();
  await(f.s->_deleteSelectedPage());
  EXPECT_EQ(f.pageDeleteAsked.back(), true);
  EXPECT_EQ(describeSelectedSpread(*f.s), before);
  EXPECT_EQ(f.s->revision(), revision);
  EXPECT_EQ(f.s->history().canUndo(), couldUndo);
}

TEST(PictureBookStudioCommands, ATextBlockLandsOnTopAndUndoingItClearsTheSelection) {
  StudioFixture f;
  f.open();
  f.s->_addText();  // page A's layers are 5, 0 and 2: the count, 3, would land beneath the top
  const PictureBookPageElement* text = f.s->_selectedElement();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->sortOrder, 6);
  // Compared as exact text, so the order of the keys counts as well as their values.
  EXPECT_EQ(text->geometryJson, QStringLiteral(R"({"x":0.15,"y":0.7,"width":0.7,"height":0.15,"rotationDegrees":0.0})"));
  EXPECT_EQ(text->payloadJson,
            QStringLiteral(R"({"delta":"[{\"insert\":\"Type your story here\\n\"}]","style":{"fontSize":24},"color":"#000000","alignment":"center"})"));
  f.s->_undo();
  EXPECT_EQ(f.s->selectedElementId(), std::nullopt);
  EXPECT_EQ(f.layersOfA().size(), 3u);
  f.s->_redo();
  EXPECT_EQ(f.layersOfA().size(), 4u);
  // Undo removed the selected block, so its selection was cleared; redo restores the book's
  // content but not the selection, while the page stays chosen.
  EXPECT_EQ(f.s->selectedElementId(), std::nullopt) << "back, but not selected";
  EXPECT_EQ(f.s->selectedPageId(), kPageA);
}

TEST(PictureBookStudioCommands, ZoomStepsStopAtTheLimitsAndKeepThePan) {
  StudioFixture f;
  f.open();
  f.s->setCanvasView(CanvasView{1, QPointF(30, -12)});
  // Powers of 1.25: the sixth is about 3.81, the seventh would be about 4.77 and is held at 4, and
  // the eighth stays there.
  const double in[] = {1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625, 4, 4};
  for (double expected : in) {
    f.s->_zoomCanvas(1.25);
    EXPECT_DOUBLE_EQ(f.s->canvasView().scale, expected);
  }
  EXPECT_EQ(f.s->canvasView().translation, QPointF(30, -12));
  f.s->_resetCanvasZoom();
  EXPECT_EQ(f.s->canvasView(), CanvasView{});
  // Six steps of 0.8 give about 0.262, still above the lower limit; the seventh would give about
  // 0.21 and is held at 0.25.
  for (int i = 0; i < 6; ++i) f.s->_zoomCanvas(0.8);
  EXPECT_GT(f.s->canvasView().scale, 0.25);
  f.s->_zoomCanvas(0.8);
  EXPECT_DOUBLE_EQ(f.s->canvasView().scale, 0.25);
  EXPECT_FALSE(f.s->dirty()) << "the view is not part of the book";
}

TEST(PictureBookStudioCommands, BookSettingsReadInInchesAndRefuseWhatCannotBeSaved) {
  PictureBookDocument d{};
  d.title = QStringLiteral("Lanterns");
  d.trimWidthPt = 612;
  d.trimHeightPt = 792;
  d.bleedPt = 9;
  d.safeMarginPt = 36;
  d.defaultBackground = QStringLiteral("#FFFFFF");
  d.updatedAt = Timestamp::fromMillis(1'800'000'000'000);
  // Points divided by 72, shown with three decimals: 612 / 72 = 8.500 and 9 / 72 = 0.125.
  const PictureBookSettingsDialog::Fields shown = PictureBookSettingsDialog::fieldsOf(d);
  EXPECT_EQ(shown.trimWidth, QStringLiteral("8.500"));
  EXPECT_EQ(shown.trimHeight, QStringLiteral("11.000"));
  EXPECT_EQ(shown.bleed, QStringLiteral("0.125"));
  EXPECT_EQ(shown.safeMargin, QStringLiteral("0.500"));

  using Fields = PictureBookSettingsDialog::Fields;
  // Spaces around the fields are dropped, and the colour keeps its mixed case. The other values of
  // the document given, such as its version, carry over.
  const auto ok = PictureBookSettingsDialog::validated(
      d, Fields{QStringLiteral("  Lanterns at Night "), QStringLiteral(" 8.5 "), QStringLiteral("11"), QStringLiteral("0.125"),
                QStringLiteral("0.5"), QStringLiteral("  #A0b1C2 ")});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->title, QStringLiteral("Lanterns at Night"));
  EXPECT_DOUBLE_EQ(ok->trimWidthPt, 612);
  EXPECT_DOUBLE_EQ(ok->trimHeightPt, 792);
  EXPECT_DOUBLE_EQ(ok->bleedPt, 9);
  EXPECT_DOUBLE_EQ(ok->safeMarginPt, 36);
  EXPECT_EQ(ok->defaultBackground, QStringLiteral("#A0b1C2"));
  EXPECT_EQ(ok->updatedAt, d.updatedAt) << "the version the server returned is kept";

  // Each row breaks one rule. In the first, a margin of 4.25 on both sides uses up the whole 8.5
  // inch width. The words "inf" and "nan" are there because Qt reads them as numbers, so parsing
  // alone does not refuse them.
  const Fields refused[] = {
      {QStringLiteral("Lanterns"), QStringLiteral("8.5"), QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("4.25"), QStringLiteral("#FFFFFF")},
      {QStringLiteral("Lanterns"), QStringLiteral("8.5"), QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("#FFF")},
      {QStringLiteral("Lanterns"), QStringLiteral("inf"), QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("#FFFFFF")},
      {QStringLiteral("Lanterns"), QStringLiteral("8.5"), QStringLiteral("nan"), QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("#FFFFFF")},
      {QStringLiteral("   "), QStringLiteral("8.5"), QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("#FFFFFF")},
      {QStringLiteral("Lanterns"), QStringLiteral("0"), QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("#FFFFFF")},
      {QStringLiteral("Lanterns"), QStringLiteral("8.5"), QStringLiteral("11"), QStringLiteral("-0.1"), QStringLiteral("0.5"), QStringLiteral("#FFFFFF")},
      {QStringLiteral("Lanterns"), QStringLiteral("8.5in"), QStringLiteral("11"), QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("#FFFFFF")},
  };
  for (const Fields& fields : refused)
    EXPECT_FALSE(PictureBookSettingsDialog::validated(d, fields))
        << fields.title.toStdString() << " " << fields.trimWidth.toStdString() << " " << fields.safeMargin.toStdString()
        << " " << fields.background.toStdString();
}

TEST(PictureBookStudioCommands, ChangedSettingsSaveWithoutAConflictAndTakeNoUndoStep) {
  StudioFixture f;
  f.open();
  const auto changed = PictureBookSettingsDialog::validated(
      f.s->document(), {QStringLiteral("The Moth at Dawn"), QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("0"),
                        QStringLiteral("0.25"), QStringLiteral("#EEEEEE")});
  ASSERT_TRUE(changed);
  // Settings go through the same autosave as edits but stay out of the history, so undo never
  // reverts them.
  f.s->applyDocumentSettings(*changed);
  EXPECT_FALSE(f.s->history().canUndo());
  f.clock.advance(900ms);
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saved"));
  EXPECT_EQ(f.books.pictureBooks()[0]["title"], "The Moth at Dawn");
  // A second change saves too: the first save's version was taken.
  f.s->_applyPublicationSettings(QStringLiteral("Ada Fernwood"), QStringLiteral("en-GB"), std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt);
  f.clock.advance(900ms);
  ASSERT_TRUE(f.settled());
  EXPECT_EQ(f.s->statusLine(), QStringLiteral("Saved"));
  EXPECT_EQ(f.books.pictureBooks()[0]["creator"], "Ada Fernwood");
  EXPECT_EQ(f.books.pictureBooks()[0]["language"], "en-GB");
  // One save for each change. The second would have met a conflict had the studio gone on claiming
  // the version from before the first.
  EXPECT_EQ(f.saves(), 2);
}

}  // namespace
}  // namespace qv::test
