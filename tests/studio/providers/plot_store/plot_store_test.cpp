/*
 * Runs the plot writes and loaders against a fake server and checks four traces they leave: log
 * lines and events, provider reloads, cache entries and queued operations. Each test builds a
 * PlotFixture, sets its connectivity or faults, runs an action and then reads the fixture's cache,
 * queue or server. The online tests watch the providers through PlotRecorder, which has to exist
 * before the write starts. The offline tests look at two cached copies of a plot, the element in
 * the project's list and the plot's own entry, and at the order of the queued operations. The last
 * test goes back online and lets the queue replay against the server.
 */
#include "client/protocol/remote_call_exception.h"
#include "studio/events/app_event_bus.h"
#include "studio/local/operation_queue.h"
#include "studio/providers/plot_actions.h"
#include "tests/studio/providers/plot_store/plot_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

std::string idText(const Uuid& id) { return id.toString().toStdString(); }

// Which plot lists reload, which events fire and which debug lines are written, in order.
struct PlotRecorder {
  // Filled by the provider listeners, the event subscription and the Qt message handler, so one
  // sequence shows how the three interleave. It is declared before subs and events, so it is
  // destroyed after them and their callbacks cannot write to a dead list.
  QStringList log;
  std::vector<state::Subscription> subs;
  AppEventSubscription events;
  QtMessageHandler previous = nullptr;
  // qInstallMessageHandler takes a plain function pointer, so the handler lambda cannot capture
  // the recorder and finds it through this static pointer. That allows one live recorder at a
  // time.
  static PlotRecorder*& current() {
    static PlotRecorder* r = nullptr;
    return r;
  }

  // The plots and the book's plots are loaded before anything is watched, so the first loads leave
  // no "reload" lines and what the log holds comes from the write under test.
  explicit PlotRecorder(PlotFixture& f) {
    f.loadPlots();
    await(f.c().future(plotsForBookProvider(kBookId)));
    watch(f, "plots", plotsProvider(ListOwnerId(kProjectId)));
    watch(f, "plot", plotProvider(kPlotId));
    watch(f, "bookPlots", plotsForBookProvider(kBookId));
    events = appEventBus().subscribe([this](const AppEventPtr& e) {
      // The suffix turns a wrong component into a text mismatch: an event with the right wording
      // but another component reads "... (not plot)" and fails the comparison.
      log << "event " + e->text() + (e->component() == EventComponent::plot ? QString() : QStringLiteral(" (not plot)"));
    });
    // Set before the handler is installed, so that a message arriving right after the install
    // already finds its recorder.
    current() = this;
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (PlotRecorder* r = current()) r->log << "log " + text;
    });
  }
  // The handler that was there before is put back before the pointer is cleared. The handler also
  // tests the pointer for null, so a message that arrives without a recorder is dropped.
  ~PlotRecorder() {
    events.cancel();
    qInstallMessageHandler(previous);
    current() = nullptr;
  }
  template <class P>
  void watch(PlotFixture& f, const QString& name, const P& provider) {
    subs.push_back(f.c().listen(provider, [this, name](const auto*, const auto& next) {
      // A listener hears finished values as well as the start of a reload. Counting just the
      // loading states gives a line when a reload begins and none when its result arrives.
      if (next.isLoading()) log << "reload " + name;
    }));
  }
};

