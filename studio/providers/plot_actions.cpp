/*
 * Carries out the create, update and delete writes of plots and of their chapters, scenes, books
 * and parts. Each public method asks once whether the app is online and then keeps to that road.
 * Online, onlineWrite awaits the server call, fires the event if there is one and invalidates the
 * providers; an error goes back to the caller and does not switch to the offline road. Offline,
 * the method patches the stored plot list and the plot's own entry, queues an operation with a
 * JSON payload and only then invalidates. Creates build a full record under a freshly minted id,
 * which the payload repeats as tempId.
 */
#include "studio/providers/plot_actions.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/ref.h"
#include "studio/events/planning_events.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/plot_provider.h"
#include "studio/providers/write_queue_notifier.h"

#include <QDebug>

#include <algorithm>

namespace qv {

namespace plot_actions {
namespace {

using actions::clientOf;
using actions::fireEvent;
using actions::RefPtr;

// The optimistic records take createdAt from this clock and the queue entries are made with it
// too, so replacing clockProvider changes both together.
Clock& plotClockOf(state::Ref& ref) { return *ref.read(clockProvider); }
// Returns a CacheStore by value, so the patch coroutines that receive it need no Ref while they
// wait.
CacheStore cacheOf(state::Ref& ref) { return ref.read(cacheStoreProvider); }

// The debug line of a failed plot write: the prefix, the error, a line break and the stack (which
// C++ has not).
void logPlotFailure(const QString& prefix, const std::exception_ptr& error) {
  qDebug().noquote() << prefix + describeException(error) + QStringLiteral("\n<no stack>");
}

// The list is invalidated in every case, the single plot only when an id is given. Creating or
// deleting a whole plot passes nullopt; writes to something inside a plot pass its id, because
// both the list and the single plot hold the nested data.
void invalidatePlots(state::Ref& ref, const Uuid& projectId, const std::optional<Uuid>& plotId) {
  ref.invalidate(plotsProvider(ListOwnerId(projectId)));
  if (plotId) ref.invalidate(plotProvider(*plotId));
}

// The mark is kept per plot, so a caller that changes a chapter, scene or part passes the id of
// the plot around it, not the element's id. Callers set it before the online check, so it is in
// place before either road starts to write.
void markSelfSaved(state::Ref& ref, const Uuid& plotId) { ref.notifier(liveReloadProvider).markSelfSaved(plotId); }

// The project's plots as currently loaded; empty while nothing is loaded.
std::vector<Plot> loadedPlots(state::Ref& ref, const Uuid& projectId) {
  // The provider's value may be absent, for which an empty vector is returned. Otherwise the
  // caller gets its own copy of the vector, which it may take apart without touching the
  // provider's state.
  const auto& value = ref.read(plotsProvider(ListOwnerId(projectId)));
  return value.value ? *value.value : std::vector<Plot>{};
}

// Searches the copy that loadedPlots returns, so moving the match out leaves the provider's plot
// intact. The result is nullopt both when the list is not loaded and when the plot is not in it;
// callers cannot tell the two apart.
std::optional<Plot> loadedPlot(state::Ref& ref, const Uuid& projectId, const Uuid& plotId) {
  for (Plot& plot : loadedPlots(ref, projectId))
    if (plot.id == plotId) return std::move(plot);
  return std::nullopt;
}

// Ids travel in the payloads as JSON strings.
Json plotIdJson(const Uuid& id) { return id.toString().toStdString(); }

// Gives the record as a JSON string that itself contains JSON text, not as a nested object. A
// payload's requestJson therefore has to be parsed a second time by whoever reads the queued
// entry, and putting toJson(record) there directly would change the stored format.
template <class T>
Json recordText(const T& record) {
  return dumpJson(toJson(record)).toStdString();
}

// The online road: the call, the event, the invalidations; after a failure the log line (when the
// write has one), the invalidations and the same error on to the caller.
template <class R>
QCoro::Task<R> onlineWrite(RefPtr ref, QCoro::Task<R> call, std::function<void(state::Ref&, const R&)> fire,
                           QString logPrefix, std::function<void(state::Ref&)> invalidate) {
  // An optional lets the result be filled inside the try block and used after it, without asking R
  // for a default constructor. It is moved out only at the end, after the event has read it.
  std::optional<R> result;
  std::exception_ptr failure;
  try {
    result.emplace(co_await std::move(call));
  } catch (...) {
    // The error is kept and handled below the try block, so only a failure of the awaited call
    // counts as a failed write. An exception thrown by the event or by the invalidation is not
    // caught here and is not logged as one.
    failure = std::current_exception();
  }
  if (failure) {
    // Only the three whole-plot writes pass a prefix. Chapter, scene, book and part writes pass an
    // empty one, so their errors reach the caller without a log line.
    if (!logPrefix.isEmpty()) logPlotFailure(logPrefix, failure);
    // Providers are invalidated after a failure too, so that what is shown is loaded again instead
    // of resting on a change that may not have been accepted. The rethrown error then reaches the
    // caller when it awaits the task.
    invalidate(*ref);
    std::rethrow_exception(failure);
  }
  // On success the event goes out before the invalidation, so its handlers run while the providers
  // have not yet been told to reload. An empty function, as noEvent returns, skips the step.
  if (fire) fire(*ref, *result);
  invalidate(*ref);
  co_return std::move(*result);
}

// Awaits the enqueue, so a caller that continues after this task knows the entry has been handed
// to the queue.
QCoro::Task<void> queuePlotWrite(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(plotClockOf(*ref), type, std::move(payload));
  co_await ref->notifier(writeQueueProvider).enqueue(std::move(entry));
}

// A missing list counts as empty and is written back all the same, so an offline create works for
// a project whose plots were never stored. The edit itself runs without a wait between the read
// and the write; putting a co_await there would let another write slip in and be overwritten by
// this older copy.
QCoro::Task<void> patchPlotList(CacheStore cache, Uuid projectId, ListEdit<Plot> edit) {
  const QString key = CK::plots(projectId);
  const std::optional<QByteArray> stored = co_await cache.getUtf8(key);
  std::vector<Plot> plots = stored ? plotListFromUtf8(*stored, key) : std::vector<Plot>{};
  applyListEdit(plots, edit);
  co_await cache.putUtf8(key, plotListUtf8(plots));
}

// Patches the plot in the project's list and in its own entry, each read, changed and written back with
// no other wait in between, so overlapping writes never undo each other's patch.
QCoro::Task<void> mutatePlot(CacheStore cache, Uuid projectId, Uuid plotId, std::function<Plot(Plot)> change) {
  // Either copy may be missing. Without a stored list, or without the plot in it, only the own
  // entry is patched; without an own entry only the list is, and no own entry is created. The
  // change may run twice, once for each copy, so it must give the same result on a second call and
  // must not use up what it captured.
  const QString listKey = CK::plots(projectId);
  const std::optional<QByteArray> listed = co_await cache.getUtf8(listKey);
  // Where the plot stands in the list, and its text in the list as written.
  std::optional<qsizetype> index;
  // Declared outside the block because the view in after points into its bytes and is read again
  // when the own entry is written. Changing or releasing this array earlier would leave that view
  // dangling.
  QByteArray written;
  QByteArrayView after;
  if (listed) {
    std::vector<Plot> plots = plotListFromUtf8(*listed, listKey);
    const auto found = std::find_if(plots.begin(), plots.end(), [&](const Plot& plot) { return plot.id == plotId; });
    if (found != plots.end()) {
      *found = change(std::move(*found));
      const std::size_t at = std::size_t(found - plots.begin());
      index = qsizetype(at);
      std::vector<qsizetype> starts;
      written = plotListUtf8(plots, starts);
      // The plot's text ends at the comma before the next plot's, or at the closing bracket.
      const qsizetype end = at + 1 < starts.size() ? starts[at + 1] - 1 : written.size() - 1;
      // For example, two plots written as [{a},{b}] take 9 bytes and have starts 1 and 5. For the
      // first, end is 5 - 1 = 4, so the slice covers 3 bytes from 1, which is {a}. For the last,
      // end is 9 - 1 = 8 and the slice covers 3 bytes from 5, which is {b}. This relies on the
      // writer putting nothing but a comma between elements.
      after = QByteArrayView(written).sliced(starts[at], end - starts[at]);
      co_await cache.putUtf8(listKey, written);
    }
  }
  const QString plotKey = CK::plot(plotId);
  const std::optional<QByteArray> own = co_await cache.getUtf8(plotKey);
  // A plot known only through the list needs nothing more.
  if (!own) co_return;
  // The own entry usually holds the very text the list held for the plot: it reads as the same plot,
  // so the change gives the plot the list now holds, already written out there.
  if (index) {
    // This looks at the list text as it was read, before the change, at the position where the
    // plot was found. The position still fits because the change replaced the element in place and
    // neither added nor removed any.
    const std::optional<QByteArrayView> before = jsonArrayElement(*listed, *index);
    if (before && *before == QByteArrayView(*own)) {
      // Reuses the bytes cut from the new list, which saves parsing the own entry, changing it and
      // writing it out again. toByteArray makes a separate copy, so the stored entry does not
      // depend on the larger list text.
      co_await cache.putUtf8(plotKey, after.toByteArray());
      co_return;
    }
  }
  // The two copies differ in their text, so the change is applied to the own entry's content.
  // Copying the list's version over it would lose whatever only the own entry holds.
  co_await cache.putUtf8(plotKey, plotUtf8(change(plotFromUtf8(*own, plotKey))));
}

// The offline road after the record's own patch: the queued write, then the invalidations.
QCoro::Task<void> queueAndInvalidate(RefPtr ref, OpType type, Json payload, Uuid projectId, std::optional<Uuid> plotId) {
  // The order matters: the operation is queued before the providers are invalidated, so a reload
  // set off by the invalidation cannot start ahead of the queued write.
  auto queued = queuePlotWrite(ref, type, std::move(payload));
  co_await std::move(queued);
  invalidatePlots(*ref, projectId, plotId);
}

// The offline road of the element writes: patch the plot, queue, invalidate.
QCoro::Task<void> offlineElementWrite(RefPtr ref, Uuid projectId, Uuid plotId, std::function<Plot(Plot)> change,
                                      OpType type, Json payload) {
  // An empty change means there is nothing to patch in the cache, and the write is still queued.
  // deleteScene relies on this when it cannot tell which chapter holds the scene.
  if (change) {
    auto patched = mutatePlot(cacheOf(*ref), projectId, plotId, std::move(change));
    co_await std::move(patched);
  }
  auto rest = queueAndInvalidate(ref, type, std::move(payload), projectId, plotId);
  co_await std::move(rest);
}

// Captures the ids by value, because the returned function runs only after the server call has
// finished. The Ref is handed in at that time and not captured.
std::function<void(state::Ref&)> plotInvalidation(Uuid projectId, std::optional<Uuid> plotId) {
  return [projectId, plotId](state::Ref& ref) { invalidatePlots(ref, projectId, plotId); };
}

// The common part of the element payloads. The caller names the key of the element's own id:
// creates use tempId, updates and deletes use id, so a temporary id is not mistaken for one that
// already existed.
Json elementPayload(const char* idKey, const Uuid& id, const Uuid& plotId, const Uuid& projectId) {
  Json payload = Json::object();
  payload[idKey] = plotIdJson(id);
  payload["plotId"] = plotIdJson(plotId);
  payload["projectId"] = plotIdJson(projectId);
  return payload;
}

// The id under tempId is the one the optimistic record carries in the cache, which links the
// queued create with the local record. The request goes along unchanged, so values filled in only
// for the local record, such as a sort order of 0, are not part of requestJson.
template <class Request>
Json createPayload(const Uuid& tempId, const Uuid& plotId, const Uuid& projectId, const Request& request) {
  Json payload = elementPayload("tempId", tempId, plotId, projectId);
  payload["requestJson"] = recordText(request);
  return payload;
}

// The key of the record differs by element: chapterJson, sceneJson, bookJson or partJson. The
// value must already be text from recordText.
Json updatePayload(const Uuid& id, const Uuid& plotId, const Uuid& projectId, const char* recordKey, Json text) {
  Json payload = elementPayload("id", id, plotId, projectId);
  payload[recordKey] = std::move(text);
  return payload;
}

// ---- optimistic records of the offline creates ----

Plot optimisticPlot(const NewPlotRequest& request, Timestamp now) {
  // Value-initialised first, so fields that the request does not supply start from their defaults
  // and not from leftover memory. The same holds for the other optimistic records below.
  Plot plot{};
  plot.id = Uuid::mint();
  plot.projectId = request.projectId;
  plot.name = request.name;
  plot.description = request.description;
  plot.structureTemplate = request.structureTemplate;
  plot.color = request.color;
  plot.isArchived = false;
  plot.createdAt = now;
  return plot;
}

PlotBook optimisticBook(const NewPlotBookRequest& request, Timestamp now) {
  PlotBook book{};
  book.id = Uuid::mint();
  book.plotId = request.plotId;
  book.title = request.title;
  // A request without a number gives book 1, even if the plot already has books; a request with
  // number 3 keeps 3.
  book.bookNumber = request.bookNumber.value_or(1);
  book.sortOrder = 0;
  book.createdAt = now;
  return book;
}

PlotPart optimisticPart(const NewPlotPartRequest& request, Timestamp now) {
  PlotPart part{};
  part.id = Uuid::mint();
  part.plotId = request.plotId;
  part.plotBookId = request.plotBookId;
  part.title = request.title;
  part.subtitle = request.subtitle;
  part.sortOrder = 0;
  part.createdAt = now;
  return part;
}

PlotChapter optimisticChapter(const NewPlotChapterRequest& request, Timestamp now) {
  PlotChapter chapter{};
  chapter.id = Uuid::mint();
  chapter.plotId = request.plotId;
  chapter.plotBookId = request.plotBookId;
  chapter.plotPartId = request.plotPartId;
  chapter.title = request.title;
  // The number and the sort order are fixed at 0 and not worked out from the chapters already
  // there.
  chapter.chapterNumber = 0;
  chapter.sortOrder = 0;
  chapter.createdAt = now;
  return chapter;
}

PlotScene optimisticScene(const NewPlotSceneRequest& request, Timestamp now) {
  PlotScene scene{};
  scene.id = Uuid::mint();
  scene.plotChapterId = request.plotChapterId;
  scene.title = request.title;
  scene.sceneNumber = 0;
  scene.sortOrder = 0;
  scene.status = QStringLiteral("draft");
  scene.createdAt = now;
  return scene;
}

// Binds the event type E to a record type R, so onlineWrite itself needs to know nothing of
// events. It fits only events built from the written record; the deletes, whose event takes a name
// or title, supply their own function.
template <class E, class R>
std::function<void(state::Ref&, const R&)> fireWith() {
  return [](state::Ref& ref, const R& record) { fireEvent<E>(ref, record); };
}

// Returns an empty function, which onlineWrite tests before calling. Book and part writes use it,
// as does assigning a chapter to a part.
template <class R>
std::function<void(state::Ref&, const R&)> noEvent() {
  return {};
}

}  // namespace
}  // namespace plot_actions

using namespace plot_actions;

// ---- plots ----

QCoro::Task<Plot> PlotActions::createPlot(state::SharedRef r, NewPlotRequest request) {
  // Holds shared ownership of the Ref for the whole coroutine, so it stays alive across every wait
  // below. The other write methods do the same.
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.createPlotFromRequest(request);
    const auto projectId = request.projectId;
    const auto bookId = request.bookId;
    // Creating a plot has its own invalidation because the request may name a book, whose list of
    // plots must then reload as well as the project's list.
    const std::function<void(state::Ref&)> invalidate = [projectId, bookId](state::Ref& ref) {
      ref.invalidate(plotsProvider(ListOwnerId(projectId)));
      if (bookId) ref.invalidate(plotsForBookProvider(*bookId));
    };
    auto done = onlineWrite<Plot>(ref, std::move(call), fireWith<PlotCreatedEvent, Plot>(),
                                  QStringLiteral("Error creating plot: "), invalidate);
    co_return co_await std::move(done);
  }
  const CacheStore cache = cacheOf(*ref);
  const Plot plot = optimisticPlot(request, plotClockOf(*ref).now());
  // The new plot is stored twice, in the project's list and under its own key, so later offline
  // edits through mutatePlot find and patch both copies.
  auto listed = patchPlotList(cache, request.projectId, ListEdit<Plot>::adding(plot));
  co_await std::move(listed);
  const QString key = CK::plot(plot.id);
  const QString text = plotText(plot);
  co_await cache.put(key, text);
  Json payload = Json::object();
  payload["tempId"] = plotIdJson(plot.id);
  payload["projectId"] = plotIdJson(request.projectId);
  payload["requestJson"] = recordText(request);
  auto rest = queueAndInvalidate(ref, OpType::createPlot, std::move(payload), request.projectId, std::nullopt);
  co_await std::move(rest);
  co_return plot;
}

