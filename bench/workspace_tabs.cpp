// Switching among open tabs (one of them a long chapter) up to the next paint, and writing plus
// reading a saved layout of 50 tabs. Targets: under 16 ms per switch, under 1 ms per layout.

#include "client/protocol/definitions/project.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "platform/tabs/tab_layout.h"
#include "platform/tabs/tab_layout_view.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/workspace/workspace_controller.h"
#include "studio/workspace/workspace_layout_store.h"

#include <QApplication>
#include <QTextEdit>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

// Pads n with zeros to twelve decimal digits: benchId(107) ends in 000000000107, and the same n
// gives the same id again.
qv::Uuid benchId(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

QCoro::Task<std::optional<qv::Project>> benchProject() {
  qv::Project project{};
  project.id = benchId(1);
  co_return project;
}

QString longChapter() {
  QString text;
  text.reserve(20000 * 7);
  // Each twelfth word ends a paragraph: 1,666 full ones, then 8 words left over. The pieces are 5
  // or 6 characters long, so the 7 reserved per word are enough and the text need not reallocate
  // as it grows.
  for (int i = 0; i < 20000; ++i) text += (i % 12 == 11) ? QStringLiteral("word.\n") : QStringLiteral("word ");
  return text;
}

void BM_JumpToNextPaintAmongTwentyTabs(benchmark::State& state) {
  qvbench::targetMs(state, 16);
  // The container is given this object's address, so it is declared first and destroyed after the
  // container.
  qv::MemoryPreferences prefs;
  qv::state::Container container({qv::preferencesProvider.overrideWithValue(&prefs),
                                  qv::initialLoadProvider.overrideWith([](qv::state::Ref&) { return benchProject(); })});
  auto& controller = container.notifier(qv::workspaceControllerProvider);
  const QString chapter = longChapter();
  controller.setContentFactory([&chapter](const qv::WorkspaceTab& tab) -> QWidget* {
    auto* editor = new QTextEdit;
    editor->setPlainText(tab.kind == qv::WorkspaceTabKind::chapter ? chapter : tab.title);
    return editor;
  });
  while (!controller.projectId()) QCoreApplication::processEvents();
  // Starts once the loop above has seen a project id. Tab 7 is the chapter and gets the long text;
  // the other 19 show just their titles.
  for (int i = 0; i < 20; ++i)
    controller.openTab(qv::WorkspaceTab{i == 7 ? qv::WorkspaceTabKind::chapter : qv::WorkspaceTabKind::scene,
                                        benchId(100 + i), QStringLiteral("Tab %1").arg(i), {}});
  qv::tabs::TabLayoutView view(controller.layout());
  view.resize(1200, 800);
  // repaint() does nothing on a hidden widget, so the view has to be shown before the passes
  // below.
  view.show();
  // Every tab built once, as after a working session.
  for (int i = 0; i < 20; ++i) {
    controller.jumpTo(i);
    view.repaint();
  }
  // The warm-up ended on tab 19, so the first timed jump, to 0, is a real switch, as is each one
  // after it. The long chapter comes up once in 20 passes.
  int next = 0;
  for (auto _ : state) {
    controller.jumpTo(next);
    // Paints before it returns, where update() would only queue a paint for an event loop that is
    // not run here.
    view.repaint();
    next = (next + 1) % 20;
  }
}
BENCHMARK(BM_JumpToNextPaintAmongTwentyTabs)->Unit(benchmark::kMillisecond);

void BM_WriteAndReadFiftyTabLayout(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  qv::tabs::TabLayout layout;
  qv::WorkspaceLayoutSnapshot snapshot;
  // Tab 0 goes in at the root, and tabs 10, 20, 30 and 40 split off to the right of the last item.
  // The others are added to that item's parent, or to the item itself while it has no parent.
  for (int i = 0; i < 50; ++i) {
    const qv::WorkspaceTab tab{qv::WorkspaceTabKind::scene, benchId(i), QStringLiteral("Scene %1").arg(i), {}};
    snapshot.tabs.push_back(tab);
    auto item = qv::tabs::TabArea::item(tab.id(), tab.title);
    if (i == 0) layout.addItemAtRoot(std::move(item));
    else if (i % 10 == 0) layout.splitWith(layout.items().back(), std::move(item), qv::tabs::SplitEdge::right);
    else layout.addItem(layout.items().back()->parent() ? layout.items().back()->parent() : layout.items().back(),
                        std::move(item), 99);
  }
  qv::MemoryPreferences prefs;
  const qv::Uuid project = benchId(1);
  for (auto _ : state) {
    snapshot.layout = layout.toText();
    qv::WorkspaceLayoutStore::save(prefs, project, snapshot);
    const auto loaded = qv::WorkspaceLayoutStore::load(prefs, project);
    // The callback rebuilds an item from its id alone: the other two values are ignored and the
    // title stays empty.
    auto root = qv::tabs::TabLayout::parse(loaded->layout, [](std::optional<QString> id, std::optional<double>, bool) {
      return qv::tabs::TabArea::item(id, {});
    });
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_WriteAndReadFiftyTabLayout)->Unit(benchmark::kMicrosecond);

// The layout text alone, without the preference's JSON around it.
void BM_WriteAndReadFiftyTabLayoutText(benchmark::State& state) {
  qvbench::targetMs(state, 1);
  qv::tabs::TabLayout layout;
  layout.addItemAtRoot(qv::tabs::TabArea::item(QStringLiteral("scene:") + benchId(0).toString(), {}));
  // All fifty go in at the root, without the splits of the layout above.
  for (int i = 1; i < 50; ++i) layout.addItemAtRoot(qv::tabs::TabArea::item(QStringLiteral("scene:") + benchId(i).toString(), {}));
  for (auto _ : state) {
    const QString text = layout.toText();
    auto root = qv::tabs::TabLayout::parse(text, [](std::optional<QString> id, std::optional<double>, bool) {
      return qv::tabs::TabArea::item(id, {});
    });
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_WriteAndReadFiftyTabLayoutText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while QApplication is constructed, so the variable is set before that. A
  // value already in the environment wins, which lets the bench run on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
