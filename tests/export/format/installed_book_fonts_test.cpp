// The font files scripts/install-fonts leaves in assets/fonts: every face of every book font loads and
// is the family and style its record promises, and the ornament fonts hold every ornament's characters.

#include "export/format/folder_font_loader.h"
#include "export/format/font_library.h"
#include "export/format/scene_break_ornaments.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"
#include "tests/support/error_message.h"
#include "tests/support/required_asset.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QRawFont>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::test {
namespace {

QString fontsFolder() { return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts"); }

// What scripts/install-fonts has not put there of `files`, for the message of a skipped or failed test.
std::string missingFonts(const QStringList& files) {
  QStringList missing;
  for (const QString& file : files) {
    if (!QFile::exists(fontsFolder() + QLatin1Char('/') + file) && !missing.contains(file)) missing << file;
  }
  return missing.isEmpty() ? std::string() : "assets/fonts/" + missing.join(QStringLiteral(", ")).toStdString();
}

TEST(InstalledBookFonts, EveryFaceLoadsAsItsFamilyAndStyle) {
  QStringList files;
  for (const BookFont& f : FontLibrary::all()) files << f.regularFile << f.boldFile << f.italicFile << f.boldItalicFile;
  const std::string missing = missingFonts(files);
  QV_REQUIRE_INSTALLED(missing.empty(), missing);
  FolderFontLoader loader(fontsFolder());
  for (const BookFont& font : FontLibrary::all()) {
    const struct {
      const QString& file;
      bool bold;
      bool italic;
    } faces[] = {{font.regularFile, false, false},
                 {font.boldFile, true, false},
                 {font.italicFile, false, true},
                 {font.boldItalicFile, true, true}};
    for (std::size_t i = 0; i < std::size(faces); ++i) {
      const auto& face = faces[i];
      SCOPED_TRACE(face.file.toStdString());
      QByteArray bytes;
      ASSERT_NO_THROW(bytes = qvtest::await(loader.load(face.file)));
      const QRawFont raw(bytes, 12);
      ASSERT_TRUE(raw.isValid());
      EXPECT_EQ(raw.familyName(), font.family);
      // A face that repeats an earlier face's file stands in for a face the family lacks.
      bool repeated = false;
      for (std::size_t j = 0; j < i; ++j) repeated = repeated || faces[j].file == face.file;
      if (repeated) continue;
      EXPECT_EQ(raw.weight() >= QFont::Bold, face.bold) << "weight " << raw.weight();
      EXPECT_EQ(raw.style() != QFont::StyleNormal, face.italic);
    }
  }
}

TEST(InstalledBookFonts, TheOrnamentFontsDrawEveryOrnament) {
  // The symbol font, then the two that hold what it lacks: the asterism and reference mark, and the
  // full-width asterisk of the dinkus.
  const QStringList files = {"NotoSansSymbols2-Regular.ttf", "NotoSans-Regular.ttf", "DroidSansFallbackFull.ttf"};
  const std::string missing = missingFonts(files);
  QV_REQUIRE_INSTALLED(missing.empty(), missing);
  FolderFontLoader loader(fontsFolder());
  std::vector<QRawFont> chain;
  for (const QString& file : files) {
    QByteArray bytes;
    ASSERT_NO_THROW(bytes = qvtest::await(loader.load(file))) << file.toStdString();
    chain.emplace_back(bytes, 12);
    ASSERT_TRUE(chain.back().isValid()) << file.toStdString();
  }
  for (const SceneBreakOrnament& ornament : SceneBreakOrnaments::all()) {
    for (const QChar c : ornament.glyph) {
      if (c == QLatin1Char(' ')) continue;
      const bool drawn = std::any_of(chain.begin(), chain.end(), [c](const QRawFont& f) { return f.supportsCharacter(c); });
      EXPECT_TRUE(drawn) << ornament.key.toStdString() << " U+" << QString::number(c.unicode(), 16).toStdString();
    }
  }
}

TEST(FolderFontLoader, MissingFilesAndPathsFailWithTheFileName) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QDir dir(root.path());
  ASSERT_TRUE(dir.mkdir(QStringLiteral("fonts")));
  const auto write = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("font bytes") == 10;
  };
  ASSERT_TRUE(write(dir.filePath(QStringLiteral("fonts/Present-Regular.ttf"))));
  ASSERT_TRUE(write(dir.filePath(QStringLiteral("outside.ttf"))));  // there, but not in the folder
  FolderFontLoader loader(dir.filePath(QStringLiteral("fonts")));
  EXPECT_EQ(qvtest::await(loader.load(QStringLiteral("Present-Regular.ttf"))), QByteArray("font bytes"));
  for (const char* name : {"Absent-Regular.ttf", "", "..", "sub/Present-Regular.ttf", "../outside.ttf"}) {
    EXPECT_EQ(qvtest::messageOf<Error>([&] { qvtest::await(loader.load(QString::fromUtf8(name))); }),
              QStringLiteral("The font file \"%1\" could not be read.").arg(QString::fromUtf8(name)));
  }
}

}  // namespace
}  // namespace qv::test
