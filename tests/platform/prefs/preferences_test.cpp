/*
 * Holds the in-memory and the INI preference stores to the same behaviour, then checks what
 * concerns the file alone. The shared test builds both stores through a table of factories and
 * uses them through the Preferences interface. The file tests open a store on a path, write, and
 * then open a second store on that path or look at the file system to see what was really saved.
 * They cover values lasting between instances, write errors, damaged files and access rights.
 */
#include "platform/core/errors.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/prefs/settings_preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qv {
namespace {

// Both stores must behave alike: the tests run each check against each.
struct StoreCase {
  const char* name;
  // Takes a path so that both stores can be made by one call; the memory store ignores it.
  std::function<std::unique_ptr<Preferences>(const QString& path)> make;
};

// A new kind of store is held to the shared checks by adding a row here.
const StoreCase kStores[] = {
    {"memory", [](const QString&) { return std::make_unique<MemoryPreferences>(); }},
    {"ini", [](const QString& path) { return std::make_unique<SettingsPreferences>(path); }},
};

TEST(Preferences, KeepsEachKindAndAnswersNothingForAbsentKeys) {
  for (const auto& store : kStores) {
    SCOPED_TRACE(store.name);
    // A new folder for each round, so the INI store starts without a file and the absent-key
    // checks hold.
    QTemporaryDir dir;
    auto prefs = store.make(dir.filePath("prefs.ini"));

    // An absent key answers nullopt rather than false, zero or an empty list, so the caller can
    // choose its own default.
    EXPECT_EQ(prefs->getString("update_dismissed_version"), std::nullopt);
    EXPECT_EQ(prefs->getBool("tree_collapsed"), std::nullopt);
    EXPECT_EQ(prefs->getInt("auto_save_delay_seconds"), std::nullopt);
    EXPECT_EQ(prefs->getStringList("recent"), std::nullopt);

    prefs->setString("update_dismissed_version", "1.4.0");
    prefs->setBool("tree_collapsed", true);
    prefs->setBool("show_scene_names", false);
    prefs->setInt("auto_save_delay_seconds", -7);
    // The comma inside the first item must not split it, although an INI file separates list items
    // with commas.
    prefs->setStringList("recent", {"a, b", "c"});
    // Lists of one item and of none are the hard ones in an INI file, where they are easily taken
    // for a plain string and for a missing value.
    prefs->setStringList("one", {"only"});
    prefs->setStringList("none", {});

    EXPECT_EQ(prefs->getString("update_dismissed_version"), QString("1.4.0"));
    EXPECT_EQ(prefs->getBool("tree_collapsed"), true);
    EXPECT_EQ(prefs->getBool("show_scene_names"), false);
    EXPECT_EQ(prefs->getInt("auto_save_delay_seconds"), -7);
    EXPECT_EQ(prefs->getStringList("recent"), (QStringList{"a, b", "c"}));
    EXPECT_EQ(prefs->getStringList("one"), QStringList{"only"});
    EXPECT_EQ(prefs->getStringList("none"), QStringList{});

    // A value of another kind is not silently converted into a wrong answer.
    EXPECT_EQ(prefs->getInt("update_dismissed_version"), std::nullopt);
    EXPECT_EQ(prefs->getBool("update_dismissed_version"), std::nullopt);

    prefs->remove("tree_collapsed");
    EXPECT_EQ(prefs->getBool("tree_collapsed"), std::nullopt);
  }
}

TEST(Preferences, IniStoreKeepsValuesAcrossInstances) {
  QTemporaryDir dir;
  // The folder sub does not exist yet, so the store has to create it before it can save.
  const QString path = dir.filePath("sub/prefs.ini");
  {
    // The block ends this store before the next one opens, so the values below cannot come from
    // the first object's memory.
    SettingsPreferences prefs(path);
    prefs.setString("update_dismissed_version", "2.0.1");
    prefs.setInt("auto_save_delay_seconds", 12);
    prefs.setStringList("one", {"x"});
    prefs.setStringList("none", {});
    prefs.setBool("flag", false);
  }
  SettingsPreferences again(path);
  EXPECT_EQ(again.getString("update_dismissed_version"), QString("2.0.1"));
  EXPECT_EQ(again.getInt("auto_save_delay_seconds"), 12);
  EXPECT_EQ(again.getStringList("one"), QStringList{"x"});
  EXPECT_EQ(again.getStringList("none"), QStringList{});
  EXPECT_EQ(again.getBool("flag"), false);
}

TEST(Preferences, IniStoreReportsAFileItCannotWrite) {
  QTemporaryDir dir;
  // A directory where the file should be: the store cannot write it.
  const QString path = dir.filePath("blocked.ini");
  ASSERT_TRUE(QDir().mkpath(path));
  SettingsPreferences prefs(path);
  // The setter itself throws, so the caller learns of a failed save at once and not at some later
  // flush.
  EXPECT_THROW(prefs.setString("update_dismissed_version", "1.0.0"), Error);
}

// The bits that say who may use a file; the "user" bits only repeat the owner's for the owner.
constexpr QFileDevice::Permissions kOwnerGroupOther(0x7077);

// Returns bare file names, so a caller must join them to the folder again before opening one.
QStringList asideFiles(const QString& folder) {
  return QDir(folder).entryList({"*.unreadable"}, QDir::Files);
}

TEST(Preferences, ADamagedFileIsKeptAsideOnceAndWritesWorkAfterIt) {
  // Two kinds of damage: a line that is no key and value, and a section header that is never
  // closed.
  for (const char* damage : {"this line has no equals sign\n", "[unclosed section\nrecent=a\n"}) {
    SCOPED_TRACE(damage);
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    // The readable keys stand before the damage, and the test expects them to survive it.
    const QByteArray original =
        QByteArray("[General]\nupdate_dismissed_version=1.4.0\nauto_save_delay_seconds=12\n") + damage;
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // The file object ends with this block, which flushes and closes it before the store reads
      // the path.
      file.write(original);
    }
    {
      SettingsPreferences prefs(path);
      // What could be read is kept.
      EXPECT_EQ(prefs.getString("update_dismissed_version"), QString("1.4.0"));
      EXPECT_EQ(prefs.getInt("auto_save_delay_seconds"), 12);
      // Writes are stored and say so.
      EXPECT_NO_THROW(prefs.setString("update_dismissed_version", "1.5.0"));
      EXPECT_NO_THROW(prefs.setBool("tree_collapsed", true));
      EXPECT_EQ(prefs.getString("update_dismissed_version"), QString("1.5.0"));
    }
    // The damaged file is kept, byte for byte, beside the new one; a second start moves nothing more.
    const QStringList aside = asideFiles(dir.path());
    // Two writes were made above, yet one copy exists: the second write must not set the repaired
    // file aside as well.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    SettingsPreferences again(path);
    EXPECT_EQ(again.getString("update_dismissed_version"), QString("1.5.0"));
    EXPECT_EQ(again.getBool("tree_collapsed"), true);
    // This key was never set by the test, so finding 12 here proves that values read from the
    // damaged file were carried into the new one.
    EXPECT_EQ(again.getInt("auto_save_delay_seconds"), 12);
    EXPECT_EQ(asideFiles(dir.path()).size(), 1);
  }
}

