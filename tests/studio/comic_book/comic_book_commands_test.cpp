// The comic studio's layout commands on its working state: what each changes, the undo steps it
// takes, and the selection it leaves.

#include "export/fixed_layout/comic_book_editing.h"
#include "tests/studio/comic_book/comic_book_fixture.h"

#include <gtest/gtest.h>

namespace qv::test::comic {
namespace {

// Exercises ComicBookStudioState directly, with no widgets, over the sample comic that the fixture
// stores on the local server. open() has to run first, because it creates the state behind f.s;
// commands then run on that state and the tests read back the spreads, the selection, the undo
// history and the dirty flag. Records are looked up again by id after a command rather than held
// across it. Geometry and payloads are JSON text inside the records, so they are parsed to compare
// values and compared as strings where the exact text matters. Removals are awaited and take their
// answer from f.confirm.
std::vector<QString> layouts(const ComicBookStudioState& s) {
  std::vector<QString> out;
  for (const auto& spread : s.spreads()) out.push_back(spread.layout);
  return out;
}

// Parsing the payload lets a test check one member without depending on key order or on the other
// members.
Json payloadOf(const ComicElement& e) { return parseJson(e.payloadJson.toUtf8()); }

TEST(ComicStudioState, OpensSortedWithTheFirstPageAndNothingToUndo) {
  ComicFixture f;
  f.open();
  ASSERT_EQ(f.s->spreads().size(), 2u);
  // sampleSpreads sends spread 2 first, so finding spread 1 at index 0 shows that the order comes
  // from sortOrder and not from arrival.
  EXPECT_EQ(f.s->spreads()[0].id, kSpread1);
  EXPECT_EQ(f.s->selectedSpreadId(), kSpread1);
  EXPECT_EQ(f.s->selectedPageId(), kPageA);
  EXPECT_FALSE(f.s->selectedPanelId());
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_FALSE(f.s->dirty());
  // Page B came without lists; the working copy holds empty ones.
  ASSERT_TRUE(f.pageOf(kPageB)->panels && f.pageOf(kPageB)->elements);
  EXPECT_TRUE(f.pageOf(kPageB)->elements->empty());
  ASSERT_TRUE(f.s->_pageData());
  EXPECT_EQ(f.s->_pageData()->panels.size(), 2u);
}

TEST(ComicStudioState, AStaleSelectionFallsBackForSpreadAndPageOnly) {
  ComicFixture f;
  f.open();
  f.s->_addPage();  // a third page on spread 1, selected
  // The id is copied out, so it can still be compared after the undo removes the page it names.
  const Uuid added = *f.s->selectedPageId();
  f.s->choosePanel(kPanel1);
  f.s->_undo();
  // The selected page is gone: the first page stands in, but not for the page data.
  EXPECT_EQ(f.s->selectedPageId(), added) << "a stale id is kept";
  ASSERT_NE(f.s->_page(), nullptr);
  EXPECT_EQ(f.s->_page()->id, kPageA);
  EXPECT_FALSE(f.s->_pageData());
  // Panel 1 lies on page A, the very page that stands in, and still no panel is found: the
  // fallback covers the page but does not extend to its panels.
  EXPECT_EQ(f.s->_panel(), nullptr);
  f.s->_redo();
  EXPECT_EQ(f.s->_page()->id, added) << "redo brings the stale id back to life";
  EXPECT_TRUE(f.s->_pageData());
}

TEST(ComicStudioState, PageCountsSetTheSpreadLayout) {
  ComicFixture f;
  f.open();
  // The count climbs from page C alone: two pages give "facing", three give "custom", and the
  // duplicate that makes four leaves "custom" in place.
  f.s->chooseSpread(f.s->spreads()[1]);  // one page
  f.s->_addPage();
  EXPECT_EQ(layouts(*f.s)[1], QStringLiteral("facing"));
  f.s->_addPage();
  EXPECT_EQ(layouts(*f.s)[1], QStringLiteral("custom"));
  f.s->_duplicateSelectedPage();
  EXPECT_EQ(f.s->spreads()[1].pages->size(), 4u);
  EXPECT_EQ(layouts(*f.s)[1], QStringLiteral("custom"));

  f.s->chooseSpread(f.s->spreads()[0]);  // two pages
  f.s->choosePage(kPageB);
  await(f.s->_deleteSelectedPage());
  // The fixture records the title of each confirmation, so this also proves that exactly one
  // question was asked up to here.
  EXPECT_EQ(f.confirmed, QStringList{QStringLiteral("Delete selected page?")});
  EXPECT_EQ(f.s->spreads()[0].pages->size(), 1u);
  EXPECT_EQ(layouts(*f.s)[0], QStringLiteral("custom")) << "one page left is not \"single\"";
  // Page B was selected and is gone, so the selection moves to the page that is left. After the
  // next deletion no page remains and the selection is empty.
  EXPECT_EQ(f.s->selectedPageId(), kPageA);
  await(f.s->_deleteSelectedPage());
  EXPECT_TRUE(f.s->spreads()[0].pages->empty()) << "the spread stays";
  EXPECT_FALSE(f.s->selectedPageId());

  f.s->_addSpread();
  // This reference points into the state's own list, so it is read before any further command can
  // change that list.
  const ComicBookSpread& added = f.s->spreads().back();
  EXPECT_EQ(added.layout, QStringLiteral("single"));
  // Two spreads hold orders 0 and 1, so the new one gets 2. Its page colour matches the document's
  // defaultBackground in sampleComic.
  EXPECT_EQ(added.sortOrder, 2);
  EXPECT_EQ(added.pages->at(0).backgroundColor, QStringLiteral("#FFF8E7"));
  EXPECT_EQ(f.s->selectedPageId(), added.pages->at(0).id);
}

TEST(ComicStudioState, MovingPastTheEndsAndCancelledRemovalsTakeNoStep) {
  ComicFixture f;
  f.open();
  f.s->_moveSelectedPage(-1);  // page A is first
  f.s->choosePage(kPageB);
  f.s->_moveSelectedPage(1);  // page B is last
  f.confirm = false;
  await(f.s->_deleteSelectedSpread());
  // One check covers three calls that must leave no undo step: a move before the first page, a
  // move after the last, and a spread removal answered with no.
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_FALSE(f.s->dirty());
  // Page B is still selected, so it changes places with page A. Both the list positions and the
  // sortOrder values must follow: page A ends at index 1 with order 1.
  f.s->_moveSelectedPage(-1);
  EXPECT_EQ(f.s->spreads()[0].pages->at(0).id, kPageB);
  EXPECT_EQ(f.s->spreads()[0].pages->at(1).sortOrder, 1);
  EXPECT_TRUE(f.s->history().canUndo());

  f.confirm = true;
  await(f.s->_deleteSelectedSpread());
  ASSERT_EQ(f.s->spreads().size(), 1u);
  // Spread 2 had order 1 and is renumbered to 0 once spread 1 is gone. The selection moves to it
  // and to its only page.
  EXPECT_EQ(f.s->spreads()[0].sortOrder, 0);
  EXPECT_EQ(f.s->selectedSpreadId(), kSpread2);
  EXPECT_EQ(f.s->selectedPageId(), kPageC);
}

TEST(ComicStudioState, DeletingAPanelDetachesItsElementsAndRenumbersReadingOrder) {
  ComicFixture f;
  f.open();
  // The reading order had panel 2 first; after deleting panel 1 the rest read in paint order.
  await(f.s->_deletePanel(*f.pageOf(kPageA)->panels->begin()));
  EXPECT_EQ(f.confirmed, QStringList{QStringLiteral("Delete panel?")});
  const auto& panels = *f.pageOf(kPageA)->panels;
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].id, kPanel2);
  EXPECT_EQ(panels[0].sortOrder, 0);
  EXPECT_EQ(panels[0].readingOrder, 0);
  const ComicElement* balloon = f.elementOf(kPageA, kBalloon);
  ASSERT_NE(balloon, nullptr);
  EXPECT_FALSE(balloon->panelId) << "the balloon now sits on the page";
  const NormalizedRect frame = NormalizedRect::fromJson(parseJson(balloon->geometryJson.toUtf8()));
  // Element frames are relative to their panel, so detaching converts them to page units. Panel 1
  // starts at 0 and is 0.5 wide: x becomes 0 + 0.1 * 0.5 = 0.05 and the width 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(frame.x, 0.05, 1e-9) << "where it stood: 0.1 of the left half";
  EXPECT_NEAR(frame.width, 0.25, 1e-9);
  // Elements of the surviving panel keep their owner.
  EXPECT_EQ(f.elementOf(kPageA, kArt)->panelId, kPanel2);
}

