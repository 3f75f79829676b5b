#pragma once

// Uploaded files (pictures, covers, thumbnails) kept as files in one folder beside the database, each under
// a fresh random name, and served back at "<server>/uploads/<name>". The random name is what guards a
// file: it cannot be guessed, and nothing else reaches the folder. Only pictures are kept: the bytes must
// decode as PNG, JPEG, GIF or WebP, and the kind they decode as (never the sent name) names the file and
// the media type it is served with. Attachments of problem reports and tickets may also be plain text.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace qv::server {

class Uploads {
 public:
  // An empty folder keeps the files in a temporary folder that goes with the server.
  Uploads(const QString& folder, qint64 maxBytes);
  ~Uploads();

  // Stores the bytes and returns the file's name; throws CallError for a file too large or one that is not
  // a picture. The sent file name does not decide the kind.
  QString store(const QByteArray& bytes, const QString& originalName);
  // The checks of `store` without keeping anything: throws CallError for a file too large or one that
  // is not a picture, else returns the picture's extension ("png").
  QString checkPicture(const QByteArray& bytes) const;
  // Stores a picture, as above, or a text file (a log: UTF-8 without control characters but tabs and
  // line ends), kept as ".txt" and served as plain text; throws CallError for anything else.
  QString storeAttachment(const QByteArray& bytes);
  // The bytes and media type of a stored file; none for a name this folder did not hand out.
  std::optional<std::pair<QByteArray, QByteArray>> read(const QString& name) const;
  static QByteArray mediaTypeOf(const QString& name);

 private:
  QString keep(const QByteArray& bytes, const QString& extension);

  std::unique_ptr<QTemporaryDir> m_temporary;
  QString m_folder;
  qint64 m_maxBytes;
};

}  // namespace qv::server
