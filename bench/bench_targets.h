// How a bench states what it must reach, in its own code, so that scripts/bench can tell a miss. Each
// helper sets a counter (or the label) that Google Benchmark writes into its JSON output:
//
//   targetMs(state, 300)           the benchmark's real time per iteration stays under 300 ms
//   targetBelow(state, "rss_mb", 400)
//                                  the benchmark's own counter "rss_mb" stays under 400 (counter "target_rss_mb")
//   targetAtLeast(state, "calls_per_s", 2000)
//                                  the counter "calls_per_s" reaches 2,000 or more (counter "floor_calls_per_s")
//   peer(state, "BM_Bare", 1.5)    its time per iteration stays within 1.5 times that of BM_Bare, a
//                                  benchmark of the same program run beside it (label "peer=BM_Bare",
//                                  counter "peer_max_ratio")
//   reference(state)               a baseline that only serves as a peer or for scale (counter "reference")
//   linearGrowth(state, "BM_Work", 1000)
//                                  for a benchmark run at two sizes, the second twice the first: the run of
//                                  size 1000 is the reference, and the larger stays within 2.5 times its time
//
// Call them once inside the benchmark function (before or after the timing loop).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace qvbench {

inline void targetMs(benchmark::State& state, double ms) { state.counters["target_ms"] = ms; }

inline void targetBelow(benchmark::State& state, const std::string& counter, double limit) {
  state.counters["target_" + counter] = limit;
}

inline void targetAtLeast(benchmark::State& state, const std::string& counter, double floor) {
  state.counters["floor_" + counter] = floor;
}

inline void peer(benchmark::State& state, const std::string& benchmark, double maxRatio) {
  state.SetLabel("peer=" + benchmark);
  state.counters["peer_max_ratio"] = maxRatio;
}

inline void reference(benchmark::State& state) { state.counters["reference"] = 1; }

inline void linearGrowth(benchmark::State& state, const std::string& benchmark, std::int64_t smaller) {
  state.SetComplexityN(state.range(0));
  if (state.range(0) == smaller)
    reference(state);
  else
    peer(state, benchmark + "/" + std::to_string(smaller), 2.5);
}

}  // namespace qvbench
