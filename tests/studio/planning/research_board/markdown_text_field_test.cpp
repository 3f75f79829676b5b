/*
 * Runs the Markdown field and the note body as real widgets in a shown window. Both switch between
 * a rendered view and a plain text editor, and pass each edit on through onChanged. Edits arrive
 * three ways: a tap on a rendered checkbox, typing, and the format buttons. Showing, focus and
 * layout settle in the event loop, so the tests pump it before they look.
 */
#include "studio/components/markdown/markdown_note_body.h"

#include "tests/support/await_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::pumpUntil;

TEST(MarkdownTextField, RendersUntilTappedAndReturnsWhenFocusLeaves) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new MarkdownTextField("Backstory", "- [ ] born at sea\n- [x] raised ashore", Qt::black,
                                      "Click to add backstory…", &window);
  auto* elsewhere = new QLineEdit(&window);
  layout->addWidget(field);
  layout->addWidget(elsewhere);
  QStringList reported;
  field->onChanged = [&](const QString& text) { reported << text; };
  window.show();
  EXPECT_NEAR(field->minimumBoxHeight(), 115.2, 1e-9);
  EXPECT_FALSE(field->isEditing());

  // A checkbox reports the new text without starting to edit; the editor follows with its cursor
  // at the end.
  MarkdownRenderView* rendered = field->body()->renderView();
  // Checkbox rectangles are empty until the text is laid out, and tapping an empty one would miss.
  ASSERT_TRUE(pumpUntil([&] { return rendered->isVisible() && !rendered->checkboxRect(1).isEmpty(); }));
  rendered->tapAt(rendered->checkboxRect(1).center());
  ASSERT_EQ(reported, QStringList{"- [ ] born at sea\n- [ ] raised ashore"});
  EXPECT_FALSE(field->isEditing());
  QPlainTextEdit* editor = field->body()->editor();
  EXPECT_EQ(editor->toPlainText(), reported.back());
  EXPECT_EQ(editor->textCursor().position(), reported.back().size());

  rendered->tapAt(QPointF(rendered->width() - 2, 2));  // not a checkbox
  ASSERT_TRUE(pumpUntil([&] { return field->isEditing() && editor->hasFocus(); }));
  // Puts the cursor at the end wherever the tap left it, so the typed words follow the last line.
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, " for **good**");
  elsewhere->setFocus();
  ASSERT_TRUE(pumpUntil([&] { return !field->isEditing(); }));
  EXPECT_EQ(field->markdown(), "- [ ] born at sea\n- [ ] raised ashore for **good**");
  EXPECT_EQ(field->markdown(), reported.back());
  EXPECT_TRUE(rendered->document()->toPlainText().endsWith("raised ashore for good"))
      << "the rendered side shows what was typed: " << rendered->document()->toPlainText().toStdString();
}

TEST(MarkdownNoteBody, TheBarEditsWithoutTakingTheFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* body = new MarkdownNoteBody({Qt::white, 14, 14, "Empty note", 1}, &window);
  layout->addWidget(body);
  QStringList reported;
  body->onChanged = [&](const QString& text) { reported << text; };
  // Blanks and line ends alone count as empty, so the placeholder shows.
  body->setText("   \n ");
  window.show();
  EXPECT_TRUE(body->placeholderLabel()->isVisible());
  body->setText("clue");
  body->setEditing(true);
  ASSERT_TRUE(pumpUntil([&] { return body->editor()->hasFocus(); }));
  QTextCursor cursor = body->editor()->textCursor();
  cursor.setPosition(0);
  // KeepAnchor leaves the anchor at 0, which selects the four letters of clue.
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  body->editor()->setTextCursor(cursor);
  // Editing in the field ends when the focus leaves, so a button that took the focus would close
  // the editor it is meant to act on.
  for (const char* name : {"bold", "italic", "heading", "bullet", "checklist"}) {
    EXPECT_EQ(body->formatButton(name)->focusPolicy(), Qt::NoFocus) << name;
  }
  QTest::mouseClick(body->formatButton("bold"), Qt::LeftButton);
  EXPECT_EQ(reported.back(), QStringLiteral("**clue**"));
  EXPECT_EQ(body->editor()->textCursor().position(), 8);
  QTest::mouseClick(body->formatButton("checklist"), Qt::LeftButton);
  EXPECT_EQ(reported.back(), QStringLiteral("- [ ] **clue**"));
  EXPECT_TRUE(body->editor()->hasFocus());
  EXPECT_TRUE(body->isEditing());
}

}  // namespace
}  // namespace qv
