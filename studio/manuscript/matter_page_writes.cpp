#include "studio/manuscript/matter_page_writes.h"

#include "studio/components/dialogs/entity/entity_seams.h"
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

}  // namespace

state::Override frontMatterWritesOverride() {
  return frontMatterWritesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<FrontMatterWrites> { return std::make_shared<StoredMatterPageWrites>(); });
}

}  // namespace qv
