// One plot the view tests share, and handlers that record what a view asked of the editor.
//
// Book 1 "The Salt Road": parts Crossing (chapter 1) and Return (chapter 2), chapter 3 without part and
// chapter 4 filed under Interlude, a part of the plot level (outside the book's scope).
// Book 2 "Harbour of Glass": part Coda without chapters, chapter 5 without scenes.
// Book 3 "Unwritten": nothing.
// Plot level: part Interlude (chapter 6), chapter 7 with the act label "Act ii".
#pragma once

#include "studio/planning/plotting/plot_view_handlers.h"

#include <QString>

#include <vector>

namespace qv::plotting::test {

// Builds plots in memory out of small factories and records the calls a view makes back. A fixture
// number turns into an id through a fixed offset per kind (books 10, parts 100, chapters 200,
// scenes 300), so a parent and its children agree on ids without passing objects around. chapterOf
// stamps its own id into its scenes, fixturePlot assembles the whole tree, and sceneIn reaches
// back into it for changes. RecordingHandlers turns ids into those numbers again, which keeps
// expected calls readable.
inline Uuid idOf(int n) {
  return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The POV keeps two kinds of "none" apart: std::nullopt leaves it unset, while an empty QString
// sets it to empty text. sortOrder is independent of n, so a scene's number need not match its
// place.
inline PlotScene sceneOf(int n, const QString& title, std::int64_t sortOrder, std::optional<QString> pov,
                         const QString& status = QStringLiteral("outlined"),
                         std::optional<std::int64_t> target = std::nullopt) {
  PlotScene scene{};
  scene.id = idOf(300 + n);
  scene.title = title;
  scene.sceneNumber = n;
  scene.sortOrder = sortOrder;
  scene.povCharacter = std::move(pov);
  scene.status = status;
  scene.targetWordCount = target;
  return scene;
}

inline PlotChapter chapterOf(int n, const QString& title, std::optional<Uuid> bookId, std::optional<int> part,
                             std::vector<PlotScene> scenes) {
  PlotChapter chapter{};
  chapter.id = idOf(200 + n);
  chapter.plotBookId = bookId;
  // `part` is a fixture number, not an id: 4 becomes idOf(104), the id that partOf(4, ...) gives
  // its part.
  if (part) chapter.plotPartId = idOf(100 + *part);
  chapter.title = title;
  chapter.chapterNumber = n;
  chapter.sortOrder = n;
  // Has to follow the assignment of chapter.id, since the scenes copy it as their parent.
  for (PlotScene& scene : scenes) scene.plotChapterId = chapter.id;
  chapter.scenes = std::move(scenes);
  return chapter;
}

inline PlotPart partOf(int n, const QString& title, std::optional<Uuid> bookId, std::int64_t sortOrder,
                       std::optional<QString> subtitle = std::nullopt) {
  PlotPart part{};
  part.id = idOf(100 + n);
  part.plotBookId = bookId;
  part.title = title;
  part.subtitle = std::move(subtitle);
  part.sortOrder = sortOrder;
  return part;
}

inline PlotBook bookOf(int n, const QString& title, std::vector<PlotChapter> chapters) {
  PlotBook book{};
  book.id = idOf(10 + n);
  book.title = title;
  book.bookNumber = n;
  book.sortOrder = n;
  book.chapters = std::move(chapters);
  return book;
}

// Parts: 1 Crossing, 2 Return (book 1), 3 Coda (book 2), 4 Interlude (plot level).
inline Plot fixturePlot() {
  // These must equal the ids bookOf gives books 1 and 2 (10 + n), because chapters and parts refer
  // to their book by them.
  const Uuid b1 = idOf(11), b2 = idOf(12);
  PlotScene s1 = sceneOf(1, QStringLiteral("Lanterns at dusk"), 1, QStringLiteral("Anna"), QStringLiteral("drafted"),
                         2500);
  s1.summary = QStringLiteral("The ferry keeper counts the lamps twice.");
  s1.beatTag = QStringLiteral("Inciting incident");
  // Sort order 0 puts this scene before scene 1, although chapter 1 lists it second. Its POV
  // differs from scene 1's in case only.
  PlotScene s2 = sceneOf(2, QStringLiteral("Salt in the ledger"), 0, QStringLiteral("anna"),
                         QStringLiteral("revising"), 800);
  s2.summary = QString();
  // The POV here is present but empty, whereas scene 4 has none at all.
  PlotScene s3 = sceneOf(3, QStringLiteral("The toll bridge"), 0, QString(), QStringLiteral("final"), 2400);
  PlotScene s4 = sceneOf(4, QStringLiteral("Nobody's watch"), 0, std::nullopt);
  PlotScene s5 = sceneOf(5, QStringLiteral("A letter from the coast"), 0, QStringLiteral("Marek"));
  // Markup in a title shows whether a view prints it literally or renders it.
  PlotScene s6 = sceneOf(6, QStringLiteral("<b>Glass</b> harbour"), 0, QStringLiteral("Anna"));
  PlotScene s7 = sceneOf(7, QStringLiteral("Low tide"), 0, std::nullopt, QStringLiteral("planned"), 1200);
  PlotScene s8 = sceneOf(8, QStringLiteral("High tide"), 1, std::nullopt);
  PlotScene s9 = sceneOf(9, QStringLiteral("Slack water"), 2, std::nullopt, QStringLiteral("planned"), 300);

  PlotChapter c7 = chapterOf(7, QStringLiteral("The long night"), std::nullopt, std::nullopt, {s7, s8, s9});
  c7.actLabel = QStringLiteral("Act ii");
  PlotChapter c5 = chapterOf(5, QStringLiteral("Quiet docks"), b2, std::nullopt, {});
  // Leaves chapter 5 without a scene list, unlike the empty list chapterOf has just stored. Code
  // that walks scenes has to cope with both.
  c5.scenes.reset();

  Plot plot{};
  plot.id = idOf(1);
  plot.name = QStringLiteral("Salt and Glass");
  plot.books = std::vector<PlotBook>{
      bookOf(1, QStringLiteral("The Salt Road"),
             {chapterOf(1, QStringLiteral("Departure"), b1, 1, {s1, s2}),
              chapterOf(2, QStringLiteral("Homeward"), b1, 2, {s3}),
              chapterOf(3, QStringLiteral("Crossroads"), b1, std::nullopt, {s4}),
              chapterOf(4, QStringLiteral("Stray pages"), b1, 4, {s5})}),
      bookOf(2, QStringLiteral("Harbour of Glass"), {c5}),
      bookOf(3, QStringLiteral("Unwritten"), {}),
  };
  // The sort orders run 0 to 3 across books and plot level. Return has an empty subtitle, while
  // Coda and Interlude have none.
  plot.parts = std::vector<PlotPart>{
      partOf(1, QStringLiteral("Crossing"), b1, 0, QStringLiteral("The long winter")),
      partOf(2, QStringLiteral("Return"), b1, 1, QString()),
      partOf(3, QStringLiteral("Coda"), b2, 2),
      partOf(4, QStringLiteral("Interlude"), std::nullopt, 3),
  };
  plot.chapters = std::vector<PlotChapter>{
      chapterOf(6, QStringLiteral("Between books"), std::nullopt, 4, {s6}),
      c7,
  };
  return plot;
}

// A long plot at plot level: `chapters` chapters of `scenes` scenes each, numbered in reading order,
// every scene with a POV so that the beat grid shows it.
inline Plot longPlot(int chapters, int scenes) {
  // With 2 chapters of 3 scenes, Tide 1 holds scenes 1 to 3 and Tide 2 holds 4 to 6, while
  // sortOrder restarts at 0 in each chapter.
  Plot plot{};
  plot.id = idOf(2);
  plot.name = QStringLiteral("The long coast");
  std::vector<PlotChapter> list;
  int sceneNumber = 0;
  for (int c = 1; c <= chapters; ++c) {
    std::vector<PlotScene> own;
    for (int s = 0; s < scenes; ++s) {
      ++sceneNumber;
      PlotScene scene = sceneOf(sceneNumber, QStringLiteral("Harbour watch %1").arg(sceneNumber), s,
                                QStringLiteral("Keeper"));
      // Replaces the 300-based id, as long plots would outgrow the small ranges: chapter 101 would
      // get idOf(301), the id of scene 1.
      scene.id = idOf(10'000 + sceneNumber);
      own.push_back(scene);
    }
    PlotChapter chapter = chapterOf(c, QStringLiteral("Tide %1").arg(c), std::nullopt, std::nullopt, own);
    chapter.id = idOf(5'000 + c);
    // chapterOf stamped the scenes with the 200-based id, so they need the new one.
    for (PlotScene& scene : *chapter.scenes) scene.plotChapterId = chapter.id;
    list.push_back(chapter);
  }
  plot.chapters = std::move(list);
  return plot;
}

// Finds a scene of the plot by number to change it in place.
inline PlotScene& sceneIn(Plot& plot, int n) {
  // Returns a pointer into the vector itself, so the caller edits the plot and not a copy. It
  // stays valid only until that chapter or scene list is changed in size.
  auto find = [&](std::vector<PlotChapter>& chapters) -> PlotScene* {
    for (PlotChapter& chapter : chapters) {
      if (!chapter.scenes) continue;
      for (PlotScene& scene : *chapter.scenes) {
        if (scene.sceneNumber == n) return &scene;
      }
    }
    return nullptr;
  };
  // Plot-level chapters are searched first; the books are read only when nothing matched there.
  if (PlotScene* s = find(*plot.chapters)) return *s;
  for (PlotBook& book : *plot.books) {
    if (PlotScene* s = find(*book.chapters)) return *s;
  }
  throw std::logic_error("no such scene");
}

// Each call as "handler:argument", the argument being the record's title or the id's fixture number.
struct RecordingHandlers {
  std::vector<QString> calls;

  // Reverses idOf: the last twelve characters of idOf(301) are 000000000301, which gives "301".
  // Ids that idOf did not make may hold hex letters and do not convert.
  static QString number(const std::optional<Uuid>& id) {
    if (!id) return QStringLiteral("none");
    return QString::number(id->toString().right(12).toInt());
  }

  // The lambdas capture this recorder by pointer, so it must outlive the returned handlers and
  // stay where it is.
  PlotViewHandlers handlers() {
    PlotViewHandlers h;
    h.selectScene = [this](const Uuid& id) { calls.push_back("selectScene:" + number(id)); };
    h.createScene = [this](const std::optional<PlotChapter>& c) {
      calls.push_back("createScene:" + (c ? c->title : QStringLiteral("none")));
    };
    h.editScene = [this](const PlotScene& s) { calls.push_back("editScene:" + s.title); };
    h.deleteScene = [this](const PlotScene& s) { calls.push_back("deleteScene:" + s.title); };
    // Both arguments are kept, for example "updateSceneStatus:Low tide=final".
    h.updateSceneStatus = [this](const PlotScene& s, const QString& status) {
      calls.push_back("updateSceneStatus:" + s.title + "=" + status);
    };
    h.createChapter = [this](const std::optional<Uuid>& book) { calls.push_back("createChapter:" + number(book)); };
    h.renameChapter = [this](const PlotChapter& c) { calls.push_back("renameChapter:" + c.title); };
    h.setChapterActLabel = [this](const PlotChapter& c) { calls.push_back("setChapterActLabel:" + c.title); };
    h.deleteChapter = [this](const PlotChapter& c) { calls.push_back("deleteChapter:" + c.title); };
    h.moveChapterToPart = [this](const PlotChapter& c) { calls.push_back("moveChapterToPart:" + c.title); };
    h.renameBook = [this](const PlotBook& b) { calls.push_back("renameBook:" + b.title); };
    h.deleteBook = [this](const PlotBook& b) { calls.push_back("deleteBook:" + b.title); };
    h.createPart = [this](const std::optional<Uuid>& book) { calls.push_back("createPart:" + number(book)); };
    h.addChapterToPart = [this](const PlotPart& p) { calls.push_back("addChapterToPart:" + p.title); };
    h.renamePart = [this](const PlotPart& p) { calls.push_back("renamePart:" + p.title); };
    h.deletePart = [this](const PlotPart& p) { calls.push_back("deletePart:" + p.title); };
    return h;
  }

  // Takes the calls made so far.
  std::vector<QString> take() { return std::exchange(calls, {}); }
};

}  // namespace qv::plotting::test
