/*
 * Completes a partly filled set of editor hooks so that each member can be called without a check
 * for emptiness. A provider that nobody overrides serves the set made of defaults alone.
 */
#include "studio/manuscript/manuscript_editor_seams.h"

#include "studio/manuscript/author_mark_color.h"

#include <QColor>

namespace qv {

// Takes the set by value and tests each member on its own, so a function already installed is
// kept. Calling an empty std::function throws, so a seam added to the struct needs a default here
// too.
ManuscriptEditorSeams withSeamDefaults(ManuscriptEditorSeams seams) {
  if (!seams.makeSpellChecker)
    seams.makeSpellChecker = [](state::Ref&, RichTextEditor&) { return std::make_shared<SilentSpellChecker>(); };
  if (!seams.spellUnderlinesEnabled) seams.spellUnderlinesEnabled = [](state::Ref&) { return true; };
  if (!seams.editFootnote) seams.editFootnote = [](const Theme&, QWidget*, RichTextEditor&, bool) {};
  if (!seams.showFootnote) seams.showFootnote = [](const Theme&, QWidget*, const QString&) {};
  if (!seams.authorColor) seams.authorColor = &authorMarkColor;
  if (!seams.scheduleMentionScan) seams.scheduleMentionScan = [](DocumentEditorState&, const Uuid&) {};
  if (!seams.installTrackChanges) seams.installTrackChanges = [](DocumentEditorState&, const Uuid&) {};
  if (!seams.worldNodeLinksVisible)
    seams.worldNodeLinksVisible = [](state::Ref&, const DocumentEditorState&) { return true; };
  return seams;
}

const state::Provider<std::shared_ptr<const ManuscriptEditorSeams>> manuscriptEditorSeamsProvider(
    [](state::Ref&) { return std::make_shared<const ManuscriptEditorSeams>(withSeamDefaults({})); },
    {.name = QStringLiteral("manuscriptEditorSeamsProvider")});

}  // namespace qv