// Waits for the task and hands back what it threw, or a null pointer if it completed. The caller
// can then compare the log first and judge the failure afterwards, instead of losing the log to an
// exception.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
  try {
    await(std::move(task));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Gives tasks of different result types the one type Case::run returns. The task is taken by
// value, so it lives in this coroutine's frame while suspended, and an exception passes through
// co_await to whoever awaits the wrapper.
template <class T>
QCoro::Task<void> dropValue(QCoro::Task<T> task) {
  co_await std::move(task);
}

// The book is optional because it changes what a create reloads: in the online cases a request
// with kBookId also reloads the book's plots, and one without it reloads the project's list.
NewPlotRequest plotRequest(std::optional<Uuid> bookId = std::nullopt) {
  NewPlotRequest request{};
  request.projectId = kProjectId;
  request.name = QStringLiteral("Mystery Line");
  request.bookId = bookId;
  request.description = QStringLiteral("Who took the lantern");
  request.structureTemplate = QStringLiteral("saveTheCat");
  request.color = QStringLiteral("#4E86C6");
  return request;
}

Plot renamedPlot(Plot plot, const char* name) {
  plot.name = QString::fromUtf8(name);
  return plot;
}

TEST(PlotStore, OnlineWritesFireInvalidateAlsoAfterAFailureAndPassTheErrorOn) {
  struct Case {
    const char* name;
    const char* method;
    bool fails;
    std::function<QCoro::Task<void>(state::Ref&)> run;
    QStringList expected;  // in order; a failure also ends with the thrown error
  };
  // The logged error is two lines, the message and then the stack text, joined by a newline. The
  // cases put their own prefix in front, such as "log Error updating plot: ".
  const QString failedLine = QStringLiteral("Internal server error\n<no stack>");
  const std::vector<Case> cases = {
      {"create for a book", "createPlotFromRequest", false,
       [](state::Ref& r) { return dropValue(PlotActions::createPlot(r, plotRequest(kBookId))); },
       {"event Created plot \"Mystery Line\"", "reload bookPlots", "reload plots"}},
      {"create fails", "createPlotFromRequest", true,
       [](state::Ref& r) { return dropValue(PlotActions::createPlot(r, plotRequest())); },
       {"log Error creating plot: " + failedLine, "reload plots"}},
      {"update", "updatePlot", false,
       [](state::Ref& r) { return dropValue(PlotActions::updatePlot(r, kProjectId, renamedPlot(samplePlot(), "Spine"))); },
       {"event Updated plot \"Spine\"", "reload plot", "reload plots"}},
      {"update fails", "updatePlot", true,
       [](state::Ref& r) { return dropValue(PlotActions::updatePlot(r, kProjectId, renamedPlot(samplePlot(), "Spine"))); },
       {"log Error updating plot: " + failedLine, "reload plot", "reload plots"}},
      {"delete names the loaded plot", "deletePlot", false,
       [](state::Ref& r) { return PlotActions::deletePlot(r, kProjectId, kOtherPlotId); },
       {"event Deleted plot \"Romance\"", "reload plots"}},
      {"delete of a plot not loaded", "deletePlot", false,
       [](state::Ref& r) { return PlotActions::deletePlot(r, kProjectId, kArchivedPlotId); },
       {"event Deleted plot \"\"", "reload plots"}},
      {"delete fails", "deletePlot", true, [](state::Ref& r) { return PlotActions::deletePlot(r, kProjectId, kPlotId); },
       {"log Error deleting plot: " + failedLine, "reload plots"}},
      {"delete a book's chapter names it", "deletePlotChapter", false,
       [](state::Ref& r) { return PlotActions::deleteChapter(r, kProjectId, kPlotId, kBookChapterId); },
       {"event Deleted plot chapter \"Low Water\"", "reload plot", "reload plots"}},
      {"delete a scene", "deletePlotScene", false,
       [](state::Ref& r) { return PlotActions::deleteScene(r, kProjectId, kPlotId, kBookSceneId); },
       {"event Deleted plot scene \"The Wreck\"", "reload plot", "reload plots"}},
      {"update a scene fails without a log line", "updatePlotScene", true,
       [](state::Ref& r) {
         // The expected list for this case has reloads and no "log" entry. A scene update that
         // fails still invalidates both providers and throws, but unlike a plot update it writes
         // no debug line.
         return dropValue(PlotActions::updateScene(r, kProjectId, kPlotId, samplePlotScene(kOwnSceneId, kOwnChapterId, "X")));
       },
       {"reload plot", "reload plots"}},
      {"books and parts fire nothing", "updatePlotPart", false,
       [](state::Ref& r) {
         // A real part of the sample plot is edited, so the update names an element the server
         // holds. The part write succeeds and reloads the plot and the list without an event.
         PlotPart part = *samplePlot().parts->begin();
         part.title = QStringLiteral("Falling");
         return dropValue(PlotPartActions::updatePart(r, kProjectId, kPlotId, part));
       },
       {"reload plot", "reload plots"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own fixture, because failMethod and the call count would otherwise carry
    // over into the next case.
    PlotFixture f;
    if (c.fails) f.plots.failMethod(QString::fromLatin1(c.method));
    PlotRecorder recorder(f);
    const std::exception_ptr failure = failureOf(c.run(f.ref()));
    // A snapshot taken when the write has finished. Repeats are then removed, since a provider may
    // report loading more than once during one write and the cases state which providers reload,
    // not how often.
    QStringList log = recorder.log;
    log.removeDuplicates();
    // Lists invalidated together may reload in either order.
    QStringList expected = c.expected;
    // Sorting also gives up the order of events against reloads. This test therefore settles which
    // steps happen, and OnlineStepsRunInOrder below checks what comes first.
    std::sort(log.begin(), log.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(log.join(" | ").toStdString(), expected.join(" | ").toStdString());
    // Compared after the log, so that a wrong outcome is reported together with the steps that led
    // to it. As an ASSERT it ends the whole test, and the later cases do not run.
    ASSERT_EQ(bool(failure), c.fails);
    // One call also for the failing cases: a write that the server refuses is not sent a second
    // time.
    EXPECT_EQ(f.callsOf(c.method), 1);
    if (failure) {
      EXPECT_THROW(std::rethrow_exception(failure), RemoteCallException);
    }
  }
}

// Events fire before the lists reload, and a failure logs before it invalidates.
TEST(PlotStore, OnlineStepsRunInOrder) {
  PlotFixture f;
  f.plots.failMethod(QStringLiteral("updatePlot"));
  {
    // The block ends the first recorder before the second is made. Two at once would share the
    // static pointer, and the first to go would clear it for both.
    PlotRecorder recorder(f);
    EXPECT_NE(failureOf(PlotActions::updatePlot(f.ref(), kProjectId, samplePlot())), nullptr);
    // Guards first() against an empty log. It also asks for at least one more line after the
    // error, so a write that logged and then skipped its reloads would not pass.
    ASSERT_GE(recorder.log.size(), 2);
    EXPECT_TRUE(recorder.log.first().startsWith("log Error updating plot: "));
  }
  PlotRecorder recorder(f);
  // The fault set above names updatePlot alone, so this create succeeds on the same fixture and
  // its event must come before the reloads.
  await(PlotActions::createPlot(f.ref(), plotRequest()));
  ASSERT_GE(recorder.log.size(), 2);
  EXPECT_EQ(recorder.log.first(), "event Created plot \"Mystery Line\"");
}

TEST(PlotStore, NoConnectivityAnswerYetCountsAsOnline) {
  PlotFixture f;
  // An empty optional stands for "no answer yet", which is different from an answer of offline.
  // The write must go to the server: one call is made, nothing is queued, and the returned id is
  // the one the server stored.
  f.connectivity->result = std::nullopt;
  f.restart();
  const Plot made = await(PlotActions::createPlot(f.ref(), plotRequest()));
  EXPECT_EQ(f.callsOf("createPlotFromRequest"), 1);
  EXPECT_TRUE(f.stored().empty());
  EXPECT_EQ(f.plots.plots().back()["id"], idText(made.id));
}

TEST(PlotStore, ProvidersLoadFromTheServerAndServeTheCacheWhenItCannotBeReached) {
  PlotFixture f;
  f.loadPlots();
  const auto names = [](const std::vector<Plot>& plots) {
    QStringList out;
    for (const Plot& plot : plots) out << plot.name;
    return out.join(",");
  };
  // loadPlots() has filled both providers, so this reads a value already in memory. The same load
  // also wrote the plot's own cache entry, checked next, which the offline part of the test
  // depends on.
  EXPECT_EQ(names(f.c().read(plotsProvider(ListOwnerId(kProjectId))).value.value()), "Main Arc,Romance");
  EXPECT_EQ(f.cached(CK::plot(kPlotId))["name"], "Main Arc");
  // No project: nothing asked.
  EXPECT_TRUE(await(f.c().future(plotsProvider(ListOwnerId()))).empty());
  // The count is still the one from loadPlots(), which shows that a list without a project is
  // answered as empty with no request.
  EXPECT_EQ(f.callsOf("getPlotsForProject"), 1);

  f.goOffline();
  // Invalidated by family, without an id, so that each loaded instance is dropped. Otherwise the
  // reads below could be answered from memory and would say nothing about the cache.
  f.c().invalidate(plotsProvider);
  f.c().invalidate(plotProvider);
  EXPECT_EQ(names(f.loadOffline(plotsProvider(ListOwnerId(kProjectId)))), "Main Arc,Romance");
  EXPECT_EQ(f.loadOffline(plotProvider(kPlotId))->name, "Main Arc");
  // An id that was just minted has no cache entry. Offline that gives an empty value and not an
  // exception, the same result as for a plot the server does not know.
  EXPECT_FALSE(f.loadOffline(plotProvider(Uuid::mint())).has_value());

  // A plot the server no longer returns is nothing, and its cached copy stays.
  f.goOnline();
  // The server can be reached again but holds no plots. The loader must believe that answer and
  // not fall back to the cache, because the fallback is for a server that cannot be reached.
  f.plots.setPlots(Json::array());
  f.c().invalidate(plotProvider);
  EXPECT_FALSE(await(f.c().future(plotProvider(kPlotId))).has_value());
  EXPECT_EQ(f.cached(CK::plot(kPlotId))["name"], "Main Arc");
}

TEST(PlotStore, BookPlotsHaveNoFallback) {
  PlotFixture f;
  f.plots.failMethod(QStringLiteral("getPlotsForBook"));
  // The server's refusal reaches the reader as an exception. Code that shows a book's plots has to
  // handle this error state.
  EXPECT_THROW(await(f.c().future(plotsForBookProvider(kBookId))), RemoteCallException);
}

// Follows three writes through the two cached copies and the queue: a create that starts the list,
// an update of a plot the list lacks, and a delete of the created plot. The cache is checked after
// each step and the queue at the end, so later writes must leave the earlier entries as they were.
TEST(PlotStore, OfflinePlotWritesPatchBothEntriesAndQueueOneEntryEach) {
  PlotFixture f;
  f.goOffline();
  // Nothing cached yet: the create starts the list.
  const Plot made = await(PlotActions::createPlot(f.ref(), plotRequest(kBookId)));
  // The temporary id must already be in lower case, since it goes as text into cache keys, JSON
  // and the queued payload, where ids are compared as strings.
  EXPECT_EQ(made.id.toString(), made.id.toString().toLower());
  EXPECT_FALSE(made.bookId.has_value()) << "the queued request keeps the book";
  EXPECT_EQ(made.name, "Mystery Line");
  EXPECT_EQ(made.structureTemplate, "saveTheCat");
  EXPECT_EQ(made.color, "#4E86C6");
  EXPECT_EQ(made.createdAt, f.clock.now());
  // One negated "or" over the optional fields: it fails as soon as one of them is set. The offline
  // plot must leave them empty and not fill them with empty lists.
  EXPECT_FALSE(made.chapters || made.books || made.parts || made.folderId);
  const Json list = f.cached(CK::plots(kProjectId));
  ASSERT_EQ(list.size(), 1u);
  // The list element and the plot's own entry must both equal the returned plot in full, because
  // either copy may be what a later read shows.
  EXPECT_EQ(list[0], toJson(made));
  EXPECT_EQ(f.cached(CK::plot(made.id)), toJson(made));

  // An update of a plot the list does not hold leaves the list and still writes the plot's entry.
  const Plot stranger = renamedPlot(otherPlot(), "Stranger");
  await(PlotActions::updatePlot(f.ref(), kProjectId, stranger));
  EXPECT_EQ(f.cached(CK::plots(kProjectId)), list);
  EXPECT_EQ(f.cached(CK::plot(kOtherPlotId))["name"], "Stranger");

  // A delete removes every element with the id, and the plot's own entry.
  Json doubled = list;
  doubled.push_back(list[0]);
  doubled.push_back(toJson(otherPlot()));
  f.store(CK::plots(kProjectId), doubled);
  await(PlotActions::deletePlot(f.ref(), kProjectId, made.id));
  const Json left = f.cached(CK::plots(kProjectId));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["id"], idText(kOtherPlotId));
  EXPECT_TRUE(f.cached(CK::plot(made.id)).is_null());
  EXPECT_FALSE(f.loadOffline(plotProvider(made.id)).has_value());

  const std::vector<OperationEntry> queued = f.stored();
  // Create, update and delete each stay in the queue in the order they were made. The create is
  // not dropped when its plot is deleted before it was ever sent.
  ASSERT_EQ(queued.size(), 3u);
  const std::string project = idText(kProjectId);
  EXPECT_TRUE(queued[0].id.endsWith("_create_plot"));
  EXPECT_EQ(queued[0].type, OpType::createPlot);
  EXPECT_EQ(queued[0].createdAt, made.createdAt.millis());
  EXPECT_EQ(queued[0].payloadJson()["tempId"], idText(made.id));
  EXPECT_EQ(queued[0].payloadJson()["projectId"], project);
  // requestJson is JSON stored as a string inside the payload, so it is parsed a second time here.
  // This is where the book id is kept that the returned plot does not carry.
  const Json request = parseJson(QByteArray::fromStdString(queued[0].payloadJson()["requestJson"].get<std::string>()));
  EXPECT_EQ(request["bookId"], idText(kBookId));
  EXPECT_TRUE(queued[1].id.endsWith("_update_plot"));
  // Compares the exact text, key order included. plotJson is itself a string, so the plot is
  // dumped once to text and that text is dumped again to gain its quotes and escapes: {"a":1}
  // would appear as "{\"a\":1}".
  EXPECT_EQ(dumpJson(queued[1].payloadJson()),
            R"({"id":")" + kOtherPlotId.toString().toUtf8() + R"(","projectId":")" + kProjectId.toString().toUtf8() +
                R"(","plotJson":)" + QByteArray::fromStdString(Json(dumpJson(toJson(stranger)).toStdString()).dump()) + "}");
  EXPECT_TRUE(queued[2].id.endsWith("_delete_plot"));
  EXPECT_EQ(dumpJson(queued[2].payloadJson()),
            R"({"id":")" + made.id.toString().toUtf8() + R"(","projectId":")" + kProjectId.toString().toUtf8() + R"("})");
  // Offline nothing reaches the server.
  EXPECT_EQ(f.callsOf("createPlotFromRequest") + f.callsOf("updatePlot") + f.callsOf("deletePlot"), 0);
}

// With no list in the cache both writes leave an empty one behind. The update stores the plot's
// own entry but does not add the plot to the list, since it changes elements that are there and
// inserts none.
TEST(PlotStore, OfflineUpdateOrDeleteWithNoCachedListLeavesAnEmptyList) {
  for (const bool update : {true, false}) {
    SCOPED_TRACE(update ? "update" : "delete");
    PlotFixture f;
    f.goOffline();
    if (update) {
      await(PlotActions::updatePlot(f.ref(), kProjectId, samplePlot()));
      EXPECT_EQ(f.cached(CK::plot(kPlotId))["name"], "Main Arc");
    } else {
      await(PlotActions::deletePlot(f.ref(), kProjectId, kPlotId));
    }
    EXPECT_EQ(f.cached(CK::plots(kProjectId)), Json::array());
  }
}

// Makes eleven offline writes to parts, books, chapters and scenes of one loaded plot. After the
// chapter creates and again at the end it compares both cached copies, then the queue. The plot
// must be loaded before going offline, because the writes change what is cached and search it for
// the place where an element lives.
TEST(PlotStore, OfflineElementWritesPatchTheCachedPlotWhereTheElementLives) {
  PlotFixture f;
  f.loadPlots();
  f.goOffline();
  auto& ref = f.ref();
  // Accepts either key: from the project's list it picks the element with the plot's id, and from
  // the plot's own entry it returns the object itself. It returns by value, because the parsed
  // entry is local to the call.
  auto plotIn = [&](const QString& key) -> Json {
    Json entry = f.cached(key);
    if (entry.is_array())
      for (const Json& plot : entry)
        if (plot["id"] == idText(kPlotId)) return plot;
    return entry;
  };
  // Runs the same checks on both copies, so a write that patches one and forgets the other fails,
  // and the trace names the copy. An ASSERT inside the check leaves just that lambda, so the
  // second copy is still looked at.
  auto bothCopies = [&](const std::function<void(const Json& plot)>& check) {
    {
      SCOPED_TRACE("list entry");
      check(plotIn(CK::plots(kProjectId)));
    }
    {
      SCOPED_TRACE("plot entry");
      check(plotIn(CK::plot(kPlotId)));
    }
  };

  // The three requests differ in plotBookId. With a known book the chapter goes into
  // books[0].chapters, without one into the plot's own chapters, and with a freshly minted id it
  // fits nowhere, so the cached plot stays as it is while the create is queued all the same.
  NewPlotChapterRequest intoBook{};
  intoBook.plotId = kPlotId;
  intoBook.plotBookId = kPlotBookId;
  intoBook.title = QStringLiteral("Slack Tide");
  intoBook.summary = QStringLiteral("Only in the request");
  const PlotChapter bookChapter = await(PlotActions::createChapter(ref, kProjectId, intoBook));
  EXPECT_EQ(bookChapter.chapterNumber, 0);
  EXPECT_FALSE(bookChapter.summary.has_value());
  NewPlotChapterRequest own{};
  own.plotId = kPlotId;
  own.title = QStringLiteral("Lighthouse");
  const PlotChapter ownChapter = await(PlotActions::createChapter(ref, kProjectId, own));
  NewPlotChapterRequest lost = intoBook;
  lost.plotBookId = Uuid::mint();
  lost.title = QStringLiteral("Nowhere");
  await(PlotActions::createChapter(ref, kProjectId, lost));
  bothCopies([&](const Json& plot) {
    ASSERT_EQ(plot["books"][0]["chapters"].size(), 2u);
    EXPECT_EQ(plot["books"][0]["chapters"][1]["title"], "Slack Tide");
    ASSERT_EQ(plot["chapters"].size(), 2u);
    EXPECT_EQ(plot["chapters"][1]["title"], "Lighthouse");
    EXPECT_EQ(dumpJson(plot).indexOf("Nowhere"), -1);
  });

  // Names no list to search: the chapter must be found inside its book by id. It is sent with its
  // scene "The Wreck", so the scene created next becomes the second one at index 1.
  PlotChapter renamed = samplePlotChapter(kBookChapterId, kPlotBookId, "High Water", samplePlotScene(kBookSceneId, kBookChapterId, "The Wreck"));
  await(PlotActions::updateChapter(ref, kProjectId, kPlotId, renamed));
  NewPlotSceneRequest sceneRequest{};
  sceneRequest.plotChapterId = kBookChapterId;
  sceneRequest.title = QStringLiteral("Salvage");
  const PlotScene scene = await(PlotActions::createScene(ref, kProjectId, kPlotId, sceneRequest));
  EXPECT_EQ(scene.status, "draft");

  await(PlotActions::deleteChapter(ref, kProjectId, kPlotId, ownChapter.id));
  await(PlotPartActions::deletePart(ref, kProjectId, kPlotId, kPlotPartId));
  // An empty part id takes the chapter out of its part. Together with the part's deletion above,
  // no plotPartId may be left anywhere in the plot's text.
  await(PlotPartActions::assignChapterToPart(ref, kProjectId, kPlotId, kOwnChapterId, std::nullopt));
  NewPlotBookRequest bookRequest{};
  bookRequest.plotId = kPlotId;
  bookRequest.title = QStringLiteral("Book of Storms");
  const PlotBook book = await(PlotBookActions::createBook(ref, kProjectId, bookRequest));
  EXPECT_EQ(book.bookNumber, 1);
  EXPECT_EQ(book.sortOrder, 0);
  // The call passes no chapter id, so the chapter has to be found through the loaded plot. The
  // second delete uses an id that no chapter holds: it has nothing to patch but must still reach
  // the queue.
  await(PlotActions::deleteScene(ref, kProjectId, kPlotId, kOwnSceneId));
  const Uuid unknownScene = Uuid::mint();
  await(PlotActions::deleteScene(ref, kProjectId, kPlotId, unknownScene));

  bothCopies([&](const Json& plot) {
    const Json& bookChapters = plot["books"][0]["chapters"];
    EXPECT_EQ(bookChapters[0]["title"], "High Water") << "a book's chapter edited offline shows at once";
    ASSERT_EQ(bookChapters[0]["scenes"].size(), 2u);
    EXPECT_EQ(bookChapters[0]["scenes"][1]["title"], "Salvage");
    ASSERT_EQ(plot["chapters"].size(), 1u);
    EXPECT_EQ(plot["chapters"][0]["scenes"], Json::array()) << "the loaded plot named the scene's chapter";
    EXPECT_EQ(plot["parts"], Json::array());
    EXPECT_EQ(dumpJson(plot).indexOf("plotPartId"), -1) << "every chapter of the part is ungrouped";
    ASSERT_EQ(plot["books"].size(), 2u);
    EXPECT_EQ(plot["books"][1]["bookNumber"], 1);
  });
  EXPECT_EQ(plotIn(CK::plots(kProjectId))["name"], "Main Arc");
  EXPECT_EQ(f.cached(CK::plots(kProjectId))[1]["name"], "Romance") << "other plots stay as they were";

  const std::vector<OperationEntry> queued = f.stored();
  QStringList suffixes;
  // section('_', 1) drops the text up to the first underscore and keeps the rest, so an id of the
  // form "x_create_plot_part" gives "create_plot_part". The joined names then show the order of
  // the eleven writes in one comparison.
  for (const OperationEntry& e : queued) suffixes << e.id.section('_', 1);
  EXPECT_EQ(suffixes.join(","),
            "create_plot_chapter,create_plot_chapter,create_plot_chapter,update_plot_chapter,create_plot_scene,"
            "delete_plot_chapter,delete_plot_part,assign_plot_part,create_plot_book,delete_plot_scene,"
            "delete_plot_scene");
  // Checks that each payload has the form its operation type expects, so that an entry can still
  // be understood when it is replayed later.
  for (const OperationEntry& e : queued) EXPECT_TRUE(OperationEntry::payloadMatches(e.type, e.payloadJson())) << e.id.toStdString();
  EXPECT_EQ(queued[0].payloadJson()["tempId"], idText(bookChapter.id));
  EXPECT_EQ(queued[0].payloadJson()["plotId"], idText(kPlotId));
  EXPECT_EQ(queued[4].payloadJson()["plotChapterId"], idText(kBookChapterId));
  // The removed part is written as an explicit null and the key is not left out, so the payload
  // itself says that the chapter is to have no part.
  EXPECT_EQ(dumpJson(queued[7].payloadJson()),
            R"({"chapterId":")" + kOwnChapterId.toString().toUtf8() + R"(","partId":null,"plotId":")" +
                kPlotId.toString().toUtf8() + R"(","projectId":")" + kProjectId.toString().toUtf8() + R"("})");
  EXPECT_EQ(queued[9].payloadJson()["id"], idText(kOwnSceneId));
  EXPECT_EQ(queued[10].payloadJson()["id"], idText(unknownScene)) << "queued though no loaded chapter holds it";
}

