// Plots: books, parts, chapters and scenes of a plot, loaded as one tree; and the project's plot-thread
// cells.

#include "server/local/routes.h"

#include "server/local/access.h"
#include "server/local/record_io.h"
#include "client/protocol/definitions/new_plot_book_request.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/new_plot_part_request.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/new_plot_scene_request.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"
#include "client/protocol/definitions/plot_thread_cell.h"

#include <QSqlQuery>

namespace qv::server {

namespace {

const QString kPlot = QStringLiteral("Plot");
const QString kPlotBook = QStringLiteral("PlotBook");
const QString kPlotPart = QStringLiteral("PlotPart");
const QString kPlotChapter = QStringLiteral("PlotChapter");
const QString kPlotScene = QStringLiteral("PlotScene");

// Scenes are separate records under their chapter and are joined to it only for the answer.
PlotChapter plotChapterTree(const Store& store, const StoredRecord& row) {
  PlotChapter chapter = decode<PlotChapter>(row);
  chapter.scenes = decodeAll<PlotScene>(store.children(kPlotScene, row.id));
  return chapter;
}

// `parent` may be a plot or a plot book, since a chapter hangs under one or the other and never
// under both.
std::vector<PlotChapter> plotChapters(const Store& store, const QString& parent) {
  std::vector<PlotChapter> out;
  for (const StoredRecord& c : store.children(kPlotChapter, parent)) out.push_back(plotChapterTree(store, c));
  return out;
}

// Puts a plot together from its separate records. Chapters of a book appear inside that book, and
// `plot.chapters` holds only those that are in no book. Parts come as a flat list without
// chapters: a chapter names its part in plotPartId, and the reader has to match them. Each book
// and each chapter costs a look-up of its own.
Json plotTree(const Store& store, const StoredRecord& row) {
  Plot plot = decode<Plot>(row);
  std::vector<PlotBook> books;
  for (const StoredRecord& b : store.children(kPlotBook, row.id)) {
    PlotBook book = decode<PlotBook>(b);
    book.chapters = plotChapters(store, b.id);
    books.push_back(std::move(book));
  }
  plot.books = std::move(books);
  plot.parts = decodeAll<PlotPart>(store.children(kPlotPart, row.id));
  plot.chapters = plotChapters(store, row.id);
  return toJson(plot);
}

// Works from the bottom up: for a plot with one book of two chapters, each chapter's scenes go
// before that chapter, then the book, then the plot. Each level tries all four kinds, so the order
// of nesting need not be known here, and the recursion ends at records with no children.
void removeWithChildren(Store& store, const QString& kind, const QString& id) {
  for (const QString& childKind : {kPlotBook, kPlotPart, kPlotChapter, kPlotScene}) {
    for (const StoredRecord& child : store.children(childKind, id)) removeWithChildren(store, childKind, child.id);
  }
  store.remove(kind, id);
}

// Writes a sent record over the stored one of the same id, keeping where it hangs.
template <class R>
Json replaceRecord(CallContext& ctx, const char* key) {
  R sent = argument<R>(ctx, key);
  const QString kind = kindOf<R>();
  // The record is found by the sent id, and the right to write is judged on what is stored. An id
  // that is not stored does not create a record.
  const StoredRecord row = Access::requireRecord(ctx, kind, sent.id.toString(), Need::write);
  const R stored = decode<R>(row);
  // The `requires` tests are settled at compile time, so one template serves all five types and
  // each line applies only to those that have the field. Links to the plot, chapter and project
  // come from the stored record, because a change there would no longer agree with the parent the
  // record hangs under.
  if constexpr (requires { sent.plotId; }) sent.plotId = stored.plotId;
  if constexpr (requires { sent.plotChapterId; }) sent.plotChapterId = stored.plotChapterId;
  if constexpr (requires { sent.projectId; }) sent.projectId = stored.projectId;
  if constexpr (requires { sent.plotBookId; }) {
    // A chapter hangs under its book, so its plotBookId must stay in step with its parent. A part
    // hangs under the plot even when it names a book, so there the sent value is taken.
    if constexpr (std::is_same_v<R, PlotChapter>) sent.plotBookId = stored.plotBookId;
  }
  // Children are records of their own. A tree the client sends back whole must not be stored
  // inside its top record, so the lists are dropped, and the reply comes without them too.
  if constexpr (requires { sent.chapters; }) sent.chapters = std::nullopt;
  if constexpr (requires { sent.scenes; }) sent.scenes = std::nullopt;
  if constexpr (requires { sent.books; }) sent.books = std::nullopt;
  if constexpr (requires { sent.parts; }) sent.parts = std::nullopt;
  sent.updatedAt = serverNow();
  // A sent sortOrder is also passed on as the record's sort value, so that the two agree. A type
  // without that field passes none.
  std::optional<qint64> sort;
  if constexpr (requires { sent.sortOrder; }) sort = sent.sortOrder;
  rewrite(ctx.store, row, sent, sort);
  ctx.changed(row.project, QStringLiteral("plot"), row.id);
  return toJson(sent);
}

// Makes the delete handler for one kind. `key` is kept as a bare pointer for as long as the route
// exists, so it must be a string literal, as it is in the calls below.
Handler deleteWithChildren(QString kind, const char* key) {
  return [kind, key](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kind, ctx.uuid(key), Need::write);
    if (kind == kPlotPart) {
      // Its chapters stay, in no part.
      for (const StoredRecord& c : ctx.store.withField(kPlotChapter, QStringLiteral("plotPartId"), row.id)) {
        PlotChapter chapter = decode<PlotChapter>(c);
        chapter.plotPartId = std::nullopt;
        rewrite(ctx.store, c, chapter);
      }
    }
    removeWithChildren(ctx.store, kind, row.id);
    ctx.changed(row.project, QStringLiteral("plot"), row.id);
    return Json(true);
  };
}

}  // namespace

