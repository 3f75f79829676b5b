#pragma once

#include "platform/richtext/attributes.h"

#include <QString>

#include <vector>

namespace qv {

// One operation of a Delta. Lengths count UTF-16 code units; an embed counts one.
struct DeltaOp {
  enum class Kind : unsigned char { Insert, Retain, Delete };
  Kind kind = Kind::Retain;
  int count = 0;    // retain and delete length
  QString text;     // insert of text (when embed is null)
  Embed embed;      // insert of an embed
  Attributes attributes;

  static DeltaOp insert(QString text, Attributes attributes = {});
  static DeltaOp insert(Embed embed, Attributes attributes = {});
  static DeltaOp retain(int count, Attributes attributes = {});
  static DeltaOp remove(int count);

  bool isInsert() const { return kind == Kind::Insert; }
  bool isRetain() const { return kind == Kind::Retain; }
  bool isDelete() const { return kind == Kind::Delete; }
  bool isEmbed() const { return kind == Kind::Insert && !embed.isNull(); }
  int length() const;
  friend bool operator==(const DeltaOp& a, const DeltaOp& b);
};

// A rich-text document (inserts only, ending with "\n") or a change to one (retain, insert, delete).
// Built through insert/retain/remove, which merge neighbours and keep inserts before deletes, so two
// equal changes always have the same ops.
class Delta {
 public:
  Delta() = default;
  explicit Delta(std::vector<DeltaOp> ops);

  Delta& insert(const QString& text, const Attributes& attributes = {});
  Delta& insert(const Embed& embed, const Attributes& attributes = {});
  Delta& retain(int count, const Attributes& attributes = {});
  Delta& remove(int count);
  Delta& push(const DeltaOp& op);
  // Drops a trailing plain retain, which changes nothing.
  Delta& chop();

  const std::vector<DeltaOp>& ops() const { return m_ops; }
  bool isEmpty() const { return m_ops.empty(); }
  // Length of the document this Delta describes: inserts + retains (what it produces when applied).
  int length() const;
  // Length of the document a change applies to: retains + deletes.
  int baseLength() const;
  // True when every op is an insert.
  bool isDocument() const;
  // True when the last insert is text ending with "\n".
  bool endsWithNewline() const;

  Delta slice(int start, int end = -1) const;
  Delta concat(const Delta& other) const;
  Delta compose(const Delta& other) const;
  // The change that undoes this change applied to `base`.
  Delta invert(const Delta& base) const;
  // `other` rewritten to apply after this change. With priority, this change happened first, so
  // its inserts go before inserts of `other` at the same position.
  Delta transform(const Delta& other, bool priority) const;
  int transformPosition(int index, bool priority = false) const;

  friend bool operator==(const Delta& a, const Delta& b) { return a.m_ops == b.m_ops; }

 private:
  std::vector<DeltaOp> m_ops;
};

// Walks a Delta's ops, handing out pieces of a requested length.
class DeltaIterator {
 public:
  static constexpr int kInfinite = 0x3fffffff;
  explicit DeltaIterator(const std::vector<DeltaOp>& ops) : m_ops(ops) {}
  bool hasNext() const { return peekLength() < kInfinite; }
  int peekLength() const;
  DeltaOp::Kind peekKind() const;
  const DeltaOp* peek() const;
  DeltaOp next(int length = kInfinite);
  // Moves on by `length` without copying what it passes.
  void skip(int length);
  std::vector<DeltaOp> rest();

 private:
  const std::vector<DeltaOp>& m_ops;
  size_t m_index = 0;
  int m_offset = 0;
};

}  // namespace qv
