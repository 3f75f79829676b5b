/*
 * Connects the project tree to picture books by registering three steps: a dialog that creates a
 * book, and two page edits passed straight on to PictureBookActions.
 */
#include "studio/picture_book/picture_book_tree_steps.h"

#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/providers/picture_book_actions.h"

namespace qv {

namespace picture_book_tree_steps {
namespace {

QCoro::Task<std::optional<TreeCreatedItem>> create(TreeAnchor anchor, state::SharedRef ref, Uuid projectId) {
  return treeItemCreatedBy(NewPictureBookDialog::show(anchor, ref, projectId));
}

QCoro::Task<Uuid> addPage(state::SharedRef ref, Uuid pictureBookId) {
  return PictureBookActions::appendPage(ref, pictureBookId);
}

QCoro::Task<std::optional<std::optional<Uuid>>> deletePage(state::SharedRef ref, Uuid pictureBookId, Uuid pageId) {
  return PictureBookActions::removePage(ref, pictureBookId, pageId);
}

}  // namespace
}  // namespace picture_book_tree_steps

void registerPictureBookTreeSteps() {
  using namespace picture_book_tree_steps;
  // The steps are passed by position, so their order must match what registerTreePictureBooks
  // expects: create, add a page, remove a page.
  registerTreePictureBooks({create, addPage, deletePage});
}

}  // namespace qv
