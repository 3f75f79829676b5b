#pragma once

namespace qv {

// One misspelt range of a checked text, in UTF-16 code units of that text.
struct SpellingIssue {
  int start = 0;
  int length = 0;
  bool operator==(const SpellingIssue&) const = default;
};

}  // namespace qv
