#include "export/fixed_layout/reading_order.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace reading_order {
namespace {

constexpr double kRowTolerance = 0.02;

}  // namespace
}  // namespace reading_order

bool readsBefore(const ReadingOrderItem& a, const ReadingOrderItem& b, ReadingDirection direction) {
  const double d = a.y - b.y;
  if (d != 0 && std::abs(d) > reading_order::kRowTolerance) return a.y < b.y;
  if (a.x != b.x) return direction == ReadingDirection::leftToRight ? a.x < b.x : a.x > b.x;
  return a.id < b.id;
}

std::vector<ReadingOrderItem> sortReadingOrder(const std::vector<ReadingOrderItem>& items,
                                               ReadingDirection direction) {
  // Bottom-up merge sort: runs of `width` items are merged pairwise from `from` into `to`. Every index
  // is checked against its run's end, whatever the comparison answers.
  std::vector<ReadingOrderItem> from = items;
  std::vector<ReadingOrderItem> to(items.size());
  const std::size_t n = from.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t left = 0; left < n; left += 2 * width) {
      const std::size_t mid = std::min(left + width, n);
      const std::size_t end = std::min(left + 2 * width, n);
      std::size_t i = left;
      std::size_t j = mid;
      std::size_t k = left;
      while (i < mid && j < end) {
        // Takes from the right run only when it reads strictly first: equal items keep their order.
        to[k++] = readsBefore(from[j], from[i], direction) ? from[j++] : from[i++];
      }
      while (i < mid) to[k++] = from[i++];
      while (j < end) to[k++] = from[j++];
    }
    from.swap(to);
  }
  return from;
}

}  // namespace qv
