/*
 * Supplies what the prose cover service needs by passing its requests to the server client, the
 * HTTP service and the PDF writer, and to callbacks for the formats, the pen name, the format
 * watch and the news of a saved cover. A callback that was not set leads to an empty answer or to
 * nothing being done. Where a request hands references to its arguments to the client, the method
 * is a coroutine that awaits the call, so its own parameters stay alive until the reply; elsewhere
 * the task is simply returned.
 */
#include "studio/prose_cover/default_prose_cover_backend.h"

#include "client/protocol/client.h"
#include "export/format/theme_choices.h"
#include "studio/components/avatar/cover_image_url.h"
#include "studio/services/http_get_service.h"

#include <QUrl>

#include <algorithm>

namespace qv {

// The client is a plain pointer that is not owned here, so it must outlive this backend and the
// tasks started through it.
DefaultProseCoverBackend::DefaultProseCoverBackend(Client* client, std::shared_ptr<HttpGetService> http,
                                                   std::function<std::vector<BookFormat>()> bookFormats,
                                                   std::function<std::optional<QString>()> penName,
                                                   std::function<QCoro::Task<void>(Book)> onCoverSaved,
                                                   std::shared_ptr<FontBytesLoader> fonts)
    : m_client(client),
      m_http(std::move(http)),
      m_bookFormats(std::move(bookFormats)),
      m_penName(std::move(penName)),
      m_onCoverSaved(std::move(onCoverSaved)),
      m_fonts(std::move(fonts)) {}

// Asked anew on each call, so a changed pen name shows up in the next document.
std::optional<QString> DefaultProseCoverBackend::authorName() const { return m_penName ? m_penName() : std::nullopt; }

QCoro::Task<std::optional<QByteArray>> DefaultProseCoverBackend::download(QString path) {
  return downloadedBody(m_http, QUrl(coverImageUrl(path).value_or(path)));
}

QCoro::Task<ProsePdfResult> DefaultProseCoverBackend::generateInterior(ProseInteriorInput in) {
  // The input's draft itself is not passed on; its parts travel separately in the input's parts
  // field.
  return PdfGenerator::generateResult(m_fonts, std::move(in.authorName), std::move(in.book), std::move(in.chapters),
                                      std::move(in.format), std::move(in.frontMatter), false, std::move(in.parts),
                                      std::move(in.ornament), std::move(in.sceneContent));
}

QCoro::Task<FormatSpec> DefaultProseCoverBackend::resolveFormat(Book book) {
  // The list is read once, so the theme key and the spec it resolves to come from the same set of
  // formats.
  const std::vector<BookFormat> formats = m_bookFormats ? m_bookFormats() : std::vector<BookFormat>{};
  co_return resolveThemeSpec(defaultThemeKey(book, formats), formats);
}

QCoro::Task<IllustrationAsset> DefaultProseCoverBackend::uploadLegacyCover(Book book, QByteArray bytes,
                                                                           QString fileName) {
  // Awaited here: the upload reads the bytes by reference while it runs.
  Client* client = m_client;
  // Returning this task directly would end the life of the bytes as soon as this method returned,
  // with the upload still running.
  QCoro::Task<IllustrationAsset> uploading =
      client->fileUpload.uploadPictureBookIllustration(bytes, std::move(fileName), book.projectId);
  co_return co_await std::move(uploading);
}

QCoro::Task<SceneContents> DefaultProseCoverBackend::loadSceneContent(std::vector<Chapter> chapters) {
  Client* client = m_client;
  // The ids and the reads are filled in step: entry i of one belongs to entry i of the other.
  std::vector<Uuid> ids;
  std::vector<QCoro::Task<std::optional<QString>>> reads;
  for (const Chapter& chapter : chapters) {
    // A chapter whose scene list is absent adds no reads.
    for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) {
      ids.push_back(scene.id);
      reads.push_back(client->projects.getSceneContent(scene.id));  // each runs from its call on
    }
  }
  SceneContents contents;
  // Awaited in starting order whatever order the replies arrive in, so the wait lasts about as
  // long as the slowest read.
  for (std::size_t i = 0; i < reads.size(); ++i) contents[ids[i]] = co_await std::move(reads[i]);
  co_return contents;
}

QCoro::Task<std::vector<IllustrationAsset>> DefaultProseCoverBackend::loadAssets(Book book) {
  return m_client->pictureBook.getAssetsForProject(book.projectId);
}

QCoro::Task<std::vector<FrontMatterPage>> DefaultProseCoverBackend::loadFrontMatter(Book book) {
  Client* client = m_client;
  QCoro::Task<std::vector<FrontMatterPage>> reading = client->frontMatter.getPagesForBook(book.id);
  std::vector<FrontMatterPage> pages = co_await std::move(reading);
  // The stable sort keeps pages with equal sortOrder as they were received: orders 2, 1, 1 become
  // 1, 1, 2 with the two ones in their first order. Disabled pages are still in the list.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const FrontMatterPage& a, const FrontMatterPage& b) { return a.sortOrder < b.sortOrder; });
  co_return pages;
}

QCoro::Task<std::vector<Chapter>> DefaultProseCoverBackend::loadChapters(Draft draft) {
  return m_client->projects.getChaptersAndScenesForDraft(draft.id);
}

QCoro::Task<Book> DefaultProseCoverBackend::saveCover(Book book, std::optional<QString> compositionText,
                                                      std::optional<QByteArray> frontPng,
                                                      std::optional<QByteArray> backPng, double trimWidthPt,
                                                      double trimHeightPt) {
  // Awaited here: the call reads the pictures by reference while it runs.
  Client* client = m_client;
  // Three empty values for the composition and the pictures are how the service asks for a cover
  // to be removed.
  QCoro::Task<Book> saving = client->coverComposition.saveProseCover(book.id, std::move(compositionText), book.updatedAt,
                                                                     trimWidthPt, trimHeightPt, frontPng, backPng);
  co_return co_await std::move(saving);
}

std::shared_ptr<void> DefaultProseCoverBackend::watchFormats(std::function<void()> changed) {
  // A null handle means that changes are not being followed.
  return m_watchFormats ? m_watchFormats(std::move(changed)) : nullptr;
}

QCoro::Task<void> DefaultProseCoverBackend::coverSaved(Book book) {
  if (!m_onCoverSaved) co_return;
  QCoro::Task<void> telling = m_onCoverSaved(std::move(book));
  co_await std::move(telling);
}

}  // namespace qv
