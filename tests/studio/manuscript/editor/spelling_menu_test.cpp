// The page's right-click menu: on a misspelled word the suggestions lead the editor's own entries and
// replace the word; elsewhere the editor's own menu opens.

#include "platform/richtext/document_text.h"
#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/spell_check_providers.h"
#include "studio/services/spell_check_service.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Opens the editor's context menu with real events and checks its entries and what picking one
// does to the text. The fixture writes a small word list, puts a spell check service over it into
// the provider overrides and restarts, so the suggestions come from known words. The tests then
// type a misspelling, mark its range by hand, right-click inside it and read the menu through
// texts(), which shows a separator as a dash.
struct SpellingMenuFixture : EditorFixture {
  QTemporaryDir words;
  SpellingMenuFixture() {
    QFile list(words.filePath(QStringLiteral("en_words.txt")));
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("one\ntwo\nthree\nthe\nten\ntea\nkeeper\n");
    // Closing flushes the words to disk; the checker below gets only the file's name.
    list.close();
    auto service = std::make_shared<SpellCheckService>(
        std::make_shared<DictionarySpellChecker>(list.fileName(), &prefs), nullptr);
    extraOverrides = {spellCheckServiceProvider.overrideWithValue(service)};
    restart();
  }

  // Right-clicks the scene's page at a character and waits for the menu.
  QMenu* rightClick(DocumentEditor& e, int offset) {
    RichTextEditor& page = *e.state().controllerFor(kSceneId);
    page.setSelection({offset, offset});
    const QPoint at = page.cursorRect().center();
    // The caret goes back to the start before the click, so the menu has to find the word from the
    // click's position and not from the caret.
    page.setSelection({0, 0});
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, page.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(page.viewport(), &click);
    pumpUntil([&] { return e.contextMenu() != nullptr; });
    return e.contextMenu();
  }
};

QStringList texts(const QMenu* menu) {
  QStringList out;
  for (const QAction* action : menu->actions()) out << (action->isSeparator() ? QStringLiteral("—") : action->text());
  return out;
}

TEST(SpellingMenu, AMisspelledWordOffersItsSuggestionsFirstAndOneReplacesIt) {
  SpellingMenuFixture f;
  DocumentEditor& e = f.openScene();
  EditorFixture::type(e, kSceneId, QStringLiteral(" teh"));
  RichTextEditor& page = *e.state().controllerFor(kSceneId);
  // "One two three" fills offsets 0 to 12 and the typed space is at 13, so "teh" covers 14 to 16
  // and the click at 15 falls inside it.
  page.setSpellingRanges({{14, 3}});

  QMenu* menu = f.rightClick(e, 15);
  ASSERT_NE(menu, nullptr);
  const QStringList entries = texts(menu);
  ASSERT_GE(entries.size(), 3);
  EXPECT_EQ(entries.front(), QStringLiteral("the")) << entries.join(", ").toStdString();
  EXPECT_LE(entries.indexOf(QStringLiteral("—")), 5) << "at most five suggestions";
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const QString& t) { return t.contains(QStringLiteral("Copy")); }))
      << "the editor's own entries follow";
  menu->actions().front()->trigger();
  EXPECT_EQ(plainText(page.delta()), QStringLiteral("One two three the\n"));
  menu->close();
  // rightClick() waits only for a menu to exist, so a second click made before the first menu is
  // gone would get the old one back.
  ASSERT_TRUE(pumpUntil([&] { return e.contextMenu() == nullptr; }));

  // Elsewhere the editor's own menu opens, without suggestions.
  menu = f.rightClick(e, 1);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(texts(menu).contains(QStringLiteral("the")));
  menu->close();
}

TEST(SpellingMenu, ASuggestionTakesTheCaseOfTheWordItReplaces) {
  struct Case {
    const char* word;
    const char* suggestion;
    const char* shown;
  };
  // A capital first letter or a word all in capitals carries over, while an odd mix such as "tEh"
  // leaves the suggestion as it is. The single letter "I" gives "A", an apostrophe in front of
  // "Teh" does not hide its capital, and "keeper's" gains only its first capital.
  const Case cases[] = {
      {"teh", "the", "the"},          {"Teh", "the", "The"},         {"TEH", "the", "THE"},
      {"tEh", "the", "the"},          {"I", "a", "A"},               {"\u00c9tait", "\u00e9tait", "\u00c9tait"},
      {"'Teh", "the", "The"},          {"Keeprs", "keeper's", "Keeper's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(DocumentEditor::inCaseOf(QString::fromUtf8(c.word), QString::fromUtf8(c.suggestion)), QString::fromUtf8(c.shown));
  }

  // In the menu: a capitalised word at the start of a sentence is replaced by a capitalised word.
  SpellingMenuFixture f;
  DocumentEditor& e = f.openScene();
  EditorFixture::type(e, kSceneId, QStringLiteral(" Teh"));
  RichTextEditor& page = *e.state().controllerFor(kSceneId);
  page.setSpellingRanges({{14, 3}});
  QMenu* menu = f.rightClick(e, 15);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(texts(menu).front(), QStringLiteral("The"));
  menu->actions().front()->trigger();
  EXPECT_EQ(plainText(page.delta()), QStringLiteral("One two three The\n"));
  menu->close();
}

}  // namespace
}  // namespace qv::test
