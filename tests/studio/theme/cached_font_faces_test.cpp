/*
 * Runs addCachedApplicationFonts on copies of real font files and checks the outcome from three
 * sides: the faces fontconfig took, the families the call returned and those QFontDatabase then
 * knows. FontFolders gives a test its own fonts and cache folders, facesReadBy wraps the call to
 * see what fontconfig gained, and cacheValid asks a separate configuration whether a folder's
 * cache is usable. Fontconfig's current configuration and the font database belong to the process,
 * so what one test loads may still be there in the next.
 */
#include "studio/theme/cached_font_faces.h"

#include "studio/theme/assets_directory.h"
#include "tests/support/required_asset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <functional>

namespace qvtest {
namespace {
using namespace qv;

struct ReadFace {
  QString family, style, file;
};

// The faces fontconfig took while `call` ran, as it read them.
QList<ReadFace> facesReadBy(const std::function<void()>& call) {
  // The set may be null while no application font is loaded, which counts as zero. With 2 faces
  // before the call and 3 after it, the loop below reads index 2 alone.
  const FcFontSet* before = FcConfigGetFonts(nullptr, FcSetApplication);
  const int first = before ? before->nfont : 0;
  call();
  QList<ReadFace> faces;
  const FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
  for (int i = first; set && i < set->nfont; ++i) {
    // Fontconfig keeps ownership of these strings, so nothing is freed here. A pointer stays null
    // where the pattern lacks the property and then gives a null QString.
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
    FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
    FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
    FcPatternGetString(set->fonts[i], FC_FILE, 0, &file);
    faces.append({QString::fromUtf8(reinterpret_cast<const char*>(family)),
                  QString::fromUtf8(reinterpret_cast<const char*>(style)),
                  QString::fromUtf8(reinterpret_cast<const char*>(file))});
  }
  return faces;
}

// Whether fontconfig holds a valid cache of `folder`, where later starts look for it: in the fontconfig
// folder of the cache folder.
bool cacheValid(const QString& cacheFolder, const QString& folder) {
  // Starts from an empty configuration, so the cachedir below is the one cache folder searched and
  // the process's own configuration stays untouched.
  FcConfig* config = FcConfigCreate();
  const QByteArray xml =
      "<fontconfig><cachedir>" + QFile::encodeName(cacheFolder) + "/fontconfig</cachedir></fontconfig>";
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue);
  FcCache* cache =
      FcDirCacheLoad(reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData()), config, nullptr);
  if (cache) FcDirCacheUnload(cache);
  FcConfigDestroy(config);
  return cache != nullptr;
}

// A fonts folder of copied faces and a cache folder beside it.
struct FontFolders {
  // Declared first because the two paths below are built from it.
  QTemporaryDir dir;
  QString fonts = dir.filePath(QStringLiteral("fonts"));
  QString cache = dir.filePath(QStringLiteral("cache"));

  // The cache folder is not made here: creating it is left to the call under test.
  FontFolders() { QDir().mkpath(fonts); }
  // Copies the asset `face` over `name` in the fonts folder, as an update of the assets would.
  QString put(const char* face, const QString& name) const {
    const QString target = fonts + QLatin1Char('/') + name;
    // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    QFile::copy(assetsDirectory() + QStringLiteral("/fonts/") + QLatin1String(face), target);
    return target;
  }
  // Empty while the cache folder does not exist, as before the first start.
  QStringList linksFolders() const {
    QStringList folders;
    for (const QString& name : QDir(cache).entryList({QStringLiteral("faces-*")}, QDir::Dirs)) {
      folders << QDir(cache).filePath(name);
    }
    return folders;
  }
};

// The two faces the tests copy. put does not report a failed copy, so the tests ask this first.
bool assetsHaveFaces() {
  const QString fonts = assetsDirectory() + QStringLiteral("/fonts/");
  return QFile::exists(fonts + QStringLiteral("Benne-Regular.ttf")) &&
         QFile::exists(fonts + QStringLiteral("CourierPrime_700Bold.ttf"));
}

