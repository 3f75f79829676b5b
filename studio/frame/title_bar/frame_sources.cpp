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

QCoro::Task<void> frameLogOut(std::shared_ptr<state::Ref> ref) {
  invalidateAllProviders(*ref);
  const std::shared_ptr<AppSession> session = ref->read(appSessionProvider);
  if (!session || !session->signIn) co_return;
  SignInManager* signIn = session->signIn.get();
  bool told = co_await signIn->signOutDevice();
  (void)told;  // signed out locally whatever the server said
}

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
