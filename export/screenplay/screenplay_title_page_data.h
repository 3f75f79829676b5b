#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

// The title page of a screenplay, stored as one JSON object text on the screenplay record. Fields
// hold text exactly as given; trimming happens when the page is written out.
struct ScreenplayTitlePageData {
  std::optional<QString> title{};
  std::optional<QString> credit{};
  std::optional<QString> contact{};
  std::optional<QString> draftDate{};
  std::optional<QString> revisionLabel{};
  // Who wrote it ("Author" or "Authors" in a Fountain file), apart from the credit line ("Written by")
  // that stands above the names.
  std::optional<QString> authors{};
  // The title page's other entries as a Fountain file gave them ("Notes", "Copyright", …): the key as
  // written and its value, in file order, so an imported page is written out again whole.
  std::vector<std::pair<QString, QString>> otherFields{};

  bool operator==(const ScreenplayTitlePageData&) const = default;

  // All fields absent.
  static const ScreenplayTitlePageData empty;

  // The stored text read back. Never throws: no text, text that is not a JSON object, or any of the
  // six keys holding something other than a string or null gives the empty page. "otherFields" is read
  // when it is a list of [key, value] texts (anything else there is left out); other keys are ignored;
  // values are kept untrimmed.
  static ScreenplayTitlePageData fromJson(const std::optional<QString>& text);

  // The object to store, as (key, value) pairs in the order title, credit, authors, contact, draftDate,
  // revisionLabel: each trimmed value that is not empty. Empty when there is nothing to store.
  std::vector<std::pair<QString, QString>> toJson() const;
  // The other entries whose key and value are not blank, both trimmed.
  std::vector<std::pair<QString, QString>> keptOtherFields() const;
  // toJson() encoded as compact JSON text, with the kept other entries under "otherFields", or none when
  // both are empty (the record then stores no page).
  std::optional<QString> toJsonText() const;
};

}  // namespace qv
