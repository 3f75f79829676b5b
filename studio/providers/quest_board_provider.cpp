#include "studio/providers/quest_board_provider.h"

#include "client/protocol/client.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

const state::FutureProvider<QuestBoard> questBoardProvider(
    [](state::Ref& ref) -> QCoro::Task<QuestBoard> { return ref.read(serverClientProvider)->quest.getQuestBoard(); },
    {.name = QStringLiteral("questBoardProvider"), .accountData = true});

}  // namespace qv
