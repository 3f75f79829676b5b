/*
 * Builds, combines, inverts and rebases text changes made of insert, retain and delete ops.
 * Results are assembled through push, which merges neighbours and orders inserts before deletes,
 * so op lists can be compared directly. Compose and transform walk two op lists in step with
 * DeltaIterator, cutting both to the shorter piece; an exhausted iterator acts as an endless plain
 * retain, so the longer list passes through. The iterator refers to the ops without owning them,
 * so the vector must outlive it and stay unchanged during the walk.
 */
#include "platform/richtext/delta.h"

#include "platform/core/errors.h"

#include <climits>

#include <algorithm>

namespace qv {

DeltaOp DeltaOp::insert(QString text, Attributes attributes) {
  DeltaOp op;
  op.kind = Kind::Insert;
  op.text = std::move(text);
  op.attributes = std::move(attributes);
  return op;
}

DeltaOp DeltaOp::insert(Embed embed, Attributes attributes) {
  DeltaOp op;
  op.kind = Kind::Insert;
  op.embed = std::move(embed);
  op.attributes = std::move(attributes);
  return op;
}

DeltaOp DeltaOp::retain(int count, Attributes attributes) {
  DeltaOp op;
  op.kind = Kind::Retain;
  op.count = count;
  op.attributes = std::move(attributes);
  return op;
}

DeltaOp DeltaOp::remove(int count) {
  DeltaOp op;
  op.kind = Kind::Delete;
  op.count = count;
  return op;
}

int DeltaOp::length() const {
  if (kind != Kind::Insert) return count;
  return embed.isNull() ? int(text.size()) : 1;
}

bool operator==(const DeltaOp& a, const DeltaOp& b) {
  if (a.kind != b.kind) return false;
  // An insert takes its length from its text or embed, so count is compared only for retains and
  // deletes.
  if (a.kind != DeltaOp::Kind::Insert) {
    if (a.count != b.count) return false;
  } else if (a.embed.isNull() != b.embed.isNull() || a.text != b.text || !(a.embed == b.embed)) {
    return false;
  }
  return a.attributes == b.attributes;
}

Delta::Delta(std::vector<DeltaOp> ops) {
  // Pushed one by one so the list is normalised: [delete 2, insert "a"] becomes [insert "a",
  // delete 2].
  for (auto& op : ops) push(op);
}

Delta& Delta::insert(const QString& text, const Attributes& attributes) {
  if (text.isEmpty()) return *this;
  return push(DeltaOp::insert(text, attributes));
}

Delta& Delta::insert(const Embed& embed, const Attributes& attributes) {
  if (embed.isNull()) return *this;
  return push(DeltaOp::insert(embed, attributes));
}

Delta& Delta::retain(int count, const Attributes& attributes) {
  if (count <= 0) return *this;
  return push(DeltaOp::retain(count, attributes));
}

Delta& Delta::remove(int count) {
  if (count <= 0) return *this;
  return push(DeltaOp::remove(count));
}

namespace {
// Lengths are ints; ops whose lengths add up past that are refused rather than wrapped.
int addedLengths(int a, int b) {
  // Subtracting from INT_MAX keeps the test itself from overflowing, given that a is not negative.
  if (b > INT_MAX - a) throw RangeError(QStringLiteral("A Delta is longer than the largest document"));
  return a + b;
}
}  // namespace

// Adds an op and keeps the list in its normal form. Ops without length are dropped. Pushing insert
// "b" on [insert "a", delete 2] steps back over the delete and joins the text, giving [insert
// "ab", delete 2]. One step back is enough because adjacent deletes are merged.
Delta& Delta::push(const DeltaOp& newOp) {
  if (newOp.length() <= 0) return *this;
  size_t index = m_ops.size();
  if (index > 0) {
    DeltaOp* last = &m_ops[index - 1];
    if (newOp.isDelete() && last->isDelete()) {
      last->count = addedLengths(last->count, newOp.count);
      return *this;
    }
    // Inserts go before a delete at the same place so equal changes have equal ops.
    if (last->isDelete() && newOp.isInsert()) {
      index -= 1;
      if (index == 0) {
        m_ops.insert(m_ops.begin(), newOp);
        return *this;
      }
      last = &m_ops[index - 1];
    }
    // Only equal attributes may merge, or one run would take on the formatting of the other. An
    // embed never merges because it is an op of its own.
    if (newOp.attributes == last->attributes) {
      if (newOp.isInsert() && last->isInsert() && !newOp.isEmbed() && !last->isEmbed()) {
        last->text += newOp.text;
        return *this;
      }
      if (newOp.isRetain() && last->isRetain()) {
        last->count = addedLengths(last->count, newOp.count);
        return *this;
      }
    }
  }
  // The index is the end of the list, or the place just before a trailing delete when an insert
  // stepped over it.
  m_ops.insert(m_ops.begin() + qsizetype(index), newOp);
  return *this;
}

Delta& Delta::chop() {
  // A retain with attributes stays, since it still formats text.
  if (!m_ops.empty() && m_ops.back().isRetain() && m_ops.back().attributes.isEmpty()) m_ops.pop_back();
  return *this;
}

int Delta::length() const {
  int total = 0;
  for (const auto& op : m_ops)
    if (!op.isDelete()) total = addedLengths(total, op.length());
  return total;
}

int Delta::baseLength() const {
  int total = 0;
  for (const auto& op : m_ops)
    if (!op.isInsert()) total += op.length();
  return total;
}

bool Delta::isDocument() const {
  return std::all_of(m_ops.begin(), m_ops.end(), [](const DeltaOp& op) { return op.isInsert(); });
}

bool Delta::endsWithNewline() const {
  return !m_ops.empty() && m_ops.back().isInsert() && !m_ops.back().isEmbed() &&
         m_ops.back().text.endsWith(u'\n');
}

// Positions count the length of each op, deletes included, and ops are cut at both ends. slice(1,
// 4) of "ab" followed by a bold "cdef" gives "b" and a bold "cd". A negative end means up to the
// last op.
Delta Delta::slice(int start, int end) const {
  if (end < 0) end = DeltaIterator::kInfinite;
  Delta result;
  DeltaIterator iter(m_ops);
  iter.skip(start);
  for (int index = start; index < end && iter.hasNext();) {
    DeltaOp op = iter.next(end - index);
    index += op.length();
    result.push(op);
  }
  return result;
}

Delta Delta::concat(const Delta& other) const {
  Delta result = *this;
  for (const auto& op : other.m_ops) result.push(op);
  return result;
}

// Gives one change equal to applying this and then other. For "abcd" composed with [retain 1,
// delete 2], "a" is kept, "bc" cancels against the delete and "d" passes through, leaving "ad".
Delta Delta::compose(const Delta& other) const {
  DeltaIterator thisIter(m_ops);
  DeltaIterator otherIter(other.m_ops);
  Delta result;
  // A change usually starts with a plain retain over a long document: copy those runs whole.
  if (const DeltaOp* first = otherIter.peek(); first && first->isRetain() && first->attributes.isEmpty()) {
    int firstLeft = first->count;
    // Stops at the first run longer than what is left of the retain; the main loop cuts that one.
    // These runs are already normalised, so they can bypass push.
    while (thisIter.peekKind() == DeltaOp::Kind::Insert && thisIter.peekLength() <= firstLeft) {
      firstLeft -= thisIter.peekLength();
      result.m_ops.push_back(thisIter.next());
    }
    // Moves other past what was copied. With runs of 3 and 5 under a retain of 5, 3 are taken and
    // 2 remain for the loop.
    if (first->count - firstLeft > 0) otherIter.next(first->count - firstLeft);
  }
  while (thisIter.hasNext() || otherIter.hasNext()) {
    if (otherIter.peekKind() == DeltaOp::Kind::Insert) {
      result.push(otherIter.next());
    } else if (thisIter.peekKind() == DeltaOp::Kind::Delete) {
      result.push(thisIter.next());
    } else {
      const int length = std::min(thisIter.peekLength(), otherIter.peekLength());
      DeltaOp thisOp = thisIter.next(length);
      DeltaOp otherOp = otherIter.next(length);
      if (otherOp.isRetain()) {
        // Uses length, not the count of thisOp, because an exhausted iterator returns a retain of
        // kInfinite.
        DeltaOp newOp = thisOp.isRetain() ? DeltaOp::retain(length) : thisOp;
        // Over a retain the result is still a change, so nulls must survive to remove keys later.
        // Over an insert they have done their work and are dropped.
        newOp.attributes = Attributes::compose(thisOp.attributes, otherOp.attributes, thisOp.isRetain());
        result.push(newOp);
        // The rest of `other` only keeps: copy the rest of this as it is.
        if (!otherIter.hasNext() && result.m_ops.back() == newOp) {
          for (auto& op : thisIter.rest()) result.push(op);
          return result.chop();
        }
      } else if (otherOp.isDelete() && thisOp.isRetain()) {
        result.push(otherOp);
      }
    }
  }
  return result.chop();
}

// The base must be the document before the change, since deleted text and old formatting are read
// from it. With base "abc", [retain 1, delete 1] inverts to [retain 1, insert "b"]. Inserts do not
// move baseIndex because they are not in the base.
Delta Delta::invert(const Delta& base) const {
  Delta inverted;
  int baseIndex = 0;
  for (const auto& op : m_ops) {
    if (op.isInsert()) {
      inverted.remove(op.length());
    } else if (op.isRetain() && op.attributes.isEmpty()) {
      inverted.retain(op.count);
      baseIndex += op.count;
    } else {
      const Delta part = base.slice(baseIndex, baseIndex + op.count);
      // One retain may cover runs with different formatting, so each base run gets its own
      // inverse.
      for (const auto& baseOp : part.m_ops) {
        if (op.isDelete())
          inverted.push(baseOp);
        else
          inverted.retain(baseOp.length(), Attributes::invert(op.attributes, baseOp.attributes));
      }
      baseIndex += op.count;
    }
  }
  return inverted.chop();
}

// Both changes start from the same document. If this inserts "a" and other inserts "b" at 0,
// priority gives [retain 1, insert "b"]; without it the result is [insert "b"].
Delta Delta::transform(const Delta& other, bool priority) const {
  DeltaIterator thisIter(m_ops);
  DeltaIterator otherIter(other.m_ops);
  Delta result;
  while (thisIter.hasNext() || otherIter.hasNext()) {
    if (thisIter.peekKind() == DeltaOp::Kind::Insert &&
        (priority || otherIter.peekKind() != DeltaOp::Kind::Insert)) {
      result.retain(thisIter.next().length());
    } else if (otherIter.peekKind() == DeltaOp::Kind::Insert) {
      result.push(otherIter.next());
    } else {
      const int length = std::min(thisIter.peekLength(), otherIter.peekLength());
      DeltaOp thisOp = thisIter.next(length);
      DeltaOp otherOp = otherIter.next(length);
      // What this deleted is gone, so other has nothing left there to keep, format or delete.
      if (thisOp.isDelete()) continue;
      if (otherOp.isDelete())
        result.push(otherOp);
      else
        result.retain(length, Attributes::transform(thisOp.attributes, otherOp.attributes, priority));
    }
  }
  return result.chop();
}

// The offset runs through the new document, so a delete moves only index. Position 5 through
// [retain 2, insert "xyz", delete 2] goes to 8 and then 6. With priority, an insert exactly at the
// position leaves it in place.
int Delta::transformPosition(int index, bool priority) const {
  DeltaIterator iter(m_ops);
  int offset = 0;
  while (iter.hasNext() && offset <= index) {
    const int length = iter.peekLength();
    const DeltaOp::Kind kind = iter.peekKind();
    iter.next();
    if (kind == DeltaOp::Kind::Delete) {
      // A delete reaching past the position pulls it back only to the start of the deleted range.
      index -= std::min(length, index - offset);
      continue;
    }
    if (kind == DeltaOp::Kind::Insert && (offset < index || !priority)) index += length;
    offset += length;
  }
  return index;
}

// Together with peekKind, makes the end of the list look like an endless retain, which callers
// rely on when one list runs out first.
int DeltaIterator::peekLength() const {
  if (m_index >= m_ops.size()) return kInfinite;
  return m_ops[m_index].length() - m_offset;
}

DeltaOp::Kind DeltaIterator::peekKind() const {
  return m_index < m_ops.size() ? m_ops[m_index].kind : DeltaOp::Kind::Retain;
}

const DeltaOp* DeltaIterator::peek() const { return m_index < m_ops.size() ? &m_ops[m_index] : nullptr; }

// Returns at most length units of the current op, so the piece may be shorter than asked for.
DeltaOp DeltaIterator::next(int length) {
  if (m_index >= m_ops.size()) return DeltaOp::retain(kInfinite);
  const DeltaOp& op = m_ops[m_index];
  const int offset = m_offset;
  const int opLength = op.length();
  if (length >= opLength - offset) {
    length = opLength - offset;
    ++m_index;
    m_offset = 0;
  } else {
    m_offset += length;
  }
  if (op.isDelete()) return DeltaOp::remove(length);
  if (op.isRetain()) return DeltaOp::retain(length, op.attributes);
  // An embed has length one and cannot be split.
  if (op.isEmbed()) return op;
  if (offset == 0 && length == opLength) return op;
  return DeltaOp::insert(op.text.mid(offset, length), op.attributes);
}

void DeltaIterator::skip(int length) {
  while (length > 0 && m_index < m_ops.size()) {
    const int left = m_ops[m_index].length() - m_offset;
    if (length < left) {
      m_offset += length;
      return;
    }
    length -= left;
    ++m_index;
    m_offset = 0;
  }
}

std::vector<DeltaOp> DeltaIterator::rest() {
  std::vector<DeltaOp> result;
  if (m_index >= m_ops.size()) return result;
  // next() also steps to the following op, so the copy below starts after the partial piece.
  if (m_offset > 0) result.push_back(next(peekLength()));
  result.insert(result.end(), m_ops.begin() + qsizetype(m_index), m_ops.end());
  m_index = m_ops.size();
  m_offset = 0;
  return result;
}

}  // namespace qv
