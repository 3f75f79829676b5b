/*
 * Runs the ScriptEditor widget in a real window over a controller, and checks toolbar, menus,
 * keys, typing, dialogs and focus. EditorHarness builds the window, counts the change and save
 * callbacks, and sends keys to the focused element's field. Tests act through the editor, then
 * read the result from the controller's document and from the widgets. Layout, dialogs and
 * keyboard focus settle in the event loop, so tests wait for them with pumpUntil, while pauses and
 * scrolling follow the fake clock and need it advanced. After setting the focus straight on the
 * controller, a test calls rebuild() before it reads widgets that depend on it.
 */
#include "studio/screenplay/script_editor.h"

#include "export/screenplay/script_profile_rules.h"
#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/screenplay/script_block_widget.h"
#include "studio/screenplay/script_check_dialog.h"
#include "studio/screenplay/script_editor_controller.h"
#include "studio/screenplay/script_find_dialog.h"
#include "tests/studio/screenplay/script_samples.h"
#include "tests/support/await_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::idsOf;

using T = ScriptElementType;
using qvtest::pumpUntil;

struct TextEl {
  const char* id;
  T type;
  const char* text;
};

ScriptDocument textScript(std::initializer_list<TextEl> elements) {
  std::vector<ScriptBlock> blocks;
  for (const TextEl& e : elements) blocks.emplace_back(QString::fromUtf8(e.id), e.type, QString::fromUtf8(e.text));
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

// The heading comes first and so has the focus at the start. The three types differ in what
// follows them and in how Enter acts, which the key tests rely on.
ScriptDocument threeElements() {
  return textScript({{"h", T::sceneHeading, "INT. MILL - DAY"}, {"c", T::character, "OSWIN"}, {"d", T::dialogue, "Hello."}});
}

// The editor in a window of its own, over a controller the test owns as the workspace would.
struct EditorHarness {
  explicit EditorHarness(ScriptDocument document, QSize size = {900, 700})
      : controller(std::move(document), clock) {
    window.resize(size);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The window is the parent and deletes the editor, so the harness keeps a plain pointer. Both
    // callbacks capture this, so a harness must stay where it was built. The first callback counts
    // reported changes, the second save requests.
    editor = new ScriptEditor(container.ref().shared_from_this(), controller, clock, {[this] { ++changes; }, [this] { ++saves; }}, &window);
    column->addWidget(editor);
    window.show();
    // Sizes and visibility mean nothing until the window is exposed and laid out. Waiting for a
    // page width above zero keeps a test from reading the state before the first layout.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    pumpUntil([&] { return editor->page()->width() > 0; });
  }

  // Sends a key to the focused field, or to the editor when no field is built for the focus.
  bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* target = editor;
    if (const auto id = controller.focusedBlockId()) {
      if (ScriptBlockWidget* field = editor->fieldFor(*id)) target = field->textField();
    }
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    // The event goes straight to the target, past the window and its shortcut map, so this works
    // before the field has real keyboard focus. A test about shortcuts has to send its key through
    // the window instead.
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  }

  OverlayDialog* topDialog() { return DialogHost::of(editor)->topDialog(); }

  // Looks a command up by the data of its action, not by its label, which also holds the key hint.
  // The value must be one that the menu carries, since the tests use the result at once.
  QAction* command(const char* value) {
    for (QAction* a : editor->commandMenu()->actions()) {
      if (a->data().toString() == QLatin1String(value)) return a;
    }
    return nullptr;
  }

  state::Container container;
  QWidget window;
  // Stands before controller because members are initialized in the order of declaration and the
  // controller is built with this clock.
  FakeClock clock{Timestamp::fromMicros(1'700'000'000'000'001)};
  ScriptEditorController controller;
  ScriptEditor* editor = nullptr;
  int changes = 0;
  int saves = 0;
};

// At 500 pixels the single buttons and the page estimate give way to the two menus, and at 900
// they return. The commands stay within reach at either width through the command menu.
TEST(ScriptEditor, NarrowToolbarKeepsOnlyTheMenus) {
  EditorHarness h(threeElements(), {500, 600});
  EXPECT_TRUE(h.editor->isCompact());
  EXPECT_FALSE(h.editor->pageEstimateLabel()->isVisible());
  for (const char* name : {"Find in script", "Check script", "Undo", "Redo", "Delete current element",
                           "Duplicate current element", "Move element up", "Move element down"}) {
    EXPECT_FALSE(h.editor->toolbarButton(QString::fromUtf8(name))->isVisible()) << name;
  }
  EXPECT_TRUE(h.editor->commandMenuButton()->isVisible());
  EXPECT_TRUE(h.editor->addElementButton()->isVisible());

  h.window.resize(900, 600);
  // The resize reaches the editor as an event, so the layout changes some time after the call.
  ASSERT_TRUE(pumpUntil([&] { return !h.editor->isCompact(); }));
  EXPECT_TRUE(h.editor->pageEstimateLabel()->isVisible());
  EXPECT_EQ(h.editor->pageEstimateLabel()->text(), "1 page");
  // The page is the width less 48, at most 920.
  EXPECT_EQ(h.editor->page()->width(), h.editor->scrollArea()->viewport()->width() - 48);
}

TEST(ScriptEditor, CommandsAreEnabledByFocusAndHistory) {
  struct Case {
    const char* focus;  // nullptr: an empty script
    bool up;
    bool down;
    bool element;
  };
  // The first element cannot go up and the last cannot go down. An empty script turns off the
  // commands that need an element, while find stays on.
  const Case cases[] = {{"h", false, true, true}, {"c", true, true, true}, {"d", true, false, true},
                        {nullptr, false, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.focus ? k.focus : "empty");
    EditorHarness h(k.focus ? threeElements() : textScript({}));
    if (k.focus) {
      h.controller.focusBlock(QString::fromUtf8(k.focus));
      // The focus was set behind the editor's back, so its buttons and menu entries have to be
      // brought up to date before they are read.
      h.editor->rebuild();
    }
    EXPECT_EQ(h.editor->toolbarButton(QStringLiteral("Move element up"))->isEnabled(), k.up);
    EXPECT_EQ(h.command("up")->isEnabled(), k.up);
    EXPECT_EQ(h.editor->toolbarButton(QStringLiteral("Move element down"))->isEnabled(), k.down);
    EXPECT_EQ(h.command("down")->isEnabled(), k.down);
    EXPECT_EQ(h.editor->toolbarButton(QStringLiteral("Delete current element"))->isEnabled(), k.element);
    EXPECT_EQ(h.editor->toolbarButton(QStringLiteral("Duplicate current element"))->isEnabled(), k.element);
    EXPECT_EQ(h.command("delete")->isEnabled(), k.element);
    EXPECT_EQ(h.command("duplicate")->isEnabled(), k.element);
    // Setting the focus takes no snapshot, so there is nothing to undo in any row.
    EXPECT_FALSE(h.command("undo")->isEnabled());
    EXPECT_TRUE(h.command("find")->isEnabled());
    EXPECT_EQ(h.command("find")->text(), QString::fromUtf8("Find in script  \u2318/Ctrl F"));
    EXPECT_EQ(h.command("delete")->text(), "Delete element  Ctrl Backspace");
  }
  EditorHarness h(threeElements());
  // Unlike a focus set on the controller, a command run through the editor refreshes the buttons
  // by itself and reports one change.
  h.command("duplicate")->trigger();
  EXPECT_TRUE(h.command("undo")->isEnabled());
  EXPECT_TRUE(h.editor->toolbarButton(QStringLiteral("Undo"))->isEnabled());
  EXPECT_EQ(h.changes, 1);
}

TEST(ScriptEditor, AddsElementsAfterTheFocusOrAtTheTop) {
  EditorHarness empty(textScript({}));
  EXPECT_TRUE(empty.editor->emptyLabel()->isVisible());
  EXPECT_EQ(empty.editor->emptyLabel()->text(), "Add a script element to begin writing.");
  // The menu offers stage types such as Act in a screenplay as well, so the positions used in
  // these tests hold whatever the profile.
  ASSERT_EQ(empty.editor->addElementMenu()->actions().size(), 12);
  EXPECT_EQ(empty.editor->addElementMenu()->actions()[8]->text(), "Act");
  empty.editor->addElementMenu()->actions()[1]->trigger();
  ASSERT_EQ(empty.controller.document().blocks().size(), 1u);
  EXPECT_EQ(empty.controller.document().blocks()[0].type(), T::action);
  EXPECT_FALSE(empty.editor->emptyLabel()->isVisible());

  EditorHarness h(textScript({{"a", T::action, "A"}, {"b", T::action, "B"}, {"c", T::action, "C"}, {"d", T::action, "D"}}));
  // The focus is on index 2, so the new shot must land at index 3 and push "d" to index 4.
  h.controller.focusBlock(QStringLiteral("c"));
  h.editor->addElementMenu()->actions()[6]->trigger();  // Shot
  ASSERT_EQ(h.controller.document().blocks().size(), 5u);
  EXPECT_EQ(h.controller.document().blocks()[3].type(), T::shot);
  EXPECT_EQ(h.controller.focusedIndex(), 3);
  // Keyboard focus follows later than the controller's focus. The field is looked up again on each
  // pass because it may not be built yet on the first.
  ASSERT_TRUE(pumpUntil([&] {
    ScriptBlockWidget* field = h.editor->fieldFor(*h.controller.focusedBlockId());
    return field && field->textField()->hasFocus();
  }));
}

TEST(ScriptEditor, KeysFollowTheEditorRules) {
  struct Case {
    const char* what;
    const char* focus;
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    bool consumed;
    QStringList ids;
    const char* focusAfter;
    T typeOfFocused;
  };
  const QStringList same{"h", "c", "d"};
  // Alt Down on the last element is consumed although nothing moves, so the key does not reach the
  // text field. The new elements follow the profile rules: dialogue after the character "c",
  // action after the dialogue "d". The id of the duplicate comes from the harness clock.
  const Case cases[] = {
      {"down wraps", "d", Qt::Key_Down, Qt::NoModifier, "", true, same, "h", T::sceneHeading},
      {"up wraps", "h", Qt::Key_Up, Qt::NoModifier, "", true, same, "d", T::dialogue},
      {"alt down on last", "d", Qt::Key_Down, Qt::AltModifier, "", true, same, "d", T::dialogue},
      {"alt up", "d", Qt::Key_Up, Qt::AltModifier, "", true, {"h", "d", "c"}, "d", T::dialogue},
      {"tab", "c", Qt::Key_Tab, Qt::NoModifier, "\t", true, same, "c", T::parenthetical},
      {"shift tab", "c", Qt::Key_Backtab, Qt::ShiftModifier, "", true, same, "c", T::action},
      {"command enter", "c", Qt::Key_Return, Qt::ControlModifier, "\r", true, {"h", "c", "c-next", "d"}, "c-next",
       T::dialogue},
      {"meta enter", "d", Qt::Key_Enter, Qt::MetaModifier, "\r", true, {"h", "c", "d", "d-next"}, "d-next", T::action},
      {"command d", "h", Qt::Key_D, Qt::ControlModifier, "\x04", true,
       {"h", "1700000000000001_duplicate", "c", "d"}, "1700000000000001_duplicate", T::sceneHeading},
      {"enter types a line break", "d", Qt::Key_Return, Qt::NoModifier, "\r", false, same, "d", T::dialogue},
      {"typed character", "d", Qt::Key_Q, Qt::NoModifier, "q", false, same, "d", T::dialogue},
      {"meta backspace", "d", Qt::Key_Backspace, Qt::MetaModifier, "\b", false, same, "d", T::dialogue},
      {"plain backspace", "d", Qt::Key_Backspace, Qt::NoModifier, "\b", false, same, "d", T::dialogue},
      {"page down", "d", Qt::Key_PageDown, Qt::NoModifier, "", false, same, "d", T::dialogue},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorHarness h(threeElements());
    h.controller.focusBlock(QString::fromUtf8(k.focus));
    h.editor->rebuild();
    const bool consumed = h.press(k.key, k.mods, QString::fromUtf8(k.text));
    // An event also counts as accepted when the text field itself takes the key, so the other rows
    // cannot assert false. There the unchanged ids, focus and type show that no editor command
    // ran.
    if (k.consumed) {
      EXPECT_TRUE(consumed);
    }
    EXPECT_EQ(idsOf(h.controller), k.ids);
    EXPECT_EQ(h.controller.focusedBlockId(), QString::fromUtf8(k.focusAfter));
    // The cast needs an index of 0 or more; it holds because every row leaves an element focused.
    EXPECT_EQ(h.controller.document().blocks()[std::size_t(h.controller.focusedIndex())].type(), k.typeOfFocused);
    // This matters most for the two Backspace rows: Ctrl Backspace opens the delete dialog, and
    // neither plain nor Meta Backspace may do so.
    EXPECT_EQ(h.topDialog(), nullptr);
  }
}

TEST(ScriptEditor, EnterAtTheEndOfAHeadingStartsTheNextElement) {
  struct Case {
    const char* what;
    const char* focus;
    int caret;  // -1: at the end
    bool consumed;
    QStringList ids;
    const char* headingText;
  };
  // Position 4 lies just after "INT.", so Enter there splits the text. Type and caret must both
  // fit: a heading with the caret at its end starts a new element, whereas dialogue takes a line
  // break even at its end.
  const Case cases[] = {
      {"at the end of the heading", "h", -1, true, {"h", "h-next", "c", "d"}, "INT. MILL - DAY"},
      {"inside the heading: a line break", "h", 4, false, {"h", "c", "d"}, "INT. MILL - DAY"},
      {"at the end of dialogue: a line break", "d", -1, false, {"h", "c", "d"}, "INT. MILL - DAY"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EditorHarness h(threeElements());
    h.controller.focusBlock(QString::fromUtf8(k.focus));
    h.editor->rebuild();
    QTextEdit* field = h.editor->fieldFor(QString::fromUtf8(k.focus))->textField();
    QTextCursor cursor = field->textCursor();
    if (k.caret < 0) {
      cursor.movePosition(QTextCursor::End);
    } else {
      cursor.setPosition(k.caret);
    }
    // textCursor() returns a copy, so moving it has no effect on the field until it is set back.
    field->setTextCursor(cursor);
    const bool consumed = h.press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    if (k.consumed) {
      EXPECT_TRUE(consumed);
    }
    EXPECT_EQ(idsOf(h.controller), k.ids);
    if (k.consumed) {
      // The heading keeps its one line; the new element after it is action and has the focus.
      EXPECT_EQ(h.controller.document().blocks()[0].text(), QString::fromUtf8(k.headingText));
      EXPECT_EQ(h.controller.focusedBlockId(), QStringLiteral("h-next"));
      EXPECT_EQ(h.controller.document().blocks()[1].type(), T::action);
    } else {
      // The break has to reach the controller's document and not just the field on screen.
      EXPECT_TRUE(h.controller.document().blocks()[std::size_t(h.controller.focusedIndex())].text().contains(u'\n'));
    }
  }
}

// With no element there is no field, so the key goes to the editor itself. It is swallowed there
// and, unlike a typed character, does not start a first element.
TEST(ScriptEditor, CommandEnterWithoutFocusIsConsumedAndChangesNothing) {
  EditorHarness h(textScript({}));
  EXPECT_TRUE(h.press(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r")));
  EXPECT_TRUE(h.controller.document().blocks().empty());
  EXPECT_FALSE(h.controller.canUndo());
  EXPECT_EQ(h.changes, 0);
}

TEST(ScriptEditor, UndoRedoAndSaveKeys) {
  EditorHarness h(threeElements());
  h.controller.focusBlock(QStringLiteral("c"));
  h.press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_EQ(h.controller.document().blocks()[1].type(), T::parenthetical);
  EXPECT_TRUE(h.press(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_EQ(h.controller.document().blocks()[1].type(), T::character);
  EXPECT_TRUE(h.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(h.controller.document().blocks()[1].type(), T::parenthetical);
  EXPECT_TRUE(h.press(Qt::Key_S, Qt::ControlModifier));
  EXPECT_EQ(h.saves, 1);
  // Tab, undo and redo each report a change; saving does not.
  EXPECT_EQ(h.changes, 3);
}

// Qt offers a key to the focused widget as a ShortcutOverride event before it runs a matching
// shortcut. The editor has to claim its command keys at that point, or the window's Ctrl+S would
// fire and the editor would never see the key.
TEST(ScriptEditor, CommandKeysWinOverShortcutsOfTheWindow) {
  EditorHarness h(threeElements());
  int windowSaves = 0;
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &h.window);
  // This context makes the shortcut apply wherever the focus is in the application, so it really
  // competes with the editor's own key.
  shortcut->setContext(Qt::ApplicationShortcut);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++windowSaves; });
  QTextEdit* heading = h.editor->fieldFor(QStringLiteral("h"))->textField();
  // A key sent through the window goes to whichever widget has the focus, so the field must have
  // it first.
  ASSERT_TRUE(pumpUntil([&] { return heading->hasFocus(); }));
  // Through the window, as a real key press travels, so the shortcut map sees it first.
  QTest::keyClick(h.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(h.saves, 1);
  EXPECT_EQ(windowSaves, 0);
}

TEST(ScriptEditor, TypingGoesToTheControllerAndCapitalsFollow) {
  EditorHarness h(textScript({{"h", T::sceneHeading, ""}, {"d", T::dialogue, ""}}));
  ASSERT_TRUE(pumpUntil([&] { return h.editor->fieldFor(QStringLiteral("h"))->textField()->hasFocus(); }));
  QTest::keyClicks(h.editor->fieldFor(QStringLiteral("h"))->textField(), QStringLiteral("int. barn"));
  QTextEdit* heading = h.editor->fieldFor(QStringLiteral("h"))->textField();
  EXPECT_EQ(heading->toPlainText(), "INT. BARN");
  // "int. barn" has nine characters. Putting the text into capitals must leave the caret at the
  // end, or the next letter would land in the wrong place.
  EXPECT_EQ(heading->textCursor().position(), 9);
  // The field sends what it shows with the next edit; the last letter is stored as typed.
  EXPECT_EQ(h.controller.document().blocks()[0].text(), "INT. BARn");
  // Every typed character is reported by itself, which gives at least nine changes.
  EXPECT_GE(h.changes, 9);

  h.press(Qt::Key_Down);
  // The Down key moves the controller's focus at once, but the field gets the keyboard a little
  // later.
  ASSERT_TRUE(pumpUntil([&] { return h.editor->fieldFor(QStringLiteral("d"))->textField()->hasFocus(); }));
  QTest::keyClicks(h.editor->fieldFor(QStringLiteral("d"))->textField(), QStringLiteral("Hi there"));
  EXPECT_EQ(h.controller.document().blocks()[1].text(), "Hi there");
  // One undo step per text change.
  h.press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(h.controller.document().blocks()[1].text(), "Hi ther");
  // Undo works on the document, so the field has to be refreshed from it too; otherwise the next
  // keystroke would send the old text back.
  EXPECT_EQ(h.editor->fieldFor(QStringLiteral("d"))->textField()->toPlainText(), "Hi ther");
}

TEST(ScriptEditor, TypingIntoAnEmptyScriptStartsItsFirstElement) {
  for (auto profile : {ScriptFormatProfile::screen, ScriptFormatProfile::stage}) {
    SCOPED_TRACE(toString(profile).toStdString());
    EditorHarness h(ScriptDocument(profile, {}));
    EXPECT_TRUE(h.editor->emptyLabel()->isVisible());
    // There is no field yet, so the editor itself must take the first keystroke.
    h.editor->setFocus();
    QTest::keyClicks(h.editor, QStringLiteral("e"));
    ASSERT_EQ(h.controller.document().blocks().size(), 1u);
    // This refers to a block inside the document, so its type and id are read before the next
    // keystrokes change that document.
    const ScriptBlock& first = h.controller.document().blocks()[0];
    // A first element has nothing before it to decide its type, so it takes the first type of the
    // profile's cycle.
    EXPECT_EQ(first.type(), ScriptProfileRules::forProfile(profile).cycle().front());
    ScriptBlockWidget* field = h.editor->fieldFor(first.id());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return field->textField()->hasFocus(); }));
    // The rest of the word is typed into the new field. The result is "ext. dock" only if the
    // caret stands after the "e" that started the element.
    QTest::keyClicks(field->textField(), QStringLiteral("xt. dock"));
    // Compared in lower case, because the field may show capitals for some element types.
    EXPECT_EQ(field->textField()->toPlainText().toLower(), "ext. dock");
    EXPECT_FALSE(h.editor->emptyLabel()->isVisible());
  }
  // Keys that type nothing leave an empty script empty.
  EditorHarness h(ScriptDocument(ScriptFormatProfile::screen, {}));
  // Down and a bare Shift carry no text, which sets them apart from the "e" above.
  h.press(Qt::Key_Down);
  h.press(Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(h.controller.document().blocks().empty());
}

TEST(ScriptEditor, TypingRecountsThePagesOnceTheAuthorPauses) {
  // 55 full lines: one page; two more characters at the end make a 56th line.
  QStringList words;
  // Two words of 60 letters and a space do not fit on one line, so each word fills a line and the
  // count is easy to foresee.
  for (int i = 0; i < 55; ++i) words << QString(60, QChar(u'a' + i % 26));
  EditorHarness h(ScriptDocument(ScriptFormatProfile::screen, {ScriptBlock("a", T::action, words.join(u' '))}));
  EXPECT_EQ(h.editor->pageEstimateLabel()->text(), "1 page");
  h.editor->focusElement(QStringLiteral("a"));
  QTextEdit* field = h.editor->fieldFor(QStringLiteral("a"))->textField();
  ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
  field->moveCursor(QTextCursor::End);

  // These two characters already make the 56th line. The label still says one page, because the
  // recount waits for the pause to pass on the clock.
  QTest::keyClicks(field, QStringLiteral(" x"));
  ASSERT_TRUE(h.controller.document().blocks()[0].text().endsWith(u" x"));
  EXPECT_EQ(h.editor->pageEstimateLabel()->text(), "1 page");
  // Each keystroke starts the pause again.
  h.clock.advance(std::chrono::milliseconds(ScriptEditor::kEstimatePauseMillis - 100));
  QTest::keyClicks(field, QStringLiteral("y"));
  // Measured from the "y", the time now stands one millisecond short of the pause. The recount
  // must wait for the last millisecond, which shows that the "y" started the pause anew.
  h.clock.advance(std::chrono::milliseconds(ScriptEditor::kEstimatePauseMillis - 1));
  EXPECT_EQ(h.editor->pageEstimateLabel()->text(), "1 page");
  h.clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(h.editor->pageEstimateLabel()->text(), "2 pages");

  // A change that is not typing recounts at once.
  h.command("undo")->trigger();
  // Typing took one step per character, so the space, the "x" and the "y" need three undos before
  // the text is back to 55 lines.
  h.command("undo")->trigger();
  h.command("undo")->trigger();
  EXPECT_EQ(h.editor->pageEstimateLabel()->text(), "1 page");
}

TEST(ScriptEditor, DeleteAsksAndRemovesTheElementFocusedWhenAsked) {
  EditorHarness h(threeElements());
  h.controller.focusBlock(QStringLiteral("c"));
  h.editor->rebuild();
  EXPECT_TRUE(h.press(Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\b")));
  ASSERT_TRUE(pumpUntil([&] { return h.topDialog() != nullptr; }));
  auto* confirm = qobject_cast<ConfirmDeleteDialog*>(h.topDialog());
  ASSERT_NE(confirm, nullptr);
  // Moves the focus while the dialog is open. The answer must still remove "c", the element the
  // question was about, and not "d".
  h.controller.focusBlock(QStringLiteral("d"));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return h.controller.document().blocks().size() == 2; }));
  EXPECT_EQ(idsOf(h.controller), (QStringList{"h", "d"}));

  // The second round takes the other way out: after Cancel the dialog goes and the script stays as
  // it was.
  h.command("delete")->trigger();
  ASSERT_TRUE(pumpUntil([&] { return h.topDialog() != nullptr; }));
  qobject_cast<ConfirmDeleteDialog*>(h.topDialog())->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return h.topDialog() == nullptr; }));
  EXPECT_EQ(idsOf(h.controller), (QStringList{"h", "d"}));
}

