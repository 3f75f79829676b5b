// The manuscript editor's frame offscreen: keys, status bar, page, read-only mode, the operations the
// writing panels call and the handle they reach the editor through, over the local server behind the
// double (EditorFixture). Faults only: a save answered without a time, which the local server never
// sends, to show the last-save label then names none.

#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "studio/manuscript/formatting_toolbar.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/scene_editor_style.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/studio_look_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Returns the scene's live text with the line end that closes a document, so expected strings end
// in "\n". The controller is used unchecked: call it just for a scene that has an editor.
QString textOf(DocumentEditor& e, const Uuid& id) { return plainText(e.state().controllerFor(id)->delta()); }

class DocumentEditorFrameTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so server contents, clock and open
  // editors start afresh. Rows looped inside one test share this one and have to tidy up after
  // themselves.
  EditorFixture f;
};

TEST_F(DocumentEditorFrameTest, TabInsertsFourSpacesOnlyWithoutModifiersAndNeverInReadOnly) {
  struct Row {
    const char* name;
    bool readOnly;
    TextSelection selection;
    Qt::KeyboardModifiers modifiers;
    // A null string, as opposed to an empty one, means the exact text is not compared, just that
    // no run of four spaces appeared.
    QString expected;
    // -1 skips the caret check and, with it, the check that the scene became dirty.
    int caret;
  };
  // In the first row "two" at 4 to 7 gives way to four spaces, so the caret lands at 4 + 4 = 8 and
  // the neighbouring spaces make a run of six. With a bare caret at 3 the same insertion ends at 3
  // + 4 = 7.
  const Row rows[] = {
      {"a range is replaced", false, {4, 7}, Qt::NoModifier, QStringLiteral("One      three\n"), 8},
      {"at the caret", false, {3, 3}, Qt::NoModifier, QStringLiteral("One     two three\n"), 7},
      // Left to the text component: whatever it does, the editor inserts no spaces.
      {"Shift+Tab is left alone", false, {3, 3}, Qt::ShiftModifier, QString(), -1},
      {"Alt+Tab is left alone", false, {3, 3}, Qt::AltModifier, QString(), -1},
      {"read-only inserts nothing", true, {3, 3}, Qt::NoModifier, QStringLiteral("One two three\n"), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DocumentEditorConfig c = f.config(kSceneId);
    c.readOnly = row.readOnly;
    DocumentEditor& e = f.open(c);
    RichTextEditor* editor = e.state().controllerFor(kSceneId);
    editor->setSelection(row.selection);
    const bool shifted = row.modifiers & Qt::ShiftModifier;
    // Qt reports Shift+Tab as its own key, Key_Backtab, so sending Key_Tab with the Shift modifier
    // would not imitate a real keyboard.
    QTest::keyClick(editor, shifted ? Qt::Key_Backtab : Qt::Key_Tab, row.modifiers);
    if (row.expected.isNull()) {
      EXPECT_FALSE(textOf(e, kSceneId).contains(QStringLiteral("    ")));
    } else {
      EXPECT_EQ(textOf(e, kSceneId), row.expected);
    }
    if (row.caret >= 0) {
      EXPECT_EQ(editor->selection(), (TextSelection{row.caret, row.caret}));
      EXPECT_TRUE(e.hasUnsavedChanges());
    }
    if (row.readOnly) {
      EXPECT_FALSE(e.hasUnsavedChanges());
    }
    // Closing without a flush drops the spaces just typed. A save here would change the stored
    // text, and the next row would no longer start from "One two three".
    f.close(e, false);
  }
}

TEST_F(DocumentEditorFrameTest, SaveKeysSaveTheFocusedSceneOfAChapterAlsoFromItsSecondScene) {
  DocumentEditor& e = f.openChapter();
  RichTextEditor* second = e.state().controllerFor(kSecondSceneId);
  // Qt gives keyboard focus to widgets of the active window, so the window has to be activated
  // before setFocus can take effect.
  e.activateWindow();
  second->setFocus();
  // Focus arrives through events. Typing before the editor state has noticed it could make Ctrl+S
  // save the first scene instead.
  ASSERT_TRUE(pumpUntil([&] { return e.state().focusedScene() == kSecondSceneId; }));
  EXPECT_EQ(e.toolbar()->boundEditor(), second);
  QTest::keyClicks(second, QStringLiteral("x"));
  QTest::keyClick(second, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_EQ(f.lastSaveArgs().at("sceneId"), kSecondSceneId.toString().toStdString());
  // The first save has to end before the second begins: a save asked for while one is in flight
  // waits for it, which would blur what the next count proves.
  ASSERT_TRUE(pumpUntil([&] { return !e.state().isSaving(kSecondSceneId); }));

  // Meta+S, with the focus on a toolbar button inside the frame.
  QTest::keyClicks(second, QStringLiteral("y"));
  QWidget* button = e.toolbar()->button(QStringLiteral("bold"));
  button->setFocus();
  // The key goes to the button, not to the text, so this passes only if the frame handles the save
  // key for its children and still saves the scene focused last.
  QTest::keyClick(button, Qt::Key_S, Qt::MetaModifier);
  EXPECT_TRUE(pumpUntil([&] { return f.saves() == 2; }));
}

TEST_F(DocumentEditorFrameTest, StatusTexts) {
  struct Row {
    bool dirty;
    int diff;
    std::optional<QString> error;
    bool queued;
    const char* text;
  };
  // The rows fix the precedence: an error beats everything, then unsaved changes beat a queued
  // save, and the queue shows only on a clean scene. The difference carries a sign even at zero,
  // has thousands separators, and is ignored when clean, as with the 5 in the fourth row.
  for (const Row& row : {Row{true, 0, {}, false, "Unsaved changes (+0)"}, Row{true, -3, {}, false, "Unsaved changes (-3)"},
                         Row{true, 1234, {}, true, "Unsaved changes (+1,234)"}, Row{false, 5, {}, false, "All changes saved"},
                         Row{false, 0, {}, true, "Saved offline"},
                         Row{true, 4, QStringLiteral("the disk is full"), true, "Not saved: the disk is full"}}) {
    EXPECT_EQ(DocumentEditor::saveStateText(row.dirty, row.diff, row.error, row.queued), QString::fromLatin1(row.text));
  }

  DocumentEditor& e = f.openChapter();
  EXPECT_EQ(e.wordsLabel()->text(), QStringLiteral("Words: 3"));
  EXPECT_EQ(e.saveStateLabel()->text(), QStringLiteral("All changes saved"));
  EXPECT_FALSE(e.dirtyDot()->property("dirty").toBool());
  // In chapter mode nothing shows a last save until this editor saved.
  EXPECT_FALSE(e.lastSavedLabel()->isVisible());

  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  editor->compose(Delta().remove(8), ChangeSource::User);  // "One two " gone
  // What is left is "three\n". Removing 5 characters and inserting "x" leaves one word against the
  // three saved, hence 1 - 3 = -2.
  editor->compose(Delta().remove(5).insert(QStringLiteral("x")), ChangeSource::User);
  EXPECT_EQ(textOf(e, kSceneId), QStringLiteral("x\n"));
  EXPECT_EQ(e.saveStateLabel()->text(), QStringLiteral("Unsaved changes (-2)"));
  // A lone space counts as no word, so the difference becomes 0 - 3 = -3 while the document still
  // holds a character.
  editor->compose(Delta().remove(1).insert(QStringLiteral(" ")), ChangeSource::User);
  EXPECT_EQ(e.saveStateLabel()->text(), QStringLiteral("Unsaved changes (-3)"));
  EXPECT_EQ(e.wordsLabel()->text(), QStringLiteral("Words: 0"));
  EXPECT_TRUE(e.dirtyDot()->property("dirty").toBool());
  // Three words again, as many as were saved, but different ones. Being dirty therefore does not
  // follow from the word difference, and the label has to say "+0" rather than claim the text is
  // saved.
  editor->compose(Delta().insert(QStringLiteral("a b c")), ChangeSource::User);
  EXPECT_EQ(e.saveStateLabel()->text(), QStringLiteral("Unsaved changes (+0)"));

  // The server answers without a time: the label is there, with nothing after it.
  f.server.expect(QStringLiteral("projects"), QStringLiteral("saveSceneContent"), qvtest::FakeServer::Reply::json("null"));
  e.state().saveFocusedSceneNow();
  // Checked before events are pumped: the spinner has to be on as soon as the save is asked for.
  EXPECT_TRUE(e.savingSpinner()->isVisibleTo(&e));
  ASSERT_TRUE(pumpUntil([&] { return !e.state().isSaving(kSceneId); }));
  EXPECT_FALSE(e.savingSpinner()->isVisibleTo(&e));
  EXPECT_TRUE(e.lastSavedLabel()->isVisible());
  EXPECT_EQ(e.lastSavedLabel()->text(), QStringLiteral("Last Saved: "));
  EXPECT_EQ(e.saveStateLabel()->text(), QStringLiteral("All changes saved"));
}

TEST_F(DocumentEditorFrameTest, SceneModeShowsTheServersStampAsTheLastSave) {
  DocumentEditor& e = f.openScene();
  const QString stamp = f.tree.stampOf(kSceneId.toString());
  // The stamp reaches the label some time after the text has loaded, so its appearance is waited
  // for rather than assumed.
  ASSERT_TRUE(pumpUntil([&] { return e.lastSavedLabel()->isVisible(); }));
  EXPECT_EQ(e.lastSavedLabel()->text(),
            QStringLiteral("Last Saved: ") + DocumentEditorState::formatDateTime(Timestamp::parseIso(QStringView(stamp))));
  // The heading and the scene title exist in scene mode too and are merely hidden, so both
  // accessors can be used here without a null check.
  EXPECT_FALSE(e.chapterHeading()->isVisible());
  EXPECT_FALSE(e.sceneTitleLabel(kSceneId)->isVisible());
}

TEST_F(DocumentEditorFrameTest, ChapterPageShowsTheHeadingAndSceneNamesOnlyWhileSwitchedOn) {
  DocumentEditor& e = f.openChapter();
  EXPECT_TRUE(e.chapterHeading()->isVisible());
  EXPECT_EQ(e.chapterHeading()->text(), QStringLiteral("1. Beginnings"));
  EXPECT_TRUE(e.sceneTitleLabel(kSceneId)->isVisible());
  EXPECT_EQ(e.sceneTitleLabel(kSecondSceneId)->text(), QStringLiteral("Departure"));
  EXPECT_LE(e.findChild<QWidget*>(QStringLiteral("documentEditorCard"))->width(), 950);

  // The toggle flips the current value. The visible titles checked above establish that it starts
  // switched on, so this switches it off.
  f.c().notifier(showSceneNamesProvider).toggle();
  EXPECT_FALSE(e.sceneTitleLabel(kSceneId)->isVisible());
  EXPECT_FALSE(e.sceneTitleLabel(kSecondSceneId)->isVisible());
  EXPECT_TRUE(e.chapterHeading()->isVisible());
  // The second scene's block follows the first.
  EXPECT_LT(e.sceneBlock(kSceneId)->y(), e.sceneBlock(kSecondSceneId)->y());
}

TEST_F(DocumentEditorFrameTest, InANarrowSplitThePageFitsItsPaneUnderTheStudiosStyleSheet) {
  // A named object keeps the look in force until the test ends, and it comes before the editor so
  // that the page is built and laid out under it.
  const qvtest::StudioLookScope look;
  DocumentEditor& e = f.openChapter();
  auto* card = e.findChild<QWidget*>(QStringLiteral("documentEditorCard"));
  ASSERT_TRUE(card);
  e.resize(220, 600);
  // Declared outside the lambda so that the failure message below can report the last measurements
  // taken.
  int right = 0, room = 0;
  const bool fits = pumpUntil([&] {
    // Qt posts layout requests as events. Delivering them before measuring keeps the check from
    // reading the geometry from before the resize.
    QApplication::sendPostedEvents();
    // The card's right edge is mapped into the viewport's coordinates, which makes it comparable
    // with the viewport's width even if the page is scrolled sideways.
    right = card->mapTo(e.page()->viewport(), QPoint(card->width(), 0)).x();
    room = e.page()->viewport()->width();
    return right <= room;
  });
  // The heading's lines all show.
  QLabel* heading = e.chapterHeading();
  // heightForWidth gives the height the wrapped text needs at the label's present width. A label
  // given less would cut off its last lines.
  const int wanted = heading->heightForWidth(heading->width()), given = heading->height();
  EXPECT_TRUE(fits) << "the page ends at " << right << " in a pane " << room << " wide";
  EXPECT_GE(given, wanted);
  // The check above compares the label with its own needs and would also hold for tiny text, so a
  // fixed floor demands a heading that is really tall.
  EXPECT_GE(given, 80);
}

TEST_F(DocumentEditorFrameTest, ThePageTakesItsWidthUpToTheWindowAndHeadingsAreLarger) {
  DocumentEditor& e = f.openChapter();
  QWidget* card = e.findChild<QWidget*>(QStringLiteral("documentEditorCard"));
  ASSERT_TRUE(card);
  // One width on each side of the cap. At 1600 the card should reach 950; at 900 it should take
  // what is left, 900 - 48 = 852 less the scroll bar's width.
  for (const int width : {1600, 900}) {
    SCOPED_TRACE(width);
    e.resize(width, 800);
    ASSERT_TRUE(pumpUntil([&] {
      QApplication::sendPostedEvents();
      return card->width() >= std::min(950, width - 2 * 24 - e.page()->verticalScrollBar()->width());
    })) << "the card stays " << card->width() << " wide";
    EXPECT_LE(card->width(), 950);
    // Centred: as much room on the left as on the right.
    const int left = card->mapTo(e.page()->viewport(), QPoint(0, 0)).x();
    // Two pixels of tolerance allow for an odd remainder that cannot be split evenly between the
    // sides.
    EXPECT_NEAR(left, e.page()->viewport()->width() - left - card->width(), 2);
  }

  // A pixel-sized font (as the studio's theme sets) still gives a heading twice the text.
  QFont pixels = e.chapterHeading()->font();
  // Setting a pixel size makes QFont report -1 for its point size. Code that scales headings from
  // the point size alone would fail on such a font.
  pixels.setPixelSize(16);
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  editor->document()->setDefaultFont(pixels);
  // In this format a heading belongs to the line end, not to the letters. The 13 characters of
  // "One two three" are skipped and the attribute goes on the newline at offset 13.
  editor->compose(Delta().retain(13).retain(1, Attributes().with("header", Json(1))), ChangeSource::User);
  const QTextCharFormat heading = editor->document()->begin().begin().fragment().charFormat();
  // The heading may be sized in points or in pixels, and the unused one reads -1. Dividing points
  // by 0.75 turns them into pixels at 96 dpi, so both cases are compared with 24, one and a half
  // times the text's 16.
  EXPECT_GT(heading.font().pointSizeF() > 0 ? heading.font().pointSizeF() / 0.75 : heading.font().pixelSize(), 24);
  const QFont title = e.chapterHeading()->font();
  EXPECT_GT(title.pointSizeF() > 0 ? title.pointSizeF() : title.pixelSize(), 0);
}

TEST_F(DocumentEditorFrameTest, TheChapterHeadingIsLargeUnderTheStudiosStyleSheet) {
  // The studio's style sheet sizes the text of every widget, whatever font a widget was given.
  const qvtest::StudioLookScope look;
  DocumentEditor& e = f.openScene();
  QLabel* heading = e.chapterHeading();
  // Style sheet fonts are applied when a widget is polished, normally at its first showing. This
  // heading is hidden in scene mode, so polishing has to be forced before its font is read.
  heading->ensurePolished();
  QLabel text;
  text.ensurePolished();
  // QFontInfo reports the size of the font actually used, in pixels, so the two labels compare
  // fairly even if one was sized in points.
  const int headingPixels = QFontInfo(heading->font()).pixelSize(), textPixels = QFontInfo(text.font()).pixelSize();
  EXPECT_GE(headingPixels, 2 * textPixels) << headingPixels << " against " << textPixels;
}

TEST_F(DocumentEditorFrameTest, TheToolbarsScrollArrowsLeaveTheKeyboardWithTheText) {
  DocumentEditor& e = f.openScene();
  e.resize(420, 600);
  e.activateWindow();
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  editor->setFocus();
  // Offset 13 is just before the closing line end, so typed characters are appended to the
  // sentence.
  editor->setSelection({13, 13});
  ASSERT_TRUE(pumpUntil([&] { return editor->hasFocus(); }));
  for (QToolButton* arrow : {e.toolbar()->scrollRightButton(), e.toolbar()->scrollLeftButton()}) {
    // An arrow may be hidden when there is nothing to scroll to on its side. Showing it lets both
    // be clicked whatever the toolbar's position.
    arrow->show();
    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(editor->hasFocus());
    // Typing goes to whichever widget holds the focus, as with a real keyboard. Had an arrow taken
    // it, the "!" would be missing from the text compared below.
    QWidget* typedInto = QApplication::focusWidget();
    ASSERT_TRUE(typedInto);
    QTest::keyClicks(typedInto, QStringLiteral("!"));
  }
  EXPECT_EQ(textOf(e, kSceneId), QStringLiteral("One two three!!\n"));
}

TEST_F(DocumentEditorFrameTest, EachSceneEditorGrowsWithItsTextAndThePageScrolls) {
  DocumentEditor& e = f.openChapter();
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  const int before = editor->height();
  QString many;
  for (int i = 0; i < 60; ++i) many += QStringLiteral("line\n");
  editor->compose(Delta().insert(many), ChangeSource::User);
  // Sixty added lines have to make the editor over 500 pixels taller, which holds once a line
  // takes about 9 pixels. Growth follows the layout, so it is waited for.
  EXPECT_TRUE(pumpUntil([&] { return editor->height() > before + 500; }));
  // With its own scroll bar off, the editor depends on growing to its full height; the page around
  // it does the scrolling.
  EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(pumpUntil([&] { return e.page()->verticalScrollBar()->maximum() > 0; }));
  EXPECT_EQ(editor->lineHeight(), 1.8);
  // QFont::family returns the family asked for, not the one the system substituted, so this holds
  // on a machine without the font.
  EXPECT_EQ(editor->document()->defaultFont().family(), QStringLiteral("Merriweather"));
  EXPECT_EQ(editor->document()->documentMargin(), 18);
}

TEST_F(DocumentEditorFrameTest, AFreshRecordOfTheSameChapterKeepsUnsavedEdits) {
  f.loadProject();
  DocumentEditorConfig callbacks;
  // The chapter comes from the loaded project through the ref, not from the config, which is left
  // empty. That link is what makes a fresh project record reach this editor.
  auto* e = DocumentEditor::forTab(f.ref(), {std::nullopt, kChapterId}, QStringLiteral("chapter:x"), callbacks);
  f.editors.emplace_back(e);
  e->show();
  ASSERT_TRUE(pumpUntil([&] { return e->state().isLoaded(kSceneId) && e->state().isLoaded(kSecondSceneId); }));
  EditorFixture::type(*e, kSceneId, QStringLiteral(" kept"));
  RichTextEditor* before = e->state().controllerFor(kSceneId);

  // Invalidating and awaiting the provider yields a new record of the same chapter; flushing the
  // events then delivers it to the editor.
  f.c().invalidate(initialLoadProvider);
  await(f.c().future(initialLoadProvider));
  flushEvents();
  // The same controller object has to survive. A rebuilt one would start from the stored text and
  // lose the typed words.
  EXPECT_EQ(e->state().controllerFor(kSceneId), before);
  EXPECT_TRUE(e->state().isDirty(kSceneId));
  EXPECT_EQ(textOf(*e, kSceneId), QStringLiteral("One two three kept\n"));
  // No save took place, so the words survived because the editor was left in place, not because
  // they were saved and read back.
  EXPECT_EQ(f.saves(), 0);
}

TEST_F(DocumentEditorFrameTest, ReadOnlyChangesNothingAndHasNoSpellChecker) {
  DocumentEditorConfig c = f.config(std::nullopt);
  c.readOnly = true;
  DocumentEditor& e = f.open(c);
  EXPECT_EQ(e.state().activeSpellChecker(), nullptr);
  EXPECT_EQ(e.state().spellCheckerFor(kSceneId), nullptr);
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  editor->setFocus();
  QTest::keyClicks(editor, QStringLiteral("typed"));
  editor->setSelection({0, 3});
  e.toolbar()->button(QStringLiteral("bold"))->click();
  EXPECT_FALSE(e.state().insertGeneratedText(QStringLiteral("x"), false));
  e.state().restoreSceneContent(QStringLiteral("replaced"));
  // The whole document is compared in its stored form, because plain text alone would not reveal
  // that the bold button had changed something.
  EXPECT_EQ(writeQuillDocument(editor->delta()), storedText(QStringLiteral("One two three")));
  EXPECT_FALSE(e.hasUnsavedChanges());
  EXPECT_EQ(e.state().getPlainText(), QStringLiteral("One two three\n"));
  // Read-only text is also drawn paler: its colour has to be less than 60 % opaque.
  EXPECT_LT(editor->palette().color(QPalette::Text).alphaF(), 0.6);

  // Writable: every scene has its checker, and the focused one is active.
  DocumentEditor& writable = f.openChapter();
  EXPECT_NE(writable.state().spellCheckerFor(kSecondSceneId), nullptr);
  EXPECT_EQ(writable.state().activeSpellChecker(), writable.state().spellCheckerFor(kSceneId));
}

TEST_F(DocumentEditorFrameTest, ToolbarFollowsTheFocusedSceneAndTogglesDistractionFree) {
  DocumentEditor& e = f.openChapter();
  // No scene has been clicked yet, and the toolbar is already bound to the first scene of the
  // chapter.
  EXPECT_EQ(e.toolbar()->boundEditor(), e.state().controllerFor(kSceneId));
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  editor->setSelection({0, 3});
  e.toolbar()->button(QStringLiteral("bold"))->click();
  // Bold splits the text into two runs at offset 3, and the second keeps its leading space and the
  // line end.
  EXPECT_EQ(writeQuillDocument(editor->delta()),
            QStringLiteral(R"([{"insert":"One","attributes":{"bold":true}},{"insert":" two three\n"}])"));
  EXPECT_TRUE(e.toolbar()->button(QStringLiteral("bold"))->isChecked());
  EXPECT_TRUE(e.hasUnsavedChanges());

  EXPECT_EQ(e.distractionFreeButton()->toolTip(), QStringLiteral("Distraction-free mode"));
  e.distractionFreeButton()->click();
  EXPECT_TRUE(f.c().read(distractionFreeModeProvider));
  EXPECT_EQ(e.distractionFreeButton()->toolTip(), QStringLiteral("Exit distraction-free"));

  // Before any scene has an editor the toolbar acts on a document nobody saves.
  DocumentEditorConfig empty = f.config(std::nullopt);
  // The chapter is present but lists no scenes, which differs from having no chapter at all.
  empty.chapter->scenes = std::vector<Scene>{};
  DocumentEditor& bare = f.open(empty);
  // The toolbar must have an editor to act on even here, so its buttons need no case for a missing
  // one; the click below must not mark anything as unsaved.
  ASSERT_NE(bare.toolbar()->boundEditor(), nullptr);
  bare.toolbar()->button(QStringLiteral("italic"))->click();
  EXPECT_FALSE(bare.hasUnsavedChanges());
}

TEST_F(DocumentEditorFrameTest, Operations) {
  DocumentEditor& e = f.openScene();
  DocumentEditorState& s = e.state();
  RichTextEditor* editor = s.controllerFor(kSceneId);
  const QString original = QStringLiteral("One two three\n");
  ASSERT_TRUE(pumpUntil([&] { return s.revision() == 1; }));  // raised once the text is installed

  EXPECT_EQ(s.getPlainText(), original);
  EXPECT_EQ(s.getSceneContentJson(), storedText(QStringLiteral("One two three")));

  struct SelectionRow {
    const char* name;
    TextSelection selection;
    SelectionTriple expected;
  };
  // Results are an offset, a length and the trimmed text. A backwards range 7 to 4 is put in order
  // as offset 4, length 3. For 3 to 8 the text " two " is trimmed to "two" while offset 3 and
  // length 5 still describe the untrimmed range.
  const SelectionRow selections[] = {
      {"a caret gives nulls", {4, 4}, {}},
      {"a backwards range", {7, 4}, {4, 3, QStringLiteral("two")}},
      {"spaces only: offsets kept, text empty", {3, 4}, {3, 1, QString()}},
      {"trimmed text, offsets not adjusted", {3, 8}, {3, 5, QStringLiteral("two")}},
  };
  for (const auto& row : selections) {
    SCOPED_TRACE(row.name);
    editor->setSelection(row.selection);
    EXPECT_EQ(s.getCurrentSelection(), row.expected);
  }

  struct AnchorRow {
    const char* name;
    int offset, length;
    TextSelection expected;
  };
  // The text has 13 characters before its line end, and both ends are held within 0 to 13. The end
  // is worked out from the offset as given: -5 + 8 = 3, so the range is 0 to 3, not 0 to 8.
  // Likewise 8 + 50 = 58 is cut to 13.
  const AnchorRow anchors[] = {
      {"inside", 4, 3, {4, 7}},
      {"beyond the end: empty at the end", 99, 5, {13, 13}},
      {"negative offset starts at 0", -5, 8, {0, 3}},
      {"a length past the end stops at the end", 8, 50, {8, 13}},
  };
  for (const auto& row : anchors) {
    SCOPED_TRACE(row.name);
    s.selectAndScrollToAnchor(row.offset, row.length);
    EXPECT_EQ(editor->selection(), row.expected);
  }
  // Moving the selection is not an edit, so jumping to an anchor must not trigger a save.
  EXPECT_FALSE(s.hasUnsavedChanges());

  struct InsertRow {
    const char* name;
    TextSelection selection;
    bool replace;
    QString expected;
  };
  // Without replacement the text goes in at the end of the selection, offset 3 in the second row,
  // and the selected word stays. Replacing an empty selection comes down to inserting at the
  // caret.
  const InsertRow inserts[] = {
      {"after a load the caret is at 0", {0, 0}, false, QStringLiteral("NEWOne two three\n")},
      {"after the selection", {0, 3}, false, QStringLiteral("OneNEW two three\n")},
      {"replacing the selection", {0, 3}, true, QStringLiteral("NEW two three\n")},
      {"replacing at a caret inserts", {4, 4}, true, QStringLiteral("One NEWtwo three\n")},
  };
  for (const auto& row : inserts) {
    SCOPED_TRACE(row.name);
    // Reloading undoes the previous row's insertion, so each row's offsets refer to "One two
    // three" again.
    editor->load(parseQuillDocument(storedText(QStringLiteral("One two three"))));
    editor->setSelection(row.selection);
    EXPECT_TRUE(s.insertGeneratedText(QStringLiteral("NEW"), row.replace));
    EXPECT_EQ(textOf(e, kSceneId), row.expected);
  }
  EXPECT_TRUE(s.hasUnsavedChanges());
  EXPECT_TRUE(s.hasAutosavePending(kSceneId));

  // A restored text is plain when it is not JSON, is saved after the delay, and raises no revision.
  const int revision = s.revision();
  s.restoreSceneContent(QStringLiteral("Restored words here"));
  EXPECT_EQ(textOf(e, kSceneId), QStringLiteral("Restored words here\n"));
  EXPECT_EQ(editor->selection(), (TextSelection{0, 0}));
  // The restored text starts a new history: undo cannot bring back what stood there before.
  EXPECT_FALSE(editor->canUndo());
  // Three restored words against three saved ones: 3 - 3 = 0.
  EXPECT_EQ(s.wordCountDiff(kSceneId), 0);
  // Moves the fake clock past the default autosave delay of two seconds; no real time is spent
  // waiting for it.
  f.clock.advance(2s);
  ASSERT_TRUE(pumpUntil([&] { return f.saves() == 1; }));
  EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("Restored words here")));
  // The revision is unchanged even after the save, so whoever watches it is not told of a restore
  // as if a scene had been loaded.
  EXPECT_EQ(s.revision(), revision);
  // A later edit of the restored text is followed like any other.
  ASSERT_TRUE(pumpUntil([&] { return !s.isSaving(kSceneId); }));
  EditorFixture::type(e, kSceneId, QStringLiteral(" again"));
  EXPECT_TRUE(s.isDirty(kSceneId));
}

