#pragma once

// The folder on the server's computer that backups go to. Each author has a folder of their own in it,
// named by their profile id, and makes subfolders inside it; nobody reaches another author's. A folder is
// named to the studio by its path from the author's folder, its names joined by "/" ("Novels/Drafts"),
// and the empty text for the author's folder itself. Every such path is checked name by name before it
// touches the disk, and what it leads to must lie inside the author's folder (links included). Folders
// are made readable by the server's own user only.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace qv {
struct CloudStorageFolder;
}

namespace qv::server {

class BackupFolders {
 public:
  // The most characters a folder name has, the most folders deep a path goes and the most subfolders
  // one folder holds.
  static constexpr qsizetype kMostNameCharacters = 120;
  static constexpr int kMostDepth = 8;
  static constexpr int kMostSubfolders = 200;

  // `root` empty keeps the backups in a temporary folder that goes with the server (a server in memory).
  explicit BackupFolders(const QString& root);
  ~BackupFolders();
  BackupFolders(const BackupFolders&) = delete;
  BackupFolders& operator=(const BackupFolders&) = delete;

  QString root() const { return m_root; }
  // The author's own folder, made when missing; throws CallError when it cannot be made.
  QString authorFolder(const QString& profileId) const;
  // Whether the author's folder can be written, and if not why, in words.
  std::optional<QString> problemWriting(const QString& profileId) const;

  // What is wrong with a folder name an author gives, in words; none for a good one.
  static std::optional<QString> nameProblem(const QString& name);
  // The absolute path of a folder of the author's (it need not exist); throws CallError 400 for a path
  // that is not one of the author's folders.
  QString resolve(const QString& profileId, const QString& folderId) const;
  // How a folder's path reads to the author: its names joined by " / ".
  static QString shownPath(const QString& folderId);

  // The subfolders directly inside a folder of the author's (none: the author's folder), by name.
  std::vector<CloudStorageFolder> list(const QString& profileId, const std::optional<QString>& parentId) const;
  // Makes a folder of that name inside the parent (the existing one when there is one already).
  CloudStorageFolder create(const QString& profileId, const std::optional<QString>& parentId, const QString& name) const;

  // Writes a file into a folder of the author's (made when missing) under `baseName` + `extension`, or
  // with " (2)", " (3)" ... when that name is taken: to a temporary name first, renamed once whole, so a
  // file that is there is complete. Answers its path from the author's folder; throws Error.
  QString write(const QString& profileId, const QString& folderId, const QString& baseName, const QString& extension,
                const QByteArray& bytes) const;
  // Removes a file written by `write`, by the path it answered; false when it was not there. A path that
  // leads outside the author's folder removes nothing.
  bool remove(const QString& profileId, const QString& filePath) const;

  // A project's name made fit for a file name on any system: without the characters systems refuse,
  // without leading and trailing dots and blanks, at most 80 characters; "Project" when nothing is left.
  static QString fileNameOf(const QString& title);

 private:
  std::unique_ptr<QTemporaryDir> m_temporary;
  QString m_root;
};

}  // namespace qv::server
