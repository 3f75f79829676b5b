#pragma once

// The copy of a scene's unsaved text on disk, kept against a crash. The copy is written on a worker
// thread, so the window never waits for the disk while the author types. What is asked for one scene
// happens in the order it was asked: the drop after a save never overtakes a copy still being
// written, and of the copies waiting behind the one being written only the newest is written.

#include "platform/async/task_fwd.h"
#include "platform/core/uuid.h"
#include "studio/local/cache_store.h"
#include "studio/providers/unsaved_scene_text.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace qv {

class SceneTextKeeper {
 public:
  // The keeper of the scene, shared by every editor of the process that shows it.
  static std::shared_ptr<SceneTextKeeper> of(const Uuid& sceneId);
  // A copy or a drop of the scene is still under way.
  static bool busy(const Uuid& sceneId);

  // Puts `text` on disk in place of the scene's earlier copy.
  void keep(CacheStore cache, UnsavedSceneText text);
  // Drops the copy when it holds `saved`, the text a save has just stored.
  void forget(CacheStore cache, QString saved);

 private:
  struct Step {
    CacheStore cache;
    std::optional<UnsavedSceneText> keep;  // none: the drop of `saved`
    QString saved;
  };

  explicit SceneTextKeeper(Uuid sceneId) : m_sceneId(sceneId) {}
  void start(std::shared_ptr<SceneTextKeeper> self);
  static QCoro::Task<void> run(std::shared_ptr<SceneTextKeeper> self);

  Uuid m_sceneId;
  std::deque<Step> m_waiting;
  bool m_running = false;
};

}  // namespace qv
