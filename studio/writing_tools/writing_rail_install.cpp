/*
 * Supplies the function that builds the writing rail for a tab from its config and hands back an
 * updater for later configs. Each config is translated into toolbar inputs, while a request to
 * open a world node travels separately, through a channel the toolbar listens to.
 */
#include "studio/writing_tools/writing_rail_install.h"

#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/writing_panels/writing_tool_editor_access.h"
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
      // The world node the editor beside the rail asks to open (a followed mention) reaches the rail
      // through its request channel, once per new request.
      auto* channel = new WorldNodeRequestChannel;
      // The same channel goes into each set of inputs, so setInputs sees it as unchanged and keeps
      // its connections.
      const auto withChannel = [channel, access](const WritingRailConfig& c) {
        WritingRightToolbarInputs inputs = inputsOf(*access, c);
        inputs.worldNodeRequests = channel;
        return inputs;
      };
      QPointer<WritingRightToolbar> rail = new WritingRightToolbar(ref, withChannel(config), parent);
      // The toolbar needs the channel in its constructor, so the parent is set afterwards. From
      // here the channel dies with the rail, which is why the updater tests the rail before it
      // touches either.
      channel->setParent(rail);
      // Sent after construction, because the toolbar connects to the channel in its constructor.
      if (config.openWorldNodeRequest) channel->request(config.openWorldNodeRequest);
      return WritingRail{rail, [rail, channel, withChannel](const WritingRailConfig& next) {
                           if (!rail) return;
                           rail->setInputs(withChannel(next));
                           // An unchanged request is not sent again, so an ordinary config update
                           // does not reopen a world panel the user has closed.
                           if (next.openWorldNodeRequest != channel->value()) channel->request(next.openWorldNodeRequest);
                         }};
    });
  });
}

}  // namespace qv
