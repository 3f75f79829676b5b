/*
 * Drives a rich text editor through loads, key presses, pastes, undo and scrolling, and checks its
 * text against expected Quill JSON. The editor holds its content twice, as a Delta and as the
 * QTextDocument on screen, so most tests end by checking that the two still agree. The short-text
 * tests share a fixture that loads a document, sets a selection and sends real key events. The
 * long-text tests start with a document whose layout is unfinished and run the event loop until it
 * is done, so what they read before and after that wait matters.
 */
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "tests/support/await_task.h"
#include "tests/support/long_scene_text.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <QShortcut>

namespace qv {
namespace {

// Turns the JSON literals of the tests into a Delta; the UTF-8 decoding matters for the cases that
// hold emoji and separators as raw bytes.
Delta doc(const char* stored) { return parseQuillDocument(QString::fromUtf8(stored)); }
// Writes a whole document back to JSON, so that a mismatch prints as readable text instead of as
// two Delta objects.
std::string stored(const Delta& d) { return writeQuillDocument(d).toStdString(); }
// Dumps a change rather than a document: retains and deletes have no place in a stored document,
// so this goes through the plain JSON form and not the document writer.
std::string changeText(const Delta& d) { return dumpJson(deltaToJson(d)).toStdString(); }

// The projection must always read back as the truth, with the same length.
void expectInSync(const RichTextEditor& editor) {
  // Reads the Delta back out of the QTextDocument and compares it with the one the editor keeps;
  // attributes lost on the way to the screen show up here.
  EXPECT_EQ(stored(editor.projectedDelta()), stored(editor.delta()));
  // Qt counts the closing paragraph separator as a character, which matches the final newline of
  // the Delta: "ab\n" gives 3 on both sides. Offsets can be used in either one only while this
  // holds.
  EXPECT_EQ(editor.document()->characterCount(), editor.delta().length());
}

// GoogleTest builds a new fixture for each test, so no history, handler or selection passes from
// one test to the next. Within a test, loading again reuses the same editor.
class RichTextEditorTest : public ::testing::Test {
 protected:
  void load(const char* text) {
    editor.load(doc(text));
    editor.show();
  }
  // Equal ends make an empty selection, which is a caret; offsets count from 0 and a newline or an
  // embed takes one.
  void caret(int at) { editor.setSelection({at, at}); }
  // Sends press and release to the editor widget itself, so the key passes through its event
  // handling as a typed one would.
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&editor, k, mods); }

  RichTextEditor editor;
};

TEST_F(RichTextEditorTest, LoadsEveryKindOfContentAndReadsItBackUnchanged) {
  const char* cases[] = {
      R"([{"insert":"\n"}])",
      R"([{"insert":"b","attributes":{"bold":true}},{"insert":"i","attributes":{"italic":true}},{"insert":"u","attributes":{"underline":true}},{"insert":"s","attributes":{"strike":true}},{"insert":"c","attributes":{"code":true}},{"insert":"\n"}])",
      R"([{"insert":"x","attributes":{"color":"#ff0000","background":"#00ff00","font":"serif","size":"large"}},{"insert":"y","attributes":{"size":14}},{"insert":"z","attributes":{"link":"https://e.x"}},{"insert":"\n"}])",
      R"([{"insert":"Title"},{"insert":"\n","attributes":{"header":1}},{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},{"insert":"c"},{"insert":"\n","attributes":{"list":"checked"}},{"insert":"d"},{"insert":"\n","attributes":{"list":"unchecked","align":"center"}}])",
      R"([{"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}},{"insert":"code"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"h"},{"insert":"\n","attributes":{"highlight":"#FFFF00","align":"right"}}])",
      R"([{"insert":"m","attributes":{"worldNode":"[\"a\",\"b\"]"}},{"insert":"*","attributes":{"footnote":"note"}},{"insert":"ins","attributes":{"tracked-insert":"Author"}},{"insert":"del","attributes":{"tracked-delete":"Pen"}},{"insert":"\n"}])",
      R"([{"insert":"u","attributes":{"x-future":{"b":[1,2.0],"a":null},"size":12.0}},{"insert":"\n","attributes":{"x-line":"keep"}}])",
      R"([{"insert":{"image":"a.png"}},{"insert":"mid"},{"insert":{"divider":true},"attributes":{"x":1}},{"insert":"\n"},{"insert":{"image":"b.png"}},{"insert":"\n"}])",
      R"([{"insert":"\n\n\nafter empty lines\n\n"}])",
      "[{\"insert\":\"\xF0\x9F\x98\x80 pair\xE2\x80\xA8line\xE2\x80\xA9para\\rcr\\r\\ncrlf\\ttab\xEF\xBF\xBC obj\\n\"}]",
  };
  // One editor takes all the documents in turn, so each load must also replace everything the one
  // before it left.
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    load(c);
    // The expected side is parsed and written too, so the comparison does not hang on how the
    // literal spells its JSON.
    EXPECT_EQ(stored(editor.delta()), stored(doc(c)));
    expectInSync(editor);
    // Qt's plain text leaves out the final newline, hence the 1. An image or divider must count as
    // one character on both sides, or the sizes differ.
    EXPECT_EQ(editor.toPlainText().size() + 1, plainText(doc(c)).size());
  }
}

