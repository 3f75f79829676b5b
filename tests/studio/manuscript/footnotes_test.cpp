// Footnotes in a manuscript editor: the dialog that adds, edits or removes a scene's footnote mark,
// and the dialog that shows one.

#include "platform/richtext/rich_text_attributes.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/providers/theme_provider.h"
#include "tests/studio/manuscript/world_node_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Takes footnotes through their whole round: the seam opens a dialog over the editor, the test
// types an answer and presses a button, and the scene's stored content must then carry the note as
// an attribute on its anchor text. The fixture's openDialog(), field(), press() and closed() are
// the steps of that round. The dialog answers later, through the event loop, so each wait pumps
// events before the content is compared. Other tests cover what can happen in between, such as
// edits or the editor closing, and the view that a click on an anchor opens.
Attributes note(const char* text) { return Attributes().with(kFootnoteAttribute, text); }

struct FootnoteFixture : WorldFixture {
  using WorldFixture::WorldFixture;

  // Presses the toolbar's footnote button for the scene's editor and waits for the dialog.
  OverlayDialog* openDialog(DocumentEditor& e) {
    ref().read(manuscriptEditorSeamsProvider)->editFootnote(themeOf(ref()), &e, controller(e), false);
    OverlayDialog* dialog = nullptr;
    // If no dialog comes up in time the pointer stays null, which is why callers assert on it
    // before they use field() or press().
    pumpUntil([&] { return (dialog = DialogHost::of(&e)->topDialog()) != nullptr; });
    return dialog;
  }
  static QPlainTextEdit* field(OverlayDialog* d) { return d->findChild<QPlainTextEdit*>(QStringLiteral("footnoteText")); }
  static void press(OverlayDialog* d, const char* name) { d->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
  static bool closed(DocumentEditor& e) { return DialogHost::of(&e)->topDialog() == nullptr; }
};

TEST(FootnoteTest, AddEditAndRemove) {
  struct Row {
    const char* name;
    QString stored;
    TextSelection selection;
    const char* typed;  // nullptr: Cancel
    const char* expectedInitial;
    QString expected;
  };
  const QString plain = storedText(QStringLiteral("Hello world"));
  // Offset 5 is the caret right after "Hello", so the new asterisk lands in front of " world";
  // offsets 6 to 11 select "world", which becomes the anchor itself. Typed text is trimmed first,
  // so the three spaces in the third row count as empty and take the mark away.
  const std::vector<Row> rows{
      {"at a caret: an asterisk marked with the trimmed text", plain, {5, 5}, "  A quiet note \n", "",
       writeQuillDocument(Delta().insert(QStringLiteral("Hello")).insert(QStringLiteral("*"), note("A quiet note")).insert(QStringLiteral(" world\n")))},
      {"a selected word is marked and stays", plain, {6, 11}, "Seen from the hill", "",
       writeQuillDocument(Delta().insert(QStringLiteral("Hello ")).insert(QStringLiteral("world"), note("Seen from the hill")).insert(QStringLiteral("\n")))},
      {"clearing the text removes the mark and keeps the anchor",
       writeQuillDocument(Delta().insert(QStringLiteral("Hello ")).insert(QStringLiteral("world"), note("Old")).insert(QStringLiteral("\n"))),
       {6, 11}, "   ", "Old", plain},
      {"Cancel changes nothing", plain, {5, 5}, nullptr, "", plain},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FootnoteFixture f(row.stored);
    DocumentEditor& e = f.openReady();
    FootnoteFixture::controller(e).setSelection(row.selection);
    OverlayDialog* dialog = f.openDialog(e);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(FootnoteFixture::field(dialog), nullptr);
    EXPECT_EQ(FootnoteFixture::field(dialog)->toPlainText(), QString::fromUtf8(row.expectedInitial));
    EXPECT_EQ(FootnoteFixture::field(dialog)->placeholderText(), QStringLiteral("Footnote text (leave empty to remove)"));
    if (row.typed) {
      FootnoteFixture::field(dialog)->setPlainText(QString::fromUtf8(row.typed));
      FootnoteFixture::press(dialog, "footnoteSave");
    } else {
      FootnoteFixture::press(dialog, "footnoteCancel");
    }
    ASSERT_TRUE(pumpUntil([&] { return FootnoteFixture::closed(e); }));
    // Only a row that changes the content has something to wait for; for Cancel the condition
    // would hold at once and prove nothing.
    if (row.expected != row.stored) {
      ASSERT_TRUE(pumpUntil([&] { return FootnoteFixture::content(e) == row.expected; }));
    }
    // Lets events still queued run, so that an edit arriving late, above all after Cancel, shows
    // up in the checks below.
    flushEvents();
    EXPECT_EQ(FootnoteFixture::content(e), row.expected);
    // Both steps are edits of the author: the scene is dirty and saves after the pause.
    EXPECT_EQ(e.state().isDirty(kSceneId), row.expected != row.stored);
  }
}

TEST(FootnoteTest, EditsWhileTheDialogIsOpenMoveTheRange) {
  FootnoteFixture f(storedText(QStringLiteral("Hello world")));
  DocumentEditor& e = f.openReady();
  RichTextEditor& c = FootnoteFixture::controller(e);
  c.setSelection({6, 11});
  OverlayDialog* dialog = f.openDialog(e);
  ASSERT_NE(dialog, nullptr);
  // Four characters go in front of the selection, so "world" moves from 6-11 to 10-15. Applied to
  // the old offsets, the note would mark "llo w" instead.
  c.compose(Delta().insert(QStringLiteral("Oh, ")), ChangeSource::User);
  FootnoteFixture::field(dialog)->setPlainText(QStringLiteral("note"));
  FootnoteFixture::press(dialog, "footnoteSave");
  const QString expected =
      writeQuillDocument(Delta().insert(QStringLiteral("Oh, Hello ")).insert(QStringLiteral("world"), note("note")).insert(QStringLiteral("\n")));
  EXPECT_TRUE(pumpUntil([&] { return FootnoteFixture::content(e) == expected; })) << FootnoteFixture::content(e).toStdString();
}

TEST(FootnoteTest, AnswerAfterTheEditorClosedIsDropped) {
  FootnoteFixture f(storedText(QStringLiteral("Hello")));
  DocumentEditor& e = f.openReady();
  QWidget window;
  window.resize(600, 400);
  window.show();
  // The dialog lives in another window than the editor, as when a tab closes under it.
  f.ref().read(manuscriptEditorSeamsProvider)->editFootnote(themeOf(f.ref()), &window, FootnoteFixture::controller(e),
                                                         false);
  OverlayDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (dialog = DialogHost::of(&window)->topDialog()) != nullptr; }));
  // The dialog is hosted by the other window and so outlives the editor. From here on the test
  // looks only at that window and the client, not at e.
  f.close(e);
  FootnoteFixture::field(dialog)->setPlainText(QStringLiteral("late"));
  FootnoteFixture::press(dialog, "footnoteSave");
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(&window)->topDialog() == nullptr; }));
  // Outstanding calls must be answered before the saves are counted, or one still under way could
  // be missed.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.saves(), 0);
}

