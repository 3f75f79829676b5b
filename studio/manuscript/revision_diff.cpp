/*
 * Compares two texts token by token and turns the result into two Deltas, one for each side of a
 * comparison. Stored content becomes plain text, the text becomes tokens, and computeDiff numbers
 * the tokens so that both diff methods compare ints. A table method handles small inputs and a
 * linear-memory method large ones. Either yields pairs of a type and a token index, where the
 * index points into the new text for inserts and into the old text otherwise. The side builders
 * keep the equal ops plus one kind of change, and buildDocument closes the result with a line
 * break.
 */
#include "studio/manuscript/revision_diff.h"

#include "platform/json/json.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/document_text.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <algorithm>
#include <cstdint>

namespace qv::revision_diff {

namespace {

// The white space of the token pattern: the ECMAScript \s set.
bool isDiffSpace(QChar c) { return isWordSeparator(c.unicode()); }

using TokenIds = std::vector<int>;

// Exact longest-common-subsequence table over a[0..n) and b[0..m), walked back from the end. Cell
// values never exceed min(n, m), which the cell bound keeps small.
void exactDiff(const TokenIds& a, std::size_t aBegin, std::size_t n, const TokenIds& b, std::size_t bBegin,
               std::size_t m, std::vector<std::pair<OpType, std::size_t>>& reversed) {
  // Row 0 and column 0 stand for an empty prefix and stay zero, so the loops can start at 1 and
  // read the cells above and to the left without bounds checks.
  const std::size_t width = m + 1;
  std::vector<std::uint32_t> table((n + 1) * width, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      at(i, j) = a[aBegin + i - 1] == b[bBegin + j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    }
  }
  std::size_t i = n, j = m;
  // On a tie the walk takes the insert, and once it takes a remove it goes on removing until the
  // next match. After the caller reverses the steps, each changed stretch therefore has its
  // removals first. For a = [1], b = [2] the cells are all 0, so the walk gives insert, remove,
  // which reverses to remove, insert.
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && a[aBegin + i - 1] == b[bBegin + j - 1]) {
      reversed.emplace_back(OpType::equal, aBegin + i - 1);
      --i;
      --j;
    } else if (j == 0 || (i > 0 && at(i, j - 1) < at(i - 1, j))) {
      reversed.emplace_back(OpType::remove, aBegin + i - 1);
      --i;
    } else {
      reversed.emplace_back(OpType::insert, bBegin + j - 1);
      --j;
    }
  }
}

// A shortest edit script in memory linear in the text lengths: the middle snake split of the
// O(ND) difference algorithm, applied without recursion on an explicit list of ranges.
class LinearDiff {
 public:
  // The buffers are sized once for the whole texts and reused for each subrange. A search over
  // lengths n and m touches indexes 0 to 2 * maxD + 2, at most n + m + 3, which fits. The token
  // lists are held by reference and must outlive this object.
  LinearDiff(const TokenIds& a, const TokenIds& b) : m_a(a), m_b(b) {
    const std::size_t size = 2 * (a.size() + b.size()) + 4;
    m_forward.assign(size, 0);
    m_backward.assign(size, 0);
  }

  // Forward-ordered ops over a[aBegin..aEnd) and b[bBegin..bEnd); indexes into a for equal and
  // remove, into b for insert.
  void run(std::size_t aBegin, std::size_t aEnd, std::size_t bBegin, std::size_t bEnd,
           std::vector<std::pair<OpType, std::size_t>>& out) {
    struct Range {
      std::size_t a0, a1, b0, b1;
      bool emitEqual = false;  // a plain stretch of equal tokens a0..a1 to write out
    };
    // Ranges are popped in text order, so whatever lies before the current range is already in out
    // and its common prefix can be written at once.
    std::vector<Range> stack{{aBegin, aEnd, bBegin, bEnd}};
    while (!stack.empty()) {
      Range r = stack.back();
      stack.pop_back();
      if (r.emitEqual) {
        for (std::size_t k = r.a0; k < r.a1; ++k) out.emplace_back(OpType::equal, k);
        continue;
      }
      std::size_t prefix = 0;
      while (r.a0 + prefix < r.a1 && r.b0 + prefix < r.b1 && m_a[r.a0 + prefix] == m_b[r.b0 + prefix]) ++prefix;
      for (std::size_t k = 0; k < prefix; ++k) out.emplace_back(OpType::equal, r.a0 + k);
      r.a0 += prefix;
      r.b0 += prefix;
      std::size_t suffix = 0;
      while (r.a1 - suffix > r.a0 && r.b1 - suffix > r.b0 && m_a[r.a1 - suffix - 1] == m_b[r.b1 - suffix - 1])
        ++suffix;
      // The common suffix must wait until the middle is done, so its bounds are saved before r
      // shrinks.
      const Range tail{r.a1 - suffix, r.a1, 0, 0, true};
      r.a1 -= suffix;
      r.b1 -= suffix;
      // With one side used up, the rest of the other is pure removal or pure insertion and needs
      // no search.
      if (r.a0 == r.a1 || r.b0 == r.b1) {
        for (std::size_t k = r.a0; k < r.a1; ++k) out.emplace_back(OpType::remove, k);
        for (std::size_t k = r.b0; k < r.b1; ++k) out.emplace_back(OpType::insert, k);
        for (std::size_t k = tail.a0; k < tail.a1; ++k) out.emplace_back(OpType::equal, k);
        continue;
      }
      const Snake s = middleSnake(r.a0, r.a1, r.b0, r.b1);
      // Pushed in reverse: the first half is handled first.
      stack.push_back(tail);
      stack.push_back({s.x1, r.a1, s.y1, r.b1});
      stack.push_back({s.x0, s.x1, 0, 0, true});
      stack.push_back({r.a0, s.x0, r.b0, s.y0});
    }
  }