// A start is played by one more call in the same process. Each row finds the folders as the row
// before left them, so the order of the rows matters.
TEST(CachedFontFaces, EachStartReadsTheFilesAsTheyAreNowAndLaterStartsFindFontconfigsCache) {
  QV_REQUIRE_INSTALLED(assetsHaveFaces(), "The Benne and Courier Prime faces in assets/fonts");
  FontFolders folders;
  const QString file = folders.put("Benne-Regular.ttf", QStringLiteral("face.ttf"));
  struct Start {
    const char* what;
    std::function<void()> before;  // what changed since the start before
    QString family, style;
    bool cachedBefore;  // fontconfig's cache of the links was there before this start
  };
  // Rewriting face.ttf keeps its path but turns Benne Regular into Courier Prime Bold. The third
  // start must therefore end with a links folder that was not among the cached ones, and the
  // fourth finds that folder cached.
  const Start starts[] = {
      {"the first start", [] {}, QStringLiteral("Benne"), QStringLiteral("Regular"), false},
      {"a later start", [] {}, QStringLiteral("Benne"), QStringLiteral("Regular"), true},
      {"a start after the face was rewritten",
       [&] { folders.put("CourierPrime_700Bold.ttf", QStringLiteral("face.ttf")); },
       QStringLiteral("Courier Prime"), QStringLiteral("Bold"), false},
      {"a start after that", [] {}, QStringLiteral("Courier Prime"), QStringLiteral("Bold"), true},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    start.before();
    QStringList cachedBefore;
    // Recorded before the call, which writes a cache itself.
    for (const QString& folder : folders.linksFolders()) {
      if (cacheValid(folders.cache, folder)) cachedBefore << folder;
    }
    QStringList families;
    const QList<ReadFace> read = facesReadBy([&] { families = addCachedApplicationFonts({file}, folders.cache); });
    // The database of this process may have been read before: the face then also goes through Qt.
    ASSERT_FALSE(read.isEmpty());
    for (const ReadFace& face : read) {
      EXPECT_EQ(face.family, start.family);
      EXPECT_EQ(face.style, start.style);
      EXPECT_EQ(face.file, file);  // the face keeps its own file's path, as from QFontDatabase
    }
    EXPECT_EQ(families, QStringList{start.family});
    EXPECT_TRUE(QFontDatabase::families().contains(start.family));
    // One folder of links stays, and fontconfig has written its cache for the next start.
    const QStringList foldersAfter = folders.linksFolders();
    ASSERT_EQ(foldersAfter.size(), 1);
    EXPECT_EQ(cachedBefore.contains(foldersAfter.first()), start.cachedBefore);
    EXPECT_TRUE(cacheValid(folders.cache, foldersAfter.first()));
    // This matters in the third row, where the folder cached for Benne must have lost its valid
    // cache. In the second and fourth rows the cached folder is the one that stays, so nothing is
    // compared.
    for (const QString& earlier : cachedBefore) {
      if (earlier != foldersAfter.first()) {
        EXPECT_FALSE(cacheValid(folders.cache, earlier)) << earlier.toStdString();
      }
    }
  }
}

// The expected families follow the order of the files. A missing file or one without a face adds
// no entry and does not stop the others, so Missing.ttf and Benne give just Benne.
TEST(CachedFontFaces, FacesTheCacheCannotServeStillReachTheFontDatabase) {
  QV_REQUIRE_INSTALLED(assetsHaveFaces(), "The Benne and Courier Prime faces in assets/fonts");
  FontFolders folders;
  const QString benne = folders.put("Benne-Regular.ttf", QStringLiteral("Benne-Regular.ttf"));
  const QString courier = folders.put("CourierPrime_700Bold.ttf", QStringLiteral("CourierPrime_700Bold.ttf"));
  // A plain file where a folder would have to be: nothing can be made at a-file/cache, whatever
  // rights the test runs with.
  QFile blocker(folders.dir.filePath(QStringLiteral("a-file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QFile notAFont(folders.fonts + QStringLiteral("/Notes.ttf"));
  ASSERT_TRUE(notAFont.open(QIODevice::WriteOnly));
  notAFont.write("not a font");
  notAFont.close();
  struct Case {
    const char* what;
    QStringList files;
    QString cacheFolder;
    QStringList families;
  };
  const Case cases[] = {
      {"a cache folder that cannot be made", {benne, courier}, blocker.fileName() + QStringLiteral("/cache"),
       {QStringLiteral("Benne"), QStringLiteral("Courier Prime")}},
      {"no cache folder", {courier}, QString(), {QStringLiteral("Courier Prime")}},
      {"a missing file beside a present one", {folders.fonts + QStringLiteral("/Missing.ttf"), benne},
       folders.cache, {QStringLiteral("Benne")}},
      {"only missing files", {folders.fonts + QStringLiteral("/Missing.ttf")}, folders.cache, {}},
      {"a file that is not a font beside a face", {notAFont.fileName(), courier}, folders.cache,
       {QStringLiteral("Courier Prime")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(addCachedApplicationFonts(c.files, c.cacheFolder), c.families);
    for (const QString& family : c.families) EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(blocker.fileName() + QStringLiteral("/cache")));
}

TEST(CachedFontFaces, TheFacesOutliveARebuildOfTheFontDatabase) {
  QV_REQUIRE_INSTALLED(assetsHaveFaces(), "The Benne and Courier Prime faces in assets/fonts");
  FontFolders folders;
  const QString benne = folders.put("Benne-Regular.ttf", QStringLiteral("Benne-Regular.ttf"));
  ASSERT_EQ(addCachedApplicationFonts({benne}, folders.cache), QStringList{QStringLiteral("Benne")});
  // Removing any application font makes fontconfig forget all of them and the database read its list again.
  const int other = QFontDatabase::addApplicationFont(folders.put("CourierPrime_700Bold.ttf", "Other.ttf"));
  // addApplicationFont returns -1 on failure, and without a valid id there would be no removal to
  // test.
  ASSERT_GE(other, 0);
  ASSERT_TRUE(QFontDatabase::removeApplicationFont(other));
  // Only Other.ttf was removed, so Benne has to come back when the list is read again.
  EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Benne")));
  EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("Benne")).contains(QStringLiteral("Regular")));
}

}  // namespace
}  // namespace qvtest
