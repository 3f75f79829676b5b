/*
 * Runs a real plotting editor against a server double while a script stands in for the dialogs. A
 * test queues answers in ScriptedAsks, builds the fixture, which puts two plots on the server, and
 * calls open(); the editor then asks its questions through the functions from asks(). Each of
 * those logs the question or counts the call, and the ones that return an answer take the next
 * from their queue. Afterwards the test compares the log, the plot held by the server and the
 * writes sent.
 */
#pragma once

// The plot editor in a shown window over the server double's manuscript and plots, with every
// question it asks scripted and recorded.

#include "studio/planning/plotting/plotting_editor.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/providers/plot_store/plot_fixture.h"

#include <QVBoxLayout>

#include <deque>

namespace qv::test {

// Answers in the order given; each question asked is logged as "kind: texts".
struct ScriptedAsks {
  QStringList log;
  std::deque<std::optional<QString>> texts;
  std::deque<std::optional<plotting::NewChapterData>> chapters;
  std::deque<std::optional<QString>> actLabels;
  std::deque<std::optional<plotting::MovePartChoice>> moves;
  std::deque<bool> confirmations;
  std::deque<std::optional<PlotScene>> editedScenes;
  std::deque<std::optional<Draft>> drafts;
  std::deque<std::optional<bool>> existing;
  int thumbnails = 0;

  // Takes the oldest queued answer, or the fallback once the queue is empty. With confirmations =
  // {true}, the first delete question is confirmed and the second gets false, so unscripted
  // questions count as cancelled or refused.
  template <class T>
  static T next(std::deque<T>& answers, T fallback) {
    if (answers.empty()) return fallback;
    T answer = answers.front();
    answers.pop_front();
    return answer;
  }

  // The returned functions capture this, so the script must stay alive and at the same address for
  // as long as the editor can ask.
  plotting::PlottingEditorAsks asks() {
    plotting::PlottingEditorAsks a;
    a.text = [this](QString label, QString title, QString initial, QString submit)
        -> QCoro::Task<std::optional<QString>> {
      log << "text: " + title + " | " + label + " | " + initial + " | " + submit;
      co_return next(texts, std::optional<QString>());
    };
    a.newChapter = [this](QStringList labels) -> QCoro::Task<std::optional<plotting::NewChapterData>> {
      log << "new chapter: " + labels.join(", ");
      co_return next(chapters, std::optional<plotting::NewChapterData>());
    };
    a.actLabel = [this](std::optional<QString> current, QStringList labels) -> QCoro::Task<std::optional<QString>> {
      log << "act label: " + current.value_or("(none)") + " of " + labels.join(", ");
      co_return next(actLabels, std::optional<QString>());
    };
    a.movePart = [this](std::optional<Uuid> current,
                        std::vector<PlotPart> parts) -> QCoro::Task<std::optional<plotting::MovePartChoice>> {
      QStringList titles;
      for (const PlotPart& p : parts) titles << p.title;
      log << "move: " + QString(current ? "filed" : "ungrouped") + " among " + titles.join(", ");
      co_return next(moves, std::optional<plotting::MovePartChoice>());
    };
    a.confirmDelete = [this](QString title, QString message) -> QCoro::Task<bool> {
      log << "confirm: " + title + " | " + message;
      co_return next(confirmations, false);
    };
    a.editScene = [this](PlotScene scene, std::function<void()>) -> QCoro::Task<std::optional<PlotScene>> {
      log << "edit scene: " + scene.title;
      co_return next(editedScenes, std::optional<PlotScene>());
    };
    // Only logs the request; the plot's name stays as it was.
    a.renamePlot = [this](Plot plot) -> QCoro::Task<void> {
      log << "rename plot: " + plot.name;
      co_return;
    };
    a.pickDraft = [this]() -> QCoro::Task<std::optional<Draft>> {
      log << "pick draft";
      co_return next(drafts, std::optional<Draft>());
    };
    a.existingChapters = [this](int count, QString name) -> QCoro::Task<std::optional<bool>> {
      log << QStringLiteral("existing: %1 in %2").arg(count).arg(name);
      co_return next(existing, std::optional<bool>());
    };
    // Counts the request without capturing anything, and the callback is not run.
    a.captureThumbnail = [this](Uuid, QWidget*, std::function<void(QString)>) { ++thumbnails; };
    return a;
  }
};

struct PlotEditorFixture : qvtest::EntityDialogFixture {
  qvtest::PlotServer plots{server, kProjectId.toString()};
  ScriptedAsks script;
  int closes = 0;
  QPointer<plotting::PlottingEditor> editor;

  // The server gets its plots here, before open() creates the editor that reads them. A test that
  // passes its own plot should hand the same one to open(), whose default is samplePlot()
  // regardless.
  explicit PlotEditorFixture(const Plot& plot = samplePlot()) {
    Json list = Json::array();
    list.push_back(toJson(plot));
    list.push_back(toJson(otherPlot()));
    plots.setPlots(list);
    // open() adds the editor to this layout, so it has to exist by then.
    window.setLayout(new QVBoxLayout);
  }

  // Opens the editor on `plot`, waits until the plot store has answered and runs what that queued.
  plotting::PlottingEditor* open(const Plot& plot = samplePlot()) {
    editor = new plotting::PlottingEditor(ref(), kProjectId, plot, [this] { ++closes; }, QStringLiteral("plot-tab"),
                                          nullptr, script.asks(), &window);
    window.layout()->addWidget(editor);
    editor->show();
    qvtest::pumpUntil([&] { return c().read(plotProvider(plot.id)).hasData(); });
    qvtest::flushEvents();
    return editor;
  }

  void goOffline() {
    plots.setReachable(false);
    // Qualified because this method hides the base one; a plain goOffline() would call itself
    // without end.
    EntityDialogFixture::goOffline();
  }

  // The plot as the server holds it now.
  Plot serverPlot(const Uuid& id = kPlotId) {
    for (const Json& p : plots.plots())
      if (p["id"] == id.toString().toStdString()) return fromJson<Plot>(p);
    // An unknown or deleted id gives a default Plot instead of a failure.
    return Plot{};
  }
  // The method names of the plot writes sent, in order.
  QStringList plotWrites() {
    QStringList out;
    // Keeps calls to the "plot" endpoint whose method does not start with "get", so reloads do not
    // disturb an expected list of writes.
    for (const auto& call : server.calls())
      if (call.endpoint == u"plot" && !call.method.startsWith(u"get")) out << call.method;
    return out;
  }
};

}  // namespace qv::test
