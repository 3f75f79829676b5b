#pragma once

// The cover flows' backend over the studio's server client: the records and texts of the book, the
// artwork of its project, uploads and the save, pictures fetched over http or https only, and the
// interior rendered by the prose PDF writer.

#include "studio/prose_cover/prose_cover_service.h"

#include <functional>
#include <memory>

namespace qv {

class Client;
class FontBytesLoader;
class HttpGetService;

class DefaultProseCoverBackend : public ProseCoverBackend {
 public:
  DefaultProseCoverBackend(Client* client, std::shared_ptr<HttpGetService> http,
                           std::function<std::vector<BookFormat>()> bookFormats,
                           std::function<std::optional<QString>()> penName,
                           std::function<QCoro::Task<void>(Book)> onCoverSaved, std::shared_ptr<FontBytesLoader> fonts);

  std::optional<QString> authorName() const override;
  // A GET of the address coverImageUrl gives for the path, or of the path itself; the body on a
  // status from 200 to 299, none otherwise and on any failure.
  QCoro::Task<std::optional<QByteArray>> download(QString path) override;
  QCoro::Task<ProsePdfResult> generateInterior(ProseInteriorInput input) override;
  QCoro::Task<FormatSpec> resolveFormat(Book book) override;
  QCoro::Task<IllustrationAsset> uploadLegacyCover(Book book, QByteArray bytes, QString fileName) override;
  // One call per scene of every chapter, all started at once.
  QCoro::Task<SceneContents> loadSceneContent(std::vector<Chapter> chapters) override;
  QCoro::Task<std::vector<IllustrationAsset>> loadAssets(Book book) override;
  QCoro::Task<std::vector<FrontMatterPage>> loadFrontMatter(Book book) override;
  QCoro::Task<std::vector<Chapter>> loadChapters(Draft draft) override;
  // Sends the book's last update time as the one expected.
  QCoro::Task<Book> saveCover(Book book, std::optional<QString> compositionText, std::optional<QByteArray> frontPng,
                              std::optional<QByteArray> backPng, double trimWidthPt, double trimHeightPt) override;
  QCoro::Task<void> coverSaved(Book book) override;
  std::shared_ptr<void> watchFormats(std::function<void()> changed) override;
  // How the author's formatting themes are watched; without it changes are not followed.
  void setFormatWatch(std::function<std::shared_ptr<void>(std::function<void()>)> watch) {
    m_watchFormats = std::move(watch);
  }

 private:
  Client* m_client;
  std::shared_ptr<HttpGetService> m_http;
  std::function<std::vector<BookFormat>()> m_bookFormats;
  std::function<std::optional<QString>()> m_penName;
  std::function<QCoro::Task<void>(Book)> m_onCoverSaved;
  std::shared_ptr<FontBytesLoader> m_fonts;
  std::function<std::shared_ptr<void>(std::function<void()>)> m_watchFormats;
};

}  // namespace qv
