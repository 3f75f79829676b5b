#include "studio/writing_tools/writing_rail_install.h"

#include "studio/components/workspace_tabs/workspace_panels.h"
#include "studio/components/writing_tools/writing_tool_editor_access.h"
#include "studio/writing_tools/writing_right_toolbar.h"

#include <QPointer>

namespace qv {

namespace writing_rail_install_detail {
namespace {

WritingRightToolbarInputs inputsOf(const WritingToolEditorAccess& access, const WritingRailConfig& config) {
  WritingRightToolbarInputs inputs;
  inputs.initialTool = config.initialTool;
  inputs.panelInitiallyOpen = config.panelInitiallyOpen;
  inputs.railInitiallyCollapsed = config.railInitiallyCollapsed;
  inputs.sceneId = config.sceneId;
  inputs.chapter = config.chapter;
  inputs.editorRef = access.refForTab(config.editorRef);
  inputs.requests = config.requests;
  return inputs;
}

}  // namespace
}  // namespace writing_rail_install_detail

state::Override writingRailBuilderOverride() {
  return writingRailBuilderProvider.overrideWith([](state::Ref&) {
    return WritingRailBuilder([](state::Ref& ref, const WritingRailConfig& config, QWidget* parent) {
      using namespace writing_rail_install_detail;
      auto access = ref.read(writingToolEditorAccessProvider);
      QPointer<WritingRightToolbar> rail = new WritingRightToolbar(ref, inputsOf(*access, config), parent);
      return WritingRail{rail, [rail, access](const WritingRailConfig& next) {
                           if (rail) rail->setInputs(inputsOf(*access, next));
                         }};
    });
  });
}

}  // namespace qv
