// The plot the plot benches share: 3 books of 30 chapters (two parts each) and 10 plot-level chapters
// of 10 scenes each, 1,000 scenes with 6 POVs; `scale` multiplies the chapters.
#pragma once

#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"

#include <QStringList>

#include <vector>

namespace qvbench {

using namespace qv;

// Writes n as the zero-padded last group of a fixed UUID, so equal numbers give equal ids. Callers
// keep apart by number range: 1 for the plot, 101 to 103 for books, 1010 to 1031 for parts, then
// chapters from 10,001 and scenes from 100,001. Chapters would run into the scenes only above a
// scale of 900.
inline qv::Uuid benchId(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// 3 books of 30 chapters (two parts each) and 10 plot-level chapters; 10 scenes a chapter, 6 POVs.
// `scale` multiplies the chapters.
inline qv::Plot largePlot(int scale = 1) {
  static const QStringList povs = {"Ilse", "Tomas", "Wren", "Odile", "Bram", ""};
  static const QStringList statuses = {"outlined", "planned", "drafted", "revised", "final"};
  Plot plot{};
  plot.id = benchId(1);
  plot.name = QStringLiteral("Long road");
  std::vector<PlotPart> parts;
  int chapterNumber = 0;
  int sceneNumber = 0;
  // Holds both counters by reference, so numbers run on through the whole plot and the order of
  // calls decides them. At scale 1, book 1 gets chapters 1 to 30, book 2 gets 31 to 60, book 3
  // gets 61 to 90 and the plot level gets 91 to 100.
  auto makeChapter = [&](std::optional<Uuid> bookId, std::optional<Uuid> partId) {
    PlotChapter chapter{};
    chapter.id = benchId(10'000 + ++chapterNumber);
    chapter.plotBookId = bookId;
    chapter.plotPartId = partId;
    chapter.title = QStringLiteral("Chapter %1 of the crossing").arg(chapterNumber);
    chapter.chapterNumber = chapterNumber;
    chapter.sortOrder = chapterNumber;
    std::vector<PlotScene> scenes;
    for (int s = 0; s < 10; ++s) {
      PlotScene scene{};
      scene.id = benchId(100'000 + ++sceneNumber);
      scene.plotChapterId = chapter.id;
      scene.title = QStringLiteral("Scene %1 at the quay").arg(sceneNumber);
      scene.summary = QStringLiteral("The pilot reads the tide table twice and decides to wait for morning.");
      scene.sceneNumber = sceneNumber;
      scene.sortOrder = s;
      // The six POVs and five statuses share no factor, so the scenes go through all 30 pairings
      // before one repeats. The count is raised before use, so scene 1 takes index 1 of both
      // lists.
      scene.povCharacter = povs[sceneNumber % povs.size()];
      scene.status = statuses[sceneNumber % statuses.size()];
      scene.targetWordCount = 1500 + sceneNumber;
      if (s == 0) scene.beatTag = QStringLiteral("Turn");
      scenes.push_back(scene);
    }
    chapter.scenes = std::move(scenes);
    return chapter;
  };
  std::vector<PlotBook> books;
  for (int b = 1; b <= 3; ++b) {
    PlotBook book{};
    book.id = benchId(100 + b);
    book.title = QStringLiteral("Book of the %1 tide").arg(b);
    book.bookNumber = b;
    book.sortOrder = b;
    std::vector<PlotChapter> chapters;
    for (int p = 0; p < 2; ++p) {
      PlotPart part{};
      part.id = benchId(1000 + b * 10 + p);
      part.plotBookId = book.id;
      part.title = QStringLiteral("Part %1").arg(p + 1);
      part.sortOrder = b * 10 + p;
      // Parts lie in one list on the plot and name their book by id, while chapters are nested in
      // the book and name their part by id.
      parts.push_back(part);
      for (int c = 0; c < 12 * scale; ++c) chapters.push_back(makeChapter(book.id, part.id));
    }
    // These six have a book but no part, which brings the book to 30 chapters: 12 + 12 + 6.
    for (int c = 0; c < 6 * scale; ++c) chapters.push_back(makeChapter(book.id, std::nullopt));
    book.chapters = std::move(chapters);
    books.push_back(std::move(book));
  }
  std::vector<PlotChapter> own;
  for (int c = 0; c < 10 * scale; ++c) own.push_back(makeChapter(std::nullopt, std::nullopt));
  plot.books = std::move(books);
  plot.parts = std::move(parts);
  plot.chapters = std::move(own);
  return plot;
}

}  // namespace qvbench