TEST(ComicStudioState, ATemplateKeepsLetteringInPlaceAndSelectsItsFirstPanel) {
  ComicFixture f;
  f.open();
  f.s->_applyTemplate(ComicPanelTemplate::fourGrid);
  const auto& panels = *f.pageOf(kPageA)->panels;
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_EQ(f.s->selectedPanelId(), panels[0].id);
  // Compared as text, so number formatting counts: the rotation is written 0.0 here, while an
  // inserted element's default geometry writes a plain 0.
  EXPECT_EQ(panels[0].geometryJson, QStringLiteral(R"({"x":0.03,"y":0.03,"width":0.455,"height":0.455,"rotationDegrees":0.0})"));
  // The old panels are replaced, so an element that kept its panelId would name a panel no longer
  // on the page.
  for (const ComicElement& e : *f.pageOf(kPageA)->elements) EXPECT_FALSE(e.panelId) << e.type.toStdString();
  const NormalizedRect art = NormalizedRect::fromJson(parseJson(f.elementOf(kPageA, kArt)->geometryJson.toUtf8()));
  // Panel 2 started at 0.5 and was 0.5 wide, so the artwork at 0.1 inside it lands at 0.5 + 0.1 *
  // 0.5 = 0.55 of the page.
  EXPECT_NEAR(art.x, 0.55, 1e-9);
  EXPECT_EQ(f.s->history().undoDepth(), 1u);
}

