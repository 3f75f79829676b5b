#pragma once

// The copy of a scene's unsaved text on disk, kept against a crash. The copy is written on a worker
// thread, so the window never waits for the disk while the author types. What is asked for one scene
// happens in the order it was asked: the drop after a save never overtakes a copy still being
// written, and of the copies waiting behind the one being written only the newest is written. A save
// drops every copy its editor asked for before it took the text it saved, so an older copy never
// outlives a newer save (the next start or load would queue it, and send the older text last).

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

  // The moment an editor took its text for a save: the copies that editor asked for until then hold
  // that text or an older one.
  struct Taken {
    quint64 editor = 0;
    quint64 keepsAsked = 0;
  };
  Taken taken(quint64 editor) const { return {editor, m_asked}; }

  // Puts `text`, the text of editor `editor` (any number that tells the process's editors apart), on
  // disk in place of the scene's earlier copy.
  void keep(CacheStore cache, UnsavedSceneText text, quint64 editor = 0);
  // Drops the copy when it holds `saved`, the text a save has just stored, or when the save's editor
  // asked for it before it took that text (`taken`). `hold` is let go once the drop is done: readers
  // of the scene that wait for it never find the copy the save made needless.
  void forget(CacheStore cache, QString saved, std::optional<Taken> taken = std::nullopt,
              std::shared_ptr<const void> hold = nullptr);

 private:
  struct Step {
    CacheStore cache;
    std::optional<UnsavedSceneText> keep;  // none: the drop of `saved`
    QString saved;
    quint64 editor = 0;
    quint64 number = 0;  // of a copy: the how-manieth this keeper was asked for
    std::optional<Taken> taken;
    std::shared_ptr<const void> hold;
  };
  // The copy this process last put on disk, until it is dropped.
  struct OnDisk {
    quint64 editor = 0;
    quint64 number = 0;
    QString content;
  };

  explicit SceneTextKeeper(Uuid sceneId) : m_sceneId(sceneId) {}
  void start(std::shared_ptr<SceneTextKeeper> self);
  static QCoro::Task<void> run(std::shared_ptr<SceneTextKeeper> self);

  Uuid m_sceneId;
  std::deque<Step> m_waiting;
  bool m_running = false;
  quint64 m_asked = 0;
  std::optional<OnDisk> m_onDisk;
};

}  // namespace qv