QCoro::Task<Plot> PlotActions::updatePlot(state::SharedRef r, Uuid projectId, Plot plot) {
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, plot.id);
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.updatePlot(plot);
    auto done = onlineWrite<Plot>(ref, std::move(call), fireWith<PlotUpdatedEvent, Plot>(),
                                  QStringLiteral("Error updating plot: "), plotInvalidation(projectId, plot.id));
    co_return co_await std::move(done);
  }
  const CacheStore cache = cacheOf(*ref);
  // Here the given record replaces both stored copies whole. Unlike mutatePlot, this writes the
  // own entry even if there was none before.
  auto listed = patchPlotList(cache, projectId, ListEdit<Plot>::updating(plot));
  co_await std::move(listed);
  const QString key = CK::plot(plot.id);
  const QString text = plotText(plot);
  co_await cache.put(key, text);
  Json payload = Json::object();
  payload["id"] = plotIdJson(plot.id);
  payload["projectId"] = plotIdJson(projectId);
  payload["plotJson"] = recordText(plot);
  auto rest = queueAndInvalidate(ref, OpType::updatePlot, std::move(payload), projectId, plot.id);
  co_await std::move(rest);
  co_return plot;
}

QCoro::Task<void> PlotActions::deletePlot(state::SharedRef r, Uuid projectId, Uuid plotId) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    // The name is looked up before the call because the event needs it and the plot may be gone
    // from the list afterwards. If the plot is not loaded, the event carries an empty name.
    const std::optional<Plot> loaded = loadedPlot(*ref, projectId, plotId);
    const QString name = loaded ? loaded->name : QString();
    auto call = clientOf(*ref).plot.deletePlot(plotId);
    const std::function<void(state::Ref&, const bool&)> fire = [name](state::Ref& ref, const bool&) {
      fireEvent<PlotDeletedEvent>(ref, name);
    };
    auto done = onlineWrite<bool>(ref, std::move(call), fire, QStringLiteral("Error deleting plot: "),
                                  plotInvalidation(projectId, std::nullopt));
    co_await std::move(done);
    co_return;
  }
  const CacheStore cache = cacheOf(*ref);
  auto listed = patchPlotList(cache, projectId, ListEdit<Plot>::removing(plotId));
  co_await std::move(listed);
  const QString key = CK::plot(plotId);
  // The own entry is removed along with the list element, so a later mutatePlot finds neither copy
  // and does not bring the plot back.
  co_await cache.remove(key);
  Json payload = Json::object();
  payload["id"] = plotIdJson(plotId);
  payload["projectId"] = plotIdJson(projectId);
  auto rest = queueAndInvalidate(ref, OpType::deletePlot, std::move(payload), projectId, std::nullopt);
  co_await std::move(rest);
}