TEST(FootnoteTest, ReadOnlyButtonChangesNothing) {
  FootnoteFixture f(storedText(QStringLiteral("Hello")));
  DocumentEditor& e = f.openReady();
  f.ref().read(manuscriptEditorSeamsProvider)->editFootnote(themeOf(f.ref()), &e, FootnoteFixture::controller(e), true);
  // There is no dialog to wait for, so the queued events are run once and the host must still be
  // empty.
  flushEvents();
  EXPECT_TRUE(FootnoteFixture::closed(e));
}

TEST(FootnoteTest, TappingAMarkedAnchorShowsTheNote) {
  FootnoteFixture f(writeQuillDocument(
      Delta().insert(QStringLiteral("Hello")).insert(QStringLiteral("*"), note("A quiet note")).insert(QStringLiteral(" world\n"))));
  DocumentEditorConfig c = f.config(kSceneId);
  c.readOnly = true;  // a tap still shows the note
  DocumentEditor& e = f.openReady(std::move(c));
  RichTextEditor& editor = FootnoteFixture::controller(e);
  // A cursor of its own finds the place without moving the editor's caret or selection.
  QTextCursor at(editor.document());
  at.setPosition(5);
  const QRect caret = editor.cursorRect(at);
  // The asterisk is the character at offset 5, and the caret rectangle there is its left edge. Two
  // pixels to the right puts the click on the asterisk and not on the "o" before it. cursorRect()
  // gives viewport coordinates, so the click goes to the viewport.
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, caret.center() + QPoint(2, 0));
  OverlayDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (dialog = DialogHost::of(&e)->topDialog()) != nullptr; }));
  EXPECT_EQ(dialog->objectName(), QStringLiteral("footnoteView"));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("footnoteBody"))->text(), QStringLiteral("A quiet note"));
  dialog->findChild<QPushButton*>(QStringLiteral("footnoteClose"))->click();
  EXPECT_TRUE(pumpUntil([&] { return FootnoteFixture::closed(e); }));
}

}  // namespace
}  // namespace qv::test
