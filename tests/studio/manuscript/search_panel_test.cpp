// The Search Manuscript writing panel: the scan and its rows, and the panel over a chapter of two
// scenes on the server double.

#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/search_panel.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;
using Hits = std::vector<std::pair<int, int>>;

// A hit is a half-open pair of UTF-16 offsets, and the scan resumes where the last hit ended:
// "aaaa" with "aa" gives 0 to 2 and 2 to 4, not 1 to 3 as well. In "İstanbul ab" the match starts
// at 9; offsets taken from a lower-cased copy would say 10, one unit too far.
TEST(SearchPanel, FindsNonOverlappingOccurrencesWithOffsetsOfTheOriginalText) {
  const struct {
    const char* text;
    const char* query;
    bool caseSensitive;
    Hits hits;
  } cases[] = {
      {"Rain, rain, RAIN", "rain", false, {{0, 4}, {6, 10}, {12, 16}}},
      {"Rain, rain, RAIN", "rain", true, {{6, 10}}},
      {"aaaa", "aa", false, {{0, 2}, {2, 4}}},
      {"the end. the", "the ", false, {{0, 4}}},  // a trailing blank is part of the query
      {"nothing", "", false, {}},
      // "İ" lower-cases to two units: the offsets must still be those of the text as it stands.
      {"\u0130stanbul ab", "ab", false, {{9, 11}}},
      {"\u0130\u0130 x", "X", false, {{3, 4}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findOccurrences(QString::fromUtf8(c.text), QString::fromUtf8(c.query), c.caseSensitive), c.hits)
        << c.text << " / " << c.query;
}

// Context is cut at 45 units on either side, and an ellipsis appears just where text was dropped:
// 45 units stay whole, a 46th is replaced by the mark. A "\r\n" pair becomes one space, so the hit
// at offset 10 has nine units before it.
TEST(SearchPanel, RowsShowFortyFiveUnitsEitherSideAndLabelTheScene) {
  Scene titled{};
  titled.title = QStringLiteral("Arrival");
  Scene untitled{};
  // The title stays unset here, so the label falls back to the scene number.
  untitled.sceneNumber = 3;
  const SceneEntry a{QStringLiteral("Beginnings"), titled};
  const SceneEntry b{QStringLiteral("Endings"), untitled};
  EXPECT_EQ(_resultLabel(a), "Beginnings \u00B7 Arrival");
  EXPECT_EQ(_resultLabel(b), "Endings \u00B7 Scene 3");

  const QString x45(45, 'x');
  const struct {
    QString text;
    int start, end;
    SearchResultRow row;
  } cases[] = {
      {QString(10, 'p') + "hit" + x45, 10, 13, {QString(10, 'p'), "hit", x45, ""}},
      {QString(10, 'p') + "hit" + x45 + "y", 10, 13, {QString(10, 'p'), "hit", x45 + "\u2026", ""}},
      {"z" + x45 + "hit", 46, 49, {"\u2026" + x45, "hit", "", ""}},
      {x45 + "hit", 45, 48, {x45, "hit", "", ""}},
      {"line one\r\nhit\nnext", 10, 13, {"line one ", "hit", " next", ""}},
  };
  for (const auto& c : cases) {
    SearchResultRow expected = c.row;
    expected.label = _resultLabel(a);
    EXPECT_EQ(searchResultRow({0, c.start, c.end, c.text}, a), expected) << c.text.toStdString();
  }
}

// Content that is absent, empty, not JSON, or JSON but not a list yields empty text. Within a
// list, string inserts are joined and their attributes ignored, while the image and the bare 7 are
// passed over.
TEST(SearchPanel, IndexesStringInsertsOfRichTextOnlyAndEveryDraft) {
  const struct {
    std::optional<QString> content;
    const char* text;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"Plain words stored as text", ""},
      {R"({"insert":"not a list"})", ""},
      {R"([{"insert":"One "},{"insert":{"image":"a.png"}},{"insert":"two","attributes":{"bold":true}},7,{"insert":"\n"}])",
       "One two\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(_deltaToPlainText(c.content), QString::fromUtf8(c.text));

  Project project = twoSceneProject();
  Book& book = (*project.books)[0];
  // This is a copy, so renaming its chapter and dropping its second scene leaves the active
  // draft's entries alone. Though inactive, it still contributes its remaining scene.
  Draft older = (*book.drafts)[0];
  older.isActive = false;
  Chapter& chapter = (*older.chapters)[0];
  chapter.title = QStringLiteral("Old beginnings");
  chapter.scenes->resize(1);
  book.drafts->push_back(older);
  QStringList labels;
  for (const SceneEntry& e : manuscriptSceneEntries(project)) labels << _resultLabel(e);
  EXPECT_EQ(labels, (QStringList{"Beginnings \u00B7 Arrival", "Beginnings \u00B7 Departure", "Old beginnings \u00B7 Arrival"}));
}

// The chapter's first scene open beside the panel; the second is only in the index.
struct SearchFixture : EditorFixture {
  DocumentEditor* editor = nullptr;
  std::unique_ptr<QWidget> window;
  SearchPanel* panel = nullptr;

  // The initial load has to finish before a scene is opened, and the panel has to be indexed
  // before a search means anything. With false the editor still opens, but the panel's reference
  // yields null. A failed assertion here returns from this method, not from the calling test.
  void show(bool withEditor = true) {
    qvtest::await(ref().future(initialLoadProvider));
    editor = &openScene();
    window = std::make_unique<QWidget>();
    // The window is the parent and deletes the panel; the member is a plain pointer for access.
    panel = new SearchPanel(ref(), std::make_shared<DirectEditorRef>(withEditor ? &editor->state() : nullptr), kSceneId,
                            window.get());
    panel->resize(320, 600);
    window->show();
    ASSERT_TRUE(pumpUntil([&] { return panel->isIndexed(); }));
  }
  // The tests read the rows straight afterwards without pumping events, so a change of query has
  // to update the matches at once.
  void search(const QString& query) { panel->queryField()->setText(query); }
  QStringList hits() {
    QStringList out;
    for (const SearchResultRow& r : panel->rows()) out << r.label + ": " + r.before + "[" + r.match + "]" + r.after;
    return out;
  }
  TextSelection selection() { return editor->state().controllerFor(kSceneId)->selection(); }
};

TEST(SearchPanel, SearchesEveryIndexedSceneWithTheCaseToggle) {
  SearchFixture f;
  f.show();
  EXPECT_EQ(f.panel->messageText(), "Search across all scenes in your manuscript");
  f.search("o");
  // Line breaks show as spaces.
  EXPECT_EQ(f.hits(), (QStringList{"Beginnings \u00B7 Arrival: [O]ne two three ", "Beginnings \u00B7 Arrival: One tw[o] three ",
                                   "Beginnings \u00B7 Departure: F[o]ur five "}));
  EXPECT_EQ(f.panel->counterText(), "1 of 3");
  // The capital in "One" drops out once case counts, leaving the two lower-case hits.
  f.panel->caseToggle()->click();
  EXPECT_EQ(f.panel->matches().size(), 2u);
  f.search("zebra");
  EXPECT_EQ(f.panel->counterText(), "No results");
  EXPECT_EQ(f.panel->messageText(), "No matches found");
  EXPECT_FALSE(f.panel->nextButton()->isEnabled());
  EXPECT_FALSE(f.panel->resultList()->isVisibleTo(f.panel));
  f.panel->clearButton()->click();
  EXPECT_TRUE(f.panel->queryField()->text().isEmpty());
  EXPECT_TRUE(f.panel->counterText().isEmpty());
}

TEST(SearchPanel, StepsThroughMatchesWithWrapAndSelectsThoseOfItsOwnScene) {
  SearchFixture f;
  f.show();
  f.search("o");
  ASSERT_EQ(f.panel->current(), 0);
  EXPECT_EQ(f.selection().start(), f.selection().end());  // searching does not move the editor

  f.panel->nextButton()->click();
  EXPECT_EQ(f.panel->counterText(), "2 of 3");
  EXPECT_EQ(f.selection().start(), 6);
  EXPECT_EQ(f.selection().end(), 7);

  // Jumping to the first match selects 0 to 1, which gives the next step a known selection to
  // leave untouched.
  f.panel->_jumpTo(0);
  f.panel->previousButton()->click();  // wraps to the last, in the other scene
  EXPECT_EQ(f.panel->counterText(), "3 of 3");
  EXPECT_EQ(f.selection().start(), 0);  // the own scene keeps the first match's selection
  f.panel->nextButton()->click();
  EXPECT_EQ(f.panel->counterText(), "1 of 3");
}

TEST(SearchPanel, ReadsItsOwnSceneLiveButOtherScenesOnlyFromTheIndex) {
  SearchFixture f;
  // Done before show, so that the index is built from this plain-text version.
  f.tree.editElsewhere(kSecondSceneId.toString(), QStringLiteral("Four five, stored as plain text"));
  f.show();
  f.search("Four");
  EXPECT_EQ(f.panel->messageText(), "No matches found");  // a scene stored as plain text is never found

  EditorFixture::type(*f.editor, kSceneId, QStringLiteral(" lanterns"));
  // This comes after indexing and is proper rich text, so its absence from the hits shows that the
  // index is not read again. The word typed above is found because the own scene is read from the
  // editor.
  f.tree.editElsewhere(kSecondSceneId.toString(), storedText(QStringLiteral("lanterns too")));
  f.search("lantern");
  EXPECT_EQ(f.hits(), (QStringList{"Beginnings \u00B7 Arrival: One two three [lantern]s "}));
}

TEST(SearchPanel, WithoutAnEditorSearchesTheIndexAndJumpsOnlyInTheList) {
  SearchFixture f;
  f.show(false);
  f.search("five");
  ASSERT_EQ(f.panel->matches().size(), 1u);
  // The reference holds no editor state, so the jump can do no more than set the current match.
  f.panel->_jumpTo(0);
  EXPECT_EQ(f.panel->current(), 0);
}

}  // namespace
}  // namespace qv::test