TEST(ComicStudioState, ATemplateOnAStaleSelectionDetachesFromThePageItChanges) {
  ComicFixture f;
  f.open();
  f.s->_addPage();
  f.s->_undo();  // the selected page id is stale: page A stands in
  // The template changes page A although the selected id names the undone page. Detaching by the
  // selected id would miss page A and leave its balloon and artwork tied to replaced panels.
  f.s->_applyTemplate(ComicPanelTemplate::single);
  ASSERT_EQ(f.pageOf(kPageA)->panels->size(), 1u);
  const QString kept = f.pageOf(kPageA)->panels->at(0).id.toString();
  for (const ComicElement& e : *f.pageOf(kPageA)->elements)
    EXPECT_FALSE(e.panelId) << "no element names a panel that is gone";
  EXPECT_FALSE(kept.isEmpty());
}

TEST(ComicStudioState, InsertedElementsTakeTheirDefaultsAndOrders) {
  ComicFixture f;
  f.open();
  f.s->choosePanel(kPanel1);
  f.s->_insertElement(ComicElementType::caption);
  // An insert leaves the new element selected, which is how the test learns its id.
  const ComicElement* caption = f.elementOf(kPageA, *f.s->selectedElementId());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->panelId, kPanel1);
  EXPECT_EQ(caption->type, QStringLiteral("caption"));
  EXPECT_EQ(caption->geometryJson,
            QStringLiteral(R"({"x":0.15,"y":0.12,"width":0.7,"height":0.28,"rotationDegrees":0})"));
  // Page A already holds elements with orders 0 to 2, so both orders continue at 3.
  EXPECT_EQ(caption->sortOrder, 3);
  EXPECT_EQ(caption->readingOrder, 3);
  EXPECT_EQ(payloadOf(*caption).at("text"), "Meanwhile\u2026");
  EXPECT_FALSE(payloadOf(*caption).contains("scriptLineId"));
  EXPECT_EQ(f.s->selectedPanelId(), kPanel1) << "the panel selection stays";

  // Text handed in replaces the default and brings a scriptLineId into the payload; the caption
  // above, inserted without text, has none. The sound effect is stored under the type "sfx".
  f.s->_insertElement(ComicElementType::soundEffect, std::nullopt, QStringLiteral("KRAK"));
  const ComicElement* sfx = f.elementOf(kPageA, *f.s->selectedElementId());
  EXPECT_EQ(sfx->type, QStringLiteral("sfx"));
  EXPECT_EQ(payloadOf(*sfx).at("text"), "KRAK");
  EXPECT_TRUE(payloadOf(*sfx).at("scriptLineId").is_string());

  f.s->choosePage(kPageB);
  f.s->_insertElement(ComicElementType::artwork, f.lighthouse);
  const ComicElement* art = f.elementOf(kPageB, *f.s->selectedElementId());
  // Choosing page B dropped panel 1 from the selection, so the artwork belongs to the page. Orders
  // count per page and start at 0 on this empty one.
  EXPECT_FALSE(art->panelId);
  EXPECT_EQ(art->sortOrder, 0);
  EXPECT_EQ(art->readingOrder, 0);
  EXPECT_EQ(art->payloadJson, artPayload(f.lighthouse.id));
  EXPECT_EQ(f.s->history().undoDepth(), 3u);
  // Without an illustration the insert does nothing, so the depth stays at the three steps of the
  // earlier inserts.
  f.s->_insertElement(ComicElementType::artwork);  // artwork needs its illustration
  EXPECT_EQ(f.s->history().undoDepth(), 3u);
}

