// Mutated cache entries and queue files, read the way the studio reads them after a restart.

#include "client/protocol/definitions/project.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_queue.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  // The project trees of the record samples are what the cache keeps as the current project.
  for (QByteArray& seed : std::vector<QByteArray>(seeds)) {
    try {
      const qv::Json samples = qv::parseJson(seed);
      if (samples.contains("project")) seeds.push_back(qv::dumpJson(samples["project"]));
    } catch (const std::exception&) {
    }
  }
  QTemporaryDir dir;
  const qv::CacheStore cache(dir.path());
  const qv::OperationQueue queue(cache);
  const QString projectKey = QStringLiteral("current_project_fuzz");
  return qvfuzz::runFuzz("cache", options, seeds, [&](const QByteArray& input) {
    for (const QString& key : {qv::CK::opQueue(), projectKey}) {
      QFile file(cache._file(key));
      if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) qvfuzz::fuzzFail("cannot write", input);
    }
    // The queue keeps every readable entry and never fails to load.
    const std::vector<qv::OperationEntry> entries = QCoro::waitFor(queue.load());
    const std::vector<qv::OperationEntry> again = QCoro::waitFor(queue.load());
    if (again.size() != entries.size()) qvfuzz::fuzzFail("a reloaded queue lost entries", input);
    const std::optional<QString> stored = QCoro::waitFor(cache.get(projectKey));
    for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files)) {
      if (info.fileName().endsWith(QLatin1String(".unreadable"))) QFile::remove(info.filePath());
    }
    if (stored) (void)qv::fromJson<qv::Project>(qv::parseJson(stored->toUtf8()));
  });
}
