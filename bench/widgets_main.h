// The main() of a bench that draws widgets: an offscreen QApplication around Google Benchmark's run.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

namespace qvbench {

inline int runWithWidgets(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qvbench
