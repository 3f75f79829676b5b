#pragma once

// Every screenplay write. Each goes to the server and drops the providers it changed only after the
// call succeeded; a failure reaches the caller unchanged. Only saveBlocks works offline: it patches the
// cached document and queues the save.

#include "client/protocol/definitions/screenplay_bible_entry.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "export/screenplay/script_document.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace qv {

class ScreenplayActions {
 public:
  static QCoro::Task<ScreenplayDocument> createDocument(state::SharedRef ref, Uuid projectId, QString title);
  // resolutions: block id -> element type name, as chosen in the import review.
  static QCoro::Task<ScreenplayDocument> importFdx(state::SharedRef ref, Uuid projectId,
                                                   std::map<QString, QString> resolutions, QString xml);
  static QCoro::Task<ScreenplaySeason> createSeason(state::SharedRef ref, Uuid projectId, QString name,
                                                    std::int64_t sortOrder);
  static QCoro::Task<ScreenplaySeason> updateSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId, QString name);
  static QCoro::Task<void> deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId);
  static QCoro::Task<ScreenplaySeason> moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId,
                                                  std::int64_t toSortOrder);
  static QCoro::Task<ScreenplayDocument> createEpisodeDocument(state::SharedRef ref, Uuid projectId, Uuid seasonId,
                                                               QString code, QString title, std::int64_t sortOrder);
  static QCoro::Task<ScreenplayEpisode> updateEpisode(state::SharedRef ref, Uuid projectId, Uuid episodeId, QString code,
                                                      QString title, QString status, QString logline,
                                                      QString storyNotes, QString productionNotes);
  static QCoro::Task<void> deleteEpisode(state::SharedRef ref, Uuid projectId, Uuid episodeId);
  static QCoro::Task<ScreenplayEpisode> moveEpisode(state::SharedRef ref, Uuid projectId, Uuid episodeId,
                                                    std::int64_t toSortOrder);
  // None clears the title page. The reply replaces the cache entry, keeping the cached blocks when the
  // reply carries none.
  static QCoro::Task<ScreenplayDocument> saveTitlePage(state::SharedRef ref, Uuid documentId,
                                                       std::optional<QString> titlePageJson);
  static QCoro::Task<ScreenplayBibleEntry> upsertBibleEntry(state::SharedRef ref, Uuid projectId, QString kind,
                                                            QString name, QString body);
  // Online: sends the blocks with the revision token of the cached blocks (none without them) and
  // caches the reply; a refusal by the server reloads the document from the server before failing.
  // Offline: caches the patched document and queues the save. The document provider is not dropped,
  // so an open editor keeps its undo history.
  static QCoro::Task<ScreenplayDocument> saveBlocks(state::SharedRef ref, std::vector<ScreenplayBlock> blocks,
                                                    Uuid documentId);
  // saveBlocks made over the script whose revision token is `baseToken` (none: no check), online and
  // queued alike. An editor passes the token of the script it was opened on or last saved: the cache
  // may meanwhile hold a newer script loaded from elsewhere, and a token taken from it would let this
  // save replace that script unseen.
  static QCoro::Task<ScreenplayDocument> saveBlocksOver(state::SharedRef ref, std::vector<ScreenplayBlock> blocks,
                                                        Uuid documentId, std::optional<QString> baseToken);
  // Whether a failed block save is the server's refusal because the script was changed elsewhere.
  static bool isChangedElsewhere(const std::exception_ptr& failure);
  // Creates the document and saves the script's blocks numbered from 0 (no metadata); a script
  // without blocks is not saved. Serves every script the studio decodes itself.
  static QCoro::Task<ScreenplayDocument> importFountain(state::SharedRef ref, Uuid projectId, ScriptDocument script,
                                                        QString title);
  static QString screenplayRevisionToken(const std::vector<ScreenplayBlock>& blocks);
};

// Serves the screenplay dialogs' writes and the project tree's season and episode commands.
state::Override screenplayWritesOverride();

}  // namespace qv
