#pragma once

// The beats of a script: one per scene opener (scene heading, act or scene) with the elements up to
// the next opener. A beat's planning status, tag and summary live in its opener's metadata under
// "status", "beatTag" and "summary".

#include "export/screenplay/script_document.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qv {

enum class ScreenplayBeatStatus { outline, draft, revised, finalised };

inline constexpr std::array<ScreenplayBeatStatus, 4> kAllScreenplayBeatStatuses = {
    ScreenplayBeatStatus::outline, ScreenplayBeatStatus::draft, ScreenplayBeatStatus::revised,
    ScreenplayBeatStatus::finalised};

// "Outline", "Draft", "Revised", "Final".
QString screenplayBeatStatusLabel(ScreenplayBeatStatus status);
// The value written under "status": "outline", "draft", "revised", "final".
QString screenplayBeatStatusValue(ScreenplayBeatStatus status);
// The status a stored "status" value stands for, compared exactly and untrimmed: "draft", "revised",
// "final" and the older "finalised"; anything else, and no value, is outline.
ScreenplayBeatStatus screenplayBeatStatusFromMetadata(const Json& value);

struct ScreenplayBeat {
  QString id;  // the opener's id
  QString title;  // the opener's text trimmed, or "(untitled beat)"
  std::optional<QString> tag{};
  std::optional<QString> summary{};
  ScreenplayBeatStatus status = ScreenplayBeatStatus::outline;
  int pages = 1;  // the page estimate of the beat's elements alone

  bool operator==(const ScreenplayBeat&) const = default;
};

struct ScreenplayBeatFilter {
  std::optional<ScreenplayBeatStatus> status{};  // none: every status
  std::optional<QString> tag{};                  // none: every tag; else an exact match
  bool unplannedOnly = false;                    // only beats with neither tag nor summary

  bool operator==(const ScreenplayBeatFilter&) const = default;
};

// In document order; elements before the first opener belong to no beat.
std::vector<ScreenplayBeat> buildScreenplayBeats(const ScriptDocument& document);
// The beats that pass, in the same order.
std::vector<ScreenplayBeat> filterScreenplayBeats(const std::vector<ScreenplayBeat>& beats,
                                                  const ScreenplayBeatFilter& filter);
// The distinct tags of the beats sorted by UTF-16 code units.
QStringList screenplayBeatTags(const std::vector<ScreenplayBeat>& beats);

}  // namespace qv
