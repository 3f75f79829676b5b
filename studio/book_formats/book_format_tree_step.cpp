/*
 * Connects the project tree to the format dialog: the registered function passes the tree's
 * anchor, state reference and book on, and its task is the dialog's own.
 */
#include "studio/book_formats/book_format_tree_step.h"

#include "studio/book_formats/book_format_dialog.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"

namespace qv {

namespace book_format_tree_step {
namespace {

QCoro::Task<void> format(TreeAnchor anchor, state::SharedRef ref, Book book) {
  return BookFormatDialog::show(anchor, std::move(ref), std::move(book));
}

}  // namespace
}  // namespace book_format_tree_step

void registerBookFormatTreeStep() { registerTreeBookFormat(book_format_tree_step::format); }

}  // namespace qv
