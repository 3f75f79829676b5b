// Mutated class-name envelopes for the record registry: every sample record of the test suite, wrapped
// as the server sends it, then bent out of shape.

#include "client/protocol/protocol.h"
#include "platform/json/json.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  std::vector<QByteArray> seeds;
  for (const QByteArray& file : qvfuzz::readSeeds(options.seedPaths)) {
    const qv::Json samples = qv::parseJson(file);
    for (const auto& [set, records] : samples.items()) {
      if (!records.is_object()) continue;
      for (const auto& [className, data] : records.items()) {
        qv::Json envelope = qv::Json::object();
        envelope["className"] = className;
        envelope["data"] = data;
        seeds.push_back(qv::dumpJson(envelope));
      }
    }
  }
  const qv::Protocol& protocol = qv::Protocol::instance();
  return qvfuzz::runFuzz("records", options, seeds, [&](const QByteArray& input) {
    const qv::Json envelope = qv::parseJson(input);
    // What was read is copied, compared and written again, as the cache and the queue do.
    const qv::Json copy = envelope;
    if (copy != envelope) qvfuzz::fuzzFail("a copy differs from its original", input);
    (void)qv::dumpJson(copy);
    (void)protocol.deserializeByClassName(envelope);
  });
}