TEST(ComicStudioState, AnElementUpdateLandsOnTheElementItNamesAndTakesNoStep) {
  ComicFixture f;
  f.open();
  f.s->chooseElement(*f.elementOf(kPageA, kCaption));
  ComicElementData balloon = ComicElementData::fromRecord(*f.elementOf(kPageA, kBalloon));
  const QString captionBefore = f.elementOf(kPageA, kCaption)->payloadJson;
  // A late report for the balloon while the caption is selected.
  f.s->_updateElement(balloon.copyWith({.text = QStringLiteral("Run!")}));
  EXPECT_EQ(payloadOf(*f.elementOf(kPageA, kBalloon)).at("text"), "Run!");
  EXPECT_EQ(f.elementOf(kPageA, kCaption)->payloadJson, captionBefore);
  // _updateElement marks the comic dirty but records no history. The caller makes the undo step
  // with _checkpoint.
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_TRUE(f.s->dirty());

  // A drag: the canvas checkpoints at its start; undo goes back past the inspector's text change too.
  f.s->_checkpoint();
  ComicElementData moved = ComicElementData::fromRecord(*f.elementOf(kPageA, kBalloon));
  moved.frame.x = 0.3;
  f.s->_updateElement(moved);
  f.s->_changed();
  // The checkpoint was taken after the text change, so this undo reverts the move from 0.3 to 0.1
  // and keeps "Run!".
  f.s->_undo();
  EXPECT_EQ(payloadOf(*f.elementOf(kPageA, kBalloon)).at("text"), "Run!");
  EXPECT_NEAR(NormalizedRect::fromJson(parseJson(f.elementOf(kPageA, kBalloon)->geometryJson.toUtf8())).x, 0.1, 1e-9);
}

TEST(ComicStudioState, OwnerLayerAndReadingOrderChanges) {
  ComicFixture f;
  f.open();
  f.s->chooseElement(*f.elementOf(kPageA, kCaption));
  EXPECT_FALSE(f.s->selectedPanelId()) << "a page-level element clears the panel";
  f.s->_changeElementOwner(kPanel2.toString());
  EXPECT_EQ(f.elementOf(kPageA, kCaption)->panelId, kPanel2);
  EXPECT_EQ(f.s->selectedPanelId(), kPanel2);
  const NormalizedRect inPanel =
      NormalizedRect::fromJson(parseJson(f.elementOf(kPageA, kCaption)->geometryJson.toUtf8()));
  // Converting 0.1 of the page to panel 2 gives (0.1 - 0.5) / 0.5 = -0.8, which is raised to 0.
  EXPECT_NEAR(inPanel.x, 0.0, 1e-9) << "0.1 of the page lies left of the panel: clamped inside it";

  f.s->_moveSelectedElementLayer(1);  // caption was paint order 1 of 3
  std::vector<std::pair<Uuid, std::int64_t>> orders;
  for (const ComicElement& e : *f.pageOf(kPageA)->elements) orders.emplace_back(e.id, e.sortOrder);
  // The caption changes places with the artwork. The list itself is reordered and the sortOrder
  // values are renumbered to match.
  EXPECT_EQ(orders, (std::vector<std::pair<Uuid, std::int64_t>>{{kBalloon, 0}, {kArt, 1}, {kCaption, 2}}));
  // Earlier commands have already added steps, so the following checks compare with this depth
  // instead of a fixed number.
  const std::size_t steps = f.s->history().undoDepth();
  f.s->_moveSelectedElementLayer(1);  // already on top
  EXPECT_EQ(f.s->history().undoDepth(), steps);

  ComicPageData order = *f.s->_pageData();
  // This reverses the sample's reading order, where panel 2 came first. Page data holds ids as
  // text, hence the toString().
  for (ComicPanelData& p : order.panels) p.readingOrder = p.id == kPanel1.toString() ? 0 : 1;
  f.s->_updateReadingOrder(order);
  EXPECT_EQ(f.pageOf(kPageA)->panels->at(0).readingOrder, 0);
  EXPECT_EQ(f.pageOf(kPageA)->panels->at(1).readingOrder, 1);
  EXPECT_EQ(f.pageOf(kPageA)->panels->at(1).sortOrder, 1) << "paint order untouched";
  // Unlike _updateElement, a reading order change takes its own undo step.
  EXPECT_EQ(f.s->history().undoDepth(), steps + 1);
}

