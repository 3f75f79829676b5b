#pragma once

// The server's picture books and the project's illustration library, read straight from the server
// (no cache, no offline queue). Each family is keyed by an optional id: none gives an empty value
// without a call. They hold the signed-in account's data, so signing in or out drops them. A book's
// spreads are the project tree's pictureBookSpreadsProvider (project_tree_lists.h).

#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "studio/providers/project_tree_lists.h"

#include <optional>
#include <vector>

namespace qv {

// Keyed by the project's id.
extern const state::Family<state::FutureProvider<std::vector<PictureBookDocument>>, std::optional<Uuid>>
    pictureBookDocumentsProvider;
// Keyed by the document's id; none when the server has no such picture book.
extern const state::Family<state::FutureProvider<std::optional<PictureBookDocument>>, std::optional<Uuid>>
    pictureBookDocumentProvider;
// Keyed by the project's id: the same library as comicBookAssetsProvider, in a family of its own.
extern const state::Family<state::FutureProvider<std::vector<IllustrationAsset>>, std::optional<Uuid>>
    pictureBookAssetsProvider;

}  // namespace qv