 private:
  struct Snake {
    std::size_t x0, y0, x1, y1;
  };

  // Both ranges are non-empty and differ at both ends, so at least two edits separate them.
  Snake middleSnake(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    const std::int64_t n = std::int64_t(a1 - a0), m = std::int64_t(b1 - b0);
    const std::int64_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    const std::int64_t maxD = (n + m + 1) / 2;
    const std::int64_t offset = maxD + 1;
    auto vf = [&](std::int64_t k) -> std::int64_t& { return m_forward[std::size_t(k + offset)]; };
    auto vb = [&](std::int64_t k) -> std::int64_t& { return m_backward[std::size_t(k + offset)]; };
    // Seeds round 0, which reads the cell at k + 1. Values left from an earlier range do no harm,
    // because each later round reads only cells written in the round before or in the same round.
    vf(1) = 0;
    vb(1) = 0;
    // Round d extends every path with d edits from the front and then from the back until two
    // overlap. For a = [1], b = [2] nothing meets at d = 0. At d = 1 the forward pass sets vf(1) =
    // 1, and the backward path at k = -1 has x = 0 and fk = 1, so 0 + 1 >= 1 ends the search. The
    // returned point (1, 0) splits the range into one removal and one insertion.
    for (std::int64_t d = 0; d <= maxD; ++d) {
      for (std::int64_t k = -d; k <= d; k += 2) {
        std::int64_t x = (k == -d || (k != d && vf(k - 1) < vf(k + 1))) ? vf(k + 1) : vf(k - 1) + 1;
        std::int64_t y = x - k;
        const std::int64_t x0 = x, y0 = y;
        while (x < n && y < m && m_a[a0 + x] == m_b[b0 + y]) {
          ++x;
          ++y;
        }
        vf(k) = x;
        const std::int64_t rk = delta - k;
        // With an odd delta the diagonals of round d line up with the backward ones of round d -
        // 1, hence the narrower bounds. An even delta is tested in the backward loop, against this
        // round's forward values.
        if (odd && rk >= -(d - 1) && rk <= d - 1 && x + vb(rk) >= n) {
          return {a0 + std::size_t(x0), b0 + std::size_t(y0), a0 + std::size_t(x), b0 + std::size_t(y)};
        }
      }
      for (std::int64_t k = -d; k <= d; k += 2) {
        std::int64_t x = (k == -d || (k != d && vb(k - 1) < vb(k + 1))) ? vb(k + 1) : vb(k - 1) + 1;
        std::int64_t y = x - k;
        const std::int64_t x0 = x, y0 = y;
        while (x < n && y < m && m_a[a1 - 1 - x] == m_b[b1 - 1 - y]) {
          ++x;
          ++y;
        }
        vb(k) = x;
        const std::int64_t fk = delta - k;
        if (!odd && fk >= -d && fk <= d && x + vf(fk) >= n) {
          return {a1 - std::size_t(x), b1 - std::size_t(y), a1 - std::size_t(x0), b1 - std::size_t(y0)};
        }
      }
    }
    // Unreachable for ranges that differ: the searches always meet by maxD.
    return {a0, b0, a0, b0};
  }

  const TokenIds& m_a;
  const TokenIds& m_b;
  std::vector<std::int64_t> m_forward, m_backward;
};

// Within each stretch of changes, the removed tokens first; each side keeps its own order.
void removalsFirst(std::vector<DiffOp>& ops) {
  auto begin = ops.begin();
  while (begin != ops.end()) {
    if (begin->type == OpType::equal) {
      ++begin;
      continue;
    }
    auto end = std::find_if(begin, ops.end(), [](const DiffOp& op) { return op.type == OpType::equal; });
    // The partition must be stable to keep each side's reading order: remove a, insert b, remove
    // c, insert d becomes a, c, b, d.
    std::stable_partition(begin, end, [](const DiffOp& op) { return op.type == OpType::remove; });
    begin = end;
  }
}

Attributes marked(const char* color, const char* background) {
  return Attributes().with("color", Json(color)).with("background", Json(background));
}