TEST_F(DocumentEditorFrameTest, APendingHighlightWaitsForItsSceneToLoad) {
  DocumentEditor& e = f.openScene(kSecondSceneId);
  // The highlight names a scene this editor does not show yet, so it has to be remembered across
  // the reconfigure below.
  e.state().setPendingHighlight(kSceneId, 4, 3);
  e.reconfigure(f.config(kSceneId));
  ASSERT_TRUE(pumpUntil([&] { return e.state().isLoaded(kSceneId); }));
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  // Offset 4 and length 3 become the selection 4 to 7. It may be applied a little after the scene
  // counts as loaded, hence the second wait.
  EXPECT_TRUE(pumpUntil([&] { return editor->selection() == TextSelection{4, 7}; }));
}

TEST_F(DocumentEditorFrameTest, OperationsWithoutAFocusedSceneGiveEmptyResults) {
  DocumentEditorConfig c = f.config(std::nullopt);
  // With neither a scene nor a chapter in the config there is nothing to focus.
  c.chapter.reset();
  DocumentEditor& e = f.open(c);
  DocumentEditorState& s = e.state();
  EXPECT_EQ(s.focusedSceneId(), std::nullopt);
  EXPECT_EQ(s.getPlainText(), std::nullopt);
  EXPECT_EQ(s.getSceneContentJson(), std::nullopt);
  EXPECT_EQ(s.getCurrentSelection(), SelectionTriple{});
  EXPECT_FALSE(s.insertGeneratedText(QStringLiteral("x"), true));
  // Restoring and selecting return nothing to check; they have to pass quietly when no controller
  // exists.
  s.restoreSceneContent(QStringLiteral("x"));
  s.selectAndScrollToAnchor(0, 1);
  EXPECT_FALSE(s.hasUnsavedChanges());
  EXPECT_EQ(e.wordsLabel()->text(), QStringLiteral("Words: 0"));

  // Scene mode with a scene the chapter does not list: no block, yet that scene is the focused one.
  DocumentEditorConfig missing = f.config(fixedId("eeeeeeee-0000-4000-8000-0000000000ff"));
  // Does not wait for a load: the scene has no block, so no load of it would be seen to finish.
  DocumentEditor& other = f.open(missing, false);
  EXPECT_TRUE(other.state().renderedScenes().empty());
  EXPECT_EQ(other.state().focusedSceneId(), fixedId("eeeeeeee-0000-4000-8000-0000000000ff"));
}

