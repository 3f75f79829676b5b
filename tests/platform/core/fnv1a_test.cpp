// 32-bit FNV-1a: the published vectors for the standard start value, and the other start values the
// stable cover ids use, checked against an independent computation.

#include "platform/core/fnv1a.h"

#include <QString>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(Fnv1a, HashesBytesFromTheGivenStartValue) {
  struct Case {
    std::uint32_t seed;
    std::uint32_t empty, a, foobar, accented;
  };
  const Case cases[] = {
      {0x811C9DC5u, 0x811c9dc5u, 0xe40c292cu, 0xbf9cf968u, 0x030667f2u},
      {0x9E3779B9u, 0x9e3779b9u, 0xe954cf08u, 0x4682ea84u, 0x1a4199b6u},
      {0x85EBCA6Bu, 0x85ebca6bu, 0xdc2f0dbeu, 0xcb086bbau, 0xd531d2d4u},
      {0xC2B2AE35u, 0xc2b2ae35u, 0xd3486e3cu, 0x274c6d38u, 0x313cb202u},
  };
  const QByteArray accented = QStringLiteral("Ünïcödé").toUtf8();  // bytes above 0x7F count unsigned
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(fnv1a32("", c.seed), c.empty);
    EXPECT_EQ(fnv1a32("a", c.seed), c.a);
    EXPECT_EQ(fnv1a32("foobar", c.seed), c.foobar);
    EXPECT_EQ(fnv1a32(accented, c.seed), c.accented);
  }
  EXPECT_EQ(fnv1a32("foobar"), 0xbf9cf968u);
}

}  // namespace
}  // namespace qv::test
