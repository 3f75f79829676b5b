#pragma once

// A cache file layer that holds every write of a scene's kept copy on the writing thread until the test
// lets it go, before the copy reaches the disk or just after, and records what reached the disk.

#include "platform/json/json.h"
#include "studio/local/cache_store.h"

#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qv::test {

class HeldCopyLayer : public CacheFileLayer {
 public:
  enum class Hold { beforeTheDisk, afterTheDisk };
  explicit HeldCopyLayer(Hold when = Hold::beforeTheDisk) : m_when(when) {}

  int write(const QString& path, const QByteArray& bytes) const override {
    if (!QFileInfo(path).fileName().startsWith(QStringLiteral("unsaved_scene_"))) return CacheFileLayer::write(path, bytes);
    int result = 0;
    if (m_when == Hold::afterTheDisk) result = CacheFileLayer::write(path, bytes);
    std::unique_lock lock(m_mutex);
    ++m_holding;
    // Bounded, so a keeper that wrote on the test's own thread fails the test instead of hanging it.
    m_released.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
    --m_holding;
    m_written.push_back(QString::fromStdString(parseJson(bytes).at("content").get<std::string>()));
    lock.unlock();
    return m_when == Hold::afterTheDisk ? result : CacheFileLayer::write(path, bytes);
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
  Hold m_when;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_released;
  mutable int m_holding = 0;
  mutable std::vector<QString> m_written;
  bool m_open = false;
};

}  // namespace qv::test
