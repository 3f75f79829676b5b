// A long scene in the manuscript editor: it opens with its text laid out from the top, the page scrolls
// to its end and to a caret there, every scene of the chapter takes its real height once laid out, and
// a save writes the text back as it was stored.

#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/long_scene_text.h"
#include "tests/support/screenshot.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Over the local server behind the double (EditorFixture): the chapter's second scene holds a long text.
class LongSceneTest : public ::testing::Test {
 protected:
  LongSceneTest() { f.tree.editElsewhere(kSecondSceneId.toString(), stored); }

  RichTextEditor* longEditor(DocumentEditor& e) { return e.state().controllerFor(kSecondSceneId); }

  // The height an editor has with its whole text laid out.
  static int laidOutHeight(RichTextEditor& editor) {
    return int(std::ceil(editor.document()->size().height())) + 2 * editor.frameWidth();
  }

  // Whether the page shows a part of the editor's text from `from` to `to` (editor viewport coordinates).
  static bool pageShows(DocumentEditor& e, RichTextEditor& editor, const QRect& part) {
    const QRect inPage(editor.viewport()->mapTo(e.page()->viewport(), part.topLeft()), part.size());
    return e.page()->viewport()->rect().intersects(inPage);
  }
  static QRect lastParagraph(RichTextEditor& editor) {
    QTextDocument* doc = editor.document();
    return doc->documentLayout()->blockBoundingRect(doc->lastBlock()).toAlignedRect();
  }

  // Prose first, then many short lines: until the layout gets to them, the scene is estimated shorter
  // than it is.
  const QString stored = qvtest::longStoredScene(1500, 6000);
  EditorFixture f;
};

TEST_F(LongSceneTest, ScrolledToItsEndThePageShowsItsLastParagraph) {
  DocumentEditor& e = f.openChapter();
  RichTextEditor& editor = *longEditor(e);
  QScrollBar* bar = e.page()->verticalScrollBar();
  ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > e.page()->viewport()->height(); }));
  qvtest::keepScreenshot(&e, QStringLiteral("long_scene_opened"));
  // As soon as it shows, before the layout has gone through the text.
  bar->setValue(bar->maximum());
  ASSERT_TRUE(pumpUntil([&] { return editor.isLaidOut() && editor.height() == laidOutHeight(editor); }));
  // The page takes the corrected height through its own queued layout, and keeps to its end.
  EXPECT_TRUE(pumpUntil([&] { return bar->value() == bar->maximum() && pageShows(e, editor, lastParagraph(editor)); }))
      << bar->value() << " of " << bar->maximum();
  qvtest::keepScreenshot(&e, QStringLiteral("long_scene_end"));
}

TEST_F(LongSceneTest, TheCaretAtTheEndOfTheTextIsShown) {
  DocumentEditor& e = f.openChapter();
  RichTextEditor& editor = *longEditor(e);
  QScrollBar* bar = e.page()->verticalScrollBar();
  ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > e.page()->viewport()->height(); }));
  editor.setFocus();
  ASSERT_TRUE(pumpUntil([&] { return editor.hasFocus(); }));
  QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(editor.selection().position, editor.delta().length() - 1);
  EXPECT_TRUE(pumpUntil([&] { return pageShows(e, editor, editor.cursorRect()); }));
  EXPECT_TRUE(pageShows(e, editor, lastParagraph(editor)));
}

TEST_F(LongSceneTest, EverySceneOfTheChapterTakesItsHeightOnceLaidOut) {
  f.tree.editElsewhere(kSceneId.toString(), qvtest::longStoredScene(700));
  DocumentEditor& e = f.openChapter();
  RichTextEditor& first = *e.state().controllerFor(kSceneId);
  RichTextEditor& second = *longEditor(e);
  for (RichTextEditor* editor : {&first, &second}) {
    SCOPED_TRACE(editor == &first ? "first scene" : "second scene");
    EXPECT_TRUE(pumpUntil([&] { return editor->isLaidOut() && editor->height() == laidOutHeight(*editor); }));
  }
  // The second scene starts where the first one's block ends, with nothing in between but the
  // spacing and its title.
  flushEvents();
  QWidget* firstBlock = e.sceneBlock(kSceneId);
  QWidget* secondBlock = e.sceneBlock(kSecondSceneId);
  EXPECT_GT(secondBlock->y(), firstBlock->geometry().bottom());
  EXPECT_LT(secondBlock->y() - firstBlock->geometry().bottom(), 40);
  EXPECT_EQ(first.mapTo(firstBlock, QPoint(0, first.height())).y(), firstBlock->height());
}

TEST_F(LongSceneTest, EditedAndSavedRightAfterOpeningItWritesBackTheStoredText) {
  DocumentEditor& e = f.openChapter();
  RichTextEditor& editor = *longEditor(e);
  EXPECT_EQ(writeQuillDocument(editor.delta()), stored);
  // A word typed and taken back while the layout is still going through the text.
  editor.setSelection({5, 5});
  QTest::keyClicks(&editor, "xy");
  QTest::keyClick(&editor, Qt::Key_Backspace);
  QTest::keyClick(&editor, Qt::Key_Backspace);
  ASSERT_TRUE(e.state().isDirty(kSecondSceneId));
  e.state().saveScene(kSecondSceneId);
  ASSERT_TRUE(EditorFixture::savesDone(e));
  EXPECT_EQ(f.tree.contents().at(kSecondSceneId.toString()), stored);
  EXPECT_TRUE(pumpUntil([&] { return editor.isLaidOut() && editor.height() == laidOutHeight(editor); }));
}

}  // namespace
}  // namespace qv::test