TEST_F(RichTextEditorTest, RaisedAndLoweredTextIsDrawnRaisedAndLowered) {
  load(R"([{"insert":"E=mc"},{"insert":"2","attributes":{"script":"super"}},{"insert":" H"},)"
       R"({"insert":"2","attributes":{"script":"sub"}},{"insert":"O\n"}])");
  // A cursor without a selection reports the format of the character before it, so each position
  // is one past the character meant: the raised 2 is at offset 4 and is read at 5, the lowered 2
  // at 7 is read at 8, and the O at 8 is read at 9.
  QTextCursor at(editor.document());
  for (const auto& [position, alignment] :
       {std::pair{5, QTextCharFormat::AlignSuperScript}, std::pair{8, QTextCharFormat::AlignSubScript},
        std::pair{9, QTextCharFormat::AlignNormal}}) {
    SCOPED_TRACE(position);
    at.setPosition(position);
    EXPECT_EQ(at.charFormat().verticalAlignment(), alignment);
  }
}

// Bold and italic go on into text typed after them, while footnotes, mentions and tracked changes
// stay on the text they were put on. A footnote star that is also italic shows both at once: the
// new text is italic but has no footnote.
TEST_F(RichTextEditorTest, TypingInheritsInlineFormatsButNotMarks) {
  struct Case {
    const char* document;
    // Caret offset at which the two letters are typed.
    int at;
    const char* expected;
  };
  const Case cases[] = {
      {R"([{"insert":"ab","attributes":{"bold":true}},{"insert":"\n"}])", 2,
       R"([{"insert":"abxy","attributes":{"bold":true}},{"insert":"\n"}])"},
      {R"([{"insert":"*","attributes":{"footnote":"n","italic":true}},{"insert":"\n"}])", 1,
       R"([{"insert":"*","attributes":{"footnote":"n","italic":true}},{"insert":"xy","attributes":{"italic":true}},{"insert":"\n"}])"},
      {R"([{"insert":"Anna","attributes":{"worldNode":"id1"}},{"insert":"\n"}])", 4,
       R"([{"insert":"Anna","attributes":{"worldNode":"id1"}},{"insert":"xy\n"}])"},
      {R"([{"insert":"new","attributes":{"tracked-insert":"Author"}},{"insert":"\n"}])", 3,
       R"([{"insert":"new","attributes":{"tracked-insert":"Author"}},{"insert":"xy\n"}])"},
      {R"([{"insert":"gone","attributes":{"tracked-delete":"Author","bold":true}},{"insert":"\n"}])", 4,
       R"([{"insert":"gone","attributes":{"tracked-delete":"Author","bold":true}},{"insert":"xy","attributes":{"bold":true}},{"insert":"\n"}])"},
      // a link goes on inside it but not at its end
      {R"([{"insert":"link","attributes":{"link":"https://e.x"}},{"insert":"\n"}])", 4,
       R"([{"insert":"link","attributes":{"link":"https://e.x"}},{"insert":"xy\n"}])"},
      {R"([{"insert":"link","attributes":{"link":"https://e.x"}},{"insert":"\n"}])", 2,
       R"([{"insert":"lixynk","attributes":{"link":"https://e.x"}},{"insert":"\n"}])"},
      // at a line start nothing is taken from the line before
      {R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\nb\n"}])", 2,
       R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\nxyb\n"}])"},
      {R"([{"insert":{"image":"p"},"attributes":{"bold":true}},{"insert":"\n"}])", 1,
       R"([{"insert":{"image":"p"},"attributes":{"bold":true}},{"insert":"xy\n"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    load(c.document);
    caret(c.at);
    // Set up after the load and the caret move, so only the typing is counted.
    QSignalSpy spy(&editor, &RichTextEditor::deltaChanged);
    QTest::keyClicks(&editor, "xy");
    EXPECT_EQ(stored(editor.delta()), c.expected);
    expectInSync(editor);
    // Two letters must give two separate signals. This has to stop the test on failure, since the
    // next line reads the first entry.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(1).value<ChangeSource>(), ChangeSource::User);
  }
}

// Traces one text: Z typed at 1 gives "aZbc" with the caret at 2, Delete then removes the b at 2,
// and Backspace removes the Z at 1. Each signal describes only its own step, in offsets of the
// text just before it.
TEST_F(RichTextEditorTest, ChangeSignalCarriesTheDeltaOfEachKeystroke) {
  load(R"([{"insert":"abc\n"}])");
  caret(1);
  QSignalSpy spy(&editor, &RichTextEditor::deltaChanged);
  QTest::keyClicks(&editor, "Z");
  key(Qt::Key_Delete);
  key(Qt::Key_Backspace);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(changeText(spy.at(0).at(0).value<Delta>()), R"([{"retain":1},{"insert":"Z"}])");
  EXPECT_EQ(changeText(spy.at(1).at(0).value<Delta>()), R"([{"retain":2},{"delete":1}])");
  EXPECT_EQ(changeText(spy.at(2).at(0).value<Delta>()), R"([{"retain":1},{"delete":1}])");
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"ac\n"}])");
}

// A line's attributes sit on its newline, so removing the newline between two lines removes the
// first line's format. In the sample, "one" ends at offset 3 and "two" starts at 4; the header
// goes and the centred line's attributes stay, the unknown one included.
TEST_F(RichTextEditorTest, JoiningLinesKeepsTheLaterLineEndsAttributes) {
  const char* two = R"([{"insert":"one"},{"insert":"\n","attributes":{"header":1}},{"insert":"two"},{"insert":"\n","attributes":{"align":"center","x-k":1}}])";
  load(two);
  // Backspace at the start of the second line and Delete at the end of the first both remove the
  // newline at offset 3, so they must give the same result.
  caret(4);
  key(Qt::Key_Backspace);
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"onetwo"},{"insert":"\n","attributes":{"align":"center","x-k":1}}])");
  expectInSync(editor);

  load(two);
  caret(3);
  key(Qt::Key_Delete);
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"onetwo"},{"insert":"\n","attributes":{"align":"center","x-k":1}}])");
  expectInSync(editor);

  // A selection over several lines, replaced by typing.
  load(two);
  // Offsets 1 to 6 cover "ne", the newline and "tw", so one o from each word is left around the
  // typed X.
  editor.setSelection({1, 6});
  QTest::keyClicks(&editor, "X");
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"oXo"},{"insert":"\n","attributes":{"align":"center","x-k":1}}])");
  expectInSync(editor);
}

