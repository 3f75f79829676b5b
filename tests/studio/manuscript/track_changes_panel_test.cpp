// The Track Changes writing panel beside a scene whose stored text carries tracked marks.

#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/track_changes_panel.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::pumpUntil;

// Writes one insert operation by hand. The text goes into the JSON unescaped, so it must hold no
// quotes, backslashes or line breaks. A null mark gives no attributes, while an empty author still
// writes the mark with an empty value.
QString op(const QString& text, const char* mark = nullptr, const QString& author = {}) {
  QString json = QStringLiteral("{\"insert\":\"") + text + QLatin1Char('"');
  if (mark) json += QStringLiteral(",\"attributes\":{\"%1\":\"%2\"}").arg(QString::fromLatin1(mark), author);
  return json + QLatin1Char('}');
}

// Adds the newline a Quill document ends with. The list needs at least one operation, or the array
// would begin with a comma.
QString doc(const QStringList& ops) { return QLatin1Char('[') + ops.join(QLatin1Char(',')) + QStringLiteral(",{\"insert\":\"\\n\"}]"); }

struct TrackFixture : EditorFixture {
  DocumentEditor* editor = nullptr;
  std::unique_ptr<QWidget> window;
  TrackChangesPanel* panel = nullptr;

  // The text is stored first so that the editor loads it with its marks. Leaving out the scene or
  // the editor affects the panel alone; the scene is opened either way.
  void show(const QString& content, std::optional<Uuid> sceneId = kSceneId, bool withEditor = true) {
    tree.editElsewhere(kSceneId.toString(), content);
    editor = &openScene();
    window = std::make_unique<QWidget>();
    panel = new TrackChangesPanel(sceneId, std::make_shared<DirectEditorRef>(withEditor ? &editor->state() : nullptr),
                                  window.get());
    panel->resize(320, 600);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));  // the panel follows the editor from its first frame on
    flushEvents();
  }
  QString text() const { return plainText(editor->state().controllerFor(kSceneId)->delta()); }
};

// The text is trimmed, then cut at 80 UTF-16 units. In the last case the emoji takes units 79 and
// 80, counted from 0, so a cut at 80 would split its surrogate pair; the excerpt stops after 79
// units instead.
TEST(TrackChangesPanel, CutsExcerptsAndCountsChanges) {
  const struct {
    QString text;
    QString excerpt;
  } excerpts[] = {
      {" \n\t ", "(whitespace)"},
      {"  kept  ", "kept"},
      {QString(80, 'a'), QString(80, 'a')},
      {QString(81, 'a'), QString(80, 'a') + "\u2026"},
      {QString(79, 'a') + QString::fromUcs4(U"\U0001F600") + "b", QString(79, 'a') + "\u2026"},  // no half character
  };
  for (const auto& c : excerpts) EXPECT_EQ(trackedChangeExcerpt(c.text), c.excerpt) << c.text.toStdString();
  EXPECT_EQ(pendingChangesHeader(0), "0 pending changes");
  EXPECT_EQ(pendingChangesHeader(1), "1 pending change");
  EXPECT_EQ(pendingChangesHeader(2), "2 pending changes");
}

// Plain text between two marks separates them into two changes. An empty author leaves "Deleted by
// " with its trailing blank.
TEST(TrackChangesPanel, ListsTheSceneChangesWithTitlesAndTheAllButtonsOnlyWhenThereAreAny) {
  const struct {
    QString content;
    const char* header;
    QStringList titles;
  } cases[] = {
      {doc({op("One two three")}), "0 pending changes", {}},
      {doc({op("One "), op("two", "tracked-insert", "Ann")}), "1 pending change", {"Inserted by Ann"}},
      {doc({op("One "), op("two", "tracked-insert", "Ann"), op(" three"), op(" four", "tracked-delete", "")}),
       "2 pending changes",
       {"Inserted by Ann", "Deleted by "}},
  };
  for (const auto& c : cases) {
    TrackFixture f;
    f.show(c.content);
    ASSERT_TRUE(pumpUntil([&] { return f.panel->headerText() == c.header; })) << f.panel->headerText().toStdString();
    QStringList titles;
    for (TrackedChangeItem* item : f.panel->items()) titles << item->title();
    EXPECT_EQ(titles, c.titles);
    const bool any = !c.titles.isEmpty();
    // Without changes the buttons do not exist at all, so callers have to test for null.
    EXPECT_EQ(f.panel->acceptAllButton() != nullptr, any);
    EXPECT_EQ(f.panel->rejectAllButton() != nullptr, any);
    EXPECT_EQ(f.panel->placeholderText(), any ? QString() : QStringLiteral("No pending changes in this scene."));
    for (TrackedChangeItem* item : f.panel->items())
      EXPECT_EQ(item->color(), DocumentEditorState::authorColor(item->change().author));
  }
  EXPECT_EQ(DocumentEditorState::authorColor(QString()), QColor::fromRgba(0xFF2E7D32));
}

