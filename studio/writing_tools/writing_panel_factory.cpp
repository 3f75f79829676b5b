/*
 * Turns a writing tool into a widget together with an updater the caller keeps. Tools with a case
 * in the switch are built here; the others are looked up in the builders that
 * writingPanelBuildersProvider holds, and a tool without one gets a centred note. When the inputs
 * change, the caller runs the updater, so the panel is refreshed in place and not rebuilt.
 */
#include "studio/writing_tools/writing_panel_factory.h"

#include "platform/state/ref.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_tools/goals_panel.h"
#include "studio/writing_tools/quest_tracker_panel.h"
#include "studio/writing_tools/settings_panel.h"
#include "studio/writing_tools/tags_panel.h"
#include "studio/writing_tools/timeline_panel.h"
#include "studio/writing_tools/world_nodes_panel.h"

#include <QLabel>
#include <QPointer>

namespace qv {

WritingPanel buildWritingToolPanel(state::Ref& ref, WritingTool tool, const WritingPanelInputs& inputs,
                                   QWidget* parent) {
  switch (tool) {
    case WritingTool::goals: {
      // The updater may be kept longer than the panel, which its parent can delete. The QPointer
      // then reads null and the update does nothing.
      QPointer<GoalsPanel> panel = new GoalsPanel(ref, inputs.chapter, parent);
      return {panel, [panel](const WritingPanelInputs& next) {
                if (panel) panel->setChapter(next.chapter);
              }};
    }
    // This panel takes neither scene nor chapter, so its updater is empty and callers must test it
    // before calling.
    case WritingTool::questTracker: return {new QuestTrackerPanel(ref, parent), {}};
    case WritingTool::tags: {
      QPointer<TagsPanel> panel = new TagsPanel(ref, inputs.sceneId, parent);
      return {panel, [panel](const WritingPanelInputs& next) {
                if (panel) panel->setSceneId(next.sceneId);
              }};
    }
    case WritingTool::world: {
      QPointer<WorldNodesPanel> panel = new WorldNodesPanel(ref, inputs.sceneId, inputs.focusWorldNodeId, parent);
      return {panel, [panel](const WritingPanelInputs& next) {
                if (panel) panel->setInputs(next.sceneId, next.focusWorldNodeId);
              }};
    }
    case WritingTool::timeline: {
      QPointer<TimelinePanel> panel = new TimelinePanel(ref, inputs.sceneId, parent);
      return {panel, [panel](const WritingPanelInputs& next) {
                if (panel) panel->setSceneId(next.sceneId);
              }};
    }
    case WritingTool::settings: return {new SettingsPanel(ref, parent), {}};
    default: break;
  }
  const auto builders = ref.read(writingPanelBuildersProvider);
  if (builders) {
    auto it = builders->find(tool);
    // An entry may hold an empty builder; it is treated like a missing entry and the note is
    // shown.
    if (it != builders->end() && it->second) return it->second(ref, inputs, parent);
  }
  auto* note = plainLabel(QStringLiteral("This tool is not available in this version of the studio."), parent,
                          QStringLiteral("writingToolUnavailable"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setMargin(24);
  return {note, {}};
}

}  // namespace qv
