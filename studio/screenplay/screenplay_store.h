#pragma once

// The screenplay studio's loaded data: one document (disk cache first), the seasons of a project, the
// episodes of a season and the series bible of a project (server only). A null key is the empty
// value without a call. The writes are ScreenplayActions (studio/screenplay); the live reload and the
// offline queue reach the document here.

#include "client/protocol/definitions/screenplay_bible_entry.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

class CacheStore;

// Null when the key is null or the server has no such document. Read from the cache entry when there
// is one; a document marked for a reload (markScreenplayDocumentForReload) comes from the server and
// replaces the entry, unless an offline save of it still waits in the queue.
extern const state::Family<state::FutureProvider<std::optional<ScreenplayDocument>>, std::optional<Uuid>>
    screenplayDocumentProvider;
extern const state::Family<state::FutureProvider<std::vector<ScreenplaySeason>>, std::optional<Uuid>>
    screenplaySeasonsProvider;
extern const state::Family<state::FutureProvider<std::vector<ScreenplayEpisode>>, std::optional<Uuid>>
    seasonBoardProvider;
extern const state::Family<state::FutureProvider<std::vector<ScreenplayBibleEntry>>, std::optional<Uuid>>
    screenplayBibleEntriesProvider;

// The next load of the document (every document when none is given) asks the server instead of the
// cache: the cache alone would never show a change made elsewhere.
void markScreenplayDocumentForReload(state::Ref& ref, std::optional<Uuid> documentId);
// Marks the document (or all) and drops the provider's member (or the family).
void reloadScreenplayDocument(state::Ref& ref, std::optional<Uuid> documentId);

// The cache entry's text of a document and back.
QString screenplayDocumentText(const ScreenplayDocument& document);
// Throws when the text is not one document record.
ScreenplayDocument screenplayDocumentFromText(const QString& text);

// The cached document; none when nothing is cached or the entry cannot be read (it is then kept aside,
// so that the next write does not destroy it).
QCoro::Task<std::optional<ScreenplayDocument>> cachedScreenplayDocument(CacheStore cache, Uuid documentId);
// Whether the stored offline queue holds a block save of the document.
QCoro::Task<bool> hasQueuedScreenplaySave(CacheStore cache, Uuid documentId);

// Makes the screenplay documents refreshable by server notices and registers the rule of their kind;
// the start-up calls it once (studio/app's registerStudioFeatures).
void registerScreenplayUpdates();

}  // namespace qv