TEST_F(DocumentEditorFrameTest, EditorRefsDesignateTheirEditorWhileItLivesAndRegistrationCallbacksRun) {
  std::vector<DocumentEditorState*> created, disposed;
  DocumentEditorConfig c = f.config(kSceneId);
  c.onEditorCreated = [&](DocumentEditorState& s) { created.push_back(&s); };
  c.onEditorDisposed = [&](DocumentEditorState& s) { disposed.push_back(&s); };
  DocumentEditor& e = f.open(c);
  DocumentEditor& other = f.openScene(kSecondSceneId);
  // The second editor was opened with its own config, which lacks these callbacks, so one entry is
  // expected.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], &e.state());
  const auto a = e.editorRef();
  const auto b = e.editorRef();
  // Compares what the handles designate, not their addresses: two handles asked for separately are
  // equal if they lead to the same editor.
  EXPECT_TRUE(*a == *b);
  EXPECT_FALSE(*a == *other.editorRef());
  EXPECT_EQ(a->currentState(), &e.state());
  f.close(e, false);
  // The state is gone by now. Its old address is merely compared and must not be dereferenced.
  EXPECT_EQ(disposed, created);
  // A handle may outlive its editor and then yields null, so a caller has to check it at every use
  // instead of keeping the state pointer.
  EXPECT_EQ(a->currentState(), nullptr);
}

