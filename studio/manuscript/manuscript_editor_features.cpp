/*
 * Fills four of the manuscript editor's seams with footnote dialogs and world-node mention
 * handling, and wraps the result in a provider override. When the provider is built, a new seam
 * set gets these functions first, then the caller's hook, then defaults for whatever is still
 * empty.
 */
#include "studio/manuscript/manuscript_editor_features.h"

#include "platform/async/user_action.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/footnotes.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/world_node_mention_scanner.h"
#include "studio/theme/theme.h"
#include "studio/world_building/world_node_sources.h"

namespace qv {

void installManuscriptFeatureSeams(ManuscriptEditorSeams& seams) {
  seams.editFootnote = [](const Theme& theme, QWidget* parent, RichTextEditor& editor, bool readOnly) {
    if (readOnly) return;
    // The insertion runs on as a background task, so it gets a guarded pointer that turns null if
    // the editor is destroyed meanwhile.
    startBackground(QStringLiteral("adding a footnote"),
                    insertFootnote(theme, parent, QPointer<RichTextEditor>(&editor)));
  };
  seams.showFootnote = [](const Theme& theme, QWidget* parent, const QString& text) {
    showFootnote(theme, parent, text);
  };
  seams.scheduleMentionScan = [](DocumentEditorState& state, const Uuid& sceneId) {
    WorldNodeMentionScanner& scanner = WorldNodeMentionScanner::of(state);
    scanner.attachEditor(sceneId);
    scanner.scheduleScan(sceneId);
  };
  seams.worldNodeLinksVisible = [](state::Ref& ref, const DocumentEditorState& state) {
    // Looks among the state's direct children only; with no scanner there, the visibility setting
    // below decides.
    if (const auto* scanner = state.findChild<WorldNodeMentionScanner*>(QString(), Qt::FindDirectChildrenOnly))
      return scanner->linksVisible();
    const auto sources = ref.read(worldNodeSourcesProvider);
    return !sources || sources->visibility() == WorldNodeLinksVisibility::always;
  };
}

state::Override manuscriptEditorSeamsOverride(std::function<void(ManuscriptEditorSeams&)> more) {
  return manuscriptEditorSeamsProvider.overrideWith([more = std::move(more)](state::Ref&) {
    ManuscriptEditorSeams seams;
    installManuscriptFeatureSeams(seams);
    // Runs after this folder's functions, so `more` can also replace one of them.
    if (more) more(seams);
    return std::make_shared<const ManuscriptEditorSeams>(withSeamDefaults(std::move(seams)));
  });
}

}  // namespace qv
