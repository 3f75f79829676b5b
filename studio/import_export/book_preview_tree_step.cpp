/*
 * Connects the project tree's book Preview to the preview screen, by registering a function that
 * passes its anchor, state, book and draft on and returns the screen's task.
 */
#include "studio/import_export/book_preview_tree_step.h"

#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/import_export/book_preview_screen.h"

namespace qv {

namespace book_preview_tree_step {
namespace {

QCoro::Task<void> preview(TreeAnchor anchor, state::SharedRef ref, Book book, Draft draft) {
  return BookPreviewScreen::show(anchor, std::move(ref), std::move(book), std::move(draft));
}

}  // namespace
}  // namespace book_preview_tree_step

void registerBookPreviewTreeStep() { registerTreeBookPreview(book_preview_tree_step::preview); }

}  // namespace qv
