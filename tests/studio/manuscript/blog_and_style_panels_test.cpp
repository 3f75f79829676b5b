// The Copy for Blog and Style Check writing panels beside a scene editor.

#include "platform/richtext/rich_text_editor.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/blog_export_panel.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/style_panel.h"
#include "studio/services/text_clipboard.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;

// Runs the two writing panels beside a real scene editor and checks what they compute, show and
// copy. The fixture swaps the clipboard for one that keeps the copied texts in order. Its open()
// then stores the scene, opens it and hands back the reference through which a panel reads the
// editor. The panels become children of the fixture's window, which is also where the snack bar is
// looked up. Copying and analysis finish later, so the tests pump events before they read results,
// while the pure helpers are checked with tables.
class FakeClipboard : public TextClipboard {
 public:
  QStringList texts;
  QCoro::Task<void> setText(QString text) override {
    texts << text;
    co_return;
  }
};

struct PanelHostFixture : EditorFixture {
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  DocumentEditor* editor = nullptr;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  PanelHostFixture() {
    // The override has to be in the list before restart() for the restarted providers to use it.
    // The lambda keeps a pointer to this fixture, so the fixture must not be copied or moved.
    extraOverrides.push_back(textClipboardProvider.overrideWith(
        [this](state::Ref&) { return std::static_pointer_cast<TextClipboard>(clipboard); }));
    restart();
  }
  std::shared_ptr<DirectEditorRef> open(const QString& content) {
    // The content is stored before the editor opens, so the scene loads with it.
    tree.editElsewhere(kSceneId.toString(), content);
    editor = &openScene();
    window->show();
    return std::make_shared<DirectEditorRef>(&editor->state());
  }
  QString snack() { return SnackBarHost::of(window.get())->currentText(); }
  TextSelection selection() { return editor->state().controllerFor(kSceneId)->selection(); }
};

TEST(BlogExportPanel, CopiesTheSceneAsMarkdownOrHtmlAndPreviewsTheMarkdown) {
  PanelHostFixture f;
  // A block format sits on the newline that ends its line, not on the text: "Harbor" is a heading
  // because the newline after it carries header 1. Bold sits on the text run itself.
  const QString content = QStringLiteral(
      R"([{"insert":"Harbor"},{"insert":"\n","attributes":{"header":1}},{"insert":"Tide"},)"
      R"({"insert":"\n","attributes":{"list":"ordered"}},{"insert":"a "},{"insert":"grey","attributes":{"bold":true}},)"
      R"({"insert":" dawn\n"}])");
  auto* panel = new BlogExportPanel(f.ref(), f.open(content), f.window.get());
  EXPECT_EQ(panel->markdown(), "# Harbor\n\n1. Tide\na **grey** dawn");
  EXPECT_EQ(panel->html(), "<h1>Harbor</h1>\n<ol>\n  <li>Tide</li>\n</ol>\n<p>a <strong>grey</strong> dawn</p>");
  EXPECT_EQ(panel->preview()->text(), panel->markdown());

  panel->markdownButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "Markdown copied to clipboard."; }));
  panel->htmlButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "HTML copied to clipboard."; }));
  EXPECT_EQ(f.clipboard->texts, (QStringList{panel->markdown(), panel->html()}));
}

TEST(BlogExportPanel, AnEmptySceneCopiesNothingAndALongOnePreviewsTwentyFourLines) {
  PanelHostFixture blank;
  auto* empty = new BlogExportPanel(blank.ref(), blank.open(storedText(QStringLiteral("\\n\\n  "))), blank.window.get());
  EXPECT_EQ(empty->preview()->text(), "(empty)");
  empty->markdownButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return blank.snack() == "Nothing to copy in this scene yet."; }));
  EXPECT_TRUE(blank.clipboard->texts.isEmpty());

  QStringList items;
  // An item takes two inserts, its text and the newline carrying the bullet. Of the 30 lines the
  // preview stops at item 24, while the copy below runs to item 30.
  for (int i = 1; i <= 30; ++i) items << QStringLiteral(R"({"insert":"item %1"},{"insert":"\n","attributes":{"list":"bullet"}})").arg(i);
  PanelHostFixture f;
  auto* panel = new BlogExportPanel(f.ref(), f.open("[" + items.join(",") + "]"), f.window.get());
  EXPECT_EQ(panel->preview()->text().split('\n').size(), 24);
  EXPECT_TRUE(panel->preview()->text().endsWith("- item 24"));
  panel->markdownButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.clipboard->texts.isEmpty(); }));
  EXPECT_TRUE(f.clipboard->texts[0].endsWith("- item 30"));

  // Without an editor reference the panel still builds and shows the placeholder.
  BlogExportPanel none(f.ref(), nullptr);
  EXPECT_EQ(none.preview()->text(), "(empty)");
}

