/*
 * Gets image bytes from a file dialog or the clipboard and sends them to the server under a
 * freshly minted id. The file path runs as a chain of coroutines: pick, read, upload, with an
 * empty optional ending it early when there is no image. Upload errors travel as exceptions, which
 * boardImageFailureMessage can turn into text for the author.
 */
#include "studio/planning/research_board/board_image_source.h"

#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/core/uuid.h"
#include "studio/components/file_pick.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace qv {

std::optional<QByteArray> SystemClipboardImageSource::read(const QString& mimeType) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasFormat(mimeType)) return std::nullopt;
  QByteArray bytes = data->data(mimeType);
  // Data that is announced but arrives empty counts as nothing offered.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

QCoro::Task<std::optional<PickedImage>> pickImageFile(QWidget* parent) {
  const QString filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)");
  auto pick = pickFileToOpen(parent, filter);
  const QString path = co_await std::move(pick);
  if (path.isEmpty()) co_return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
  PickedImage image{file.readAll(), QFileInfo(path).fileName()};
  if (image.bytes.isEmpty()) co_return std::nullopt;
  co_return image;
}

QCoro::Task<UploadedBoardImage> uploadBoardImage(Client* client, QString boardId, PickedImage image) {
  // Thrown inside a coroutine, this reaches the caller when the task is awaited, just as a failed
  // upload does.
  if (!client) throw Error(QStringLiteral("the studio is not connected to the server"));
  // The id is minted before the upload because the request and the returned record must carry the
  // same one.
  const QString imageId = Uuid::mint().toString();
  auto upload = client->fileUpload.uploadResearchBoardImage(image.bytes, boardId, imageId, image.name);
  QString url = co_await std::move(upload);
  co_return UploadedBoardImage{imageId, std::move(url)};
}

QCoro::Task<std::optional<UploadedBoardImage>> pickAndUploadBoardImage(QWidget* parent, Client* client,
                                                                       QString boardId) {
  auto pick = pickImageFile(parent);
  std::optional<PickedImage> image = co_await std::move(pick);
  if (!image) co_return std::nullopt;
  auto upload = uploadBoardImage(client, boardId, std::move(*image));
  co_return co_await std::move(upload);
}

QString boardImageFailureMessage(const std::exception_ptr& failure) {
  QString detail = QStringLiteral("the image was not added, please try again");
  try {
    // `failure` must hold an exception, since rethrowing a null pointer is undefined.
    std::rethrow_exception(failure);
  } catch (const Error& e) {
    if (!e.message().isEmpty()) detail = e.message();
  } catch (...) {
  }
  return QStringLiteral("Error adding the image: ") + detail;
}

std::optional<PickedImage> imageFromClipboard(ClipboardImageSource& clipboard) {
  const std::pair<const char*, const char*> formats[] = {{"image/png", "png"}, {"image/jpeg", "jpg"}};
  // The order sets the preference. If the PNG read throws or yields nothing, the loop goes on to
  // JPEG, and the name's extension follows the format that delivered.
  for (const auto& [mimeType, extension] : formats) {
    std::optional<QByteArray> bytes;
    try {
      bytes = clipboard.read(QString::fromLatin1(mimeType));
    } catch (...) {
      bytes.reset();  // a failed read counts as nothing offered
    }
    if (bytes && !bytes->isEmpty()) {
      return PickedImage{std::move(*bytes), QStringLiteral("clipboard_image.") + QLatin1String(extension)};
    }
  }
  return std::nullopt;
}

}  // namespace qv