// Not a coroutine itself: it takes the cache out of the Ref and passes on the inner task, which
// owns copies of all it needs.
QCoro::Task<void> PlotActions::_patchPlotList(state::SharedRef ref, Uuid projectId, ListEdit<Plot> edit) {
  return patchPlotList(cacheOf(*ref), projectId, std::move(edit));
}

QCoro::Task<void> PlotActions::_mutatePlot(state::SharedRef ref, Uuid projectId, Uuid plotId,
                                           std::function<Plot(Plot)> change) {
  return mutatePlot(cacheOf(*ref), projectId, plotId, std::move(change));
}

// ---- chapters ----

QCoro::Task<PlotChapter> PlotActions::createChapter(state::SharedRef r, Uuid projectId, NewPlotChapterRequest request) {
  const RefPtr ref = r->shared_from_this();
  const Uuid plotId = request.plotId;
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.createPlotChapterFromRequest(request);
    auto done = onlineWrite<PlotChapter>(ref, std::move(call), fireWith<PlotChapterCreatedEvent, PlotChapter>(), {},
                                         plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  const PlotChapter chapter = optimisticChapter(request, plotClockOf(*ref).now());
  const std::optional<Uuid> bookId = request.plotBookId;
  // The chapter and its book are captured by value, since the function may be called for both
  // cached copies and after a wait. The book comes from the request; update and delete pass
  // nullopt in its place.
  std::function<Plot(Plot)> change = [chapter, bookId](Plot plot) {
    return editPlotChapters(std::move(plot), bookId, ListEdit<PlotChapter>::adding(chapter));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::createPlotChapter,
                                   createPayload(chapter.id, plotId, projectId, request));
  co_await std::move(write);
  co_return chapter;
}

QCoro::Task<PlotChapter> PlotActions::updateChapter(state::SharedRef r, Uuid projectId, Uuid plotId, PlotChapter chapter) {
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, plotId);
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.updatePlotChapter(chapter);
    auto done = onlineWrite<PlotChapter>(ref, std::move(call), fireWith<PlotChapterUpdatedEvent, PlotChapter>(), {},
                                         plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  std::function<Plot(Plot)> change = [chapter](Plot plot) {
    return editPlotChapters(std::move(plot), std::nullopt, ListEdit<PlotChapter>::updating(chapter));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::updatePlotChapter,
                                   updatePayload(chapter.id, plotId, projectId, "chapterJson", recordText(chapter)));
  co_await std::move(write);
  co_return chapter;
}

QCoro::Task<void> PlotActions::deleteChapter(state::SharedRef r, Uuid projectId, Uuid plotId, Uuid chapterId) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    const std::optional<Plot> loaded = loadedPlot(*ref, projectId, plotId);
    // Taken from the loaded plot before the delete, for the event. It is empty if the plot is not
    // loaded or does not contain the chapter.
    const QString title = loaded ? plotChapterTitle(*loaded, chapterId).value_or(QString()) : QString();
    auto call = clientOf(*ref).plot.deletePlotChapter(chapterId);
    const std::function<void(state::Ref&, const bool&)> fire = [title](state::Ref& ref, const bool&) {
      fireEvent<PlotChapterDeletedEvent>(ref, title);
    };
    auto done = onlineWrite<bool>(ref, std::move(call), fire, {}, plotInvalidation(projectId, plotId));
    co_await std::move(done);
    co_return;
  }
  std::function<Plot(Plot)> change = [chapterId](Plot plot) {
    return editPlotChapters(std::move(plot), std::nullopt, ListEdit<PlotChapter>::removing(chapterId));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::deletePlotChapter,
                                   elementPayload("id", chapterId, plotId, projectId));
  co_await std::move(write);
}

