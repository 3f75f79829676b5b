// The disk copy of a scene's unsaved text: written off the window's thread, in the order asked for.

#include "platform/json/json.h"
#include "studio/manuscript/scene_text_keeper.h"
#include "tests/studio/manuscript/editor/held_copy_layer.h"
#include "tests/support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv::test {
namespace {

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

// A save drops the copies its editor kept before it took its text, though they hold older text (the
// next load would queue them and send the older text last), and never a newer copy or another
// editor's. Whoever waits on the drop is let go only once it is done.
TEST(SceneTextKeeper, ASaveDropsTheOlderCopiesOfItsOwnEditor) {
  QTemporaryDir dir;
  const CacheStore cache(dir.path());
  constexpr quint64 kMine = 1;
  constexpr quint64 kOther = 2;
  struct Case {
    const char* name;
    quint64 keptBy;
    bool keptAfterTheTextWasTaken;
    QString kept;
    bool dropped;
  };
  const Case cases[] = {
      {"an older copy of the same editor", kMine, false, QStringLiteral("One two"), true},
      {"the very text saved", kMine, false, QStringLiteral("One two three"), true},
      {"a copy kept after the text was taken", kMine, true, QStringLiteral("One two three four"), false},
      {"the text saved, kept after it was taken", kMine, true, QStringLiteral("One two three"), true},
      {"another editor's copy", kOther, false, QStringLiteral("Other words"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Uuid sceneId = Uuid::mint();
    const QString key = QStringLiteral("unsaved_scene_") + sceneId.toString();
    const std::shared_ptr<SceneTextKeeper> keeper = SceneTextKeeper::of(sceneId);
    HeldCopyLayer layer;
    const CacheFileLayerScope scope(layer);
    std::optional<SceneTextKeeper::Taken> taken;
    if (c.keptAfterTheTextWasTaken) taken = keeper->taken(kMine);
    keeper->keep(cache, {c.kept, 2, 2, 7}, c.keptBy);
    if (!taken) taken = keeper->taken(kMine);
    // The copy is still being written when the save ends.
    ASSERT_TRUE(pumpUntil([&] { return layer.holding() == 1; }));
    auto hold = std::make_shared<int>(0);
    const std::weak_ptr<int> held = hold;
    keeper->forget(cache, QStringLiteral("One two three"), taken, std::move(hold));
    EXPECT_FALSE(held.expired());
    layer.open();
    ASSERT_TRUE(pumpUntil([&] { return !SceneTextKeeper::busy(sceneId); }));
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(!await(cache.get(key)).has_value(), c.dropped);
  }

  // A copy an earlier run left (the editor opened on it only after it joined the queue) goes only when
  // it holds the very text saved.
  for (const QString& left : {QStringLiteral("One two three"), QStringLiteral("Words from last night")}) {
    SCOPED_TRACE(left.toStdString());
    const Uuid sceneId = Uuid::mint();
    const QString key = QStringLiteral("unsaved_scene_") + sceneId.toString();
    await(keepUnsavedSceneText(cache, sceneId, {left, 3, 3, 13}));
    const std::shared_ptr<SceneTextKeeper> keeper = SceneTextKeeper::of(sceneId);
    keeper->forget(cache, QStringLiteral("One two three"), keeper->taken(kMine));
    ASSERT_TRUE(pumpUntil([&] { return !SceneTextKeeper::busy(sceneId); }));
    EXPECT_EQ(await(cache.get(key)).has_value(), left != QStringLiteral("One two three"));
  }
}

}  // namespace
}  // namespace qv::test
