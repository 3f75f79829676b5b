/*
 * Makes a prose book's print files in memory, on a path chosen by the stored cover. Without a
 * cover, an interior-only request goes straight to the PDF writer and any other target throws.
 * With one, the artwork it uses is fetched first, then a single service call makes the interior
 * and the cover. Either way the result is a PrintFiles, in which a file that was not made is an
 * empty array.
 */
#include "studio/import_export/prose_print_files.h"

#include "client/protocol/client.h"
#include "export/cover/cover_render_document.h"
#include "export/cover/prose_cover_pagination.h"
#include "platform/core/errors.h"
#include "studio/components/cover_image_url.h"
#include "studio/providers/server_client_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/services/root_bundle_font_loader.h"

#include <QUrl>

#include <algorithm>

namespace qv {

QCoro::Task<PrintFiles> PrintFilesExporter::generate(state::SharedRef ref, ProseInteriorInput input,
                                                     ProsePrintTarget target, std::function<void(QString)> progress) {
  std::optional<CoverComposition> composition = decodeComposition(input.book.printCoverJson);
  // Taken only when there is no cover; an interior-only request for a book that has one goes
  // through the service below.
  if (!composition && target == ProsePrintTarget::interiorPdf) {
    // The interior alone needs no cover: it is the book's pages, without a cover page.
    progress(QStringLiteral("Generating interior PDF…"));
    // `input` is emptied field by field here, which is fine only because this branch returns
    // without reading it again.
    QCoro::Task<ProsePdfResult> writing = PdfGenerator::generateResult(
        RootBundleFontLoader::shared(), std::move(input.authorName), std::move(input.book), std::move(input.chapters),
        std::move(input.format), std::move(input.frontMatter), false, std::move(input.parts), std::move(input.ornament),
        std::move(input.sceneContent));
    ProsePdfResult interior = co_await std::move(writing);
    co_return PrintFiles{std::move(interior.bytes), QByteArray(), QByteArray(), std::move(interior.notes)};
  }
  // Past this line `composition` holds a value, so it is dereferenced below without another test.
  if (!composition) throw Error(QStringLiteral("Design a print cover for this book before exporting print files."));

  progress(QStringLiteral("Loading cover artwork…"));
  std::vector<PrintCoverAsset> assets;
  // A cover without artwork skips the server request altogether.
  const std::vector<QString> used = composition->assetIds();
  if (!used.empty()) {
    QCoro::Task<std::vector<IllustrationAsset>> listing =
        ref->read(serverClientProvider)->pictureBook.getAssetsForProject(input.book.projectId);
    const std::vector<IllustrationAsset> project = co_await std::move(listing);
    const std::shared_ptr<HttpGetService> http = ref->read(httpGetServiceProvider);
    // Walks the project's assets, not the cover's ids, so artwork the cover uses twice is
    // downloaded once, and an id the project does not list adds no entry.
    for (const IllustrationAsset& asset : project) {
      const QString id = asset.id.toString();
      if (std::find(used.begin(), used.end(), id) == used.end()) continue;
      // Without bytes the asset still travels: preflight reports the missing artwork.
      QCoro::Task<std::optional<QByteArray>> downloading =
          downloadedBody(http, QUrl(coverImageUrl(asset.storagePath).value_or(asset.storagePath)));
      std::optional<QByteArray> bytes = co_await std::move(downloading);
      assets.push_back({id, asset.altText, std::move(bytes)});
    }
  }

  progress(QStringLiteral("Generating interior and cover…"));
  // The interior's layout and writing run on a worker inside the prose PDF writer.
  const ProsePrintExportService service(RootBundleFontLoader::shared());
  // `service` lives in this coroutine's frame and so outlasts the awaited task. `input` is moved
  // away here, after its projectId was read for the asset listing.
  QCoro::Task<ProsePrintOutput> making =
      service.generate(std::move(assets), std::move(*composition), std::move(input), target);
  ProsePrintOutput output = co_await std::move(making);
  co_return PrintFiles{std::move(output.interior.bytes), std::move(output.coverPdf),
                       output.packageZip.value_or(QByteArray()), std::move(output.interior.notes)};
}

const state::Provider<std::shared_ptr<PrintFilesExporter>> printFilesExporterProvider(
    [](state::Ref&) { return std::make_shared<PrintFilesExporter>(); }, {.name = QStringLiteral("printFilesExporterProvider")});

}  // namespace qv
