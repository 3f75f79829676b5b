/*
 * Keeps text entries as files in one directory. Entry reads and writes go through the current
 * CacheFileLayer, which reports failures as errno values; readEntry and writeEntry turn those into
 * an absent entry, a file moved aside or a reason in words, and the public coroutines differ
 * mainly in what they do with that result. Listings, removals and renames go to the disk directly,
 * past the layer. A "." in a name marks a file that is not an entry, which is how the scans tell
 * the two apart. open prepares the directory before it builds a store.
 */
#include "studio/local/cache_store.h"

#include "platform/core/errors.h"
#include "platform/core/private_files.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <qcoro/qcorotask.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace qv {

namespace {

// Files moved aside carry a "." in their names; entries never do (only letters, digits and "_").
bool isEntryName(const QString& name) { return !name.contains(QLatin1Char('.')); }

// Hidden and system files are listed too. A missing directory gives an empty list, so the loops
// over it do nothing.
QFileInfoList listFiles(const QString& directory) {
  QDir dir(directory);
  if (!dir.exists()) return {};
  return dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A write's temporary file is the entry's name, "." and six letters or digits; a write killed midway
// leaves it behind.
bool isLeftoverTemporary(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]+\\.[A-Za-z0-9]{6}$"));
  return pattern.match(name).hasMatch();
}

// Text that starts as JSON but nests deeper than any JSON reader of the studio accepts can never be
// read back; it is treated like undecodable bytes.
bool nestsTooDeeply(const QByteArray& bytes) {
  // The first character that is not blank decides: "[" or "{" leads to the depth count, anything
  // else means plain text, which passes however many brackets it holds.
  for (const char c : bytes) {
    if (c == '[' || c == '{') return jsonNestingDepth(bytes) > kMaxJsonDepth;
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return false;
  }
  // Empty or all-blank bytes end here and count as readable.
  return false;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the bytes an error rather than a state kept
  // for a next call, so a truncated character counts as damage.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder returns a lazy object; converting it to QString is what runs the decoding, so
  // hasError has to be asked after this line.
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// A Qt call can fail without errno being set. Callers clear errno before the step and pass a
// fallback, so a failure never comes out as 0, which stands for success.
int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// A write past the process's file-size limit raises SIGXFSZ, which ends the process unless ignored;
// ignored, the write fails with EFBIG and the author is told like for a full disk.
void ignoreFileSizeSignal() {
#ifdef SIGXFSZ
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
}

const CacheFileLayer& diskLayer() {
  static const CacheFileLayer layer;
  return layer;
}

// Returns a reference to the pointer itself, so that CacheFileLayerScope can both save it and swap
// it. All stores in the process share this one pointer.
const CacheFileLayer*& currentLayer() {
  static const CacheFileLayer* layer = &diskLayer();
  return layer;
}

const CacheFileLayer& fileLayer() { return *currentLayer(); }

// The first letter is lowered so that system text reads like the fixed reasons: "No such device"
// becomes "no such device".
QString systemReason(int error) {
  QString text = QString::fromLocal8Bit(std::strerror(error));
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

}  // namespace

QString diskWriteFailureReason(int error) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT; where it exists, a used-up quota is told as a full disk.
    case EDQUOT:
#endif
      return QStringLiteral("the disk is full");
    case EROFS: return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM: return QStringLiteral("the studio is not allowed to write to its data folder");
    case EFBIG: return QStringLiteral("the file would be larger than the system allows");
    case EIO: return QStringLiteral("the disk reported an error");
    case ENOENT: return QStringLiteral("the studio's data folder is missing");
    default: return systemReason(error);
  }
}

QString diskReadFailureReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("the studio is not allowed to read it");
    case EIO: return QStringLiteral("the disk reported an error");
    default: return systemReason(error);
  }
}

// Writes to a temporary file beside the target, which commit then renames over the entry. On an
// early return the QSaveFile goes away uncommitted and discards its temporary, so the path keeps
// its old content.
int CacheFileLayer::write(const QString& path, const QByteArray& bytes) const {
  ignoreFileSizeSignal();
  // Unbuffered, so a failed write fails here with its own errno rather than later in a flush.
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return errnoOr(EIO);
  // The temporary file becomes the entry, so it is made private before anything is written to it.
  file.setPermissions(kPrivateFilePermissions);
  // One write may take fewer bytes than asked, so the loop continues from written: 10 bytes taken
  // as 6 and then 4 need two turns. Empty bytes skip the loop and still commit an empty file.
  for (qint64 written = 0; written < bytes.size();) {
    errno = 0;
    const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
    // Zero counts as a failure as well, because a write without progress would repeat this loop
    // forever.
    if (n <= 0) {
      const int error = errnoOr(EIO);
      file.cancelWriting();
      return error;
    }
    written += n;
  }
  errno = 0;
  if (!file.commit()) return errnoOr(EIO);
  return 0;
}