// Three outcomes of Enter: inside a list item both halves stay items, at the end of a heading the
// new line is plain, and in an empty list item no line is added but the item turns into a plain
// line.
TEST_F(RichTextEditorTest, EnterSplitsLinesKeepingTheirFormat) {
  struct Case {
    const char* document;
    int at;
    const char* expected;
  };
  const Case cases[] = {
      {R"([{"insert":"ab"},{"insert":"\n","attributes":{"list":"bullet"}}])", 1,
       R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet"}}])"},
      {R"([{"insert":"Head"},{"insert":"\n","attributes":{"header":2}}])", 4,
       R"([{"insert":"Head"},{"insert":"\n","attributes":{"header":2}},{"insert":"\n"}])"},
      {R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"\n","attributes":{"list":"bullet"}}])", 2,
       R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"\n"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    load(c.document);
    caret(c.at);
    key(Qt::Key_Return);
    EXPECT_EQ(stored(editor.delta()), c.expected);
    expectInSync(editor);
  }
}

TEST_F(RichTextEditorTest, PasteUsesPlainTextOrDeltaAndNeverHtml) {
  load(R"([{"insert":"ab\n"}])");
  caret(1);
  auto* mime = new QMimeData;
  // Both a Windows line end and a lone carriage return must come out as a single newline, so these
  // 6 characters are pasted as 5.
  mime->setText(QStringLiteral("x\r\ny\rz"));
  mime->setHtml(QStringLiteral("<b>html</b>"));
  // The clipboard takes ownership of the data, which is why none of the tests delete what they
  // allocate for it.
  QApplication::clipboard()->setMimeData(mime);
  editor.paste();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"ax\ny\nzb\n"}])");
  // The paste began at 1 and put in 5 characters, so the caret stands at 6, right after them.
  EXPECT_EQ(editor.selection(), (TextSelection{6, 6}));
  expectInSync(editor);

  // Text copied from the editor comes back with its attributes.
  load(R"([{"insert":"bold","attributes":{"bold":true}},{"insert":"\n"}])");
  editor.setSelection({0, 4});
  editor.copy();
  // Dropping the selection first makes the paste add to the word; with it kept, the paste would
  // replace the word and the text would look unchanged.
  caret(4);
  editor.paste();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"boldbold","attributes":{"bold":true}},{"insert":"\n"}])");

  // A paste handler prepares rich content; its Delta is inserted as it is.
  load(R"([{"insert":"\n"}])");
  // The handler answers with a Delta to insert, or with nothing when the data holds no HTML.
  editor.setPasteHandler([](const QMimeData* m, RichTextEditor&, int) -> std::optional<Delta> {
    if (!m->hasHtml()) return std::nullopt;
    return Delta().insert("H", Attributes(parseJson(R"({"italic":true})")));
  });
  auto* html = new QMimeData;
  // Only HTML is on the clipboard, so the italic H can come from nowhere but the handler.
  html->setHtml(QStringLiteral("<i>H</i>"));
  QApplication::clipboard()->setMimeData(html);
  editor.paste();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"H","attributes":{"italic":true}},{"insert":"\n"}])");
  expectInSync(editor);
}

