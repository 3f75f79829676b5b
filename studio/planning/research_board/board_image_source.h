#pragma once

// Image bytes for a research board, from a file the author picks or from the clipboard, and their
// upload as a board image.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QWidget;

namespace qv {

class Client;

struct PickedImage {
  QByteArray bytes;
  QString name;  // file name with its extension
};

struct UploadedBoardImage {
  QString imageId;
  QString url;  // what an image element keeps under "image_url"
};

// The clipboard as the board reads images from it.
class ClipboardImageSource {
 public:
  virtual ~ClipboardImageSource() = default;
  // The bytes offered in `mimeType`; none when nothing offers it or the read fails.
  virtual std::optional<QByteArray> read(const QString& mimeType) = 0;
};

// The system clipboard.
class SystemClipboardImageSource final : public ClipboardImageSource {
 public:
  std::optional<QByteArray> read(const QString& mimeType) override;
};

// One image file chosen in the file dialog; none when cancelled or when the file is empty or cannot
// be read.
QCoro::Task<std::optional<PickedImage>> pickImageFile(QWidget* parent);
// Picks and uploads; none when nothing was picked. Upload failures reach the caller.
QCoro::Task<std::optional<UploadedBoardImage>> pickAndUploadBoardImage(QWidget* parent, Client* client, QString boardId);
QCoro::Task<UploadedBoardImage> uploadBoardImage(Client* client, QString boardId, PickedImage image);
// What the author reads when adding an image failed: "Error adding the image: " and the server's or
// the studio's own explanation; a failure without one (a programming fault) says only that the image
// was not added.
QString boardImageFailureMessage(const std::exception_ptr& failure);
// A PNG on the clipboard, else a JPEG ("clipboard_image.png" / "clipboard_image.jpg"); none without
// either.
std::optional<PickedImage> imageFromClipboard(ClipboardImageSource& clipboard);

}  // namespace qv
