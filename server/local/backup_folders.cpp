#include "server/local/backup_folders.h"

#include "server/local/call_error.h"

#include "client/protocol/definitions/cloud_storage_folder.h"
#include "platform/text/file_name_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace qv::server {

namespace backup_folders {
namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A folder made (with the folders above it) and closed to other users of the computer.
bool makeFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  QFile::setPermissions(path, kOwnerOnlyFolder);
  return true;
}

// Whether `path` is `folder` or lies inside it, both as the disk resolves them (links followed). A path
// that does not exist yet is judged by the nearest folder above it that does.
bool liesInside(const QString& path, const QString& folder) {
  const QString base = QFileInfo(folder).canonicalFilePath();
  if (base.isEmpty()) return false;
  QString probe = QDir::cleanPath(path);
  QString suffix;
  // A link counts as there even when what it names is not: judged by where it leads (nowhere, here).
  while (!QFileInfo::exists(probe) && !QFileInfo(probe).isSymLink()) {
    const qsizetype slash = probe.lastIndexOf(u'/');
    if (slash <= 0) return false;
    suffix = probe.mid(slash) + suffix;
    probe = probe.left(slash);
  }
  const QString resolved = QFileInfo(probe).canonicalFilePath();
  if (resolved.isEmpty()) return false;
  const QString real = resolved + suffix;
  return real == base || real.startsWith(base + u'/');
}

bool validProfileId(const QString& id) {
  // A profile id is a UUID: letters, digits and dashes only, so it names one folder and nothing else.
  return !id.isEmpty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](QChar c) { return c == u'-' || (c.unicode() < 128 && c.isLetterOrNumber()); });
}

}  // namespace
}  // namespace backup_folders

using namespace backup_folders;

BackupFolders::BackupFolders(const QString& root) {
  if (root.isEmpty()) {
    m_temporary = std::make_unique<QTemporaryDir>();
    m_root = m_temporary->path();
  } else {
    m_root = QDir(root).absolutePath();
  }
  // Made now, so that a folder that cannot be made is in the log from the start; each call makes it again
  // when it is missing.
  if (!makeFolder(m_root)) qWarning("The backups folder %s cannot be made", qPrintable(m_root));
}

BackupFolders::~BackupFolders() = default;

QString BackupFolders::authorFolder(const QString& profileId) const {
  if (!validProfileId(profileId)) throw CallError::badRequest(QStringLiteral("Not an author"));
  const QString path = m_root + u'/' + profileId;
  if (!QFileInfo(path).isDir() && !makeFolder(path)) {
    throw CallError::badRequest(QStringLiteral("The server cannot make its backups folder; ask its administrator to "
                                               "check that it can write there"));
  }
  return path;
}

std::optional<QString> BackupFolders::problemWriting(const QString& profileId) const {
  QString folder;
  try {
    folder = authorFolder(profileId);
  } catch (const CallError& e) {
    return e.message();
  }
  if (!QFileInfo(folder).isWritable()) {
    return QStringLiteral("The server cannot write to its backups folder; ask its administrator to check it");
  }
  return std::nullopt;
}

std::optional<QString> BackupFolders::nameProblem(const QString& name) {
  if (name.trimmed().isEmpty()) return QStringLiteral("A folder needs a name.");
  if (name != name.trimmed()) return QStringLiteral("A folder name cannot begin or end with a blank.");
  if (name.size() > kMostNameCharacters) {
    return QStringLiteral("A folder name can be at most %1 characters long.").arg(kMostNameCharacters);
  }
  if (name == u"." || name == u"..") return QStringLiteral("A folder cannot be named \".\" or \"..\".");
  if (name.endsWith(u'.')) return QStringLiteral("A folder name cannot end with a dot.");
  for (QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c)) {
      return QStringLiteral("A folder name cannot hold / \\ : * ? \" < > | or control characters.");
    }
  }
  return std::nullopt;
}

QString BackupFolders::resolve(const QString& profileId, const QString& folderId) const {
  const QString base = authorFolder(profileId);
  if (folderId.isEmpty()) return base;
  const QStringList names = folderId.split(u'/');
  if (names.size() > kMostDepth) {
    throw CallError::badRequest(QStringLiteral("Folders can be at most %1 deep.").arg(kMostDepth));
  }
  for (const QString& name : names) {
    if (const auto problem = nameProblem(name)) throw CallError::badRequest(QStringLiteral("Not a folder: ") + *problem);
  }
  const QString path = base + u'/' + folderId;
  if (!liesInside(path, base)) throw CallError::badRequest(QStringLiteral("Not a folder of yours"));
  return path;
}

