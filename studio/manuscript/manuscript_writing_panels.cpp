/*
 * Registers a builder for each of eight writing tools that work on the manuscript editor. A
 * builder creates its panel from the rail's inputs and returns it with an update function, which
 * hands later inputs to the existing widget. Comments has an empty update function, and tracked
 * changes ignores the new inputs and rebuilds. Search takes the new scene id, and the other five
 * take the new editor reference.
 */
#include "studio/manuscript/manuscript_writing_panels.h"

#include "studio/manuscript/ai_assist_panel.h"
#include "studio/manuscript/blog_export_panel.h"
#include "studio/manuscript/comments_panel.h"
#include "studio/manuscript/read_aloud_panel.h"
#include "studio/manuscript/search_panel.h"
#include "studio/manuscript/spellcheck_panel.h"
#include "studio/manuscript/style_panel.h"
#include "studio/manuscript/track_changes_panel.h"

#include <QPointer>

namespace qv {

// Assigning by key replaces a builder that is already registered for the same tool.
void contributeManuscriptWritingPanels(WritingPanelBuilders& builders) {
  // Panels keyed by scene are built anew for another scene; only the others take new inputs.
  builders[WritingTool::comments] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    // The empty second member means the panel keeps the scene and editor it was built with.
    return WritingPanel{new CommentsPanel(ref, in.sceneId, in.editorRef, parent), {}};
  };
  builders[WritingTool::trackChanges] = [](state::Ref&, const WritingPanelInputs& in, QWidget* parent) {
    // The update function captures a guarded pointer, here and in the builders below, because it
    // may be held longer than the widget lives; after that it does nothing.
    QPointer<TrackChangesPanel> panel = new TrackChangesPanel(in.sceneId, in.editorRef, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs&) {
                          if (panel) panel->rebuild();  // every rebuild of the rail reads the changes again
                        }};
  };
  builders[WritingTool::search] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    QPointer<SearchPanel> panel = new SearchPanel(ref, in.editorRef, in.sceneId, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs& next) {
                          // Passes on the scene id alone; the editor reference stays the one given
                          // at construction.
                          if (panel) panel->setSceneId(next.sceneId);
                        }};
  };
  builders[WritingTool::spellcheck] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    QPointer<SpellcheckPanel> panel = new SpellcheckPanel(ref, in.editorRef, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs& next) {
                          if (panel) panel->setEditorRef(next.editorRef);
                        }};
  };
  builders[WritingTool::readAloud] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    QPointer<ReadAloudPanel> panel = new ReadAloudPanel(ref, in.editorRef, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs& next) {
                          if (panel) panel->setEditorRef(next.editorRef);
                        }};
  };
  builders[WritingTool::aiAssist] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    QPointer<AiAssistPanel> panel = new AiAssistPanel(ref, in.sceneId, in.editorRef, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs& next) {
                          // Renews the editor reference and leaves the scene id from construction
                          // in place.
                          if (panel) panel->setEditorRef(next.editorRef);
                        }};
  };
  builders[WritingTool::blogExport] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    QPointer<BlogExportPanel> panel = new BlogExportPanel(ref, in.editorRef, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs& next) {
                          if (panel) panel->setEditorRef(next.editorRef);  // converts the scene again
                        }};
  };
  builders[WritingTool::style] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    QPointer<StylePanel> panel = new StylePanel(ref, in.editorRef, parent);
    return WritingPanel{panel, [panel](const WritingPanelInputs& next) {
                          if (panel) panel->setEditorRef(next.editorRef);
                        }};
  };
}

}  // namespace qv