TEST(Preferences, IniStoreFileAndFolderAreTheAuthorsAlone) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("config/quorvanta");
  const QString path = folder + "/preferences.ini";
  {
    SettingsPreferences prefs(path);
    prefs.setString("update_dismissed_version", "1.0.0");
  }
  // The mask drops the user bits, which depend on who asks. What remains must be 0x7000, the
  // owner's read, write and enter rights, with nothing for group or others.
  EXPECT_EQ(QFile::permissions(folder) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(QFile::permissions(path) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // Files and folders an earlier version left open to everyone are narrowed on the next start.
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
  // 0x6644 lets group and others read the file, which the store must take back.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
  SettingsPreferences again(path);
  // The rights are checked after a write too, so saving must not bring the wider ones back.
  again.setString("update_dismissed_version", "1.0.1");
  EXPECT_EQ(QFile::permissions(folder) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(QFile::permissions(path) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(Preferences, MemoryStoreCanRefuseWrites) {
  MemoryPreferences prefs;
  prefs.setString("k", "kept");
  prefs.setFailWrites(true);
  EXPECT_THROW(prefs.setString("k", "lost"), Error);
  // A refused write must leave the earlier value in place, not store the new one and then throw.
  EXPECT_EQ(prefs.getString("k"), QString("kept"));
}

}  // namespace
}  // namespace qv
