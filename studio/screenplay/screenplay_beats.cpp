/*
 * Turns a script into a flat list of planning beats and narrows that list. buildScreenplayBeats
 * finds the openers, and _beatForSpan makes one beat from each opener and the blocks that follow
 * it. Filtering and tag collection work on the finished list and never go back to the document. No
 * state is kept between calls, so a list describes the script as it was when built and has to be
 * built again after a change.
 */
#include "studio/screenplay/screenplay_beats.h"

#include "export/screenplay/screenplay_paginator.h"
#include "export/screenplay/script_text.h"
#include "platform/json/json.h"
#include "platform/text/optional_text.h"

#include <QStringList>

#include <algorithm>

namespace qv {

namespace screenplay_beats {
namespace {

std::optional<QString> _metadataText(const Json& metadata, const char* key) {
  const auto found = metadata.find(key);
  if (found == metadata.end()) return std::nullopt;
  return optionalText(*found);
}

// Reads blocks[start] unchecked, so the range must be non-empty and start at an opener; `end` is
// exclusive.
ScreenplayBeat _beatForSpan(const ScriptDocument& document, std::size_t start, std::size_t end) {
  const std::vector<ScriptBlock>& blocks = document.blocks();
  const ScriptBlock& opener = blocks[start];
  ScreenplayBeat beat;
  beat.id = opener.id();
  beat.title = scriptTrimmed(opener.text()).toString();
  if (beat.title.isEmpty()) beat.title = QStringLiteral("(untitled beat)");
  const Json& metadata = opener.metadata();
  beat.tag = _metadataText(metadata, "beatTag");
  beat.summary = _metadataText(metadata, "summary");
  const auto status = metadata.find("status");
  beat.status = status == metadata.end() ? ScreenplayBeatStatus::outline : screenplayBeatStatusFromMetadata(*status);
  // The blocks are copied into a document of their own, so pagination starts on a fresh page
  // whatever stood before the beat. Page counts therefore do not add up to the script's length:
  // three beats of a third of a page each count as 1, together 3.
  const ScriptDocument span(document.profile(), std::vector<ScriptBlock>(blocks.begin() + std::ptrdiff_t(start),
                                                                         blocks.begin() + std::ptrdiff_t(end)));
  beat.pages = std::max(1, int(ScreenplayPaginator::paginate(span).size()));
  return beat;
}

}  // namespace
}  // namespace screenplay_beats

using namespace screenplay_beats;

QString screenplayBeatStatusLabel(ScreenplayBeatStatus status) {
  switch (status) {
    case ScreenplayBeatStatus::outline: return QStringLiteral("Outline");
    case ScreenplayBeatStatus::draft: return QStringLiteral("Draft");
    case ScreenplayBeatStatus::revised: return QStringLiteral("Revised");
    case ScreenplayBeatStatus::finalised: return QStringLiteral("Final");
  }
  return {};
}

QString screenplayBeatStatusValue(ScreenplayBeatStatus status) {
  switch (status) {
    case ScreenplayBeatStatus::outline: return QStringLiteral("outline");
    case ScreenplayBeatStatus::draft: return QStringLiteral("draft");
    case ScreenplayBeatStatus::revised: return QStringLiteral("revised");
    case ScreenplayBeatStatus::finalised: return QStringLiteral("final");
  }
  return {};
}

ScreenplayBeatStatus screenplayBeatStatusFromMetadata(const Json& value) {
  // Only a string can spell one of the values; other values read as text never match.
  if (!value.is_string()) return ScreenplayBeatStatus::outline;
  // get_ref avoids a copy but throws for any other JSON type, so the string check has to stay
  // ahead of it.
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "draft") return ScreenplayBeatStatus::draft;
  if (text == "revised") return ScreenplayBeatStatus::revised;
  if (text == "final" || text == "finalised") return ScreenplayBeatStatus::finalised;
  return ScreenplayBeatStatus::outline;
}

std::vector<ScreenplayBeat> buildScreenplayBeats(const ScriptDocument& document) {
  const std::vector<ScriptBlock>& blocks = document.blocks();
  std::vector<std::size_t> openers;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (opensScene(blocks[i].type())) openers.push_back(i);
  std::vector<ScreenplayBeat> beats;
  beats.reserve(openers.size());
  for (std::size_t k = 0; k < openers.size(); ++k) {
    // The last beat runs to the end of the script. With openers at 2 and 5 in 9 blocks the spans
    // are 2 to 4 and 5 to 8, and blocks 0 and 1 are left out.
    const std::size_t end = k + 1 < openers.size() ? openers[k + 1] : blocks.size();
    beats.push_back(_beatForSpan(document, openers[k], end));
  }
  return beats;
}

std::vector<ScreenplayBeat> filterScreenplayBeats(const std::vector<ScreenplayBeat>& beats,
                                                  const ScreenplayBeatFilter& filter) {
  std::vector<ScreenplayBeat> passed;
  for (const ScreenplayBeat& beat : beats) {
    if (filter.status && *filter.status != beat.status) continue;
    // Compares two optionals, so a beat without a tag never equals a wanted tag.
    if (filter.tag && beat.tag != filter.tag) continue;
    // Together with a tag filter this lets nothing through, because a beat that got past the tag
    // test has a tag.
    if (filter.unplannedOnly && (beat.tag || beat.summary)) continue;
    passed.push_back(beat);
  }
  return passed;
}

// Duplicates are dropped before sorting by a case-sensitive comparison, so "Act" and "act" stay
// two tags.
QStringList screenplayBeatTags(const std::vector<ScreenplayBeat>& beats) {
  QStringList tags;
  for (const ScreenplayBeat& beat : beats)
    if (beat.tag && !tags.contains(*beat.tag)) tags << *beat.tag;
  // QString's operator< compares UTF-16 code units.
  std::sort(tags.begin(), tags.end());
  return tags;
}

}  // namespace qv