// The two cached copies are patched independently. Here the list lacks the plot and must keep its
// exact bytes while the plot's own entry gains the part; afterwards the own entry is removed, and
// a further write must not bring it back.
TEST(PlotStore, AnElementWriteLeavesAListThatDoesNotHoldThePlotUntouched) {
  PlotFixture f;
  f.loadPlots();
  f.goOffline();
  Json onlyOther = Json::array();
  onlyOther.push_back(toJson(otherPlot()));
  const QByteArray before = dumpJson(onlyOther) + " ";  // a text the patch would not write back
  await(f.cache.put(CK::plots(kProjectId), QString::fromUtf8(before)));
  NewPlotPartRequest request{};
  request.plotId = kPlotId;
  request.title = QStringLiteral("Coda");
  await(PlotPartActions::createPart(f.ref(), kProjectId, request));
  EXPECT_EQ(await(f.cache.get(CK::plots(kProjectId)))->toUtf8(), before);
  EXPECT_EQ(f.cached(CK::plot(kPlotId))["parts"][1]["title"], "Coda");
  // Without the plot's own entry nothing creates one.
  await(f.cache.remove(CK::plot(kPlotId)));
  await(PlotPartActions::createPart(f.ref(), kProjectId, request));
  EXPECT_TRUE(f.cached(CK::plot(kPlotId)).is_null());
}