TEST(ComicStudioState, PanelsDrawnAndEditedThroughTheGestureHooks) {
  ComicFixture f;
  f.open();
  f.s->toggleDrawingPanel();
  ComicPanel drawn = panel(fixedId("d3d3d3d3-0000-4000-8000-000000000003"), 2, 2,
                           R"({"x":0.2,"y":0.2,"width":0.2,"height":0.2,"rotationDegrees":0})");
  f.s->_createPanel(kPageA, drawn);
  EXPECT_FALSE(f.s->drawingPanel()) << "one panel per press of Draw panel";
  EXPECT_EQ(f.s->selectedPanelId(), drawn.id);
  // _createPanel records its step itself, with no checkpoint from the caller.
  EXPECT_EQ(f.s->history().undoDepth(), 1u);
  ASSERT_TRUE(f.s->_panelData());

  f.s->_checkpoint();
  ComicPanelData data = *f.s->_panelData();
  data.frame.x = 0.6;
  data.rotationDegrees = 12;
  // Checkpoint, update and _changed follow the order of a canvas gesture. Only the checkpoint adds
  // to the history, so the depth goes from 1 to 2.
  f.s->_updatePanelData(data);
  f.s->_changed();
  const ComicPanel& updated = f.pageOf(kPageA)->panels->back();
  EXPECT_EQ(updated.geometryJson, QStringLiteral(R"({"x":0.6,"y":0.2,"width":0.2,"height":0.2,"rotationDegrees":12.0})"));
  EXPECT_EQ(f.s->history().undoDepth(), 2u);
}

TEST(ComicStudioState, StaleOrUnreadableRecordsNeverProduceOrphans) {
  ComicFixture f;
  Json spreads = sampleSpreads(f.harbour.id);
  // sampleSpreads puts spread 2 first in the array, so index 1 is spread 1. The damaged layout has
  // to be stored before open() fetches it.
  spreads[1]["pages"][0]["panels"][0]["geometryJson"] = "[]";  // page A's first panel
  f.storeLayout(spreads);
  f.open();
  // One unreadable panel geometry withholds the data of the whole page, and pageDataError gives
  // the reason.
  EXPECT_FALSE(f.s->_pageData());
  EXPECT_EQ(f.s->pageDataError(), QStringLiteral("panel geometry must be a JSON object."));

  // A panel id naming no panel of the page: the new element goes on the page, not into nothing.
  f.s->choosePanel(Uuid::mint());
  // The insert still works although _pageData() is empty for this page.
  f.s->_insertElement(ComicElementType::balloon);
  const ComicElement* balloon = f.elementOf(kPageA, *f.s->selectedElementId());
  ASSERT_NE(balloon, nullptr);
  EXPECT_FALSE(balloon->panelId);
}

TEST(ComicStudioState, ReorderingSpreadsStoresTheRailsListAsOneStep) {
  ComicFixture f;
  f.open();
  ComicSpreads reordered = f.s->spreads();
  std::swap(reordered[0], reordered[1]);
  // The caller hands over a list already renumbered to match its new order, as the state is
  // expected to store it.
  reordered[0].sortOrder = 0;
  reordered[1].sortOrder = 1;
  f.s->_reorderSpreads(reordered);
  EXPECT_EQ(f.s->spreads()[0].id, kSpread2);
  EXPECT_EQ(f.s->selectedSpreadId(), kSpread1) << "selection unchanged";
  EXPECT_EQ(f.s->history().undoDepth(), 1u);
}

}  // namespace
}  // namespace qv::test::comic