TEST(ScriptEditor, FindListsMatchesAndFocusesTheChosenElement) {
  std::vector<ScriptBlock> blocks;
  // The filler makes the page much taller than the window, so the last elements start without
  // fields and have to be scrolled to. With the three below there are 83 elements.
  for (int i = 0; i < 80; ++i) {
    blocks.emplace_back(QStringLiteral("a%1").arg(i), T::action, QStringLiteral("Dust settles on shelf %1.").arg(i));
  }
  blocks.emplace_back(QStringLiteral("int"), T::sceneHeading, QStringLiteral("int. granary - night"));
  blocks.emplace_back(QStringLiteral("interior"), T::action, QStringLiteral("Interior of the loft."));
  blocks.emplace_back(QStringLiteral("blank"), T::action, QString());
  EditorHarness h(ScriptDocument(ScriptFormatProfile::screen, blocks));
  // Only the elements near the visible part of the page have fields.
  EXPECT_LT(h.editor->builtFieldCount(), 60);

  EXPECT_TRUE(h.press(Qt::Key_F, Qt::ControlModifier));
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ScriptFindDialog*>(h.topDialog()) != nullptr; }));
  auto* find = qobject_cast<ScriptFindDialog*>(h.topDialog());
  EXPECT_EQ(find->resultList()->count(), 83);
  // Blanks around the search text are ignored, so spaces alone count as no search and the whole
  // script is listed. An element without text still gets a row, with a placeholder, so it can be
  // chosen as well.
  find->searchField()->setText(QStringLiteral("   "));
  EXPECT_EQ(find->resultList()->count(), 83);
  EXPECT_TRUE(find->resultList()->item(82)->text().startsWith(QStringLiteral("(Empty element)")));
  // Trimmed and compared without regard to case, this finds "int. granary" and "Interior of the
  // loft." The second line of a row names the type of the element.
  find->searchField()->setText(QStringLiteral(" INT "));
  ASSERT_EQ(find->resultList()->count(), 2);
  EXPECT_TRUE(find->resultList()->item(1)->text().endsWith(QStringLiteral("\nAction")));
  find->searchField()->setText(QStringLiteral("zebra"));
  EXPECT_TRUE(find->resultList()->isHidden());
  EXPECT_EQ(find->emptyLabel()->text(), "No matching script elements.");
  find->searchField()->setText(QStringLiteral("int"));
  // Closes the dialog with the value stored in the second match, "interior", which tells the
  // editor which element to focus.
  find->closeWith(find->resultList()->item(1)->data(Qt::UserRole));

  ASSERT_TRUE(pumpUntil([&] { return h.controller.focusedBlockId() == QStringLiteral("interior"); }));
  EXPECT_EQ(h.topDialog(), nullptr);
  EXPECT_EQ(h.changes, 0);
  // The page scrolls on the injected clock until the element stands a quarter of the way down.
  ASSERT_TRUE(pumpUntil([&] {
    // The fake clock does not run by itself, so every pass adds 20 milliseconds to let the scroll
    // go on.
    h.clock.advance(std::chrono::milliseconds(20));
    ScriptBlockWidget* field = h.editor->fieldFor(QStringLiteral("interior"));
    if (!field) return false;
    const int shown = field->y() - h.editor->scrollArea()->verticalScrollBar()->value();
    const int bar = h.editor->scrollArea()->verticalScrollBar()->value();
    // One pixel is allowed for rounding. The element is the last but one, so the page may reach
    // its end before the element gets up to the quarter mark; a scroll bar at its maximum
    // therefore counts as arrived.
    return std::abs(shown - h.editor->scrollArea()->viewport()->height() / 4) <= 1 ||
           bar == h.editor->scrollArea()->verticalScrollBar()->maximum();
  }));
  ASSERT_TRUE(pumpUntil([&] { return h.editor->fieldFor(QStringLiteral("interior"))->textField()->hasFocus(); }));
}