// The plot's own entry is patched from its own text, whether or not it holds what the list holds.
TEST(PlotStore, AnElementWritePatchesThePlotsOwnEntryFromItsOwnText) {
  PlotFixture f;
  f.loadPlots();
  f.goOffline();
  NewPlotPartRequest request{};
  request.plotId = kPlotId;
  request.title = QStringLiteral("Coda");
  // Reads the list afresh on each call, so each check sees what the latest write left there. The
  // plot is returned as a copy, because the parsed list ends with the call.
  auto listed = [&] {
    for (const Json& plot : f.cached(CK::plots(kProjectId)))
      if (plot["id"] == idText(kPlotId)) return plot;
    return Json();
  };

  // The same text in both: the own entry ends as the list's copy, byte for byte.
  await(PlotPartActions::createPart(f.ref(), kProjectId, request));
  EXPECT_EQ(await(f.cache.getUtf8(CK::plot(kPlotId))).value_or(QByteArray()), dumpJson(listed()));
  EXPECT_EQ(listed()["parts"][1]["title"], "Coda");

  // A different text in the own entry (renamed, and once written with spaces): each copy keeps its own.
  for (const char* spacing : {"", " "}) {
    SCOPED_TRACE(spacing);
    // Starts again from the sample plot in each round, so the own entry holds one part before the
    // write and two after it, whatever the round before added. The name "Own Arc" shows whether
    // the list's copy was written over it.
    const QByteArray own = dumpJson(toJson(renamedPlot(samplePlot(), "Own Arc"))) + spacing;
    await(f.cache.put(CK::plot(kPlotId), QString::fromUtf8(own)));
    await(PlotPartActions::createPart(f.ref(), kProjectId, request));
    const Json plot = f.cached(CK::plot(kPlotId));
    EXPECT_EQ(plot["name"], "Own Arc");
    ASSERT_EQ(plot["parts"].size(), 2u);
    EXPECT_EQ(plot["parts"][1]["title"], "Coda");
    EXPECT_EQ(listed()["name"], "Main Arc");
  }
  // The list kept every part it was given, one per write.
  EXPECT_EQ(listed()["parts"].size(), 4u);
}

