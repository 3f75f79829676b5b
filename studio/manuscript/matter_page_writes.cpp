/*
 * Routes the creation, update and deletion of matter pages to the manuscript stores. Creation and
 * update go through an object served by a provider override, while deletion is a plain coroutine
 * registered with the project tree. The page and title are taken by value, so a suspended task
 * never depends on the caller's copies.
 */
#include "studio/manuscript/matter_page_writes.h"

#include "platform/core/errors.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/providers/manuscript_stores.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

class StoredMatterPageWrites final : public FrontMatterWrites {
 public:
  QCoro::Task<FrontMatterPage> createPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) override {
    return FrontMatterActions::createPage(ref, std::move(page), std::move(bookTitle));
  }
  QCoro::Task<FrontMatterPage> updatePage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) override {
    return FrontMatterActions::updatePage(ref, std::move(page), std::move(bookTitle));
  }
};

// Turns the store's yes-or-no answer into success or an exception, since a task without a result
// has no other way to report a refusal. Errors the store throws pass through unchanged.
QCoro::Task<void> deleteMatterPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  auto deleting = FrontMatterActions::deletePage(ref, std::move(page), std::move(bookTitle));
  const bool deleted = co_await std::move(deleting);
  if (!deleted) throw Error(QStringLiteral("The server did not delete the page."));
}

}  // namespace

state::Override frontMatterWritesOverride() {
  return frontMatterWritesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<FrontMatterWrites> { return std::make_shared<StoredMatterPageWrites>(); });
}

void registerMatterPageTreeSteps() { registerTreeMatterPageDeletion(deleteMatterPage); }

}  // namespace qv
