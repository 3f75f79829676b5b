#pragma once

// The plots of a project, one plot, and the plots of a book. The project's list and one plot load
// from the server first and fall back to the disk cache (which the offline writes of PlotActions
// patch); a book's plots come from the server only. `plotsProvider` itself is declared with the
// project tree's lists, which show it.

#include "client/protocol/definitions/plot.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "studio/providers/project_tree_lists.h"

#include <optional>
#include <vector>

namespace qv {

// Keyed by the plot's id; nothing when the server has no such plot and nothing is cached.
extern const state::Family<state::FutureProvider<std::optional<Plot>>, Uuid> plotProvider;
// Keyed by the book's id; a failed call is the provider's error.
extern const state::Family<state::FutureProvider<std::vector<Plot>>, Uuid> plotsForBookProvider;

// The plot entry's JSON text and back, as the cache and the queued writes keep them.
QString plotText(const Plot& plot);
// Throws FormatError when `text` is not one plot object (the cache key names it in the message).
Plot plotFromText(const QString& text, const QString& key);
QString plotListText(const std::vector<Plot>& plots);
// Throws FormatError when `text` is not a list of plot objects.
std::vector<Plot> plotListFromText(const QString& text, const QString& key);
// The same as UTF-8 bytes (CacheStore::getUtf8/putUtf8), for the large plot entries.
QByteArray plotUtf8(const Plot& plot);
Plot plotFromUtf8(QByteArrayView utf8, const QString& key);
QByteArray plotListUtf8(const std::vector<Plot>& plots);
// The same, and where in it each plot's own text (as plotUtf8 writes it) starts.
QByteArray plotListUtf8(const std::vector<Plot>& plots, std::vector<qsizetype>& starts);
std::vector<Plot> plotListFromUtf8(QByteArrayView utf8, const QString& key);

}  // namespace qv