// Plain text parts its paragraphs with blank lines; pasted, they would become empty paragraphs that
// reach every export. Line breaks between paragraphs and inside one stay.
TEST_F(RichTextEditorTest, APlainTextPasteAddsNoEmptyParagraphs) {
  // One paste: the text before it, the selection it replaces and the text after it. Start and end
  // are equal where the paste goes in at a caret.
  struct Case {
    const char* name;
    const char* document;  // its text; the selection below is in it
    int start;
    int end;
    const char* pasted;
    const char* expected;  // the document's text after the paste
  };
  // Blank lines at the edges of a paste depend on what surrounds them. "x\n\n" pasted inside "ab"
  // keeps one break, as the b follows it, while "that\n\n" pasted at the end of a line keeps none,
  // since the line's own newline already ends it.
  const Case cases[] = {
      {"blank lines between paragraphs", "\n", 0, 0, "One.\n\nTwo.\n\n\nThree.", "One.\nTwo.\nThree.\n"},
      {"lines of spaces and Windows line ends", "\n", 0, 0, "One.\r\n \t \r\nTwo.", "One.\nTwo.\n"},
      {"a text file's blank start and end in an empty paragraph", "Above\n\nBelow\n", 6, 6, "\n\nMiddle.\n\n",
       "Above\nMiddle.\nBelow\n"},
      {"its end before the rest of a line parts it", "ab\n", 1, 1, "x\n\n", "ax\nb\n"},
      {"its start after the start of a line parts it", "ab\n", 1, 1, "\n\nx", "a\nxb\n"},
      {"over a selection", "Keep this\n", 5, 9, "that\n\n", "Keep that\n"},
      {"one line break stays", "ab\n", 1, 1, "x\ny", "ax\nyb\n"},
      {"a line's own spaces stay", "\n", 0, 0, "    Indented.\n\n  Also.", "    Indented.\n  Also.\n"},
      {"nothing but blank lines", "ab\n", 2, 2, "\n \n", "ab\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded as plain text without attributes, since only line breaks matter here.
    editor.load(Delta().insert(QString::fromUtf8(c.document)));
    editor.show();
    editor.setSelection({c.start, c.end});
    auto* mime = new QMimeData;
    mime->setText(QString::fromUtf8(c.pasted));
    QApplication::clipboard()->setMimeData(mime);
    editor.paste();
    EXPECT_EQ(plainText(editor.delta()).toStdString(), c.expected);
    expectInSync(editor);
  }
}

TEST(RichTextEditor, AHeldPlaceMovesWithLaterEditsAndTakesTheContentThatArrivesForIt) {
  RichTextEditor editor;
  editor.load(Delta().insert("Alpha Omega\n"));
  // A paste between the two words whose content comes later; the author types meanwhile.
  RichTextEditor::HeldPlace place = editor.holdPlace(6);
  // Seven characters go in before the place, which moves it from 6 to 13.
  editor.compose(Delta().insert("Intro. "), ChangeSource::User);
  editor.compose(Delta().retain(13).insert("Z"), ChangeSource::User);  // right at the held place
  // Offset 19 is the final newline's, behind the held place, so the place stays at 14, where the Z
  // typed at it has pushed it.
  editor.compose(Delta().retain(19).insert("!"), ChangeSource::User);
  ASSERT_EQ(plainText(editor.delta()), QStringLiteral("Intro. Alpha ZOmega!\n"));
  EXPECT_TRUE(editor.insertAtHeldPlace(place, Delta().insert("Beta ")));
  EXPECT_EQ(plainText(editor.delta()), QStringLiteral("Intro. Alpha ZBeta Omega!\n"))
      << "text typed at the place goes before what arrives for it";
  // The caret ends just after the arrived text: the place was at 14 and "Beta " has 5 characters.
  EXPECT_EQ(editor.selection().position, 19);
  expectInSync(editor);

  // A document loaded meanwhile drops the place; read-only editors take nothing.
  RichTextEditor::HeldPlace stale = editor.holdPlace(3);
  editor.load(Delta().insert("Fresh\n"));
  EXPECT_FALSE(editor.insertAtHeldPlace(stale, Delta().insert("x")));
  // This place is taken from the document now loaded, so only the read-only state can be the
  // reason for the refusal.
  RichTextEditor::HeldPlace locked = editor.holdPlace(0);
  editor.setReadOnly(true);
  EXPECT_FALSE(editor.insertAtHeldPlace(locked, Delta().insert("x")));
  EXPECT_EQ(plainText(editor.delta()), QStringLiteral("Fresh\n"));
}

// A pasted Delta keeps its carriage returns and U+2029 as they are, unlike plain text, whose line
// ends become newlines. Qt uses U+2029 itself to part paragraphs, so the screen document must hold
// these characters in a way that keeps one position for each and reads back as the original.
TEST_F(RichTextEditorTest, ControlCharactersInPastedDeltasKeepLengths) {
  load(R"([{"insert":"ab\n"}])");
  caret(1);
  auto* mime = new QMimeData;
  mime->setData(RichTextEditor::kDeltaMimeType, QByteArray(R"([{"insert":"1\r\n2\u20293\r"}])"));
  QApplication::clipboard()->setMimeData(mime);
  editor.paste();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"a1\r\n2)" "\xE2\x80\xA9" R"(3\rb\n"}])");
  expectInSync(editor);
  // Typing after the odd characters shows whether caret positions on the page still match offsets
  // in the Delta.
  key(Qt::Key_End);
  QTest::keyClicks(&editor, "!");
  expectInSync(editor);
}

// When the clipboard's Delta cannot be read, the paste falls back to the plain text that came with
// it.
TEST_F(RichTextEditorTest, APastedDeltaNestedPastAnyLimitPastesItsPlainText) {
  load(R"([{"insert":"ab\n"}])");
  caret(1);
  auto* mime = new QMimeData;
  QByteArray deep = R"([{"insert":"x","attributes":{"bold":)";
  // The brackets balance, so the JSON is well formed and only its depth stands in the way of
  // reading it.
  deep += QByteArray(100000, '[') + QByteArray(100000, ']') + "}},{\"insert\":\"\\n\"}]";
  mime->setData(RichTextEditor::kDeltaMimeType, deep);
  mime->setText(QStringLiteral("x"));
  QApplication::clipboard()->setMimeData(mime);
  editor.paste();
  // The Delta would have brought a newline and a bold value; neither is here, so the x came from
  // the plain text.
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"axb\n"}])");
  expectInSync(editor);
}

TEST_F(RichTextEditorTest, UndoAndRedoWalkTheDeltaHistory) {
  load(R"([{"insert":"\n"}])");
  QTest::keyClicks(&editor, "hello world");
  editor.setSelection({0, 5});
  editor.formatSelection("bold", true);
  const std::string formatted =
      R"([{"insert":"hello","attributes":{"bold":true}},{"insert":" world\n"}])";
  EXPECT_EQ(stored(editor.delta()), formatted);

  // Typing is undone by words, not by letters: the first undo takes the bold away, the second
  // takes "world" and leaves the space, the third takes "hello ".
  const char* steps[] = {R"([{"insert":"hello world\n"}])", R"([{"insert":"hello \n"}])", R"([{"insert":"\n"}])"};
  for (const char* expected : steps) {
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored(editor.delta()), expected);
    expectInSync(editor);
  }
  EXPECT_FALSE(editor.canUndo());
  // Two redos bring back the two typed words, and the third below brings back the bold.
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"hello world\n"}])");
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(stored(editor.delta()), formatted);
  expectInSync(editor);
  EXPECT_FALSE(editor.canRedo());

  // Backspace runs undo as one step; a new edit clears redo.
  editor.setSelection({12, 12});
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  editor.undo();
  EXPECT_EQ(stored(editor.delta()), formatted);
  QTest::keyClicks(&editor, "!");
  EXPECT_FALSE(editor.canRedo());
}

