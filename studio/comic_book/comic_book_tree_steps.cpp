/*
 * Registers with the project tree a step that shows the new comic book dialog at the given anchor
 * and turns its outcome into the tree's optional created item.
 */
#include "studio/comic_book/comic_book_tree_steps.h"

#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"

namespace qv {

namespace comic_book_tree_steps {
namespace {

QCoro::Task<std::optional<TreeCreatedItem>> create(TreeAnchor anchor, state::SharedRef ref, Uuid projectId) {
  return treeItemCreatedBy(NewComicBookDialog::show(anchor, ref, projectId));
}

}  // namespace
}  // namespace comic_book_tree_steps

void registerComicBookTreeSteps() { registerTreeComicBooks({comic_book_tree_steps::create}); }

}  // namespace qv
