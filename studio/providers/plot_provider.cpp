/*
 * Loads plots for the providers and converts them to and from JSON text. For a project's list and
 * for a single plot, the loader hands a fetch helper the server call, the cache key and both
 * converters; a book's plots are asked from the client directly. The QString conversions wrap the
 * UTF-8 ones, so the format is decided in one place. registerPlotUpdates links update notices
 * about a plot to the invalidation of these providers.
 */
#include "studio/providers/plot_provider.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/local/cache_store.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

namespace plot_provider {
namespace {

// These two give the conversions one fixed signature each, so that they can be passed to the fetch
// helpers as plain functions.
Json plotJson(const Plot& plot) { return toJson(plot); }
Plot plotOf(const Json& json) { return fromJson<Plot>(json); }

// loadPlots is not a coroutine and must return a task, so the empty result comes from this small
// one.
QCoro::Task<std::vector<Plot>> noPlots() { co_return {}; }

QCoro::Task<std::vector<Plot>> loadPlots(state::SharedRef ref, ListOwnerId projectId) {
  // Without an owner id there is no key to load by, so neither the client nor the cache is read.
  if (!projectId) return noPlots();
  Client* client = ref->read(serverClientProvider);
  const Uuid id = *projectId;
  // Captures by value, because the helper may run the call after this function has returned and
  // its locals are gone.
  const std::function<QCoro::Task<std::vector<Plot>>()> call = [client, id] {
    return client->plot.getPlotsForProject(id);
  };
  return fetchListWithCache<Plot>(*ref->read(clockProvider), ref->read(cacheStoreProvider), CK::plots(id), call, plotOf,
                                  QStringLiteral("plots"), plotJson);
}

QCoro::Task<std::optional<Plot>> loadPlot(state::SharedRef ref, Uuid plotId) {
  Client* client = ref->read(serverClientProvider);
  const std::function<QCoro::Task<std::optional<Plot>>()> call = [client, plotId] {
    return client->plot.getPlot(plotId);
  };
  return fetchWithCache<Plot>(*ref->read(clockProvider), ref->read(cacheStoreProvider), CK::plot(plotId), call, plotOf,
                              plotJson);
}

}  // namespace
}  // namespace plot_provider

const state::Family<state::FutureProvider<std::vector<Plot>>, ListOwnerId> plotsProvider(
    [](state::Ref& ref, ListOwnerId projectId) { return plot_provider::loadPlots(ref, projectId); },
    {.name = QStringLiteral("plotsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::optional<Plot>>, Uuid> plotProvider(
    [](state::Ref& ref, Uuid plotId) { return plot_provider::loadPlot(ref, plotId); },
    {.name = QStringLiteral("plotProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<Plot>>, Uuid> plotsForBookProvider(
    [](state::Ref& ref, Uuid bookId) { return ref.read(serverClientProvider)->plot.getPlotsForBook(bookId); },
    {.name = QStringLiteral("plotsForBookProvider"), .accountData = true});

QString plotText(const Plot& plot) { return QString::fromUtf8(plotUtf8(plot)); }
QByteArray plotUtf8(const Plot& plot) { return dumpJson(toJson(plot)); }

Plot plotFromText(const QString& text, const QString& key) { return plotFromUtf8(text.toUtf8(), key); }

Plot plotFromUtf8(QByteArrayView utf8, const QString& key) {
  const Json json = parseJson(utf8);
  // Checked before the conversion so that the error can name the cache key, which fromJson does
  // not know.
  if (!json.is_object()) throw FormatError(QStringLiteral("Cached entry %1 is not an object").arg(key));
  return fromJson<Plot>(json);
}

QString plotListText(const std::vector<Plot>& plots) { return QString::fromUtf8(plotListUtf8(plots)); }

QByteArray plotListUtf8(const std::vector<Plot>& plots) {
  std::vector<qsizetype> starts;
  return plotListUtf8(plots, starts);
}

// `starts` receives byte offsets into the UTF-8 result, which need not match character positions
// in plotListText. Two plots of 10 and 20 bytes give starts {1, 12} and 33 bytes in all: a
// bracket, 10 bytes, a comma, 20 bytes and a bracket. An empty list gives "[]" and no starts.
QByteArray plotListUtf8(const std::vector<Plot>& plots, std::vector<qsizetype>& starts) {
  // The compact text of an array is its elements' texts between brackets, joined by commas: each plot
  // is written on its own, so no array of every plot's Json is built.
  QByteArray text(1, '[');
  starts.clear();
  for (std::size_t i = 0; i < plots.size(); ++i) {
    if (i > 0) text += ',';
    // Taken after the comma and before the plot is appended, so the offset is that of the plot's
    // first byte.
    starts.push_back(text.size());
    text += plotUtf8(plots[i]);
  }
  text += ']';
  return text;
}

std::vector<Plot> plotListFromText(const QString& text, const QString& key) {
  return plotListFromUtf8(text.toUtf8(), key);
}

std::vector<Plot> plotListFromUtf8(QByteArrayView utf8, const QString& key) {
  const Json list = parseJson(utf8);
  if (!list.is_array()) throw FormatError(QStringLiteral("Cached entry %1 is not a list").arg(key));
  std::vector<Plot> plots;
  plots.reserve(list.size());
  for (const Json& element : list) plots.push_back(fromJson<Plot>(element));
  return plots;
}

void registerPlotUpdates() {
  // A plot: its own entry, and every loaded plot list, which shows the plot's name and holds a copy of
  // it (a notice names the plot, not its project).
  UpdateTargetRefresh refresh = refreshOf(plotProvider);
  // The standard action is copied out before it is replaced. The new one calls this copy; going
  // through `refresh.invalidate` instead would lead back to itself.
  const auto one = refresh.invalidate;
  refresh.invalidate = [one](state::Ref& ref, std::optional<Uuid> member) {
    one(ref, member);
    // No key is given, since the project is unknown here: the whole family is invalidated, not one
    // project's list.
    ref.invalidate(plotsProvider);
  };
  installUpdateTargetRefresh(UpdateTarget::plot, std::move(refresh));
  registerProjectUpdateRule(QStringLiteral("plot"), {{{UpdateTarget::plot, TargetScope::entity}},
                                                     {{UpdateTarget::plot, TargetScope::entity}},
                                                     QStringLiteral("Plot")});
}

}  // namespace qv