// ---- scenes ----

QCoro::Task<PlotScene> PlotActions::createScene(state::SharedRef r, Uuid projectId, Uuid plotId,
                                                NewPlotSceneRequest request) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.createPlotSceneFromRequest(request);
    auto done = onlineWrite<PlotScene>(ref, std::move(call), fireWith<PlotSceneCreatedEvent, PlotScene>(), {},
                                       plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  const PlotScene scene = optimisticScene(request, plotClockOf(*ref).now());
  const Uuid chapterId = request.plotChapterId;
  std::function<Plot(Plot)> change = [scene, chapterId](Plot plot) {
    return editPlotScenes(std::move(plot), chapterId, ListEdit<PlotScene>::adding(scene));
  };
  // Built by hand because a scene's payload also carries the chapter it belongs to, which
  // createPayload has no place for.
  Json payload = Json::object();
  payload["tempId"] = plotIdJson(scene.id);
  payload["plotChapterId"] = plotIdJson(chapterId);
  payload["plotId"] = plotIdJson(plotId);
  payload["projectId"] = plotIdJson(projectId);
  payload["requestJson"] = recordText(request);
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::createPlotScene,
                                   std::move(payload));
  co_await std::move(write);
  co_return scene;
}

QCoro::Task<PlotScene> PlotActions::updateScene(state::SharedRef r, Uuid projectId, Uuid plotId, PlotScene scene) {
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, plotId);
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.updatePlotScene(scene);
    auto done = onlineWrite<PlotScene>(ref, std::move(call), fireWith<PlotSceneUpdatedEvent, PlotScene>(), {},
                                       plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  std::function<Plot(Plot)> change = [scene](Plot plot) {
    // The chapter to edit is the one named by the scene's own plotChapterId, so that field must be
    // set correctly by the caller.
    return editPlotScenes(std::move(plot), scene.plotChapterId, ListEdit<PlotScene>::updating(scene));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::updatePlotScene,
                                   updatePayload(scene.id, plotId, projectId, "sceneJson", recordText(scene)));
  co_await std::move(write);
  co_return scene;
}

