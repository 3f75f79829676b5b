#include "studio/theme/cached_font_faces.h"

#include "studio/theme/file_state.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStandardPaths>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace qv {
namespace {

constexpr QLatin1StringView kFolderPrefix("faces-");

struct Face {
  QByteArray source;    // absolute path of the font file
  QString linkName;     // its name in the links folder; the number keeps the callers' order
  bool served = false;  // added from the folder's cache
};

// The file set's name: every file's path, size, change times and inode, so that a file replaced or
// rewritten since (even with its old modification time) names another folder.
QString keyOf(const QList<Face>& faces, const QList<struct stat>& stats) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (qsizetype i = 0; i < faces.size(); ++i) addFileState(hash, faces[i].source, stats[i]);
  return QString::fromLatin1(hash.result().toHex().left(24));
}

bool linksPointAtSources(const QString& folder, const QList<Face>& faces) {
  const QByteArray base = QFile::encodeName(folder) + '/';
  for (const Face& face : faces) {
    std::array<char, 4096> target{};
    const QByteArray link = base + QFile::encodeName(face.linkName);
    const ssize_t length = ::readlink(link.constData(), target.data(), target.size());
    if (length <= 0 || QByteArrayView(target.data(), length) != face.source) return false;
  }
  return true;
}

// A fontconfig set-up of its own for the folders' caches: without the user's rules, so that a face is
// described as QFontDatabase describes it when it measures the file, and with the caches kept in
// `cacheFolder`/fontconfig, beside the folders, instead of in the user's fontconfig cache.
class CacheConfig {
 public:
  explicit CacheConfig(const QString& cacheFolder) : m_config(FcConfigCreate()) {
    const QByteArray xml = "<?xml version=\"1.0\"?><fontconfig><cachedir>" +
                           QFile::encodeName((cacheFolder + QStringLiteral("/fontconfig")).toHtmlEscaped()) +
                           "</cachedir></fontconfig>";
    if (m_config &&
        !FcConfigParseAndLoadFromMemory(m_config, reinterpret_cast<const FcChar8*>(xml.constData()), FcFalse)) {
      FcConfigDestroy(m_config);
      m_config = nullptr;
    }
  }
  ~CacheConfig() {
    if (m_config) FcConfigDestroy(m_config);
  }
  CacheConfig(const CacheConfig&) = delete;
  CacheConfig& operator=(const CacheConfig&) = delete;
  FcConfig* get() const { return m_config; }

 private:
  FcConfig* m_config;
};

void removeFolder(const QString& folder, const CacheConfig& config) {
  // fontconfig's cache of a folder is a file in the cache folder, named after the folder's path.
  FcDirCacheUnlink(reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData()), config.get());
  QDir(folder).removeRecursively();
}

// The folder of links for `faces`, made if missing. Empty when it cannot be made.
QString linksFolder(const QString& cacheFolder, const QString& key, const QList<Face>& faces,
                    const CacheConfig& config) {
  const QString folder = cacheFolder + QLatin1Char('/') + kFolderPrefix + key;
  if (linksPointAtSources(folder, faces)) return folder;
  if (!QDir().mkpath(cacheFolder)) return {};
  if (QFileInfo::exists(folder)) removeFolder(folder, config);  // a folder someone changed: made again below
  // Made beside and moved in at once, so that a start running alongside never reads half a folder.
  const QString building = folder + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
  QDir(building).removeRecursively();
  bool made = QDir().mkdir(building);
  for (qsizetype i = 0; made && i < faces.size(); ++i) {
    made = QFile::link(QFile::decodeName(faces[i].source), building + QLatin1Char('/') + faces[i].linkName);
  }
  if (!made || !QDir().rename(building, folder)) {
    QDir(building).removeRecursively();
    // Another start may have moved the same folder in first.
    return linksPointAtSources(folder, faces) ? folder : QString();
  }
  // The folders of earlier file sets, and their caches, are of no more use.
  const QDir parent(cacheFolder);
  for (const QString& name : parent.entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (name != kFolderPrefix + key) removeFolder(parent.filePath(name), config);
  }
  return folder;
}

void appendOnce(QStringList& list, const QString& value) {
  if (!list.contains(value)) list.append(value);
}

bool isStaticFace(FcPattern* pattern) {
  FcBool variable = FcFalse;
  int index = 0;
  FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable);
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  return !variable && index < 0x10000;
}

