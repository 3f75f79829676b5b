/*
 * Runs the illustration writes of a project: generating and judging images, and saving or deleting
 * character sheets and style bibles. Each action takes the client from the ref, awaits one server
 * call and then invalidates the one list of that project which the call affects. A call that
 * throws leaves the list as loaded and passes the error to the awaiting caller. Results are
 * returned as the server gave them, while views see the change through the reloaded list.
 */
#include "studio/providers/illustration_actions.h"

#include "client/protocol/client.h"
#include "studio/providers/illustration_providers.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

// The id lists and texts are taken by value, so the coroutine owns them for as long as the server
// call is suspended, whatever the caller does with its own.
QCoro::Task<IllustrationGenerationResult> IllustrationGenerationActions::generate(
    state::SharedRef ref, Uuid projectId, QString prompt, QString aspectRatio, std::int64_t count,
    std::vector<Uuid> characterSheetIds, std::vector<Uuid> styleBibleIds, std::vector<Uuid> referenceAssetIds) {
  Client* client = ref->read(serverClientProvider);
  IllustrationGenerationResult result = co_await client->illustration.generate(
      projectId, prompt, aspectRatio, count, characterSheetIds, styleBibleIds, referenceAssetIds);
  ref->invalidate(illustrationDraftsProvider(projectId));
  co_return result;
}

QCoro::Task<IllustrationGenerationResult> IllustrationGenerationActions::variant(state::SharedRef ref, Uuid assetId,
                                                                                 Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  // The client takes the project before the asset, the reverse of this method's own parameters.
  // Both are Uuid, so the compiler would accept a swap.
  IllustrationGenerationResult result = co_await client->illustration.variant(projectId, assetId);
  ref->invalidate(illustrationDraftsProvider(projectId));
  co_return result;
}

QCoro::Task<IllustrationAsset> IllustrationGenerationActions::approveAsset(state::SharedRef ref, Uuid assetId,
                                                                          Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  // The server needs only the asset id. The project id serves to pick the drafts list to reload,
  // so an id of another project would approve the asset but leave the list showing it unchanged.
  IllustrationAsset approved = co_await client->illustration.approveAsset(assetId);
  ref->invalidate(illustrationDraftsProvider(projectId));
  co_return approved;
}

QCoro::Task<void> IllustrationGenerationActions::rejectAsset(state::SharedRef ref, Uuid assetId, Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  co_await client->illustration.rejectAsset(assetId);
  ref->invalidate(illustrationDraftsProvider(projectId));
}

QCoro::Task<void> IllustrationReferenceActions::deleteCharacterSheet(state::SharedRef ref, Uuid projectId,
                                                                     Uuid sheetId) {
  Client* client = ref->read(serverClientProvider);
  co_await client->illustration.deleteCharacterSheet(projectId, sheetId);
  ref->invalidate(characterSheetsProvider(projectId));
}

// Here the bible's id comes before the project's, whereas deleteCharacterSheet takes the project
// first; check the order at each call, as both have the same type.
QCoro::Task<void> IllustrationReferenceActions::deleteStyleBible(state::SharedRef ref, Uuid bibleId, Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  co_await client->illustration.deleteStyleBible(projectId, bibleId);
  ref->invalidate(styleBiblesProvider(projectId));
}

QCoro::Task<CharacterSheet> IllustrationReferenceActions::saveCharacterSheet(state::SharedRef ref, Uuid projectId,
                                                                            CharacterSheet sheet,
                                                                            std::vector<VisualTrait> traits) {
  Client* client = ref->read(serverClientProvider);
  // The traits travel beside the sheet in the same call, so there is one result to wait for and
  // one reload after it.
  CharacterSheet saved = co_await client->illustration.saveCharacterSheet(projectId, sheet, traits);
  ref->invalidate(characterSheetsProvider(projectId));
  co_return saved;
}

QCoro::Task<StyleBible> IllustrationReferenceActions::saveStyleBible(state::SharedRef ref, StyleBible bible,
                                                                    Uuid projectId) {
  Client* client = ref->read(serverClientProvider);
  StyleBible saved = co_await client->illustration.saveStyleBible(projectId, bible);
  ref->invalidate(styleBiblesProvider(projectId));
  co_return saved;
}

}  // namespace qv
