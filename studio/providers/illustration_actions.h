#pragma once

// Every server call of AI illustration generation and of the project's visual references: one call,
// then the reload of the one list it changed, only after the call succeeded and keyed by the
// project id the caller passed. Nothing is caught, cached, queued or retried: a failure reaches the
// caller unchanged and reloads nothing.

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_trait.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <vector>

namespace qv {

// Each reloads the project's drafts (illustrationDraftsProvider).
class IllustrationGenerationActions {
 public:
  IllustrationGenerationActions() = delete;

  // `prompt` goes out as given (the caller trims it); the id lists in the caller's order.
  static QCoro::Task<IllustrationGenerationResult> generate(state::SharedRef ref, Uuid projectId, QString prompt,
                                                            QString aspectRatio, std::int64_t count,
                                                            std::vector<Uuid> characterSheetIds,
                                                            std::vector<Uuid> styleBibleIds,
                                                            std::vector<Uuid> referenceAssetIds);
  static QCoro::Task<IllustrationGenerationResult> variant(state::SharedRef ref, Uuid assetId, Uuid projectId);
  static QCoro::Task<IllustrationAsset> approveAsset(state::SharedRef ref, Uuid assetId, Uuid projectId);
  static QCoro::Task<void> rejectAsset(state::SharedRef ref, Uuid assetId, Uuid projectId);
};

// Each reloads the project's character sheets or style bibles, never both.
class IllustrationReferenceActions {
 public:
  IllustrationReferenceActions() = delete;

  static QCoro::Task<void> deleteCharacterSheet(state::SharedRef ref, Uuid projectId, Uuid sheetId);
  static QCoro::Task<void> deleteStyleBible(state::SharedRef ref, Uuid bibleId, Uuid projectId);
  static QCoro::Task<CharacterSheet> saveCharacterSheet(state::SharedRef ref, Uuid projectId, CharacterSheet sheet,
                                                        std::vector<VisualTrait> traits);
  static QCoro::Task<StyleBible> saveStyleBible(state::SharedRef ref, StyleBible bible, Uuid projectId);
};

}  // namespace qv