QCoro::Task<void> PlotActions::deleteScene(state::SharedRef r, Uuid projectId, Uuid plotId, Uuid sceneId) {
  const RefPtr ref = r->shared_from_this();
  // Read ahead of the online check because both roads need it: online for the title in the event,
  // offline to find the chapter that holds the scene.
  const std::optional<Plot> loaded = loadedPlot(*ref, projectId, plotId);
  if (isOnlineNow(*ref)) {
    const QString title = loaded ? plotSceneTitle(*loaded, sceneId).value_or(QString()) : QString();
    auto call = clientOf(*ref).plot.deletePlotScene(sceneId);
    const std::function<void(state::Ref&, const bool&)> fire = [title](state::Ref& ref, const bool&) {
      fireEvent<PlotSceneDeletedEvent>(ref, title);
    };
    auto done = onlineWrite<bool>(ref, std::move(call), fire, {}, plotInvalidation(projectId, plotId));
    co_await std::move(done);
    co_return;
  }
  // The chapter comes from the loaded plot; when none holds the scene the cache is left alone and the
  // delete is still queued.
  const std::optional<Uuid> chapterId = loaded ? plotChapterHoldingScene(*loaded, sceneId) : std::nullopt;
  // Stays empty unless a chapter is found, which tells offlineElementWrite to skip the cache.
  std::function<Plot(Plot)> change;
  if (chapterId) {
    change = [chapterId, sceneId](Plot plot) {
      return editPlotScenes(std::move(plot), *chapterId, ListEdit<PlotScene>::removing(sceneId));
    };
  }
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::deletePlotScene,
                                   elementPayload("id", sceneId, plotId, projectId));
  co_await std::move(write);
}

