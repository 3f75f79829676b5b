// The written e-books read by the standard checkers: the EPUB checker finds no error and no warning in
// any variant, and every XML part is well-formed.

#include "export/epub/epub_generator.h"

#include "platform/async/fake_clock.h"
#include "tests/export/prose_book_support.h"
#include "tests/support/required_asset.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs generated e-books through two outside programs, epubcheck and xmllint. In both tests a
// sample book becomes EPUB bytes through epubOf, the file or its unpacked parts land in a
// temporary directory, and a single process receives the collected paths. The argument list is
// therefore built up in order, options first, and the directory must outlive the run.
const QString kCheckerJar = QStringLiteral("/usr/share/java/epubcheck.jar");
const QStringList kVariants = {QStringLiteral("plain"), QStringLiteral("rich"), QStringLiteral("long")};

// The fake clock keeps the time of the test run out of the generated book.
QByteArray epubOf(const test::ProseBookInput& in) {
  const FakeClock clock;
  return EpubGenerator::generate(in.author, in.book, in.chapters, in.cover, in.format, in.pages, in.parts,
                                 in.ornament, in.texts, clock);
}

TEST(EpubValidatorsTest, TheEpubCheckerFindsNothingInAnyVariant) {
  const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
  QV_REQUIRE_INSTALLED(!java.isEmpty() && QFileInfo::exists(kCheckerJar), "The EPUB checker (epubcheck with Java)");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The checker's work is short: the quick compiler and the plain collector start it sooner.
  QStringList arguments{QStringLiteral("-XX:TieredStopAtLevel=1"), QStringLiteral("-XX:+UseSerialGC"),
                        QStringLiteral("-cp"), kCheckerJar,
                        qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/export/epub/check_epubs.java")};
  for (const QString& variant : kVariants) {
    const QString path = dir.filePath(variant + QStringLiteral(".epub"));
    ASSERT_TRUE(test::writeFile(path, epubOf(test::sampleBook(variant))));
    // Java takes what follows the .java source file as arguments of that program, so the books
    // must come after the options, the class path and the source.
    arguments << path;
  }
  // One virtual machine checks every file.
  const test::ProcessResult result = test::runProcess(java, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
  // Exit code 0 alone would not show that each book was read, so each needs its own line, such as
  // "plain.epub: 0 errors, 0 warnings".
  for (const QString& variant : kVariants)
    EXPECT_TRUE(result.output.contains(variant + QStringLiteral(".epub: 0 errors, 0 warnings"))) << result.output.toStdString();
}

TEST(EpubValidatorsTest, EveryXmlPartIsWellFormed) {
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  QV_REQUIRE_INSTALLED(!xmllint.isEmpty(), "xmllint (libxml2-utils)");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList arguments{QStringLiteral("--noout"), QStringLiteral("--nonet")};
  for (const QString& variant : {QStringLiteral("plain"), QStringLiteral("rich")}) {
    ASSERT_TRUE(test::writeXmlParts(test::openPackage(epubOf(test::sampleBook(variant))), dir.filePath(variant),
                                    arguments));
  }
  // Two entries are the options, so at least 19 more must have been added; otherwise xmllint could
  // succeed on a nearly empty list.
  ASSERT_GT(arguments.size(), 20);
  const test::ProcessResult result = test::runProcess(xmllint, arguments);
  EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}

}  // namespace
}  // namespace qv
