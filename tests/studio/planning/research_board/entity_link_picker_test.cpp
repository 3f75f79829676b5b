/*
 * Drives the entity link picker dialog over a project from the manuscript fixture: the text
 * without a project, the filtering while a query is typed, and the link that a clicked row yields.
 * The result is read through a handle taken from the dialog before the click.
 */
#include "studio/planning/research_board/entity_link_picker.h"

#include "tests/studio/providers/manuscript_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Section headings are items of the list too, so they appear among the rows.
QStringList rows(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

TEST(EntityLinkPicker, ListsTheLoadedProjectAndPicksARow) {
  ManuscriptFixture f;
  auto* withoutProject = new EntityLinkPickerDialog(f.ref());
  EXPECT_EQ(withoutProject->emptyLabel()->text(), QStringLiteral("No project loaded."));
  // Typing must not replace the message with the one for a search without results while no project
  // is loaded.
  withoutProject->searchField()->setText(QStringLiteral("arr"));
  EXPECT_EQ(withoutProject->emptyLabel()->text(), QStringLiteral("No project loaded."));
  delete withoutProject;

  f.loadProject();
  auto* dialog = new EntityLinkPickerDialog(f.ref());
  const auto picked = dialog->picked();
  dialog->searchField()->setText(QStringLiteral("ARRIV"));
  ASSERT_EQ(rows(dialog->list()).size(), 2);
  EXPECT_EQ(rows(dialog->list()).at(0), QStringLiteral("MANUSCRIPT"));
  EXPECT_TRUE(rows(dialog->list()).at(1).endsWith(QStringLiteral("Arrival")));
  dialog->searchField()->setText(QStringLiteral("Nowhere Else"));
  EXPECT_TRUE(dialog->list()->isHidden());
  EXPECT_EQ(dialog->emptyLabel()->text(), QStringLiteral("No results for \"Nowhere Else\"."));
  dialog->searchField()->setText(QStringLiteral("arriv"));
  // Row 0 is the heading, so the scene is row 1. Emitting the signal directly stands for the
  // user's click.
  dialog->list()->itemClicked(dialog->list()->item(1));
  ASSERT_TRUE(*picked);
  EXPECT_EQ((*picked)->entityKind, QStringLiteral("scene"));
  EXPECT_EQ((*picked)->entityId, kSceneId.toString());
  EXPECT_EQ((*picked)->entityTitle, QStringLiteral("Arrival"));
}

}  // namespace
}  // namespace qv::test
