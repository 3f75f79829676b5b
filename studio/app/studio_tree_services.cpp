#include "studio/app/studio_tree_services.h"

#include "platform/core/errors.h"
#include "studio/providers/manuscript_stores.h"

namespace qv {

QCoro::Task<void> StudioTreeServices::deleteMatterPage(state::Ref& ref, FrontMatterPage page, QString bookTitle) {
  const bool deleted = co_await FrontMatterActions::deletePage(ref, std::move(page), std::move(bookTitle));
  if (!deleted) throw Error(QStringLiteral("The server did not delete the page."));
}

state::Override studioTreeServicesOverride() {
  return projectTreeServicesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<ProjectTreeServices> { return std::make_shared<StudioTreeServices>(); });
}

}  // namespace qv