Delta sideDelta(const std::vector<DiffOp>& ops, OpType shown, const char* color, const char* background) {
  Delta delta;
  const Attributes marks = marked(color, background);
  for (const DiffOp& op : ops) {
    if (op.type == OpType::equal) {
      delta.insert(op.text);
    } else if (op.type == shown) {
      delta.insert(op.text, marks);
    }
  }
  // Reached when there are no ops or when every op belongs to the other side.
  if (delta.isEmpty()) delta.insert(QStringLiteral("\n"));
  return delta;
}

}  // namespace

QString extractText(const std::optional<QString>& content) {
  if (!content || content->isEmpty()) return {};
  Json parsed;
  try {
    parsed = parseJson(content->toUtf8());
  } catch (const std::exception&) {
    return *content;
  }
  if (!parsed.is_array()) return *content;
  QString text;
  for (const Json& element : parsed) {
    // One element that is not an object makes the whole content count as plain text, even if text
    // was already collected. Objects whose insert is not a string, such as embeds, are skipped.
    if (!element.is_object()) return *content;
    const auto insert = element.find("insert");
    if (insert != element.end() && insert->is_string()) text += jsonToQString(insert->get<std::string>());
  }
  qsizetype end = text.size();
  while (end > 0 && isTrimmedSpace(text[end - 1].unicode())) --end;
  text.truncate(end);
  return text;
}

std::vector<QString> tokenize(const QString& text) {
  std::vector<QString> tokens;
  qsizetype start = 0;
  while (start < text.size()) {
    const bool space = isDiffSpace(text[start]);
    // Starting one past start makes every token at least one character long, which lets
    // countSnapshotWords read token[0]. "a  b" gives "a", two spaces, "b".
    qsizetype end = start + 1;
    while (end < text.size() && isDiffSpace(text[end]) == space) ++end;
    tokens.push_back(text.mid(start, end - start));
    start = end;
  }
  return tokens;
}

std::int64_t countSnapshotWords(const std::optional<QString>& plainText) {
  if (!plainText) return 0;
  std::int64_t words = 0;
  for (const QString& token : tokenize(*plainText))
    if (!isDiffSpace(token[0])) ++words;
  return words;
}

std::vector<DiffOp> computeDiff(const QString& oldText, const QString& newText, std::size_t exactCellLimit) {
  const std::vector<QString> aTokens = tokenize(oldText);
  const std::vector<QString> bTokens = tokenize(newText);
  // Tokens as small numbers: equal numbers for equal tokens.
  QHash<QString, int> ids;
  auto intern = [&](const std::vector<QString>& tokens) {
    TokenIds out;
    out.reserve(tokens.size());
    for (const QString& t : tokens) {
      auto found = ids.constFind(t);
      // The map is shared by both texts, and a new token gets the map's size before insertion, so
      // numbers run 0, 1, 2 in order of first appearance.
      if (found == ids.constEnd()) found = ids.insert(t, int(ids.size()));
      out.push_back(found.value());
    }
    return out;
  };
  const TokenIds a = intern(aTokens);
  const TokenIds b = intern(bTokens);

  // The walk back from the end matches a common ending before anything else, so it can be set aside
  // without changing the result.
  std::size_t n = a.size(), m = b.size();
  std::size_t suffix = 0;
  while (suffix < n && suffix < m && a[n - 1 - suffix] == b[m - 1 - suffix]) ++suffix;
  n -= suffix;
  m -= suffix;

  std::vector<std::pair<OpType, std::size_t>> steps;
  // At the default limit, 2000 by 2000 tokens still use the table, about 16 MB of 32-bit cells;
  // 2001 by 2000 do not.
  const bool exact = n * m <= exactCellLimit;
  if (exact) {
    exactDiff(a, 0, n, b, 0, m, steps);
    std::reverse(steps.begin(), steps.end());
  } else {
    LinearDiff(a, b).run(0, n, 0, m, steps);
  }
  for (std::size_t k = 0; k < suffix; ++k) steps.emplace_back(OpType::equal, n + k);

  std::vector<DiffOp> ops;
  ops.reserve(steps.size());
  for (const auto& [type, index] : steps)
    ops.push_back({type, type == OpType::insert ? bTokens[index] : aTokens[index]});
  // The table walk already gives this order; the split ranges of the linear method do not.
  if (!exact) removalsFirst(ops);
  return ops;
}

Delta buildLeftDelta(const std::vector<DiffOp>& ops) {
  return sideDelta(ops, OpType::remove, kRemovedColor, kRemovedBackground);
}

Delta buildRightDelta(const std::vector<DiffOp>& ops) {
  return sideDelta(ops, OpType::insert, kAddedColor, kAddedBackground);
}

Delta buildDocument(const Delta& delta) {
  // extractText strips the trailing white space of a Delta list, so text that came through it
  // usually needs the line break added back.
  if (!delta.ops().empty()) {
    const DeltaOp& last = delta.ops().back();
    if (last.isInsert() && !last.isEmbed() && last.text.endsWith(QLatin1Char('\n'))) return delta;
  }
  Delta out = delta;
  out.insert(QStringLiteral("\n"));
  return out;
}

}  // namespace qv::revision_diff
