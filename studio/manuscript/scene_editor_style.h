#pragma once

// The look of a scene's editor: typeface, line height, margins and text colour, the styles of the
// studio's own marks (mentions, footnotes, tracked changes), and which mark a tap lands on.

#include "platform/richtext/rich_text_editor.h"
#include "client/protocol/definitions/world_node.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct ManuscriptEditorSeams;
struct Theme;

inline constexpr QRgb kMentionColor = 0xFF4F46E5;
inline constexpr QRgb kFootnoteColor = 0xFF6366F1;

// Merriweather 16 at 1.8 lines, 12 (narrow window) or 18 around the text, in the manuscript colour
// (at half opacity in read-only mode).
void applySceneEditorLook(const Theme& theme, RichTextEditor& editor, bool readOnly, bool narrow);

RichTextEditor::CustomStyleBuilder sceneEditorStyleBuilder(std::shared_ptr<const ManuscriptEditorSeams> seams,
                                                           std::function<bool()> linksVisible);

struct TappedMark {
  enum Kind { WorldNode, Footnote } kind = WorldNode;
  QStringList ids;  // the world nodes a mention names
  QString text;     // the footnote's text
};
// The mark of the run at `offset` (or, at a run's end, the run before it); none for plain text.
std::optional<TappedMark> tappedMark(const Delta& document, int offset);

}  // namespace qv