std::optional<QByteArray> CacheFileLayer::read(const QString& path, int& error) const {
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    error = errnoOr(EIO);
    return std::nullopt;
  }
  errno = 0;
  QByteArray bytes = file.readAll();
  // readAll has no failure result of its own and returns whatever it got, so file.error is what
  // tells a failed read from a short or empty file.
  if (file.error() != QFileDevice::NoError) {
    error = errnoOr(EIO);
    return std::nullopt;
  }
  error = 0;
  return bytes;
}

// Scopes may nest but must end in reverse order of creation, as locals do, since each destructor
// puts back the pointer seen here. Only the address is kept, so the layer has to outlive the
// scope.
CacheFileLayerScope::CacheFileLayerScope(const CacheFileLayer& layer) : m_previous(currentLayer()) {
  currentLayer() = &layer;
}

CacheFileLayerScope::~CacheFileLayerScope() { currentLayer() = m_previous; }

const state::Provider<CacheStore> cacheStoreProvider(
    [](state::Ref&) -> CacheStore {
      throw state::UnimplementedError(QStringLiteral("cacheStoreProvider must be overridden"));
    },
    {.name = QStringLiteral("cacheStoreProvider")});

QCoro::Task<CacheStore> CacheStore::open() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (base.isEmpty()) throw Error(QStringLiteral("No application support directory"));
  const QString directory = base + QStringLiteral("/quorvanta_cache");
  if (!prepareDirectory(directory)) throw Error(QStringLiteral("Cannot create the cache directory %1").arg(directory));
  co_return CacheStore(directory);
}

bool CacheStore::prepareDirectory(const QString& directory) {
  if (!makePrivateFolder(directory)) return false;
  // Temporaries are known by the shape of their names: "scene_1.Ab3dE9" is removed, while
  // "scene_1" and names ending in ".unreadable" stay and are made private. A write under way would
  // lose its file here, so this belongs before the store is used. A file that cannot be narrowed
  // does not fail the preparation.
  for (const QFileInfo& info : listFiles(directory)) {
    if (isLeftoverTemporary(info.fileName())) {
      QFile::remove(info.filePath());
      continue;
    }
    makeFilePrivate(info.filePath());
  }
  return true;
}

QString CacheStore::fileName(const QString& key) {
  QString name = key;
  // Letters outside ASCII are replaced too, and the length stays the same: "scene_1a-2b" becomes
  // "scene_1a_2b". A name that went through this once comes out unchanged, so the names from
  // keysStartingWith work as keys again.
  for (QChar& c : name) {
    const char16_t u = c.unicode();
    const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (!alnum) c = QLatin1Char('_');
  }
  return name;
}

QString CacheStore::_file(const QString& key) const { return m_directory + QLatin1Char('/') + fileName(key); }

QString CacheStore::keepAside(const QString& key) const {
  const QString path = _file(key);
  if (!QFileInfo::exists(path)) return {};
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
  QString target = path + QLatin1Char('.') + stamp + QStringLiteral(".unreadable");
  // Two moves of one key within a millisecond would want the same name, so "-1", "-2" and so on
  // are tried until one is free. QFile::rename does not overwrite a file that exists.
  for (int n = 1; QFileInfo::exists(target); ++n)
    target = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".unreadable");
  if (!QFile::rename(path, target)) return {};
  qWarning("Kept unreadable cache entry aside as %s", qPrintable(QFileInfo(target).fileName()));
  return target;
}

namespace {

// The entry's bytes; nothing when it is missing, unreadable or damaged (a damaged file is kept
// aside). `readError` gets the errno of a file that is there but could not be read, 0 otherwise.
std::optional<QByteArray> readEntry(const CacheStore& store, const QString& key, std::optional<QString>* text,
                                    int* readError = nullptr) {
  if (readError) *readError = 0;
  int error = 0;
  std::optional<QByteArray> bytes = fileLayer().read(store._file(key), error);
  if (!bytes) {
    // A missing file is an ordinary case and leaves readError at 0, so getUtf8Strict returns
    // nothing for it instead of throwing.
    if (error != ENOENT && readError) *readError = error;
    return std::nullopt;
  }
  bool valid = false;
  if (text) {
    *text = decodeUtf8(*bytes);
    valid = text->has_value();
  } else {
    valid = QUtf8StringView(*bytes).isValidUtf8();
  }
  // The queue salvages the readable entries of a damaged file itself.
  if (!valid || (key != CK::opQueue() && nestsTooDeeply(*bytes))) {
    store.keepAside(key);
    // Text that nests too deeply has already been decoded by now. It is cleared because get looks
    // at text alone and ignores the returned bytes.
    if (text) text->reset();
    return std::nullopt;
  }
  return bytes;
}

// The reason a write failed, or nothing when it reached the disk.
std::optional<QString> writeEntry(const CacheStore& store, const QString& key, const QByteArray& bytes) {
  const int error = fileLayer().write(store._file(key), bytes);
  if (error == 0) return std::nullopt;
  const QString reason = diskWriteFailureReason(error);
  qWarning("Could not write cache entry %s: %s", qPrintable(CacheStore::fileName(key)), qPrintable(reason));
  return reason;
}

}  // namespace

