// Mutated preferences files: whatever the file holds, the store opens, keeps what it can read and
// stores new values truthfully.

#include "platform/prefs/settings_preferences.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Writes the input as the preferences file, opens a store on it, reads, stores one value, and
// expects that value both at once and from a second store on the same path. All inputs share one
// temporary folder, so each round first empties it. An exception on the way counts as a failure.
void readAndStore(const QString& folder, const QString& path, const QByteArray& input) {
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) QFile::remove(info.filePath());
  {
    // Leaving this scope closes the file, so the buffered bytes are on disk before the store opens
    // it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) qvfuzz::fuzzFail("cannot write", input);
  }
  {
    qv::SettingsPreferences prefs(path);
    // Each key is read as all four types, so mismatched values are met too; only an exception
    // matters here, not the results.
    for (const char* key : {"update_dismissed_version", "auto_save_delay_seconds", "tree_collapsed", "recent"}) {
      (void)prefs.getString(key);
      (void)prefs.getInt(key);
      (void)prefs.getBool(key);
      (void)prefs.getStringList(key);
    }
    prefs.setString(QStringLiteral("update_dismissed_version"), QStringLiteral("9.8.7"));
    if (prefs.getString(QStringLiteral("update_dismissed_version")) != QStringLiteral("9.8.7"))
      qvfuzz::fuzzFail("a stored value does not read back", input);
  }
  // The first store is destroyed by now, so the value must have outlived it.
  const qv::SettingsPreferences reopened(path);
  if (reopened.getString(QStringLiteral("update_dismissed_version")) != QStringLiteral("9.8.7"))
    qvfuzz::fuzzFail("a stored value is gone after reopening", input);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("preferences.ini"));
  return qvfuzz::runFuzz("prefs", options, seeds, [&](const QByteArray& input) {
    // No input may make the store refuse a write.
    try {
      readAndStore(dir.path(), path, input);
    } catch (const std::exception& e) {
      // Let through, a readable error would only be counted by the driver as a refused input.
      qvfuzz::fuzzFail(e.what(), input);
    }
  });
}