TEST(StylePanel, GradesReadabilityAndWarnsPastTheThresholds) {
  const struct {
    double ease;
    // Lower bounds belong to the band: 70 is still Easy and 69.9 is Plain.
    const char* band;
  } bands[] = {{100, "Very easy"}, {80, "Very easy"}, {79.6, "Easy"}, {70, "Easy"}, {69.9, "Plain"},
               {60, "Plain"},      {50, "Fairly hard"}, {30, "Hard"}, {29.99, "Very hard"}, {0, "Very hard"}};
  for (const auto& b : bands) EXPECT_EQ(readabilityBand(b.ease), b.band) << b.ease;

  TextStats s;
  s.wordCount = 100;
  s.sentenceCount = 8;
  // The band comes from the unrounded score: 79.6 prints as 80/100 yet stays Easy, although 80
  // itself is Very easy. The sentence length 12.5 rounds up to 13.
  s.readingEase = 79.6;
  s.avgSentenceLength = 12.5;
  s.adverbCount = 4;
  s.passiveCount = 2;
  EXPECT_EQ(styleTiles(s), (std::vector<StyleTile>{{"Readability", "Easy", "80/100", false},
                                                   {"Avg sentence", "13 words", "", false},
                                                   {"Adverbs", "4", "", false},
                                                   {"Passive", "2", "", false}}));
  // One more adverb and one more passive, with the other numbers unchanged, turn both warnings on.
  s.adverbCount = 5;
  s.passiveCount = 3;
  const auto tiles = styleTiles(s);
  EXPECT_TRUE(tiles[2].warning);
  EXPECT_TRUE(tiles[3].warning);
}

TEST(StylePanel, JumpsToTheFirstCaseInsensitiveOccurrenceEvenInsideAWord) {
  // Lower-casing the first letter yields two units, so an offset found in folded text would be 9.
  // The range must count in the original text, where "ring" starts at 8.
  const QString text = QStringLiteral("\u0130n the bring of a Ring ring.");
  const struct {
    QString item;
    std::optional<std::pair<int, int>> range;
  } cases[] = {
      {"ring", std::make_pair(8, 4)},          // inside "bring", after a letter that folds to two units
      {"  RING\u2026 ", std::make_pair(8, 4)},  // "…" and blanks dropped
      {"\u2026", std::nullopt},
      {"anchor", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(styleJumpRange(text, c.item), c.range) << c.item.toStdString();
}

TEST(StylePanel, AnalysesOnceAfterItsFirstFrameAndAgainOnRequest) {
  PanelHostFixture f;
  auto ref = f.open(storedText(QStringLiteral("She will bring the ring. Quickly, quietly, she ran.")));
  auto* panel = new StylePanel(f.ref(), ref, f.window.get());
  // This must be read before any events are pumped, or the analysis might already have run.
  EXPECT_FALSE(panel->stats().has_value());  // the spinner first
  ASSERT_TRUE(pumpUntil([&] { return panel->stats().has_value(); }));
  EXPECT_EQ(panel->stats()->wordCount, 9);
  EXPECT_EQ(panel->items(), (QStringList{"quickly", "quietly"}));

  // Typing changes nothing until "Re-analyze scene".
  EditorFixture::type(*f.editor, kSceneId, QStringLiteral(" Softly."));
  EXPECT_EQ(panel->stats()->wordCount, 9);
  panel->refreshButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->stats()->wordCount == 10; }));

  // The separate word "ring" starts at 19, but the match inside "bring" at 10 comes first and
  // wins.
  panel->_jumpTo(QStringLiteral("ring"));
  EXPECT_EQ(f.selection().start(), 10);  // inside "bring"
  EXPECT_EQ(f.selection().end(), 14);

  PanelHostFixture digits;
  // The analysis does finish here, so the message comes from its result and not from waiting.
  auto* none = new StylePanel(digits.ref(), digits.open(storedText(QStringLiteral("12, 34 -- 56!"))), digits.window.get());
  ASSERT_TRUE(pumpUntil([&] { return none->stats().has_value(); }));
  EXPECT_EQ(none->message(), "Write something in this scene to see style stats.");
}

}  // namespace
}  // namespace qv::test