TEST_F(RichTextEditorTest, WritersKeysToggleFormatsAndRedo) {
  load(R"([{"insert":"one two\n"}])");
  // Writers' shortcuts are meant for the widget with the focus.
  editor.setFocus();
  editor.setSelection({0, 3});
  struct Case {
    Qt::Key key;
    const char* attribute;
  };
  // The second press in each round returns the text to plain, so every format starts from the same
  // document.
  for (const Case& c : {Case{Qt::Key_B, "bold"}, Case{Qt::Key_I, "italic"}, Case{Qt::Key_U, "underline"}}) {
    SCOPED_TRACE(c.attribute);
    key(c.key, Qt::ControlModifier);
    EXPECT_EQ(stored(editor.delta()),
              std::string(R"([{"insert":"one","attributes":{")") + c.attribute + R"(":true}},{"insert":" two\n"}])");
    key(c.key, Qt::ControlModifier);
    EXPECT_EQ(stored(editor.delta()), R"([{"insert":"one two\n"}])") << "the second press clears it";
  }
  // Undone, then redone by either redo key.
  key(Qt::Key_B, Qt::ControlModifier);
  const std::string bold = stored(editor.delta());
  // Each round undoes the bold and redoes it, which leaves the text ready for the other redo key.
  for (const QKeyCombination redoKey : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                        QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stored(editor.delta()), R"([{"insert":"one two\n"}])");
    key(redoKey.key(), redoKey.keyboardModifiers());
    EXPECT_EQ(stored(editor.delta()), bold);
  }
  // A window shortcut on the same key does not take it from the text.
  QWidget window;
  // The window becomes the editor's parent, so a shortcut set on the window is active while the
  // editor has the focus.
  editor.setParent(&window);
  int stolen = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_I), &window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++stolen; });
  window.show();
  editor.setFocus();
  editor.setSelection({4, 7});
  key(Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(stolen, 0);
  EXPECT_NE(stored(editor.delta()).find(R"("italic":true)"), std::string::npos);
  // The editor belongs to the fixture, but a QWidget deletes its children. Without this, the
  // window would delete a member object when it goes out of scope.
  editor.setParent(nullptr);
}

TEST_F(RichTextEditorTest, WritersKeysSwitchFormatsOnAndOffWhileTyping) {
  // Each format key comes, as from a keyboard, after Ctrl goes down on its own.
  load(R"([{"insert":"Go\n"}])");
  editor.setFocus();
  editor.setSelection({2, 2});
  key(Qt::Key_B, Qt::ControlModifier);
  QTest::keyClicks(&editor, " bold");
  // With nothing selected, the key changes only the format of the text to come. Bold goes off and
  // italic on before the next letter, so the Ctrl press between the two keys must not bring the
  // bold back or lose the choice.
  key(Qt::Key_B, Qt::ControlModifier);
  key(Qt::Key_I, Qt::ControlModifier);
  QTest::keyClicks(&editor, " lean");
  key(Qt::Key_I, Qt::ControlModifier);
  QTest::keyClicks(&editor, " plain");
  EXPECT_EQ(stored(editor.delta()),
            R"([{"insert":"Go"},{"insert":" bold","attributes":{"bold":true}},)"
            R"({"insert":" lean","attributes":{"italic":true}},{"insert":" plain\n"}])");
  // The page shows what the text holds.
  QTextCursor at(editor.document());
  // The formats are those of the character before each position: 5 reads the o of "bold", 10 the e
  // of "lean" and 16 the a of "plain".
  for (const auto& [position, bold, italic] : {std::tuple{5, true, false}, std::tuple{10, false, true}, std::tuple{16, false, false}}) {
    SCOPED_TRACE(position);
    at.setPosition(position);
    EXPECT_EQ(at.charFormat().fontWeight() >= QFont::Bold, bold);
    EXPECT_EQ(at.charFormat().fontItalic(), italic);
  }
  // A caret moved away drops a format chosen for the next text.
  key(Qt::Key_U, Qt::ControlModifier);
  // The arrow key comes between choosing underline and typing, so the x must take its format from
  // where the caret now stands.
  key(Qt::Key_Left);
  QTest::keyClicks(&editor, "x");
  EXPECT_EQ(stored(editor.delta()).find("underline"), std::string::npos) << stored(editor.delta());
}

// Silent changes are signalled like others but make no undo step; steps already in the history
// must be adjusted to the text they changed.
TEST_F(RichTextEditorTest, SilentRewritesStayThroughUndo) {
  load(R"([{"insert":"\n"}])");
  QTest::keyClicks(&editor, "abc");
  QSignalSpy spy(&editor, &RichTextEditor::deltaChanged);
  editor.compose(Delta().retain(3, Attributes(parseJson(R"({"tracked-insert":"Author"})"))), ChangeSource::Silent);
  editor.compose(Delta().insert("Z"), ChangeSource::Silent);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(1).value<ChangeSource>(), ChangeSource::Silent);
  // Undo takes back the typing only. The Z put in at 0 has moved "abc" from 0 to 1, so the step
  // has to remove offsets 1 to 3.
  editor.undo();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"Z\n"}])");
  // Redo must also bring back the tracked mark, which was set after the letters were typed.
  editor.redo();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"Z"},{"insert":"abc","attributes":{"tracked-insert":"Author"}},{"insert":"\n"}])");
  expectInSync(editor);
}