QCoro::Task<std::optional<QString>> CacheStore::get(QString key) const {
  std::optional<QString> text;
  readEntry(*this, key, &text);
  co_return text;
}

QCoro::Task<void> CacheStore::put(QString key, QString text) const {
  if (auto failure = writeEntry(*this, key, text.toUtf8())) throw DiskWriteError(*failure);
  co_return;
}

QCoro::Task<std::optional<QByteArray>> CacheStore::getUtf8(QString key) const {
  co_return readEntry(*this, key, nullptr);
}

QCoro::Task<void> CacheStore::putUtf8(QString key, QByteArray utf8) const {
  if (auto failure = writeEntry(*this, key, utf8)) throw DiskWriteError(*failure);
  co_return;
}

QCoro::Task<std::optional<QByteArray>> CacheStore::getUtf8Strict(QString key) const {
  int error = 0;
  std::optional<QByteArray> bytes = readEntry(*this, key, nullptr, &error);
  // A damaged entry does not throw: readEntry leaves error at 0 for it and returns nothing.
  if (error != 0) throw DiskReadError(diskReadFailureReason(error));
  co_return bytes;
}

QCoro::Task<void> CacheStore::mirror(QString key, QString text) const {
  if (writeEntry(*this, key, text.toUtf8())) QFile::remove(_file(key));
  co_return;
}

QCoro::Task<void> CacheStore::remove(QString key) const {
  QFile::remove(_file(key));
  co_return;
}

QCoro::Task<void> CacheStore::replaceAllContent(QString oldText, QString newText) const {
  if (oldText == newText) co_return;
  for (const QFileInfo& info : listFiles(m_directory)) {
    const QString name = info.fileName();
    if (name == QLatin1String("op_queue") || !isEntryName(name)) continue;
    int error = 0;
    const auto bytes = fileLayer().read(info.filePath(), error);
    if (!bytes) continue;
    const auto text = decodeUtf8(*bytes);
    // Undecodable files are skipped and stay in place, unlike in readEntry, and entries without
    // oldText are not rewritten.
    if (!text || !text->contains(oldText)) continue;
    QString replaced = *text;
    replaced.replace(oldText, newText);
    // A failed write leaves that entry with its old text and the scan goes on, so after a failure
    // some entries may hold newText and others oldText.
    if (const int failed = fileLayer().write(info.filePath(), replaced.toUtf8())) {
      qWarning("Could not rewrite cache entry %s: %s", qPrintable(name), qPrintable(diskWriteFailureReason(failed)));
    }
  }
}

QCoro::Task<qint64> CacheStore::cacheSize() const {
  qint64 total = 0;
  // Files kept aside count as well, so the total can be larger than that of the entries alone.
  for (const QFileInfo& info : listFiles(m_directory)) total += info.size();
  co_return total;
}

QCoro::Task<QStringList> CacheStore::keysStartingWith(QString prefix) const {
  QStringList keys;
  for (const QFileInfo& info : listFiles(m_directory)) {
    const QString name = info.fileName();
    if (isEntryName(name) && name.startsWith(prefix)) keys.push_back(name);
  }
  co_return keys;
}

QCoro::Task<void> CacheStore::clearContentCache() const {
  // Text the author wrote that no save holds yet is never a copy to clear.
  static const QStringList kept = {"op_queue", "unsaved_scene_", "profile_", "current_project_", "project_list_"};
  for (const QFileInfo& info : listFiles(m_directory)) {
    const QString name = info.fileName();
    // Matching by prefix also keeps what was moved aside from these entries, such as an "op_queue"
    // file ending in ".unreadable". "scene_1" and its moved-aside copies are deleted, while
    // "unsaved_scene_1" stays.
    const bool keep = std::any_of(kept.begin(), kept.end(), [&](const QString& p) { return name.startsWith(p); });
    if (!keep) QFile::remove(info.filePath());
  }
  co_return;
}

}  // namespace qv
