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

namespace qv {

namespace {

// Files moved aside carry a "." in their names; entries never do (only letters, digits and "_").
bool isEntryName(const QString& name) { return !name.contains(QLatin1Char('.')); }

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
  for (const char c : bytes) {
    if (c == '[' || c == '{') return jsonNestingDepth(bytes) > kMaxJsonDepth;
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return false;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The temporary file becomes the entry, so it is made private before anything is written to it.
  file.setPermissions(kPrivateFilePermissions);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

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
  for (int n = 1; QFileInfo::exists(target); ++n)
    target = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".unreadable");
  if (!QFile::rename(path, target)) return {};
  qWarning("Kept unreadable cache entry aside as %s", qPrintable(QFileInfo(target).fileName()));
  return target;
}

namespace {

std::optional<QByteArray> readEntry(const CacheStore& store, const QString& key, std::optional<QString>* text) {
  QFile file(store._file(key));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  file.close();
  bool valid = false;
  if (text) {
    *text = decodeUtf8(bytes);
    valid = text->has_value();
  } else {
    valid = QUtf8StringView(bytes).isValidUtf8();
  }
  // The queue salvages the readable entries of a damaged file itself.
  if (!valid || (key != CK::opQueue() && nestsTooDeeply(bytes))) {
    store.keepAside(key);
    if (text) text->reset();
    return std::nullopt;
  }
  return bytes;
}

void writeEntry(const CacheStore& store, const QString& key, const QByteArray& bytes) {
  if (!writeAtomically(store._file(key), bytes)) {
    qWarning("Could not write cache entry %s", qPrintable(CacheStore::fileName(key)));
  }
}

}  // namespace

QCoro::Task<std::optional<QString>> CacheStore::get(QString key) const {
  std::optional<QString> text;
  readEntry(*this, key, &text);
  co_return text;
}

QCoro::Task<void> CacheStore::put(QString key, QString text) const {
  writeEntry(*this, key, text.toUtf8());
  co_return;
}

QCoro::Task<std::optional<QByteArray>> CacheStore::getUtf8(QString key) const {
  co_return readEntry(*this, key, nullptr);
}

QCoro::Task<void> CacheStore::putUtf8(QString key, QByteArray utf8) const {
  writeEntry(*this, key, utf8);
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
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const auto text = decodeUtf8(file.readAll());
    file.close();
    if (!text || !text->contains(oldText)) continue;
    QString replaced = *text;
    replaced.replace(oldText, newText);
    writeAtomically(info.filePath(), replaced.toUtf8());
  }
}

QCoro::Task<qint64> CacheStore::cacheSize() const {
  qint64 total = 0;
  for (const QFileInfo& info : listFiles(m_directory)) total += info.size();
  co_return total;
}

QCoro::Task<void> CacheStore::clearContentCache() const {
  static const QStringList kept = {"op_queue", "profile_", "current_project_", "project_list_"};
  for (const QFileInfo& info : listFiles(m_directory)) {
    const QString name = info.fileName();
    const bool keep = std::any_of(kept.begin(), kept.end(), [&](const QString& p) { return name.startsWith(p); });
    if (!keep) QFile::remove(info.filePath());
  }
  co_return;
}

}  // namespace qv
