#include "platform/archive/zip_archive.h"

#include "platform/core/errors.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QByteArray twoEntryArchive() {
  ZipWriter writer;
  writer.add(QStringLiteral("b/second.txt"), QByteArray("second entry"));
  writer.add(QStringLiteral("a/first.txt"), QByteArray(2000, 'x'), ZipWriter::Compression::stored);
  return writer.finish();
}

TEST(ZipArchive, KeepsEntriesInTheOrderAddedWithTheirBytes) {
  const ZipReader reader(twoEntryArchive());
  EXPECT_EQ(reader.entryNames(), (std::vector<QString>{"b/second.txt", "a/first.txt"}));
  const auto second = reader.find(QStringLiteral("b/second.txt"));
  ASSERT_TRUE(second);
  EXPECT_EQ(reader.read(*second, 1024), QByteArray("second entry"));
  const auto first = reader.find(QStringLiteral("a/first.txt"));
  ASSERT_TRUE(first);
  EXPECT_EQ(reader.read(*first, 4096), QByteArray(2000, 'x'));
  EXPECT_FALSE(reader.find(QStringLiteral("a/FIRST.txt")));
}

TEST(ZipArchive, EqualContentsGiveEqualBytes) {
  // Fixed entry times: writing the same archive a moment later changes nothing.
  EXPECT_EQ(twoEntryArchive(), twoEntryArchive());
}

TEST(ZipArchive, RefusesWhatIsNotAnArchiveAndStopsReadingAtTheCap) {
  EXPECT_THROW(ZipReader(QByteArray("just some text, no archive")), FormatError);
  EXPECT_THROW(ZipReader{QByteArray()}, FormatError);
  QByteArray truncated = twoEntryArchive();
  truncated.chop(30);
  EXPECT_THROW(ZipReader{truncated}, FormatError);

  // A small archive that inflates far beyond what the reader accepts.
  ZipWriter writer;
  writer.add(QStringLiteral("big"), QByteArray(4 * 1024 * 1024, '\0'));
  const QByteArray bomb = writer.finish();
  ASSERT_LT(bomb.size(), 64 * 1024);
  const ZipReader reader(bomb);
  try {
    reader.read(*reader.find(QStringLiteral("big")), 1024 * 1024);
    FAIL() << "read past the cap";
  } catch (const FormatError& error) {
    EXPECT_TRUE(error.message().contains(u"larger than 1 MB")) << error.message().toStdString();
  }
}

}  // namespace
}  // namespace qv
