/*
 * Builds the prose cover service that the overridden workflow provider hands out. The factory
 * reads the client, the downloader, the clock and the image loader once, through its own ref. The
 * callbacks given to the backend use the root ref and read the formats and the pen name at each
 * call, so the backend gets current values without being rebuilt.
 */
#include "studio/prose_cover/prose_cover_workflow.h"

#include "export/format/folder_font_loader.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/prose_cover/default_prose_cover_backend.h"
#include "studio/prose_cover/prose_cover_service.h"
#include "studio/providers/book_formats_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/assets_directory.h"

#include "platform/async/clock.h"
#include "platform/state/ref.h"

namespace qv {

state::Override proseCoverWorkflowOverride() {
  return proseCoverWorkflowProvider.overrideWith([](state::Ref& ref) -> std::shared_ptr<ProseCoverWorkflow> {
    // The callbacks below run after this factory has returned, so they hold the shared root ref by
    // value; a captured `ref` would be a reference to a parameter that is gone.
    const std::shared_ptr<state::Ref> root = ref.root();
    const auto fonts = std::make_shared<FolderFontLoader>(assetsDirectory() + QStringLiteral("/fonts"));
    auto backend = std::make_shared<DefaultProseCoverBackend>(
        ref.read(serverClientProvider), ref.read(httpGetServiceProvider),
        [root] { return root->read(bookFormatsProvider); },
        [root]() -> std::optional<QString> {
          const std::optional<AuthorProfile> author = appContextAuthor(*root);
          return author ? std::optional<QString>(author->penName) : std::nullopt;
        },
        [root](Book book) -> QCoro::Task<void> {
          // The tree and the book lists show the new cover.
          root->invalidate(initialLoadProvider);
          root->invalidate(projectListProvider);
          root->invalidate(projectFullListProvider);
          root->invalidate(projectBooksProvider);
          (void)book;
          // Nothing is awaited here; the captures live in the lambda object and not in the
          // coroutine's frame, so with a co_await added that object would have to outlive the
          // wait.
          co_return;
        },
        fonts);
    // The designer follows a format edited while it is open.
    backend->setFormatWatch([root](std::function<void()> changed) -> std::shared_ptr<void> {
      // The handle hides its type behind shared_ptr<void> but still destroys a Subscription, so
      // dropping its last copy ends the listening.
      return std::make_shared<state::Subscription>(root->listen(
          bookFormatsProvider, [changed = std::move(changed)](const auto*, const auto&) { changed(); }));
    });
    // The clock lives as long as the container that holds this provider.
    const std::shared_ptr<const Clock> clock(ref.read(clockProvider), [](const Clock*) {});
    auto service = std::make_shared<ProseCoverService>(std::move(backend), fonts, clock);
    service->setImageLoader(ref.read(avatarImageLoaderProvider));
    return service;
  });
}

}  // namespace qv
