// The disk copy of a scene's unsaved text: written off the window's thread, in the order asked for.

#include "platform/json/json.h"
#include "studio/manuscript/scene_text_keeper.h"
#include "tests/support/await_task.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qv::test {
namespace {

// Holds every write of a kept copy until the test lets it go, and records what reached the disk.
class HeldCopyLayer : public CacheFileLayer {
 public:
  int write(const QString& path, const QByteArray& bytes) const override {
    std::unique_lock lock(m_mutex);
    if (QFileInfo(path).fileName().startsWith(QStringLiteral("unsaved_scene_"))) {
      ++m_holding;
      // Bounded, so a keeper that wrote on the test's own thread fails the test instead of hanging it.
      m_released.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
      --m_holding;
      m_written.push_back(QString::fromStdString(parseJson(bytes).at("content").get<std::string>()));
    }
    return CacheFileLayer::write(path, bytes);
  }
  void open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_released.notify_all();
  }
  int holding() const {
    std::lock_guard lock(m_mutex);
    return m_holding;
  }
  std::vector<QString> written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_released;
  mutable int m_holding = 0;
  mutable std::vector<QString> m_written;
  bool m_open = false;
};

TEST(SceneTextKeeper, CopiesGoOffTheWindowsThreadAndADropNeverOvertakesTheCopyBeforeIt) {
  QTemporaryDir dir;
  const CacheStore cache(dir.path());
  const Uuid sceneId = Uuid::mint();
  const QString key = QStringLiteral("unsaved_scene_") + sceneId.toString();
  HeldCopyLayer layer;
  const CacheFileLayerScope scope(layer);

  const std::shared_ptr<SceneTextKeeper> keeper = SceneTextKeeper::of(sceneId);
  keeper->keep(cache, {QStringLiteral("first"), 1, 1, 5});
  // The disk holds the first copy's write while this thread goes on.
  ASSERT_TRUE(pumpUntil([&] { return layer.holding() == 1; }));
  keeper->keep(cache, {QStringLiteral("second"), 2, 2, 12});
  keeper->keep(cache, {QStringLiteral("third"), 3, 3, 18});
  // The save of the third text ended: its copy must go, though it is not on disk yet.
  keeper->forget(cache, QStringLiteral("third"));
  EXPECT_TRUE(SceneTextKeeper::busy(sceneId));
  layer.open();
  ASSERT_TRUE(pumpUntil([&] { return !SceneTextKeeper::busy(sceneId); }));

  // The second copy, overtaken while it waited, was never written.
  EXPECT_EQ(layer.written(), (std::vector<QString>{QStringLiteral("first"), QStringLiteral("third")}));
  EXPECT_FALSE(await(cache.get(key)).has_value());

  // A drop of a text the copy does not hold leaves the newer copy.
  keeper->keep(cache, {QStringLiteral("fourth"), 4, 4, 24});
  keeper->forget(cache, QStringLiteral("third"));
  ASSERT_TRUE(pumpUntil([&] { return !SceneTextKeeper::busy(sceneId); }));
  const std::optional<QString> kept = await(cache.get(key));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(parseJson(kept->toUtf8()).at("content"), "fourth");
}

}  // namespace
}  // namespace qv::test
