#pragma once

// The manuscript fixture with a plot planner the local server keeps (through the double's PlotServer):
// one project holding two plots, the first with a chapter of its own, a plot book with a chapter, and a
// part both chapters are filed under. Faults only: the double fails a method with a 500 or drops calls.

#include "studio/providers/plot_provider.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/plot_server.h"

namespace qv::test {

inline const Uuid kPlotId = fixedId("0a000000-0000-4000-8000-00000000000a");
inline const Uuid kOtherPlotId = fixedId("0b000000-0000-4000-8000-00000000000b");
// Kept by the server but archived, so the studio's list of plots never holds it.
inline const Uuid kArchivedPlotId = fixedId("0c000000-0000-4000-8000-00000000000c");
inline const Uuid kPlotBookId = fixedId("0c000000-0000-4000-8000-00000000000c");
inline const Uuid kPlotPartId = fixedId("0d000000-0000-4000-8000-00000000000d");
inline const Uuid kOwnChapterId = fixedId("0e000000-0000-4000-8000-00000000000e");
inline const Uuid kBookChapterId = fixedId("0f000000-0000-4000-8000-00000000000f");
inline const Uuid kOwnSceneId = fixedId("1a000000-0000-4000-8000-00000000001a");
inline const Uuid kBookSceneId = fixedId("1b000000-0000-4000-8000-00000000001b");

inline PlotScene samplePlotScene(Uuid id, Uuid chapterId, const char* title) {
  PlotScene scene{};
  scene.id = id;
  scene.plotChapterId = chapterId;
  scene.title = QString::fromUtf8(title);
  scene.sceneNumber = 1;
  scene.sortOrder = 0;
  scene.status = QStringLiteral("outlined");
  scene.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return scene;
}

inline PlotChapter samplePlotChapter(Uuid id, std::optional<Uuid> bookId, const char* title, PlotScene scene) {
  PlotChapter chapter{};
  chapter.id = id;
  chapter.plotId = kPlotId;
  chapter.plotBookId = bookId;
  chapter.plotPartId = kPlotPartId;
  chapter.title = QString::fromUtf8(title);
  chapter.chapterNumber = 1;
  chapter.sortOrder = 0;
  chapter.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  chapter.scenes = std::vector<PlotScene>{std::move(scene)};
  return chapter;
}

inline Plot samplePlot() {
  PlotBook book{};
  book.id = kPlotBookId;
  book.plotId = kPlotId;
  book.title = QStringLiteral("Book of Tides");
  book.bookNumber = 1;
  book.sortOrder = 0;
  book.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  book.chapters = std::vector<PlotChapter>{samplePlotChapter(
      kBookChapterId, kPlotBookId, "Low Water", samplePlotScene(kBookSceneId, kBookChapterId, "The Wreck"))};
  PlotPart part{};
  part.id = kPlotPartId;
  part.plotId = kPlotId;
  part.title = QStringLiteral("Rising");
  part.sortOrder = 0;
  part.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  Plot plot{};
  plot.id = kPlotId;
  plot.projectId = kProjectId;
  plot.name = QStringLiteral("Main Arc");
  plot.structureTemplate = QStringLiteral("threeAct");
  plot.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  plot.chapters = std::vector<PlotChapter>{samplePlotChapter(
      kOwnChapterId, std::nullopt, "Harbour", samplePlotScene(kOwnSceneId, kOwnChapterId, "Arrival by Night"))};
  plot.books = std::vector<PlotBook>{book};
  plot.parts = std::vector<PlotPart>{part};
  return plot;
}

inline Plot otherPlot() {
  Plot plot{};
  plot.id = kOtherPlotId;
  plot.projectId = kProjectId;
  plot.name = QStringLiteral("Romance");
  plot.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return plot;
}

inline Plot archivedPlot() {
  Plot plot = otherPlot();
  plot.id = kArchivedPlotId;
  plot.name = QStringLiteral("Old Feud");
  plot.isArchived = true;
  return plot;
}

struct PlotFixture : ManuscriptFixture {
  qvtest::PlotServer plots{server, kProjectId.toString()};

  PlotFixture() {
    Json list = Json::array();
    list.push_back(toJson(samplePlot()));
    list.push_back(toJson(otherPlot()));
    list.push_back(toJson(archivedPlot()));
    plots.setPlots(list);
  }

  void goOffline() {
    plots.setReachable(false);
    ManuscriptFixture::goOffline();
  }
  void goOnline() {
    plots.setReachable(true);
    ManuscriptFixture::goOnline();
  }

  // Loads the project's plots and the first plot online, which stores both in the cache.
  void loadPlots() {
    await(container->future(plotsProvider(ListOwnerId(kProjectId))));
    await(container->future(plotProvider(kPlotId)));
  }

  // A cache entry as JSON; null when absent.
  Json cached(const QString& key) {
    const auto text = await(cache.get(key));
    return text ? parseJson(text->toUtf8()) : Json();
  }
  void store(const QString& key, const Json& json) { await(cache.put(key, QString::fromUtf8(dumpJson(json)))); }

  // Awaits a provider while the network is down: its retries wait on the fake clock.
  template <class P>
  auto loadOffline(const P& provider) {
    auto task = container->future(provider);
    auto done = std::make_shared<bool>(false);
    auto result = std::make_shared<std::optional<typename P::Data>>();
    auto keep = [](QCoro::Task<typename P::Data> t, std::shared_ptr<bool> d,
                   std::shared_ptr<std::optional<typename P::Data>> r) -> QCoro::Task<void> {
      r->emplace(co_await std::move(t));
      *d = true;
    };
    keep(std::move(task), done, result);
    qvtest::pumpUntil([&] {
      clock.advance(std::chrono::milliseconds(700));
      return *done;
    });
    return result->value();
  }

  int callsOf(const char* method) {
    return int(server.callsOf(QStringLiteral("plot"), QString::fromLatin1(method)).size());
  }
};

}  // namespace qv::test