TEST(TrackChangesPanel, AcceptAndRejectActOnTheEditorAndTheListFollows) {
  TrackFixture f;
  f.show(doc({op("Kept "), op("cut", "tracked-delete", "Ann"), op(" and "), op("gone", "tracked-delete", "Ann"),
              op(" end")}));
  ASSERT_TRUE(pumpUntil([&] { return f.panel->items().size() == 2; }))
      << f.panel->headerText().toStdString() << " / " << f.text().toStdString();

  // Accepting a deletion removes the item and the text.
  f.panel->items()[0]->acceptButton()->click();
  // Waiting for the header lets the list catch up; the items are then fetched again instead of
  // being kept across the click.
  ASSERT_TRUE(pumpUntil([&] { return f.panel->headerText() == "1 pending change"; }))
      << f.panel->headerText().toStdString() << " / " << f.text().toStdString();
  // Two blanks remain, the one before and the one after the removed word.
  EXPECT_EQ(f.text(), "Kept  and gone end\n");
  EXPECT_EQ(f.panel->items()[0]->excerpt(), "\"gone\"");
  EXPECT_TRUE(f.panel->items()[0]->findChild<QLabel*>("trackedChangeExcerpt")->font().strikeOut());

  // Rejecting one keeps the text, unmarked.
  f.panel->items()[0]->rejectButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->headerText() == "0 pending changes"; }));
  EXPECT_EQ(f.text(), "Kept  and gone end\n");
  // Both pending changes are gone now, one by removal of its text and the other by removal of its
  // mark.
  EXPECT_TRUE(f.editor->state().getTrackedChanges(kSceneId).empty());
}

TEST(TrackChangesPanel, RejectAllDeletesEveryInsertionWithoutAsking) {
  TrackFixture f;
  f.show(doc({op("Base"), op(" one", "tracked-insert", "Ann"), op(" mid"), op(" two", "tracked-insert", "Bo")}));
  ASSERT_TRUE(pumpUntil([&] { return f.panel->headerText() == "2 pending changes"; }))
      << f.panel->headerText().toStdString() << " / " << f.text().toStdString();
  // The very next step waits for the result, with no dialog answered in between.
  f.panel->rejectAllButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->headerText() == "0 pending changes"; }))
      << f.panel->headerText().toStdString() << " / " << f.text().toStdString();
  // Both authors' insertions go, and the plain runs "Base" and " mid" close up.
  EXPECT_EQ(f.text(), "Base mid\n");
  EXPECT_EQ(f.panel->rejectAllButton(), nullptr);
}

TEST(TrackChangesPanel, WithoutSceneOrEditorShowsOnlyThePlaceholder) {
  // One flag drives both cases: false gives an editor but no scene, true a scene but no editor.
  // The stored text carries a mark, so a panel that overlooked either gap would have a change to
  // list.
  for (bool scene : {false, true}) {
    TrackFixture f;
    f.show(doc({op("x", "tracked-insert", "Ann")}), scene ? std::optional<Uuid>(kSceneId) : std::nullopt, !scene);
    EXPECT_EQ(f.panel->placeholderText(), "Select a scene to view tracked changes.");
    EXPECT_TRUE(f.panel->headerText().isEmpty());
    EXPECT_EQ(f.panel->acceptAllButton(), nullptr);
  }
}

}  // namespace
}  // namespace qv::test