// The edits cancel out, so the document must end as it began, with unknown attributes, an unknown
// embed and numbers such as 1.0 all intact.
TEST_F(RichTextEditorTest, UnknownAttributesSurviveLoadEditSave) {
  const char* original =
      R"([{"insert":"keep","attributes":{"x-review":{"id":7,"w":1.0}}},{"insert":" plain"},{"insert":"\n","attributes":{"x-line":[1,"a"]}},{"insert":{"x-widget":{"n":2}},"attributes":{"x-e":true}},{"insert":"\n"}])";
  load(original);
  // Offset 10 is the end of the first line: "keep" takes 4 and " plain" takes 6.
  caret(10);
  QTest::keyClicks(&editor, "!");
  key(Qt::Key_Backspace);
  caret(0);
  // The split and the join both pass through the newline that holds the unknown line attribute, so
  // it must survive both.
  key(Qt::Key_Return);
  key(Qt::Key_Backspace);
  EXPECT_EQ(stored(editor.delta()), stored(doc(original)));
  expectInSync(editor);
}

TEST_F(RichTextEditorTest, ComposeAndReplaceAllRefuseWhatDoesNotFit) {
  load(R"([{"insert":"ab\n"}])");
  // The document has length 3, so a retain of 4 runs past its end.
  EXPECT_THROW(editor.compose(Delta().retain(4).insert("x")), ArgumentError);
  // This would delete the final newline, which a document has to keep.
  EXPECT_THROW(editor.compose(Delta().retain(2).remove(1)), ArgumentError);
  // A refused change must leave the text untouched, not half applied.
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"ab\n"}])");

  // Going in after the final newline is accepted, because the inserted text ends with a newline of
  // its own.
  editor.compose(Delta().retain(3).insert("new line\n"));
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"ab\nnew line\n"}])");
  expectInSync(editor);
  editor.replaceAll(doc(R"([{"insert":"x","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":3}}])"));
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"x","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":3}}])");
  expectInSync(editor);
  // Replacing the whole text is a single undo step.
  editor.undo();
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"ab\nnew line\n"}])");
  expectInSync(editor);
}

TEST_F(RichTextEditorTest, FormatsAtACaretApplyToTheNextTypedText) {
  load(R"([{"insert":"ab\n"}])");
  caret(1);
  editor.formatSelection("italic", true);
  // The format chosen at a caret is reported before any text carries it, so a toolbar can show it
  // as on.
  EXPECT_TRUE(editor.selectionAttributes().contains("italic"));
  QTest::keyClicks(&editor, "X");
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"a"},{"insert":"X","attributes":{"italic":true}},{"insert":"b\n"}])");
  // A line format needs no selection: it goes on the newline of the caret's line at once, instead
  // of waiting for typed text as italic did.
  editor.formatSelection("header", 2);
  EXPECT_EQ(stored(editor.delta()),
            R"([{"insert":"a"},{"insert":"X","attributes":{"italic":true}},{"insert":"b"},{"insert":"\n","attributes":{"header":2}}])");
  expectInSync(editor);
}

TEST_F(RichTextEditorTest, OverlaysNeverTouchTheDocumentOrHistory) {
  load(R"([{"insert":"Anna sees teh sea","attributes":{"worldNode":"id"}},{"insert":"\n"}])");
  QSignalSpy spy(&editor, &RichTextEditor::deltaChanged);
  // "teh" starts at offset 10 and has 3 letters; the whole sentence is marked as one mention.
  editor.setSpellingRanges({{10, 3}});
  EXPECT_EQ(editor.extraSelections().size(), 2);  // the mention and the misspelling
  EXPECT_EQ(spy.count(), 0);
  EXPECT_FALSE(editor.canUndo());
  // The underline follows the word through edits before it.
  caret(0);
  QTest::keyClicks(&editor, "So ");
  // Three typed characters move the range from 10 to 13.
  EXPECT_EQ(editor.spellingRanges(), (std::vector<TextRange>{{13, 3}}));
  // With no style builder the mention's overlay goes, and only the misspelling is left.
  editor.setCustomStyleBuilder(nullptr);
  EXPECT_EQ(editor.extraSelections().size(), 1);
}

TEST_F(RichTextEditorTest, HooksSeeKeysAndTapsFirst) {
  load(R"([{"insert":"ab\n"}])");
  int keys = 0;
  editor.setKeyHandler([&](QKeyEvent* e) {
    ++keys;
    // True means the key is used up: the x is counted but never reaches the text, and the y goes
    // through.
    return e->key() == Qt::Key_X;
  });
  int tapped = -1;
  editor.setTapHandler([&](int offset, QMouseEvent*) {
    tapped = offset;
    return true;
  });
  caret(2);
  QTest::keyClicks(&editor, "xy");
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"aby\n"}])");
  // The caret's rectangle is in viewport coordinates, so the click goes to the viewport. After the
  // y the caret is at offset 3, which is what the tap must report.
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(editor.textCursor()).center());
  EXPECT_EQ(tapped, 3);
}

TEST_F(RichTextEditorTest, ReadOnlyRefusesEditsFromTheKeyboard) {
  load(R"([{"insert":"ab\n"}])");
  editor.setReadOnly(true);
  caret(1);
  QTest::keyClicks(&editor, "xy");
  key(Qt::Key_Return);
  key(Qt::Key_Backspace);
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"ab\n"}])");
  // Read-only stops the keyboard but not changes made through code.
  editor.compose(Delta().insert("api "));
  EXPECT_EQ(stored(editor.delta()), R"([{"insert":"api ab\n"}])");
}

// Whether every paragraph has its lines: none left unseen.
bool everyBlockLaidOut(const QTextDocument& document) {
  // A paragraph that has been laid out has at least one line, even when it is empty, so a count of
  // 0 marks one that layout has not reached.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    if (!block.layout() || block.layout()->lineCount() == 0) return false;
  return true;
}