TEST(PlotStore, AnUnreadableCachedListFailsTheOfflineWrite) {
  PlotFixture f;
  f.goOffline();
  // Valid JSON, but an object where a list is expected. The write must fail before it queues
  // anything; otherwise the caller would see an error for a change that is sent later anyway.
  await(f.cache.put(CK::plots(kProjectId), QStringLiteral("{\"not\":\"a list\"}")));
  EXPECT_THROW(await(PlotActions::createPlot(f.ref(), plotRequest())), Error);
  EXPECT_TRUE(f.stored().empty());
}

// A chapter made offline and a scene made inside it reach the server with the chapter's real id.
TEST(PlotStore, OfflineCreatesReplayWithTheirTemporaryIdsReplaced) {
  PlotFixture f;
  f.loadPlots();
  f.goOffline();
  NewPlotChapterRequest chapterRequest{};
  chapterRequest.plotId = kPlotId;
  chapterRequest.title = QStringLiteral("Fog Bank");
  const PlotChapter chapter = await(PlotActions::createChapter(f.ref(), kProjectId, chapterRequest));
  NewPlotSceneRequest sceneRequest{};
  // The scene refers to its chapter by the temporary id, the only one known offline. The create of
  // the chapter comes first in the queue, so the real id is known when the scene's turn comes.
  sceneRequest.plotChapterId = chapter.id;
  sceneRequest.title = QStringLiteral("Foghorn");
  await(PlotActions::createScene(f.ref(), kProjectId, kPlotId, sceneRequest));
  PlotChapter edited = chapter;
  edited.title = QStringLiteral("Fog Bank Rolling In");
  await(PlotActions::updateChapter(f.ref(), kProjectId, kPlotId, edited));
  ASSERT_EQ(f.stored().size(), 3u);

  f.goOnline();
  // The queue has to be drained before the server is inspected. A replay that stopped at an entry
  // would leave something in pending or in lastError, which the next two checks rule out.
  ASSERT_TRUE(f.settled());
  EXPECT_TRUE(f.queueState().pending.empty());
  EXPECT_FALSE(f.queueState().lastError.has_value());
  const Json plot = f.plots.plots()[0];
  ASSERT_EQ(plot["chapters"].size(), 2u);
  const Json made = plot["chapters"][1];
  // The server gave the chapter an id of its own. The edited title and the scene must be on this
  // chapter, which shows that the update and the scene create were both redirected from the
  // temporary id.
  EXPECT_NE(made["id"], idText(chapter.id));
  EXPECT_EQ(made["title"], "Fog Bank Rolling In");
  ASSERT_EQ(made["scenes"].size(), 1u);
  EXPECT_EQ(made["scenes"][0]["title"], "Foghorn");
  EXPECT_EQ(made["scenes"][0]["plotChapterId"], made["id"]);
  // Searches the whole text of the entry, so a temporary id left in a nested place, such as a
  // scene's plotChapterId, is found as well. An index of -1 means not found.
  EXPECT_EQ(dumpJson(f.cached(CK::plot(kPlotId))).indexOf(chapter.id.toString().toUtf8()), -1)
      << "the cache carries the server's id";
}

}  // namespace
}  // namespace qv::test