// ---- plot books ----

QCoro::Task<PlotBook> PlotBookActions::createBook(state::SharedRef r, Uuid projectId, NewPlotBookRequest request) {
  const RefPtr ref = r->shared_from_this();
  const Uuid plotId = request.plotId;
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.createPlotBookFromRequest(request);
    auto done = onlineWrite<PlotBook>(ref, std::move(call), noEvent<PlotBook>(), {}, plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  const PlotBook book = optimisticBook(request, plotClockOf(*ref).now());
  std::function<Plot(Plot)> change = [book](Plot plot) {
    return editPlotBooks(std::move(plot), ListEdit<PlotBook>::adding(book));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::createPlotBook,
                                   createPayload(book.id, plotId, projectId, request));
  co_await std::move(write);
  co_return book;
}

QCoro::Task<PlotBook> PlotBookActions::updateBook(state::SharedRef r, Uuid projectId, Uuid plotId, PlotBook book) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.updatePlotBook(book);
    auto done = onlineWrite<PlotBook>(ref, std::move(call), noEvent<PlotBook>(), {}, plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  std::function<Plot(Plot)> change = [book](Plot plot) {
    return editPlotBooks(std::move(plot), ListEdit<PlotBook>::updating(book));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::updatePlotBook,
                                   updatePayload(book.id, plotId, projectId, "bookJson", recordText(book)));
  co_await std::move(write);
  co_return book;
}

QCoro::Task<void> PlotBookActions::deleteBook(state::SharedRef r, Uuid projectId, Uuid plotId, Uuid bookId) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.deletePlotBook(bookId);
    auto done = onlineWrite<bool>(ref, std::move(call), noEvent<bool>(), {}, plotInvalidation(projectId, plotId));
    co_await std::move(done);
    co_return;
  }
  // The stored list and own entry are only patched here; the plot itself stays, so its id goes
  // into the invalidation as well.
  std::function<Plot(Plot)> change = [bookId](Plot plot) {
    return editPlotBooks(std::move(plot), ListEdit<PlotBook>::removing(bookId));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::deletePlotBook,
                                   elementPayload("id", bookId, plotId, projectId));
  co_await std::move(write);
}