// Adds the faces that fontconfig's cache of `folder` describes to its application fonts, under their own
// files' paths: the same descriptions, in the same order, as QFontDatabase::addApplicationFont makes by
// measuring the files. A face of a variable font is left to that. Marks the faces added; returns their
// families.
QStringList addFromCache(const QString& folder, QList<Face>& faces, const CacheConfig& config) {
  FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
  if (!set) {
    // fontconfig makes the set with its first application font: one that does not exist makes it too.
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(":/non-existent"));
    set = FcConfigGetFonts(nullptr, FcSetApplication);
    if (!set) return {};
  }
  // A valid cache is read; else the folder is scanned and the cache written for the next start.
  FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData()),
                                  FcFalse, config.get());
  if (!cache) return {};
  FcFontSet* cached = FcCacheCopySet(cache);
  QStringList families;
  for (Face& face : faces) {
    const QByteArray name = '/' + QFile::encodeName(face.linkName);
    QList<FcPattern*> described;
    bool usable = true;
    for (int i = 0; cached && i < cached->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(cached->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      const QByteArrayView path(reinterpret_cast<const char*>(file));
      if (!path.endsWith(name)) continue;
      described.append(cached->fonts[i]);
      usable = usable && isStaticFace(cached->fonts[i]);
    }
    if (described.isEmpty() || !usable) continue;
    for (FcPattern* description : described) {
      FcPattern* pattern = FcPatternDuplicate(description);
      FcPatternDel(pattern, FC_FILE);
      FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(face.source.constData()));
      FcChar8* family = nullptr;
      if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) {
        appendOnce(families, QString::fromUtf8(reinterpret_cast<const char*>(family)));
      }
      if (!FcFontSetAdd(set, pattern)) FcPatternDestroy(pattern);
    }
    face.served = true;
  }
  if (cached) FcFontSetDestroy(cached);
  FcDirCacheUnload(cache);
  return families;
}

bool inApplicationSet(const QByteArray& file) {
  const FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch &&
        file == reinterpret_cast<const char*>(path)) {
      return true;
    }
  }
  return false;
}

struct AddedFaces {
  QString cacheFolder, folder;
  QList<Face> faces;
};

// When the font database is rebuilt (removing an application font makes fontconfig drop all of them),
// Qt adds back only the faces it added itself: this adds back those added from the caches, before the
// rebuild reads fontconfig's list.
void keepThroughRebuilds(const AddedFaces& added) {
  static QList<AddedFaces> all;
  all.append(added);
  if (all.size() > 1 || !qGuiApp) return;
  QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
    for (AddedFaces& faces : all) {
      if (!faces.faces.isEmpty() && !inApplicationSet(faces.faces.first().source)) {
        const CacheConfig config(faces.cacheFolder);
        if (config.get()) addFromCache(faces.folder, faces.faces, config);
      }
    }
  }, Qt::DirectConnection);
}

}  // namespace

QStringList addCachedApplicationFonts(const QStringList& files, const QString& cacheFolder) {
  QList<Face> faces;
  QList<struct stat> stats;
  for (const QString& file : files) {
    Face face;
    face.source = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    struct stat st {};
    if (::stat(face.source.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    face.linkName = QStringLiteral("%1-%2").arg(faces.size(), 2, 10, QLatin1Char('0')).arg(QFileInfo(file).fileName());
    faces.append(face);
    stats.append(st);
  }
  if (faces.isEmpty()) return {};

  QStringList families;
  const std::optional<CacheConfig> config =
      cacheFolder.isEmpty() ? std::nullopt : std::make_optional<CacheConfig>(cacheFolder);
  const QString folder =
      config && config->get() ? linksFolder(cacheFolder, keyOf(faces, stats), faces, *config) : QString();
  if (!folder.isEmpty()) {
    const QStringList served = addFromCache(folder, faces, *config);
    // The database reads fontconfig's fonts once: a database read before this call does not show them.
    // The names come from fontconfig as they are, so each is looked up without resolving aliases.
    for (const QString& family : served) {
      if (!QFontDatabase::styles(family).isEmpty()) {
        appendOnce(families, family);
      } else {
        for (Face& face : faces) face.served = false;
        families.clear();
        break;
      }
    }
    AddedFaces added{cacheFolder, folder, {}};
    for (const Face& face : faces) {
      if (face.served) added.faces.append(face);
    }
    if (!added.faces.isEmpty()) keepThroughRebuilds(added);
  }
  for (const Face& face : faces) {
    if (face.served) continue;
    const int id = QFontDatabase::addApplicationFont(QFile::decodeName(face.source));
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) appendOnce(families, family);
  }
  return families;
}

QString fontFacesCacheFolder() {
  const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return root.isEmpty() ? QString() : root + QStringLiteral("/font-faces");
}

}  // namespace qv
