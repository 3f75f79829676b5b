// The visual references panel against the local server in this process: a visual trait entered in the
// character sheet editor is stored with the sheet and is there again after a restart, in the card and
// in the editor.

#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/visual_trait.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/illustrations/visual_reference_editors.h"
#include "studio/illustrations/visual_references_panel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Opens the panel inside the studio window of the base fixture and finds the dialog that the panel
// raises there. Both helpers look at the current window, so they serve before and after a restart
// alike.
class VisualReferencesOnServer : public StudioOverLocalServer {
 protected:
  // The panel is created with the window as its parent. Its content arrives asynchronously, so
  // events are pumped until the add tile is visible; a click on it before that could miss.
  ReferenceListTab* openPanel(const Uuid& projectId) {
    auto* panel = new VisualReferencesPanel(ref(), projectId, window.get());
    panel->setGeometry(0, 0, 320, 760);
    panel->show();
    ReferenceListTab* tab = panel->currentTab();
    EXPECT_TRUE(pumpUntil([&] { return tab->addTile()->isVisible(); }));
    return tab;
  }
  // Gives null when no dialog is open and also when the top one is of another kind, since
  // qobject_cast passes null through. The waits below use it both for "has opened" and for "has
  // closed".
  CharacterSheetEditorDialog* editor() {
    return qobject_cast<CharacterSheetEditorDialog*>(DialogHost::of(window.get())->topDialog());
  }
};

TEST_F(VisualReferencesOnServer, ATraitEnteredInTheSheetEditorIsStoredAndComesBackAfterARestart) {
  // Read before the first restart; its id is then used in both runs of the studio.
  const Project project = currentProject();
  restart();
  ReferenceListTab* tab = openPanel(project.id);
  QTest::mouseClick(tab->addTile(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return editor() != nullptr; }));
  CharacterSheetEditorDialog* adding = editor();
  adding->line(QStringLiteral("Name"))->setText(QStringLiteral("Bramble Tock"));
  // A new sheet's editor starts with one trait row ready to fill in, which is why nothing has to
  // be added first.
  ASSERT_EQ(adding->traits().size(), 1u);
  adding->traits()[0].kind->setText(QStringLiteral("Coat"));
  adding->traits()[0].value->setText(QStringLiteral("patched blue wool"));
  adding->saveButton()->click();
  // Saving is done only when the dialog has gone and the card is there, so both are awaited before
  // the server is asked.
  ASSERT_TRUE(pumpUntil([&] { return editor() == nullptr && tab->cards().size() == 1; }));

  // Asks the server directly, so the checks that follow see what was stored and not what the panel
  // holds in memory.
  const std::vector<CharacterSheet> stored = await(client().illustration.listCharacterSheets(project.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().name, QStringLiteral("Bramble Tock"));
  ASSERT_TRUE(stored.front().traits.has_value());
  ASSERT_EQ(stored.front().traits->size(), 1u);
  EXPECT_EQ(stored.front().traits->front().kind, QStringLiteral("Coat"));
  EXPECT_EQ(stored.front().traits->front().value, QStringLiteral("patched blue wool"));
  // The trait has to point back to the sheet it was saved with.
  EXPECT_EQ(stored.front().traits->front().characterSheetId, stored.front().id);

  // A new start of the studio reads the sheet from the server again.
  restart();
  tab = openPanel(project.id);
  ASSERT_TRUE(pumpUntil([&] { return tab->cards().size() == 1; }));
  // The card shows the name first and then the number of traits.
  EXPECT_EQ(ReferenceListTab::cardLines(tab->cards()[0]), (QStringList{"Bramble Tock", "1 trait(s)"}));
  ReferenceListTab::cardButton(tab->cards()[0], QStringLiteral("Edit sheet"))->click();
  ASSERT_TRUE(pumpUntil([&] { return editor() != nullptr; }));
  // One row again: the stored trait fills it, and no blank row is added when an existing sheet is
  // edited.
  ASSERT_EQ(editor()->traits().size(), 1u);
  EXPECT_EQ(editor()->traits()[0].kind->text(), QStringLiteral("Coat"));
  EXPECT_EQ(editor()->traits()[0].value->text(), QStringLiteral("patched blue wool"));
}

}  // namespace
}  // namespace qvtest