// ---- parts ----

QCoro::Task<PlotPart> PlotPartActions::createPart(state::SharedRef r, Uuid projectId, NewPlotPartRequest request) {
  const RefPtr ref = r->shared_from_this();
  const Uuid plotId = request.plotId;
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.createPlotPartFromRequest(request);
    auto done = onlineWrite<PlotPart>(ref, std::move(call), noEvent<PlotPart>(), {}, plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  const PlotPart part = optimisticPart(request, plotClockOf(*ref).now());
  std::function<Plot(Plot)> change = [part](Plot plot) {
    return editPlotParts(std::move(plot), ListEdit<PlotPart>::adding(part));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::createPlotPart,
                                   createPayload(part.id, plotId, projectId, request));
  co_await std::move(write);
  co_return part;
}

QCoro::Task<PlotPart> PlotPartActions::updatePart(state::SharedRef r, Uuid projectId, Uuid plotId, PlotPart part) {
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, plotId);
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.updatePlotPart(part);
    auto done = onlineWrite<PlotPart>(ref, std::move(call), noEvent<PlotPart>(), {}, plotInvalidation(projectId, plotId));
    co_return co_await std::move(done);
  }
  std::function<Plot(Plot)> change = [part](Plot plot) {
    return editPlotParts(std::move(plot), ListEdit<PlotPart>::updating(part));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::updatePlotPart,
                                   updatePayload(part.id, plotId, projectId, "partJson", recordText(part)));
  co_await std::move(write);
  co_return part;
}