void installPlotRoutes(Router& r) {
  const QString P = QStringLiteral("plot");
  r.reads(P, QStringLiteral("getPlot"), [](CallContext& ctx) {
    const auto row = ctx.store.record(kPlot, ctx.uuid("plotId"));
    // A missing plot and one the caller may not read both give null here, where most other calls
    // on a plot raise an error through Access.
    if (!row || !Access::mayUseProject(ctx.store, ctx.me().profileId, row->project, Need::read)) return Json();
    return plotTree(ctx.store, *row);
  });
  r.reads(P, QStringLiteral("getPlotsForProject"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::read);
    // A flag that is missing or not a boolean counts as false, so archived plots are left out
    // unless asked for.
    const bool archived = ctx.value("includeArchived").is_boolean() && ctx.boolean("includeArchived");
    Json out = Json::array();
    for (const StoredRecord& row : ctx.store.children(kPlot, projectId)) {
      if (!archived && decode<Plot>(row).isArchived) continue;
      out.push_back(plotTree(ctx.store, row));
    }
    return out;
  });
  r.reads(P, QStringLiteral("getPlotsForBook"), [](CallContext& ctx) {
    const StoredRecord book = Access::requireRecord(ctx, QStringLiteral("Book"), ctx.uuid("bookId"), Need::read);
    const bool archived = ctx.value("includeArchived").is_boolean() && ctx.boolean("includeArchived");
    Json out = Json::array();
    // Plots hang under their project, with the book only as a field, so this look-up goes by the
    // field and not by the parent.
    for (const StoredRecord& row : ctx.store.withField(kPlot, QStringLiteral("bookId"), book.id)) {
      if (!archived && decode<Plot>(row).isArchived) continue;
      out.push_back(plotTree(ctx.store, row));
    }
    return out;
  });
  r.on(P, QStringLiteral("createPlotFromRequest"), [](CallContext& ctx) {
    const NewPlotRequest req = argument<NewPlotRequest>(ctx, "request");
    const QString projectId = req.projectId.toString();
    Access::requireProject(ctx, projectId, Need::write);
    Plot plot;
    plot.projectId = req.projectId;
    plot.bookId = req.bookId;
    plot.name = req.name;
    plot.description = req.description;
    plot.structureTemplate = req.structureTemplate;
    plot.color = req.color;
    plot.createdAt = serverNow();
    ctx.store.put(storedOf(plot, projectId, projectId, ctx.me().profileId, plot.createdAt.millis()));
    ctx.changed(projectId, QStringLiteral("plot"), plot.id.toString());
    // Set only after the record is stored: the stored plot holds no lists, while the client gets
    // the same shape as from getPlot, with nothing in it yet.
    plot.books = std::vector<PlotBook>{};
    plot.parts = std::vector<PlotPart>{};
    plot.chapters = std::vector<PlotChapter>{};
    return toJson(plot);
  });
  r.on(P, QStringLiteral("updatePlot"), [](CallContext& ctx) { return replaceRecord<Plot>(ctx, "plot"); });
  r.on(P, QStringLiteral("archivePlot"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kPlot, ctx.uuid("plotId"), Need::write);
    Plot plot = decode<Plot>(row);
    // Only ever sets the mark. updatePlot takes isArchived as it is sent, so that is the call that
    // can bring a plot back. Books, chapters and scenes are left as they are.
    plot.isArchived = true;
    plot.updatedAt = serverNow();
    rewrite(ctx.store, row, plot);
    ctx.changed(row.project, QStringLiteral("plot"), row.id);
    return toJson(plot);
  });
  // All five deletes are the same handler with another kind, and each takes everything below the
  // record with it. The key is the name of the argument that carries the id.
  r.on(P, QStringLiteral("deletePlot"), deleteWithChildren(kPlot, "plotId"));
  r.on(P, QStringLiteral("deletePlotBook"), deleteWithChildren(kPlotBook, "bookId"));
  r.on(P, QStringLiteral("deletePlotPart"), deleteWithChildren(kPlotPart, "partId"));
  r.on(P, QStringLiteral("deletePlotChapter"), deleteWithChildren(kPlotChapter, "chapterId"));
  r.on(P, QStringLiteral("deletePlotScene"), deleteWithChildren(kPlotScene, "sceneId"));
  r.on(P, QStringLiteral("updatePlotBook"), [](CallContext& ctx) { return replaceRecord<PlotBook>(ctx, "book"); });
  r.on(P, QStringLiteral("updatePlotPart"), [](CallContext& ctx) { return replaceRecord<PlotPart>(ctx, "part"); });
  r.on(P, QStringLiteral("updatePlotChapter"), [](CallContext& ctx) { return replaceRecord<PlotChapter>(ctx, "chapter"); });
  r.on(P, QStringLiteral("updatePlotScene"), [](CallContext& ctx) { return replaceRecord<PlotScene>(ctx, "scene"); });

  r.on(P, QStringLiteral("createPlotBookFromRequest"), [](CallContext& ctx) {
    const NewPlotBookRequest req = argument<NewPlotBookRequest>(ctx, "request");
    const StoredRecord plot = Access::requireRecord(ctx, kPlot, req.plotId.toString(), Need::write);
    // The number of books there now becomes the new one's place, counted from 0. In a plot with
    // two books the third gets sortOrder 2 and, unless the request names a number, bookNumber 3.
    const qint64 index = qint64(ctx.store.children(kPlotBook, plot.id).size());
    PlotBook book;
    book.plotId = req.plotId;
    book.title = req.title;
    book.bookNumber = req.bookNumber.value_or(index + 1);
    book.sortOrder = index;
    book.notes = req.notes;
    book.createdAt = serverNow();
    ctx.store.put(storedOf(book, plot.id, plot.project, ctx.me().profileId, index));
    // The change is reported under the plot's id, since a new book changes the plot's tree.
    ctx.changed(plot.project, QStringLiteral("plot"), plot.id);
    book.chapters = std::vector<PlotChapter>{};
    return toJson(book);
  });
  r.on(P, QStringLiteral("createPlotPartFromRequest"), [](CallContext& ctx) {
    const NewPlotPartRequest req = argument<NewPlotPartRequest>(ctx, "request");
    const StoredRecord plot = Access::requireRecord(ctx, kPlot, req.plotId.toString(), Need::write);
    // Counts all parts of the plot, whichever book they name, because a part is stored under the
    // plot in either case.
    const qint64 index = qint64(ctx.store.children(kPlotPart, plot.id).size());
    PlotPart part;
    part.plotId = req.plotId;
    part.plotBookId = req.plotBookId;
    part.title = req.title;
    part.subtitle = req.subtitle;
    part.sortOrder = index;
    part.createdAt = serverNow();
    ctx.store.put(storedOf(part, plot.id, plot.project, ctx.me().profileId, index));
    ctx.changed(plot.project, QStringLiteral("plot"), plot.id);
    return toJson(part);
  });
  r.on(P, QStringLiteral("createPlotChapterFromRequest"), [](CallContext& ctx) {
    const NewPlotChapterRequest req = argument<NewPlotChapterRequest>(ctx, "request");
    const StoredRecord plot = Access::requireRecord(ctx, kPlot, req.plotId.toString(), Need::write);
    // A chapter hangs under its plot book when it has one, else under the plot.
    QString parent = plot.id;
    if (req.plotBookId) {
      const auto book = ctx.store.record(kPlotBook, req.plotBookId->toString());
      // The parent test ties the book to the plot that was checked for writing. Without it a
      // chapter could name one plot and be stored under a book of another.
      if (!book || book->parent != plot.id) throw CallError::badRequest(QStringLiteral("The plot book is not in this plot"));
      parent = book->id;
    }
    // Counted within the parent, so numbering starts again in each book: the first chapter of a
    // second book is number 1 with sortOrder 0, and chapters in no book have their own count.
    const qint64 index = qint64(ctx.store.children(kPlotChapter, parent).size());
    PlotChapter chapter;
    chapter.plotId = req.plotId;
    chapter.plotBookId = req.plotBookId;
    chapter.plotPartId = req.plotPartId;
    chapter.title = req.title;
    chapter.summary = req.summary;
    chapter.actLabel = req.actLabel;
    chapter.targetWordCount = req.targetWordCount;
    chapter.chapterNumber = index + 1;
    chapter.sortOrder = index;
    chapter.createdAt = serverNow();
    ctx.store.put(storedOf(chapter, parent, plot.project, ctx.me().profileId, index));
    ctx.changed(plot.project, QStringLiteral("plot"), plot.id);
    // Added after storing, so that the client sees a chapter with no scenes yet while the record
    // itself holds no list.
    chapter.scenes = std::vector<PlotScene>{};
    return toJson(chapter);
  });
  r.on(P, QStringLiteral("createPlotSceneFromRequest"), [](CallContext& ctx) {
    const NewPlotSceneRequest req = argument<NewPlotSceneRequest>(ctx, "request");
    const StoredRecord chapter = Access::requireRecord(ctx, kPlotChapter, req.plotChapterId.toString(), Need::write);
    // A chapter that has four scenes gives the new one sortOrder 4 and sceneNumber 5.
    const qint64 index = qint64(ctx.store.children(kPlotScene, chapter.id).size());
    PlotScene scene;
    scene.plotChapterId = req.plotChapterId;
    scene.title = req.title;
    scene.summary = req.summary;
    scene.povCharacter = req.povCharacter;
    scene.location = req.location;
    scene.sceneType = req.sceneType;
    scene.beatTag = req.beatTag;
    scene.targetWordCount = req.targetWordCount;
    scene.sceneNumber = index + 1;
    scene.sortOrder = index;
    scene.status = QStringLiteral("outlined");
    scene.createdAt = serverNow();
    // A scene names only its chapter, so the project is taken from the chapter's record.
    ctx.store.put(storedOf(scene, chapter.id, chapter.project, ctx.me().profileId, index));
    ctx.changed(chapter.project, QStringLiteral("plot"), chapter.id);
    return toJson(scene);
  });
  r.on(P, QStringLiteral("assignChapterToPart"), [](CallContext& ctx) {
    const StoredRecord row = Access::requireRecord(ctx, kPlotChapter, ctx.uuid("chapterId"), Need::write);
    PlotChapter chapter = decode<PlotChapter>(row);
    // A call without a partId takes the chapter out of its part; it is not an error.
    if (const auto partId = ctx.optUuid("partId")) {
      const auto part = ctx.store.record(kPlotPart, *partId);
      // The plots are compared by field, because the chapter's parent may be a book. A part of any
      // plot but the chapter's own is refused.
      if (!part || decode<PlotPart>(*part).plotId != chapter.plotId) {
        throw CallError::badRequest(QStringLiteral("The part is not in this plot"));
      }
      chapter.plotPartId = Uuid::parse(*partId);
    } else {
      chapter.plotPartId = std::nullopt;
    }
    rewrite(ctx.store, row, chapter);
    ctx.changed(row.project, QStringLiteral("plot"), row.id);
    // Read again from the store, since `row` still holds the chapter as it was before the rewrite.
    return toJson(plotChapterTree(ctx.store, *ctx.store.record(kPlotChapter, row.id)));
  });

  const QString T = QStringLiteral("plotThread");
  r.reads(T, QStringLiteral("getCells"), [](CallContext& ctx) {
    const QString projectId = ctx.uuid("projectId");
    Access::requireProject(ctx, projectId, Need::read);
    // A flat list for the whole project. Each cell carries its threadId and sceneId, by which the
    // reader can place it in the grid.
    return rowsJson(ctx.store.ofProject(QStringLiteral("PlotThreadCell"), projectId));
  });
  r.on(T, QStringLiteral("setCell"), [](CallContext& ctx) {
    // Writing is needed on the thread alone, as the cell is stored under it; the scene is only
    // pointed to, so reading it is enough.
    const StoredRecord thread = Access::requireRecord(ctx, QStringLiteral("PlotThread"), ctx.uuid("threadId"), Need::write);
    const StoredRecord scene = Access::requireRecord(ctx, QStringLiteral("Scene"), ctx.uuid("sceneId"), Need::read);
    if (scene.project != thread.project) throw CallError::badRequest(QStringLiteral("The scene is in another project"));
    const QString note = ctx.text("note");
    // There is one cell for each pair of thread and scene, so an existing one gets the new note.
    // An empty note is stored like any other; the cell is not removed.
    for (const StoredRecord& row : ctx.store.children(QStringLiteral("PlotThreadCell"), thread.id)) {
      PlotThreadCell cell = decode<PlotThreadCell>(row);
      if (cell.sceneId.toString() != scene.id) continue;
      cell.note = note;
      cell.updatedAt = serverNow();
      rewrite(ctx.store, row, cell);
      ctx.changed(thread.project, QStringLiteral("plotThread"), thread.id);
      return toJson(cell);
    }
    PlotThreadCell cell;
    cell.threadId = Uuid::parse(thread.id);
    cell.sceneId = Uuid::parse(scene.id);
    cell.note = note;
    cell.createdAt = serverNow();
    // The thread as parent is what the search above relies on to find this cell the next time.
    ctx.store.put(storedOf(cell, thread.id, thread.project, ctx.me().profileId, cell.createdAt.millis()));
    ctx.changed(thread.project, QStringLiteral("plotThread"), thread.id);
    return toJson(cell);
  });
}

}  // namespace qv::server
