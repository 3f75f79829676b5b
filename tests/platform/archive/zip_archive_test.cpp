/*
 * Checks the zip writer and reader against each other and against the raw bytes of the format.
 * Archives are built in memory, with finish() called after the last entry, and then go to a
 * ZipReader, whose find() gives the entry that read() takes along with a size cap, or to helpers
 * that pick header fields out at fixed offsets. The refusal tests separate ArgumentError for
 * unusable stamps from FormatError for unusable archive bytes.
 */
#include "platform/archive/zip_archive.h"

#include "platform/core/errors.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The names are added in reverse alphabetical order so that any sorting would show. One entry uses
// the default compression and the other is stored, so both paths are read back.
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

// Little-endian fields of the first local header and the first central directory record.
struct WrittenStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint8_t madeBySystem = 0;  // 3 is Unix
  std::uint32_t externalAttributes = 0;
};

// Works from the highest byte down, so the bytes 21 28 give 0x2821. Without the unsigned cast, a
// byte of 0x80 or more would be sign-extended where char is signed and spoil the higher bits.
std::uint32_t readLittleEndian(const QByteArray& bytes, qsizetype at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

WrittenStamp firstEntryStamp(const QByteArray& archive) {
  // The length is passed with the signature of a central directory record. Within that record, the
  // upper byte of the version field, at offset 5, names the system, and the external attributes
  // start at 38.
  const qsizetype central = archive.indexOf(QByteArray("PK\x01\x02", 4));
  EXPECT_GE(central, 0);
  return {static_cast<std::uint16_t>(readLittleEndian(archive, 10, 2)),
          static_cast<std::uint16_t>(readLittleEndian(archive, 12, 2)), static_cast<std::uint8_t>(archive[central + 5]),
          readLittleEndian(archive, central + 38, 4)};
}

TEST(ZipArchive, StampsEveryEntryWithTheArchivesTimeAndMode) {
  struct Case {
    const char* name;
    std::optional<ZipWriter::EntryAttributes> attributes;
    std::uint16_t time, date;
    bool unix;
    std::uint32_t externalAttributes;
  };
  // A date is packed as (year - 1980) << 9 | month << 5 | day, so 2000-01-01 gives 10240 + 32 + 1
  // = 10273. A time is hour << 11 | minute << 5, so 17:45 gives 34816 + 1440 = 36256. The mode
  // fills the upper 16 bits of the attributes, where 0100000 marks a regular file.
  const Case cases[] = {
      {"the default: 2000-01-01, no mode", std::nullopt, 0, (20 << 9) | (1 << 5) | 1, false, 0},
      {"1980-01-01 00:00, 0644", ZipWriter::EntryAttributes{.year = 1980, .unixMode = 0644}, 0, (1 << 5) | 1, true,
       0100644u << 16},
      {"2031-12-24 17:45, 0600", ZipWriter::EntryAttributes{.year = 2031, .month = 12, .day = 24, .hour = 17,
                                                            .minute = 45, .unixMode = 0600},
       (17 << 11) | (45 << 5), (51 << 9) | (12 << 5) | 24, true, 0100600u << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipWriter writer = c.attributes ? ZipWriter(*c.attributes) : ZipWriter();
    writer.add(QStringLiteral("one.txt"), QByteArray("one"));
    writer.add(QStringLiteral("two.txt"), QByteArray("two"));
    const QByteArray archive = writer.finish();
    const WrittenStamp stamp = firstEntryStamp(archive);
    EXPECT_EQ(stamp.time, c.time);
    EXPECT_EQ(stamp.date, c.date);
    if (c.unix) {
      EXPECT_EQ(stamp.madeBySystem, 3);
      EXPECT_EQ(stamp.externalAttributes, c.externalAttributes);
    }
    // Both entries carry the same stamp, and the archive still reads.
    const qsizetype second = archive.indexOf(QByteArray("PK\x03\x04", 4), 4);
    ASSERT_GT(second, 0);
    EXPECT_EQ(readLittleEndian(archive, second + 10, 4), readLittleEndian(archive, 10, 4));
    EXPECT_EQ(ZipReader(archive).entryNames(), (std::vector<QString>{"one.txt", "two.txt"}));
  }
  // The default is the same archive as before the attributes existed.
  EXPECT_EQ(twoEntryArchive(), [] {
    ZipWriter writer{ZipWriter::EntryAttributes{}};
    writer.add(QStringLiteral("b/second.txt"), QByteArray("second entry"));
    writer.add(QStringLiteral("a/first.txt"), QByteArray(2000, 'x'), ZipWriter::Compression::stored);
    return writer.finish();
  }());
}

TEST(ZipArchive, RefusesStampsAnArchiveCannotHold) {
  // The year has seven bits counted from 1980, so 2107 is the last that fits. 30 February fits its
  // fields but is no real date, and 01000 lies just above the nine permission bits.
  const ZipWriter::EntryAttributes bad[] = {{.year = 1979}, {.year = 2108}, {.month = 2, .day = 30},
                                            {.hour = 24},   {.minute = 60}, {.unixMode = 01000}};
  for (const auto& attributes : bad) EXPECT_THROW(ZipWriter{attributes}, ArgumentError);
}

TEST(ZipArchive, RefusesWhatIsNotAnArchiveAndStopsReadingAtTheCap) {
  EXPECT_THROW(ZipReader(QByteArray("just some text, no archive")), FormatError);
  EXPECT_THROW(ZipReader{QByteArray()}, FormatError);
  QByteArray truncated = twoEntryArchive();
  // The closing record of a zip without a comment takes 22 bytes, so cutting 30 removes it and
  // part of the directory before it.
  truncated.chop(30);
  // Braces matter here: ZipReader(truncated) as a statement would declare a new variable instead
  // of reading the bytes.
  EXPECT_THROW(ZipReader{truncated}, FormatError);

  // A small archive that inflates far beyond what the reader accepts.
  ZipWriter writer;
  writer.add(QStringLiteral("big"), QByteArray(4 * 1024 * 1024, '\0'));
  const QByteArray bomb = writer.finish();
  // Makes sure the zeros really were compressed, so that the cap is tested against the inflated
  // size.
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
