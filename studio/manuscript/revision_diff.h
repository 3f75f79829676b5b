#pragma once

// The word diff of a snapshot against the current text of its scene: tokens are runs of white space
// and runs of everything else, compared exactly (case matters). The two sides become documents for
// read-only editors: removed tokens red on the left, added ones green on the right.

#include "platform/richtext/delta.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace qv::revision_diff {

enum class OpType { equal, insert, remove };

struct DiffOp {
  OpType type;
  QString text;  // one token
  friend bool operator==(const DiffOp&, const DiffOp&) = default;
};

inline constexpr const char* kRemovedColor = "#EF5350";
inline constexpr const char* kAddedColor = "#4CAF50";
// The same colours at alpha 0x33, as #AARRGGBB.
inline constexpr const char* kRemovedBackground = "#33EF5350";
inline constexpr const char* kAddedBackground = "#334CAF50";

// Above this many cells (tokens left times tokens right, after the common ending is set aside) the
// exact table gives way to a diff whose memory grows only with the length of the texts.
inline constexpr std::size_t kExactTableCells = 4'000'000;

// The plain text of stored content: the text inserts of a Delta JSON list joined, trailing white
// space removed. Content that is not such a list is taken as plain text as it stands.
QString extractText(const std::optional<QString>& content);

// Every run of white space and every run of other characters, in order; together they spell the text.
std::vector<QString> tokenize(const QString& text);

// Words as the snapshot counts them: the pieces between runs of white space.
std::int64_t countSnapshotWords(const std::optional<QString>& plainText);

// The steps that turn the old text's tokens into the new text's. Within a changed stretch the removed
// tokens come before the added ones.
std::vector<DiffOp> computeDiff(const QString& oldText, const QString& newText,
                                std::size_t exactCellLimit = kExactTableCells);

Delta buildLeftDelta(const std::vector<DiffOp>& ops);
Delta buildRightDelta(const std::vector<DiffOp>& ops);
// The delta with a final line break when its last insert does not end with one.
Delta buildDocument(const Delta& delta);

}  // namespace qv::revision_diff
