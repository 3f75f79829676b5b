/*
 * Table-driven checks of the code that decides whether a release is newer and which package format
 * a Linux machine takes. Version texts go through compareVersions, and isNewerRelease brings in
 * the build number when the versions tie. The os-release rows hand their text straight to
 * parseLinuxPackageFormat, while the last test writes real files to cover detectLinuxPackageFormat
 * from reading to answer. Unusable input ends here as a 0 or an empty optional, not as an
 * exception.
 */
#include "studio/services/linux_package_format.h"
#include "studio/services/release_version.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Pieces compare as numbers, so 10 beats 9 in "1.10.0" against "1.9.5". A piece that is missing or
// does not parse counts 0: "2.0.1-beta" reads as 2.0.0 and ranks below "2.0.1". A minus sign does
// parse, which puts "1.0.-1" below "1.0.0".
TEST(ReleaseVersion, ComparesTheFirstThreeNumericPieces) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"1.10.0", "1.9.5", 1},
      {"1.9.5", "1.10.0", -1},
      {"1.2", "1.2.0", 0},
      {"2.0.1-beta", "2.0.0", 0},  // "1-beta" is not a number
      {"2.0.1-beta", "2.0.1", -1},
      {"1.2.3.9", "1.2.3.1", 0},  // a fourth piece never matters
      {"1.2.3", "1.2.3.99", 0},
      {"", "0.0.0", 0},
      {"v1.0.0", "0.0.0", 0},
      {"10", "9.99.99", 1},
      {"1.0.0", "1.0.-1", 1},
      {"99999999999999999999.0.0", "0.0.0", 0},  // too large to be a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order);
  }
}

TEST(ReleaseVersion, EqualVersionsAreToldApartByBuildNumber) {
  EXPECT_TRUE(isNewerRelease(u"1.4.0", 12, u"1.4.0", parseBuildNumber(u"11")));
  EXPECT_FALSE(isNewerRelease(u"1.4.0", 11, u"1.4.0", parseBuildNumber(u"11")));
  // "1.4" ties with "1.4.0", so the builds decide, and 10 is below 11.
  EXPECT_FALSE(isNewerRelease(u"1.4", 10, u"1.4.0", parseBuildNumber(u"11")));
  // A build number that is not a number counts 0, so any positive release build is newer.
  EXPECT_TRUE(isNewerRelease(u"1.4.0", 1, u"1.4.0", parseBuildNumber(u"dev")));
  // A higher version wins even with a lower build number, and the other way round.
  EXPECT_TRUE(isNewerRelease(u"1.5.0", 1, u"1.4.9", 500));
  EXPECT_FALSE(isNewerRelease(u"1.4.8", 900, u"1.4.9", 1));
}

// Letter case is ignored in values but not in keys. ID_LIKE is a list split at blanks, and names
// without a known format are passed over: "gentoo opensuse-leap" gives rpm.
TEST(LinuxPackageFormat, ReadsIdThenIdLike) {
  struct Case {
    const char* name;
    const char* text;
    const char* format;  // nullptr: nothing
  };
  const Case cases[] = {
      {"quoted Ubuntu", "NAME=\"Ubuntu\"\nID=\"Ubuntu\"\nVERSION_ID=\"22.04\"\n", "deb"},
      {"linuxmint", "ID=linuxmint\nID_LIKE=\"ubuntu debian\"\n", "deb"},
      {"single quotes", "ID='fedora'\n", "rpm"},
      {"arch alone", "NAME=\"Arch Linux\"\nID=arch\n", nullptr},
      {"like rhel fedora", "ID=\"acme\"\nID_LIKE=\"rhel fedora\"\n", "rpm"},
      {"like with runs of blanks", "ID=acme\nID_LIKE=\"  gentoo \t  opensuse-leap \"\n", "rpm"},
      {"ID decides before ID_LIKE", "ID_LIKE=fedora\nID=debian\n", "deb"},
      {"later line replaces", "ID=debian\nID=arch\n", nullptr},
      {"keys keep case", "id=debian\n", nullptr},
      {"line starting with =", "=debian\nID=arch\n", nullptr},
      {"line without =", "ID debian\n", nullptr},
      {"blanks around key and value", "  ID  =  \"Debian\"  \r\n", "deb"},
      {"carriage returns only", "NAME=x\rID=rocky\r", "rpm"},
      {"byte-order mark", "\xEF\xBB\xBFID=kali\n", "deb"},
      {"mismatched quotes kept", "ID=\"debian'\n", nullptr},
      {"lone quote", "ID=\"\n", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto format = parseLinuxPackageFormat(QString::fromUtf8(c.text));
    if (c.format) {
      // An empty optional compares unequal to a text, so a missing format fails the check without
      // throwing.
      EXPECT_EQ(format, QString::fromLatin1(c.format));
    } else {
      EXPECT_EQ(format, std::nullopt);
    }
  }
}

TEST(LinuxPackageFormat, DetectsFromTheFileOrNothing) {
  QTemporaryDir dir;
  const QString good = dir.filePath("os-release");
  {
    // The inner block destroys the QFile, which flushes and closes it before the detection reads
    // the path.
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID=centos\nID_LIKE=\"rhel fedora\"\n");
  }
  const QString broken = dir.filePath("broken");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID=debian\n\xff\xfe\n");  // not UTF-8
  }
  EXPECT_EQ(detectLinuxPackageFormat(good), QString("rpm"));
  EXPECT_EQ(detectLinuxPackageFormat(dir.filePath("missing")), std::nullopt);
  EXPECT_EQ(detectLinuxPackageFormat(dir.path()), std::nullopt);  // a directory
  // The first line alone would give "deb"; the bad bytes after it void the whole file.
  EXPECT_EQ(detectLinuxPackageFormat(broken), std::nullopt);
}

}  // namespace
}  // namespace qv
