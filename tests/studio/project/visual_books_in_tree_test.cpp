// Comic books, picture books and scripts made through the tree's own New entries against the local
// server in this process: the new item's tab opens under the title the author typed, and once that tab
// is gone the item is still in the tree, after a restart too, and opens again from its row.

#include "tests/studio/project/studio_over_local_server.h"

#include "studio/comic_book/comic_book_tree_steps.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/screenplay_dialogs.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/picture_book/picture_book_tree_steps.h"
#include "studio/project/project_tree_commands.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/workspace_tree.h"
#include "studio/screenplay/screenplay_actions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// The tree column of the studio's window over the local server.
class VisualBooksInTree : public StudioOverLocalServer {
 protected:
  const TreeServicesScope areas;  // the registrations below go when the test does
  WorkspaceTree* tree = nullptr;

  void SetUp() override {
    StudioOverLocalServer::SetUp();
    registerComicBookTreeSteps();
    registerPictureBookTreeSteps();
  }

  // A fresh state and tree, as after a restart; true once the tree shows the project.
  bool start() {
    restart({screenplayWritesOverride()});
    auto* layout = new QVBoxLayout(window.get());
    tree = new WorkspaceTree(ref(), window.get());
    layout->addWidget(tree);
    return pumpUntil([&] { return tree->model(TreeSection::books)->rowCount() > 0; });
  }

  QModelIndex rowOf(const Uuid& id) const { return tree->model(TreeSection::books)->indexForKey(id.toString()); }

  void run(const QString& label) {
    for (const TreeMenuEntry& entry : tree->commands().sectionCreateEntries(TreeSection::books))
      if (entry.label == label) return entry.action();
    ADD_FAILURE() << "no entry " << label.toStdString();
  }

  // Types the title into the New dialog on screen and creates the item.
  bool create(const QString& title) {
    EntityDialog* dialog = nullptr;
    if (!pumpUntil([&] { return (dialog = qobject_cast<EntityDialog*>(DialogHost::of(window.get())->topDialog())); }))
      return false;
    EntityTextField* field = nullptr;
    if (auto* book = qobject_cast<VisualBookDialog*>(dialog)) field = book->titleField();
    if (auto* script = qobject_cast<NewScreenplayDialog*>(dialog)) field = script->titleField();
    if (!field) return false;
    field->edit()->setText(title);
    dialog->primaryButton()->click();
    return true;
  }
};

TEST_F(VisualBooksInTree, ANewItemOpensUnderItsTitleAndStaysInTheTreeOnceItsTabIsGone) {
  struct Case {
    const char* entry;
    ProjectType projectType;
    const char* title;
    WSKind kind;
    const char* tabKind;  // the opened tab's id starts with it
  };
  const Case cases[] = {
      {"New Comic Book", ProjectType::fiction, "The Lamplighter's Gulls", WSKind::comicBook, "comicBook:"},
      {"New Picture Book", ProjectType::fiction, "Moss Counts the Stars Tonight", WSKind::pictureBook, "pictureBook:"},
      {"New Screenplay", ProjectType::screenplay, "Low Tide at Fennel Quay", WSKind::screenplayDocument,
       "screenplayDocument:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    currentProject(c.projectType);
    ASSERT_TRUE(start());
    opener->log.clear();
    run(QString::fromLatin1(c.entry));
    ASSERT_TRUE(create(QString::fromUtf8(c.title)));
    ASSERT_TRUE(pumpUntil([&] { return !opener->log.isEmpty(); }));
    // "open <kind>:<id> <title>": the title the author typed, whole.
    const QString opened = opener->log.first();
    const QString prefix = QStringLiteral("open ") + QString::fromLatin1(c.tabKind);
    ASSERT_TRUE(opened.startsWith(prefix)) << opened.toStdString();
    const Uuid id = Uuid::parse(opened.mid(prefix.size(), 36));
    EXPECT_EQ(opened.mid(prefix.size() + 37), QString::fromUtf8(c.title));

    // The tab is closed (the recorder keeps none open): the row is the way back to the item.
    ASSERT_TRUE(pumpUntil([&] { return rowOf(id).isValid(); })) << "the new item is not in the tree";
    const WSNode* row = tree->model(TreeSection::books)->payload(rowOf(id));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, c.kind);
    EXPECT_EQ(row->title, QString::fromUtf8(c.title));

    ASSERT_TRUE(start());
    ASSERT_TRUE(pumpUntil([&] { return rowOf(id).isValid(); })) << "gone after a restart";
    opener->log.clear();
    tree->doubleTap(TreeSection::books, rowOf(id));
    EXPECT_EQ(opener->log, QStringList{opened});
  }
}

}  // namespace
}  // namespace qvtest