QString BackupFolders::shownPath(const QString& folderId) { return folderId.split(u'/').join(QStringLiteral(" / ")); }

std::vector<CloudStorageFolder> BackupFolders::list(const QString& profileId,
                                                    const std::optional<QString>& parentId) const {
  const QString parent = parentId.value_or(QString());
  const QString path = resolve(profileId, parent);
  if (!QFileInfo(path).isDir()) throw CallError::badRequest(QStringLiteral("This folder is no longer there."));
  std::vector<CloudStorageFolder> out;
  const auto entries = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries) {
    // What someone put there by hand under a name an author could not give is not offered.
    if (nameProblem(entry.fileName())) continue;
    CloudStorageFolder folder;
    folder.id = parent.isEmpty() ? entry.fileName() : parent + u'/' + entry.fileName();
    folder.name = entry.fileName();
    folder.path = shownPath(folder.id);
    folder.hasChildren =
        !QDir(entry.absoluteFilePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks).isEmpty();
    out.push_back(std::move(folder));
  }
  return out;
}

CloudStorageFolder BackupFolders::create(const QString& profileId, const std::optional<QString>& parentId,
                                         const QString& name) const {
  if (const auto problem = nameProblem(name)) throw CallError::badRequest(*problem);
  const QString parent = parentId.value_or(QString());
  const QString parentPath = resolve(profileId, parent);
  if (!QFileInfo(parentPath).isDir()) throw CallError::badRequest(QStringLiteral("This folder is no longer there."));
  CloudStorageFolder folder;
  folder.id = parent.isEmpty() ? name : parent + u'/' + name;
  folder.name = name;
  folder.path = shownPath(folder.id);
  const QString path = resolve(profileId, folder.id);
  if (QFileInfo(path).isDir()) return folder;
  if (QFileInfo::exists(path)) throw CallError::badRequest(QStringLiteral("A file of this name is there already."));
  if (QDir(parentPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() >= kMostSubfolders) {
    throw CallError::badRequest(QStringLiteral("A folder can hold at most %1 folders.").arg(kMostSubfolders));
  }
  if (!makeFolder(path)) throw CallError::badRequest(QStringLiteral("The server could not make this folder."));
  return folder;
}

QString BackupFolders::write(const QString& profileId, const QString& folderId, const QString& baseName,
                             const QString& extension, const QByteArray& bytes) const {
  const QString folder = resolve(profileId, folderId);
  if (!QFileInfo(folder).isDir() && !makeFolder(folder)) {
    throw Error(QStringLiteral("The backup folder \"%1\" could not be made.").arg(folderId));
  }
  QString name = baseName + extension;
  for (int n = 2; QFileInfo::exists(folder + u'/' + name); ++n) {
    if (n > 1000) throw Error(QStringLiteral("The backup folder holds too many files of this name."));
    name = QStringLiteral("%1 (%2)%3").arg(baseName).arg(n).arg(extension);
  }
  const QString path = folder + u'/' + name;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw Error(QStringLiteral("The backup file could not be written: ") + file.errorString());
  }
  QFile::setPermissions(path, kOwnerOnlyFile);
  return folderId.isEmpty() ? name : folderId + u'/' + name;
}

bool BackupFolders::remove(const QString& profileId, const QString& filePath) const {
  const qsizetype slash = filePath.lastIndexOf(u'/');
  const QString folderId = slash < 0 ? QString() : filePath.left(slash);
  const QString name = filePath.mid(slash + 1);
  if (nameProblem(name)) return false;
  QString folder;
  try {
    folder = resolve(profileId, folderId);
  } catch (const CallError&) {
    return false;
  }
  const QString path = folder + u'/' + name;
  if (!QFileInfo(path).isFile() || !liesInside(path, authorFolder(profileId))) return false;
  return QFile::remove(path);
}

QString BackupFolders::fileNameOf(const QString& title) {
  QString name = fileNameSafeTitle(title).left(80);
  qsizetype from = 0;
  qsizetype to = name.size();
  while (from < to && (name[from] == u'.' || name[from].isSpace())) ++from;
  while (to > from && (name[to - 1] == u'.' || name[to - 1].isSpace())) --to;
  name = name.mid(from, to - from);
  return name.isEmpty() ? QStringLiteral("Project") : name;
}

}  // namespace qv::server
