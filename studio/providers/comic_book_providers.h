#pragma once

// The server's comic books, their spreads and the project's illustrations, read straight from the
// server (no cache, no offline queue). Each family is keyed by an optional id: none gives an empty
// value without a call. They hold the signed-in account's data, so signing in or out drops them.

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

// Keyed by the project's id.
extern const state::Family<state::FutureProvider<std::vector<ComicBookDocument>>, std::optional<Uuid>>
    comicBookDocumentsProvider;
// Keyed by the document's id; none when the server has no such comic book.
extern const state::Family<state::FutureProvider<std::optional<ComicBookDocument>>, std::optional<Uuid>>
    comicBookDocumentProvider;
// Keyed by the document's id.
extern const state::Family<state::FutureProvider<std::vector<ComicBookSpread>>, std::optional<Uuid>>
    comicBookSpreadsProvider;
// Keyed by the project's id: the project's one illustration library.
extern const state::Family<state::FutureProvider<std::vector<IllustrationAsset>>, std::optional<Uuid>>
    comicBookAssetsProvider;

// Reloads the creative progress shown for a document, given its kind ("comicBook") and id; tests
// install their own to see the calls.
using CreativeProgressRefresh = std::function<void(state::Ref&, const QString& kind, const Uuid& id)>;
extern const state::Provider<CreativeProgressRefresh> creativeProgressRefreshProvider;

}  // namespace qv
