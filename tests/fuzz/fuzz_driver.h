#pragma once

// A small mutation driver for the fuzz programs: seeds in, mutated inputs out, one call of the target
// per input. A target reports a clean refusal by throwing std::exception; a crash, a sanitizer report
// or a failed check (fuzzFail) ends the program with a non-zero code.
//
//   <program> [--runs N] [--seconds S] [--seed K] [--long] [seed files or folders ...]
//
// The bounded run (the default, as CTest runs it) stops after N inputs or S seconds with a fixed seed;
// --long runs until interrupted, printing a line every 100,000 inputs.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <random>
#include <vector>

namespace qvfuzz {

[[noreturn]] inline void fuzzFail(const char* what, const QByteArray& input) {
  std::fprintf(stderr, "FAULT: %s\ninput (%lld bytes, first 400): %s\n", what, static_cast<long long>(input.size()),
               input.left(400).toStdString().c_str());
  std::abort();
}

struct FuzzOptions {
  long long runs = 20000;
  double seconds = 60;
  unsigned seed = 1;
  bool endless = false;
  QStringList seedPaths;
};

inline FuzzOptions parseFuzzOptions(int argc, char** argv) {
  FuzzOptions o;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--runs" && hasValue) o.runs = std::atoll(argv[++i]);
    else if (a == "--seconds" && hasValue) o.seconds = std::atof(argv[++i]);
    else if (a == "--seed" && hasValue) o.seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--long") o.endless = true;
    else o.seedPaths << QString::fromLocal8Bit(a);
  }
  return o;
}

inline std::vector<QByteArray> readSeeds(const QStringList& paths) {
  std::vector<QByteArray> seeds;
  for (const QString& path : paths) {
    QStringList files;
    if (QFileInfo(path).isDir()) {
      for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Files, QDir::Name)) files << info.filePath();
    } else {
      files << path;
    }
    for (const QString& file : files) {
      QFile f(file);
      if (f.open(QIODevice::ReadOnly)) seeds.push_back(f.readAll());
    }
  }
  return seeds;
}

class Mutator {
 public:
  explicit Mutator(unsigned seed) : m_rng(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

  QByteArray mutate(const std::vector<QByteArray>& seeds) {
    QByteArray data = seeds.empty() ? QByteArray() : seeds[below(seeds.size())];
    const int steps = 1 + int(below(4));
    for (int i = 0; i < steps; ++i) step(data, seeds);
    return data;
  }

 private:
  void step(QByteArray& data, const std::vector<QByteArray>& seeds) {
    static const char* const kTokens[] = {
        "[", "]", "{", "}", "\"", ",", ":", "null", "true", "0", "-1", "1e400", "-1e400", "1.5", "2147483648",
        "9223372036854775808", "1073741823", "\\u0000", "\\ud800", "\"__className__\"", "\"className\"",
        "\"data\"", "\"insert\"", "\"retain\"", "\"delete\"", "\"attributes\"", "\"+999999-01-01T00:00:00Z\"",
        "\"-999999-12-31T23:59:59Z\"", "\xff", "\xc3", "\n", "=", "\\", "[General]", "\"msm\"", "\"o\"",
        "\"cid\"", "\"FutureRecord\""};
    const std::size_t at = below(std::size_t(data.size()) + 1);
    switch (below(9)) {
      case 0:  // flip a bit
        if (!data.isEmpty()) data[qsizetype(below(data.size()))] ^= char(1 << below(8));
        break;
      case 1:  // a random byte
        data.insert(qsizetype(at), char(below(256)));
        break;
      case 2: {  // cut a range
        if (data.isEmpty()) break;
        const std::size_t from = below(data.size()), len = 1 + below(std::min<std::size_t>(64, data.size() - from));
        data.remove(qsizetype(from), qsizetype(len));
        break;
      }
      case 3: {  // repeat a range
        if (data.isEmpty()) break;
        const std::size_t from = below(data.size()), len = 1 + below(std::min<std::size_t>(64, data.size() - from));
        data.insert(qsizetype(at), data.mid(qsizetype(from), qsizetype(len)));
        break;
      }
      case 4:
      case 5:  // a token of the formats read
        data.insert(qsizetype(at), kTokens[below(std::size(kTokens))]);
        break;
      case 6: {  // splice in part of another seed
        if (seeds.empty()) break;
        const QByteArray& other = seeds[below(seeds.size())];
        if (other.isEmpty()) break;
        const std::size_t from = below(other.size());
        data.insert(qsizetype(at), other.mid(qsizetype(from), qsizetype(1 + below(256))));
        break;
      }
      case 7: {  // deep nesting, now and then far past any limit
        const std::size_t depth = below(20) == 0 ? 100000 : 1 + below(700);
        const char open = below(2) ? '[' : '{';
        data.insert(qsizetype(at), QByteArray(qsizetype(depth), open));
        break;
      }
      case 8:  // truncate
        data.truncate(qsizetype(at));
        break;
    }
  }

  std::mt19937 m_rng;
};

// Runs the seeds as they are, then mutated inputs; returns the process exit code.
inline int runFuzz(const char* name, const FuzzOptions& options, const std::vector<QByteArray>& seeds,
                   const std::function<void(const QByteArray&)>& target) {
  Mutator mutator(options.seed);
  QElapsedTimer clock;
  clock.start();
  long long inputs = 0, refused = 0;
  const auto runOne = [&](const QByteArray& input) {
    ++inputs;
    try {
      target(input);
    } catch (const std::exception&) {
      ++refused;
    } catch (...) {
      fuzzFail("a failure that is no std::exception escaped", input);
    }
  };
  for (const QByteArray& seed : seeds) runOne(seed);
  while (options.endless || (inputs < options.runs && clock.elapsed() < options.seconds * 1000)) {
    runOne(mutator.mutate(seeds));
    if (options.endless && inputs % 100000 == 0) {
      std::printf("%s: %lld inputs, %lld refused\n", name, inputs, refused);
      std::fflush(stdout);
    }
  }
  std::printf("%s: %lld inputs (%zu seeds), %lld refused cleanly, 0 crashes, %.1f s, seed %u\n", name, inputs,
              seeds.size(), refused, clock.elapsed() / 1000.0, options.seed);
  return 0;
}

}  // namespace qvfuzz