TEST_F(DocumentEditorFrameTest, ATapOnAMentionOpensItsFirstWorldNode) {
  // The stored text is changed before the editor opens, so the ordinary load brings the mention
  // in. Its attribute is a string that itself holds a JSON list of ids.
  f.tree.editElsewhere(kSceneId.toString(),
                       QStringLiteral(R"([{"insert":"Mira","attributes":{"worldNode":"[\"AAAAAAAA-0000-4000-8000-000000000001\",\"b\"]"}},{"insert":" walks\n"}])"));
  std::vector<Uuid> opened;
  DocumentEditorConfig c = f.config(kSceneId);
  c.onOpenWorldNode = [&](const Uuid& id) { opened.push_back(id); };
  DocumentEditor& e = f.open(c);
  RichTextEditor* editor = e.state().controllerFor(kSceneId);
  QTextCursor at(editor->document());
  // Offset 2 lies inside "Mira", which covers 0 to 4. Offset 8, used further down, falls in the
  // plain " walks".
  at.setPosition(2);
  // cursorRect is in viewport coordinates, so the click has to go to the viewport; sent to the
  // editor itself it could be off by the frame.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(at).center());
  ASSERT_EQ(opened.size(), 1u);
  // The id was stored in capitals and still matches, and the second entry "b" opens nothing.
  EXPECT_EQ(opened[0], fixedId("aaaaaaaa-0000-4000-8000-000000000001"));
  at.setPosition(8);
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(at).center());
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(e.hasUnsavedChanges());
}

