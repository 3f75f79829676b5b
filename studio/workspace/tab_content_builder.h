#pragma once

// How the workspace builds the content of a tab by default (tab_content_host.cpp): the editor of the
// tab's kind inside a layer that rebuilds it when the tab reloads.

class QWidget;

namespace qv {

struct WorkspaceTab;
namespace state {
class Ref;
}

QWidget* buildWorkspaceTabContent(state::Ref& ref, const WorkspaceTab& tab);

}  // namespace qv
