/*
 * Fetches the signed-in author's quest board with a single server call, whose task is returned
 * directly as the provider's load.
 */
#include "studio/providers/quest_board_provider.h"

#include "client/protocol/client.h"
#include "studio/providers/server_client_provider.h"
#include "platform/state/shared_ref.h"

namespace qv {

const state::FutureProvider<QuestBoard> questBoardProvider(
    [](state::SharedRef ref) -> QCoro::Task<QuestBoard> { return ref->read(serverClientProvider)->quest.getQuestBoard(); },
    {.name = QStringLiteral("questBoardProvider"), .accountData = true});

}  // namespace qv