// Holds two editors with the same line height and size. One is tested; the other gives the height
// its text should have, and the heights can be compared only while both are set up alike.
class LongTextTest : public ::testing::Test {
 protected:
  LongTextTest() {
    for (RichTextEditor* e : {&editor, &reference}) {
      e->setLineHeight(1.8);
      e->resize(600, 400);
      e->show();
    }
  }
  // The height the stored text has once laid out whole at once, in an editor of the same size.
  qreal heightLaidOutAtOnce(const QString& stored) {
    // No events run between the load and the reading of the size, so this height does not depend
    // on the step-by-step layout under test.
    reference.load(parseQuillDocument(stored));
    return reference.document()->size().height();
  }

  const QString text = qvtest::longStoredScene(600);
  RichTextEditor editor;
  RichTextEditor reference;
};

TEST_F(LongTextTest, IsLaidOutAfterItLoadsWithItsHeightEstimatedUntilThen) {
  editor.load(parseQuillDocument(text));
  // Loading shows the text without laying all of it out.
  EXPECT_FALSE(editor.isLaidOut());
  // Has to be read before the event loop runs, as the layout finishes there and the estimate would
  // be gone.
  const qreal estimate = editor.documentHeight();
  const qreal exact = heightLaidOutAtOnce(text);
  // The estimate may be off by a quarter: for a true height of 40,000 it has to lie between 30,000
  // and 50,000.
  EXPECT_NEAR(estimate, exact, exact * 0.25);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return editor.isLaidOut(); }));
  EXPECT_TRUE(everyBlockLaidOut(*editor.document()));
  // Once the layout is done no tolerance is left: laying out in steps must give exactly the height
  // of laying out at once.
  EXPECT_EQ(editor.documentHeight(), exact);
  EXPECT_EQ(writeQuillDocument(editor.delta()), text);
  expectInSync(editor);
}

TEST_F(LongTextTest, AnEditBeforeTheLayoutIsDoneLeavesNoTextUnlaidOut) {
  // Each edit gets a name for the failure message. They reach the document by different ways
  // (keys, composed changes, formatting, Qt's cut), and each way must leave the pending layout
  // able to finish.
  const std::pair<const char*, std::function<void(RichTextEditor&)>> edits[] = {
      {"typed", [](RichTextEditor& e) { e.setSelection({3, 3}); QTest::keyClicks(&e, "xy"); }},
      {"deleted", [](RichTextEditor& e) { e.setSelection({3, 3}); QTest::keyClick(&e, Qt::Key_Backspace); }},
      {"new line", [](RichTextEditor& e) { e.setSelection({3, 3}); QTest::keyClick(&e, Qt::Key_Return); }},
      {"composed", [](RichTextEditor& e) { e.compose(Delta().retain(2).insert("api ")); }},
      {"formatted", [](RichTextEditor& e) { e.setSelection({0, 4}); e.formatSelection("italic", Json(true)); }},
      {"formatted over many paragraphs",
       [](RichTextEditor& e) { e.setSelection({5, 20'000}); e.formatSelection("bold", Json(true)); }},
      // Qt's own edit, as the standard context menu makes it.
      {"cut", [](RichTextEditor& e) { e.setSelection({0, 4}); e.cut(); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    // Loading again puts the layout back to unfinished, so that each edit really happens in the
    // middle of it.
    editor.load(parseQuillDocument(text));
    ASSERT_FALSE(editor.isLaidOut());
    edit(editor);
    qvtest::flushEvents();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return editor.isLaidOut(); }));
    EXPECT_TRUE(everyBlockLaidOut(*editor.document()));
    // The expected height is worked out from the edited text, since an edit such as a new line
    // changes it.
    EXPECT_EQ(editor.document()->size().height(), heightLaidOutAtOnce(writeQuillDocument(editor.delta())));
    expectInSync(editor);
  }
}

// A long text draws the underlines of the part shown, whether the editor scrolls itself or is as tall
// as its text in a page that scrolls; scrolled elsewhere, the underlines there are drawn, and every
// misspelling stays known, moved along by edits.
TEST_F(LongTextTest, UnderlinesAreDrawnWhereverTheTextIsScrolledTo) {
  QScrollArea page;
  // The scroll area becomes this editor's parent. Being declared later, the editor is destroyed
  // first and leaves the page, which then does not try to delete an object on the stack.
  RichTextEditor tall;
  page.setWidget(&tall);
  page.resize(600, 400);
  // Ties one editor to the widget that cuts off its view and to the bar that scrolls it, so both
  // ways of scrolling run through the same checks.
  struct Row {
    const char* name;
    RichTextEditor& editor;
    QWidget& clip;  // what the part shown is cut to
    QScrollBar& bar;
  };
  Row rows[] = {{"scrolling itself", editor, *editor.viewport(), *editor.verticalScrollBar()},
                {"in a page that scrolls", tall, *page.viewport(), *page.verticalScrollBar()}};
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    RichTextEditor& e = row.editor;
    if (&e == &tall) {
      tall.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      tall.setFixedWidth(580);
      page.show();
    }
    e.load(parseQuillDocument(text));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return e.isLaidOut(); }));
    // Only now is the height exact rather than estimated. It is rounded up and given the frame at
    // top and bottom, so the editor shows all its text and the page does the scrolling.
    if (&e == &tall) tall.setFixedHeight(int(std::ceil(tall.documentHeight())) + 2 * tall.frameWidth());
    const QString plain = plainText(e.delta());
    std::vector<TextRange> misspelt;
    // Every "willow" counts as a misspelling, which spreads ranges of 6 letters over the text.
    for (qsizetype at = plain.indexOf(QLatin1String("willow")); at >= 0; at = plain.indexOf(QLatin1String("willow"), at + 1))
      misspelt.push_back({int(at), 6});
    e.setSpellingRanges(misspelt);
    // Looks for a wavy underline with exactly this start and end, so one left at an old offset
    // after an edit does not count.
    const auto drawn = [&](const TextRange& range) {
      for (const auto& selection : e.extraSelections())
        if (selection.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
            selection.cursor.selectionStart() == range.start && selection.cursor.selectionEnd() == range.start + range.length)
          return true;
      return false;
    };
    // The misspellings whose words show now.
    const auto shown = [&] {
      // Brings the clipping widget's area into the editor's viewport coordinates. For the editor
      // that scrolls itself this is its whole viewport; for the tall one it is just the strip the
      // page shows.
      const QRect part = QRect(e.viewport()->mapFrom(&row.clip, QPoint(0, 0)), row.clip.size()) & e.viewport()->rect();
      std::vector<TextRange> out;
      for (const TextRange& range : e.spellingRanges()) {
        QTextCursor at(e.document());
        at.setPosition(range.start);
        // The caret's whole rectangle must fit, so a word on a line cut by the edge is not
        // required to be underlined.
        if (part.contains(e.cursorRect(at))) out.push_back(range);
      }
      return out;
    };
    const auto allShownDrawn = [&] {
      const auto now = shown();
      // With no misspelling in view the check would pass for nothing, so an empty list counts as
      // failure.
      return !now.empty() && std::all_of(now.begin(), now.end(), drawn);
    };
    EXPECT_TRUE(allShownDrawn());
    EXPECT_FALSE(drawn(misspelt.back())) << "the end of the text is far from the part shown";
    // Fewer than a quarter of the misspellings may be drawn, though all of them are known.
    EXPECT_LT(e.extraSelections().size(), misspelt.size() / 4);

    row.bar.setValue(row.bar.maximum() * 2 / 3);
    // The underlines for the new part may come only after events have run, so this waits for them.
    EXPECT_TRUE(qvtest::pumpUntil(allShownDrawn));
    const TextRange below = shown().front();
    // An edit just before a shown misspelling moves it, drawn and known.
    e.compose(Delta().retain(below.start).insert(QStringLiteral("xx ")), ChangeSource::User);
    // The three inserted characters move the start by 3. The result is checked without waiting, so
    // the edit itself has to move the underline.
    const TextRange moved{below.start + 3, below.length};
    EXPECT_TRUE(drawn(moved));
    EXPECT_EQ(e.spellingRanges().size(), misspelt.size());
    // Exactly one range at the new place: the word is neither lost nor listed twice.
    EXPECT_EQ(std::count(e.spellingRanges().begin(), e.spellingRanges().end(), moved), 1);

    row.bar.setValue(row.bar.maximum());
    EXPECT_TRUE(qvtest::pumpUntil(allShownDrawn));
    EXPECT_TRUE(drawn(e.spellingRanges().back()));
  }
}

