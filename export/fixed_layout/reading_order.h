#pragma once

// Reading order of the panels and elements of a fixed-layout page: rows from the top down, and within
// a row left to right or right to left by the book's direction.

#include <QString>

#include <vector>

namespace qv {

enum class ReadingDirection { leftToRight, rightToLeft };

struct ReadingOrderItem {
  QString id;  // the panel's or element's id
  double x = 0;  // left edge, normalized
  double y = 0;  // top edge, normalized
  bool operator==(const ReadingOrderItem&) const = default;
};

// Whether `a` is read before `b`. Tops more than 0.02 apart are different rows, the higher first;
// within a row the smaller x comes first left to right and the larger right to left; at equal x
// the ids in code-unit order. Rows chain (0, 0.015 and 0.03 share no single row), so this
// comparison is not transitive.
bool readsBefore(const ReadingOrderItem& a, const ReadingOrderItem& b, ReadingDirection direction);

// A sorted copy of `items` by readsBefore. Callers number the result 0, 1, 2 ... as reading order.
// The sort is a merge that only ever compares and moves elements within their ranges, so a chain of
// near rows gives some order of the items but never reads out of bounds, as std::sort may with a
// comparison that is not a strict weak order. Items neither of which reads first keep their order.
std::vector<ReadingOrderItem> sortReadingOrder(const std::vector<ReadingOrderItem>& items,
                                               ReadingDirection direction);

}  // namespace qv