TEST_F(DocumentEditorFrameTest, MarksOfTheStudioAreStyledAndTappable) {
  const Delta doc = parseQuillDocument(QStringLiteral(
      R"([{"insert":"Mira","attributes":{"worldNode":"[\"AAAAAAAA-0000-4000-8000-000000000001\",\"b\"]"}},)"
      R"({"insert":" met "},{"insert":"*","attributes":{"footnote":"A note"}},{"insert":" x\n"}])"));
  struct Row {
    int offset;
    std::optional<TappedMark::Kind> kind;
  };
  // "Mira" takes offsets 0 to 3, " met " 4 to 8, the footnote sign 9, and the closing line end is
  // 12. Offset 4, right behind the last letter, still counts as the mention, since a click on a
  // letter's right half puts the caret there.
  for (const Row& row : {Row{0, TappedMark::WorldNode}, Row{4, TappedMark::WorldNode}, Row{6, std::nullopt},
                         Row{9, TappedMark::Footnote}, Row{12, std::nullopt}}) {
    SCOPED_TRACE(row.offset);
    const auto mark = tappedMark(doc, row.offset);
    // Has to be an ASSERT: the lines below read the expected kind and would otherwise use an empty
    // optional.
    ASSERT_EQ(mark.has_value(), row.kind.has_value());
    if (mark) {
      EXPECT_EQ(mark->kind, *row.kind);
    }
  }
  EXPECT_EQ(tappedMark(doc, 0)->ids.front(), QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
  EXPECT_EQ(tappedMark(doc, 9)->text, QStringLiteral("A note"));

  auto seams = std::make_shared<const ManuscriptEditorSeams>(withSeamDefaults({}));
  bool visible = true;
  // The builder takes a function, not a value, so flipping the flag below changes the styles it
  // gives without building it again.
  const auto style = sceneEditorStyleBuilder(seams, [&] { return visible; });
  const Attributes mention(Json{{"worldNode", "a"}});
  EXPECT_EQ(style(mention).foreground().color(), QColor::fromRgba(kMentionColor));
  visible = false;
  // With mentions hidden no colour is set at all, which leaves the text in its ordinary colour
  // rather than painting it in some other one.
  EXPECT_EQ(style(mention).foreground().style(), Qt::NoBrush);
  EXPECT_EQ(style(Attributes(Json{{"footnote", "n"}})).underlineStyle(), QTextCharFormat::DotLine);
  // An empty note is treated as no footnote and gets no underline.
  EXPECT_EQ(style(Attributes(Json{{"footnote", ""}})).underlineStyle(), QTextCharFormat::NoUnderline);
  EXPECT_TRUE(style(Attributes(Json{{"tracked-delete", "Ann"}})).fontStrikeOut());
  // Colour channels are stored as integers, so 0.18 comes back slightly rounded; hence the
  // tolerance.
  EXPECT_NEAR(style(Attributes(Json{{"tracked-insert", "Ann"}})).background().color().alphaF(), 0.18, 0.01);
}

}  // namespace
}  // namespace qv::test