TEST_F(LongTextTest, TheCaretAtTheEndShowsTheLastParagraph) {
  editor.load(parseQuillDocument(text));
  editor.setFocus();
  QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
  // The last caret position is before the final newline, hence length minus 1.
  EXPECT_EQ(editor.selection().position, editor.delta().length() - 1);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return editor.viewport()->rect().contains(editor.cursorRect()); }));
  const QRectF last = editor.document()->documentLayout()->blockBoundingRect(editor.document()->lastBlock());
  // The block's rectangle is in document coordinates, so the visible area is shifted by the scroll
  // position to match.
  const QRectF shown(QPointF(0, editor.verticalScrollBar()->value()), QSizeF(editor.viewport()->size()));
  EXPECT_TRUE(shown.intersects(last));
}

TEST_F(RichTextEditorTest, RandomEditingKeepsTheProjectionInSync) {
  load(R"([{"insert":"Start "},{"insert":"bold","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":1}},{"insert":{"image":"p"}},{"insert":"x\n"}])");
  // The fixed seed repeats the same steps in every run, so the step number in a failure can be
  // reproduced.
  QRandomGenerator rng(7);
  const char* formats[] = {"bold", "italic", "header", "list", "x-unknown"};
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const int length = editor.delta().length();
    // A document has at least its final newline, so the length is never 0, and the result from 0
    // to length minus 1 is always a valid caret position.
    const int a = int(rng.bounded(length));
    switch (rng.bounded(8)) {
      case 0: caret(a); QTest::keyClicks(&editor, "ab"); break;
      case 1: caret(a); key(Qt::Key_Backspace); break;
      case 2: caret(a); key(Qt::Key_Delete); break;
      case 3: caret(a); key(Qt::Key_Return); break;
      // The second end may lie before the first or be equal to it, so backward and empty
      // selections are tried as well.
      case 4: editor.setSelection({a, int(rng.bounded(length))}); QTest::keyClicks(&editor, "Q"); break;
      case 5: {
        editor.setSelection({a, int(rng.bounded(length))});
        const char* f = formats[rng.bounded(int(std::size(formats)))];
        // A value of 1 sets the format and a null removes it; with the unknown attribute in the
        // list, both also run on a format the editor does not draw.
        editor.formatSelection(f, rng.bounded(2) ? Json(1) : Json());
        break;
      }
      case 6: editor.undo(); break;
      // Takes the remaining number, 7. Undo and redo may also come when there is nothing to step
      // through, and must then leave both copies alike.
      default: editor.redo(); break;
    }
    expectInSync(editor);
    // After the first mismatch the later steps would only repeat it, so the first failing step is
    // the one reported.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace qv