QCoro::Task<void> PlotPartActions::deletePart(state::SharedRef r, Uuid projectId, Uuid plotId, Uuid partId) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.deletePlotPart(partId);
    auto done = onlineWrite<bool>(ref, std::move(call), noEvent<bool>(), {}, plotInvalidation(projectId, plotId));
    co_await std::move(done);
    co_return;
  }
  // Its chapters first become ungrouped, then the part goes; one pass over each cached copy.
  std::function<Plot(Plot)> change = [partId](Plot plot) {
    return editPlotParts(clearPartFromChapters(std::move(plot), partId), ListEdit<PlotPart>::removing(partId));
  };
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::deletePlotPart,
                                   elementPayload("id", partId, plotId, projectId));
  co_await std::move(write);
}

QCoro::Task<void> PlotPartActions::assignChapterToPart(state::SharedRef r, Uuid projectId, Uuid plotId, Uuid chapterId,
                                                       std::optional<Uuid> partId) {
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, plotId);
  if (isOnlineNow(*ref)) {
    auto call = clientOf(*ref).plot.assignChapterToPart(chapterId, partId);
    auto done = onlineWrite<PlotChapter>(ref, std::move(call), noEvent<PlotChapter>(), {},
                                         plotInvalidation(projectId, plotId));
    co_await std::move(done);
    co_return;
  }
  // An empty partId takes the chapter out of its part, on this road as in the server call above.
  std::function<Plot(Plot)> change = [chapterId, partId](Plot plot) {
    return setChapterPart(std::move(plot), chapterId, partId);
  };
  Json payload = Json::object();
  payload["chapterId"] = plotIdJson(chapterId);
  // Without a part the key is still written, with a JSON null. The queued entry thus states that
  // the chapter is to have no part, which a missing key would leave open.
  payload["partId"] = partId ? plotIdJson(*partId) : Json();
  payload["plotId"] = plotIdJson(plotId);
  payload["projectId"] = plotIdJson(projectId);
  auto write = offlineElementWrite(ref, projectId, plotId, std::move(change), OpType::assignPlotChapterToPart,
                                   std::move(payload));
  co_await std::move(write);
}

}  // namespace qv