TEST(ScriptEditor, CheckDialogCountsFindingsAndFocusesTheChosenOne) {
  // Zero findings has a wording of its own, and one takes the singular.
  EXPECT_EQ(ScriptCheckDialog::titleFor(0), "Script check passed");
  EXPECT_EQ(ScriptCheckDialog::titleFor(1), "1 script finding");
  EXPECT_EQ(ScriptCheckDialog::titleFor(2), "2 script findings");

  EditorHarness h(textScript({{"h", T::sceneHeading, "INT. MILL"}, {"c", T::character, "OSWIN"}, {"d", T::dialogue, "Hi."}}));
  EXPECT_NE(h.editor->checkIconColor(), ScriptEditor::kFindingColor);
  h.editor->addElementMenu()->actions()[11]->trigger();  // a song lyric has no place in a screenplay
  EXPECT_EQ(h.editor->checkIconColor(), ScriptEditor::kFindingColor);
  // The id is copied while the new lyric has the focus, since the focus is moved away next.
  const QString lyric = *h.controller.focusedBlockId();

  // Moves the focus off the lyric, so that choosing the finding has to bring it back.
  h.controller.focusBlock(QStringLiteral("h"));
  h.command("check")->trigger();
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<ScriptCheckDialog*>(h.topDialog()) != nullptr; }));
  auto* check = qobject_cast<ScriptCheckDialog*>(h.topDialog());
  ASSERT_NE(check->findingList(), nullptr);
  ASSERT_EQ(check->findingList()->count(), 1);
  EXPECT_TRUE(check->findingList()->item(0)->text().endsWith(QStringLiteral("\nno_fdx_mapping")));
  // Emitting the signal stands in for a click on the row and spares the test from working out its
  // position.
  emit check->findingList()->itemClicked(check->findingList()->item(0));
  ASSERT_TRUE(pumpUntil([&] { return h.controller.focusedBlockId() == lyric; }));
  EXPECT_EQ(h.topDialog(), nullptr);

  // Focus changes took no steps, so one undo removes the lyric itself, and with it the finding and
  // its colour.
  h.press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(h.editor->checkIconColor(), ScriptEditor::kFindingColor);
}

