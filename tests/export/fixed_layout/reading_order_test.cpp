// Panels and elements sorted into reading order by rows and the book's direction.

#include "export/fixed_layout/reading_order.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qv::test {
namespace {

QStringList ids(const std::vector<ReadingOrderItem>& items) {
  QStringList out;
  for (const auto& item : items) out << item.id;
  return out;
}

TEST(ReadingOrder, SortsByRowsThenByDirectionThenById) {
  struct Case {
    const char* name;
    std::vector<ReadingOrderItem> items;
    QStringList leftToRight;
    QStringList rightToLeft;
  };
  const Case cases[] = {
      {"tops 0.01 apart share a row",
       {{"a", 0.5, 0.10}, {"b", 0.1, 0.11}},
       {"b", "a"},
       {"a", "b"}},
      {"tops 0.03 apart are two rows whatever x",
       {{"low", 0.1, 0.13}, {"high", 0.9, 0.10}},
       {"high", "low"},
       {"high", "low"}},
      {"tops 0.019 apart share a row",
       {{"a", 0.6, 0.5}, {"b", 0.2, 0.519}},
       {"b", "a"},
       {"a", "b"}},
      {"the same position is ordered by id, code units",
       {{"b", 0.3, 0.3}, {"B", 0.3, 0.3}, {"a", 0.3, 0.3}},
       {"B", "a", "b"},
       {"B", "a", "b"}},
      {"a page of two rows of three panels",
       {{"r2c3", 0.7, 0.5}, {"r1c2", 0.4, 0.01}, {"r2c1", 0.0, 0.51}, {"r1c1", 0.0, 0.0}, {"r2c2", 0.4, 0.5},
        {"r1c3", 0.7, 0.0}},
       {"r1c1", "r1c2", "r1c3", "r2c1", "r2c2", "r2c3"},
       {"r1c3", "r1c2", "r1c1", "r2c3", "r2c2", "r2c1"}},
      {"nothing to sort", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(sortReadingOrder(c.items, ReadingDirection::leftToRight)), c.leftToRight);
    EXPECT_EQ(ids(sortReadingOrder(c.items, ReadingDirection::rightToLeft)), c.rightToLeft);
  }
}

TEST(ReadingOrder, LeavesItsInputAsItWas) {
  const std::vector<ReadingOrderItem> items{{"b", 0.5, 0.5}, {"a", 0.1, 0.1}};
  const std::vector<ReadingOrderItem> copy = items;
  const auto sorted = sortReadingOrder(items, ReadingDirection::leftToRight);
  EXPECT_EQ(items, copy);
  EXPECT_EQ(ids(sorted), (QStringList{"a", "b"}));
}

// Well separated rows and distinct ids make the comparison a strict order: the result is exactly the
// one any correct sort gives.
TEST(ReadingOrder, AgreesWithAStandardSortWhenRowsAreWellSeparated) {
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> row(0, 9);
  std::uniform_int_distribution<int> column(0, 6);
  std::uniform_real_distribution<double> jitter(0.0, 0.01);
  for (int round = 0; round < 50; ++round) {
    std::vector<ReadingOrderItem> items;
    const int count = 1 + round % 37;
    for (int i = 0; i < count; ++i) {
      items.push_back({QStringLiteral("item%1").arg(i), column(random) / 7.0, row(random) / 10.0 + jitter(random)});
    }
    for (ReadingDirection direction : {ReadingDirection::leftToRight, ReadingDirection::rightToLeft}) {
      auto expected = items;
      std::sort(expected.begin(), expected.end(),
                [direction](const auto& a, const auto& b) { return readsBefore(a, b, direction); });
      ASSERT_EQ(ids(sortReadingOrder(items, direction)), ids(expected)) << "round " << round;
    }
  }
}

// Tops 0.015 apart chain rows: 0 and 0.015 share a row, 0.015 and 0.03 too, 0 and 0.03 do not. The
// sort must still return every item once, whatever order the chain gives.
TEST(ReadingOrder, ChainedRowsGiveEveryItemOnce) {
  std::vector<ReadingOrderItem> items;
  for (int i = 0; i < 200; ++i) {
    items.push_back({QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), double((i * 37) % 11) / 11.0,
                     (i % 67) * 0.015});
  }
  for (ReadingDirection direction : {ReadingDirection::leftToRight, ReadingDirection::rightToLeft}) {
    QStringList sorted = ids(sortReadingOrder(items, direction));
    ASSERT_EQ(sorted.size(), qsizetype(items.size()));
    sorted.sort();
    EXPECT_EQ(sorted, ids(items));
  }
  // The three of a chain read in a circle: c before b before a before c.
  const ReadingOrderItem a{"a", 0.9, 0.0}, b{"b", 0.5, 0.015}, c{"c", 0.0, 0.03};
  const auto ltr = ReadingDirection::leftToRight;
  EXPECT_TRUE(readsBefore(c, b, ltr) && readsBefore(b, a, ltr) && readsBefore(a, c, ltr));
  QStringList circle = ids(sortReadingOrder({c, b, a}, ltr));
  circle.sort();
  EXPECT_EQ(circle, (QStringList{"a", "b", "c"}));
}

}  // namespace
}  // namespace qv::test
