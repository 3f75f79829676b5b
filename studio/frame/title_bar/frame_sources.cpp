#include "studio/frame/title_bar/frame_sources.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/workspace_tabs.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// The account's data goes after the sign-out, not before: data dropped first would load again at
// once under the token about to end, and those calls would reach the server after it ended.
QCoro::Task<void> frameLogOut(std::shared_ptr<state::Ref> ref) { co_await signOutByChoice(std::move(ref)); }

}  // namespace

const state::Provider<bool> aiSwitchProvider(
    [](state::Ref& ref) {
      const auto& profile = ref.watch(sessionAuthorProvider);
      return profile.value ? profile.value->aiEnabled : false;
    },
    {.name = QStringLiteral("aiSwitchProvider")});

const state::Provider<FrameActions> frameActionsProvider(
    [](state::Ref&) {
      FrameActions actions;
      actions.setActiveProject = [](state::Ref& ref, Project project) {
        return AuthorActions::setActiveProject(ref, std::move(project));
      };
      actions.reloadProfile = [](state::Ref& ref) { ref.invalidate(authorProfileProvider); };
      actions.logOut = [](state::Ref& ref) { return frameLogOut(ref.shared_from_this()); };
      actions.reloadCleanTabs = [](state::Ref& ref) {
        if (const auto tabs = ref.read(workspaceTabsProvider)) reloadCleanTabs(*tabs);
      };
      return actions;
    },
    {.name = QStringLiteral("frameActionsProvider")});

}  // namespace qv