TEST(ScriptEditor, ClickingAnElementFocusesItWithoutReportingAChange) {
  EditorHarness h(threeElements());
  QTextEdit* dialogue = h.editor->fieldFor(QStringLiteral("d"))->textField();
  // A QTextEdit receives mouse events in its viewport, so the click is sent there and not to the
  // field.
  QTest::mouseClick(dialogue->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(h.controller.focusedBlockId(), QStringLiteral("d"));
  ASSERT_TRUE(pumpUntil([&] { return dialogue->hasFocus(); }));
  EXPECT_EQ(h.changes, 0);
  EXPECT_FALSE(h.controller.canUndo());
}

TEST(ScriptEditor, LabelsShowOnTheFocusedElementOnlyWhenWanted) {
  EditorHarness h(threeElements());
  h.controller.focusBlock(QStringLiteral("c"));
  h.editor->rebuild();
  EXPECT_TRUE(h.editor->fieldFor(QStringLiteral("c"))->labelRow()->isVisible());
  EXPECT_FALSE(h.editor->fieldFor(QStringLiteral("h"))->labelRow()->isVisible());
  // Switching labels off hides the row even on the focused element; with labels on, the others
  // stay without one.
  h.editor->setShowElementLabels(false);
  for (const char* id : {"h", "c", "d"}) EXPECT_FALSE(h.editor->fieldFor(QString::fromUtf8(id))->labelRow()->isVisible());

  h.editor->setShowElementLabels(true);
  QMenu* types = h.editor->fieldFor(QStringLiteral("c"))->typeMenuButton()->menu();
  ASSERT_EQ(types->actions().size(), 12);
  types->actions()[9]->trigger();  // Scene
  EXPECT_EQ(h.controller.document().blocks()[1].type(), T::scene);
  // Switching the labels off and on is a matter of display and is not reported, so the change of
  // type is the one change counted.
  EXPECT_EQ(h.changes, 1);
}

}  // namespace
}  // namespace qv
