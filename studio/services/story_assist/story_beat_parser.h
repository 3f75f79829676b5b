#pragma once

// Story Assist's first stage: a pasted comic script or picture-book manuscript read line by line into
// story beats (narration, dialogue with its speaker, illustration notes), each with the page and panel
// markers it stood under, and the fingerprint that tells a re-run whether the text changed.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// Where a beat stands: the last page marker above it and the last panel marker since that page.
struct SourceSpan {
  std::optional<std::int64_t> page;
  std::optional<std::int64_t> panel;

  bool operator==(const SourceSpan&) const = default;
  std::size_t hash() const;
  // {"page": …, "panel": …} with only the present keys; none when both are absent.
  std::optional<QString> toJson() const;
};

struct StoryBeatInput {
  QString kind;  // "narration", "dialogue", "sound_effect" or "illustration_note"
  std::optional<QString> speaker;  // dialogue only
  QString text;
  SourceSpan span;

  bool operator==(const StoryBeatInput&) const = default;
};

inline const QString kBeatNarration = QStringLiteral("narration");
inline const QString kBeatDialogue = QStringLiteral("dialogue");
inline const QString kBeatNote = QStringLiteral("illustration_note");
// A line a script marks "SFX:": the sound lettered in the panel.
inline const QString kBeatSoundEffect = QStringLiteral("sound_effect");

struct StorySourceModel {
  QString title;
  QString bookKind;  // "comic" or "picture-book"
  QString text;  // as pasted, untrimmed
  QString contentDigest;

  bool operator==(const StorySourceModel&) const = default;
  std::size_t hash() const;

  // SHA-256 of the text's UTF-8 bytes exactly as given, in 64 lower-case hex digits.
  static QString computeContentDigest(const QString& text);
};

class StoryBeatParser {
 public:
  StoryBeatParser() = delete;
  // The beats in source order. Throws FormatError when a page or panel number does not fit a signed
  // 64-bit integer; no other text fails.
  static std::vector<StoryBeatInput> parseFreeformText(const QString& text);
};

}  // namespace qv
