/*
 * Checks that a scaled image read from the cache folder has the same pixels as one scaled
 * directly, and that the cache is really used. Equal pixels alone cannot tell a kept copy from a
 * fresh one, so the tests change a pixel in the kept file and look for it in the next answer. They
 * then replace the image or damage the copy and expect a correct result made anew. The helpers
 * rely on how the cache lies on disk: one folder level with a file for each size, ending in raw
 * pixels.
 */
#include "studio/components/brand_logo.h"

#include "studio/theme/assets_directory.h"
#include "tests/support/required_asset.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// The image as the studio scaled the logo before it kept the sizes: decoded into a pixmap and the pixmap
// scaled.
QImage scaledAsAPixmap(const QString& file, int width, int height) {
  QImageReader reader(file, "png");
  const QPixmap pixmap = QPixmap::fromImageReader(&reader);
  // A height of 0 means that only the width is given and the height follows from the proportions.
  // With both given, the image is fitted inside them.
  return (height > 0 ? pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : pixmap.scaledToWidth(width, Qt::SmoothTransformation))
      .toImage()
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// All four bytes are the same, so the value reads the same in either byte order when it is written
// into the file as raw bytes.
constexpr QRgb kPlanted = qRgba(0x7f, 0x7f, 0x7f, 0x7f);

// Overwrites the last pixel of a kept size, so that a read of the kept copy shows.
void plantLastPixel(const QString& kept) {
  QFile copy(kept);
  ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
  // The file ends with the pixel rows at four bytes a pixel, so its last four bytes are the bottom
  // right pixel.
  copy.seek(copy.size() - 4);
  copy.write(QByteArray(4, '\x7f'));
}

// The kept sizes, each as the path of its file.
QStringList keptCopies(const QString& cache) {
  // A cache folder that does not exist gives an empty list, which the last test uses to show that
  // nothing was kept.
  QStringList files;
  for (const QString& folder : QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QDir sizes(QDir(cache).filePath(folder));
    for (const QString& name : sizes.entryList(QDir::Files)) files << sizes.filePath(name);
  }
  return files;
}

// The steps build on one another in the same cache folder, so their order matters. The image is a
// copy in a temporary folder because the test replaces it later.
TEST(BrandLogo, EachSizeIsKeptForLaterStartsAndMadeAfreshWhenTheImageOrTheCopyChanged) {
  const QString logo = assetsDirectory() + QStringLiteral("/images/logo_new.png");
  const QString other = assetsDirectory() + QStringLiteral("/images/default_cover_front.png");
  QV_REQUIRE_INSTALLED(QFile::exists(logo) && QFile::exists(other), "The logo and the default cover in assets/images");
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("logo.png"));
  const QString cache = dir.filePath(QStringLiteral("cache"));
  ASSERT_TRUE(QFile::copy(logo, file));

  // Every size the start-up asks for, as it was scaled before.
  for (const auto& [width, height] : {std::pair{120, 0}, {38, 24}, {32, 20}}) {
    const QImage first = scaledImageCached(file, width, height, cache);
    EXPECT_EQ(first, scaledAsAPixmap(file, width, height)) << width << "x" << height;
    EXPECT_EQ(scaledImageCached(file, width, height, cache), first) << "a later start, " << width;
  }
  ASSERT_EQ(keptCopies(cache).size(), 3);

  // A later start reads the kept copy: planted pixels come back.
  for (const QString& path : keptCopies(cache)) QFile::remove(path);
  // Images of different formats compare as unequal, so the format is fixed here to let the
  // comparison below speak about the pixels.
  const QImage planted = scaledImageCached(file, 38, 24, cache).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(keptCopies(cache).size(), 1);
  plantLastPixel(keptCopies(cache).value(0));
  const QImage read = scaledImageCached(file, 38, 24, cache);
  EXPECT_NE(read, planted);
  EXPECT_EQ(read.pixel(read.width() - 1, read.height() - 1), kPlanted);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The changes run in turn, each on the state left by the one before. The kept copy still carries
  // the planted pixel at that point, so an answer taken from the old copy would not match the
  // directly scaled image.
  const Change changes[] = {
      {"the image rewritten with another",
       [&] {
         QFile::remove(file);
         ASSERT_TRUE(QFile::copy(other, file));
       }},
      {"the kept copy cut short", [&] {
         for (const QString& path : keptCopies(cache)) QFile::resize(path, 20);
       }},
      {"the kept copy emptied", [&] {
         for (const QString& path : keptCopies(cache)) QFile::resize(path, 0);
       }},
  };
  for (const Change& change : changes) {
    change.make();
    // The first call has to notice the change and make the size again, and the second has to read
    // back what the first one kept.
    EXPECT_EQ(scaledImageCached(file, 38, 24, cache), scaledAsAPixmap(file, 38, 24)) << change.what;
    EXPECT_EQ(scaledImageCached(file, 38, 24, cache), scaledAsAPixmap(file, 38, 24)) << change.what << ", read back";
    EXPECT_EQ(keptCopies(cache).size(), 1) << change.what << ": the earlier image's sizes are gone";
    // An opaque image (the cover) is kept as readably as the logo with its transparency.
    plantLastPixel(keptCopies(cache).value(0));
    const QImage again = scaledImageCached(file, 38, 24, cache);
    EXPECT_EQ(again.pixel(again.width() - 1, again.height() - 1), kPlanted) << change.what << ": read from the kept copy";
  }
}

// An empty cache path turns keeping off but not scaling. A file that is no image, or is not there,
// gives a null image, and the unreadable one leaves nothing behind in the cache folder.
TEST(BrandLogo, WithoutACacheFolderOrAnImageTheScalingStillAnswers) {
  const QString logo = assetsDirectory() + QStringLiteral("/images/logo_new.png");
  QV_REQUIRE_INSTALLED(QFile::exists(logo), "The logo in assets/images");
  EXPECT_EQ(scaledImageCached(logo, 38, 24, QString()), scaledAsAPixmap(logo, 38, 24));
  QTemporaryDir dir;
  const QString notAnImage = dir.filePath(QStringLiteral("notes.png"));
  QFile text(notAnImage);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  EXPECT_TRUE(scaledImageCached(notAnImage, 38, 24, dir.filePath(QStringLiteral("cache"))).isNull());
  EXPECT_TRUE(scaledImageCached(dir.filePath(QStringLiteral("missing.png")), 38, 24, dir.path()).isNull());
  EXPECT_TRUE(keptCopies(dir.filePath(QStringLiteral("cache"))).isEmpty());
}

}  // namespace
}  // namespace qvtest
