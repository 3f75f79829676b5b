#include "studio/providers/project_actions.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace qv::test {
namespace {

using qvtest::ProjectTreeServer;

// What the author sees: chapters with their scenes, each scene with the text last saved.
struct ModelScene {
  Uuid id;
  QString title, content;
};
struct ModelChapter {
  Uuid id;
  QString title;
  std::vector<ModelScene> scenes;
  // Made offline: the server gives it its first empty scene, which the author sees after the next load.
  bool firstSceneComing = false;
};

QStringList outlineOf(const std::vector<ModelChapter>& chapters) {
  QStringList lines;
  for (const auto& chapter : chapters) {
    QStringList scenes;
    if (chapter.firstSceneComing) scenes << QStringLiteral("Scene 1: ");
    for (const auto& scene : chapter.scenes) scenes << scene.title + ": " + scene.content;
    lines << chapter.title + "[" + scenes.join(", ") + "]";
  }
  return lines;
}

// Random offline sessions, replays cut short by server failures and restarts of the studio: in the
// end the server holds exactly what the author wrote.
TEST(WriteQueueProperty, InterruptedReplaysEndWithTheServerHoldingWhatTheAuthorDid) {
  const QStringList failing{"createChapter", "createScene", "renameScene", "renameChapter", "deleteScene",
                            "deleteChapter", "saveSceneContent"};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    ManuscriptFixture f;
    f.loadProject();
    std::vector<ModelChapter> model{{kChapterId, "Beginnings", {{kSceneId, "Arrival", ""}}}};
    int made = 0;

    for (int round = 0; round < 2; ++round) {
      f.goOffline();
      for (int step = 0; step < 10; ++step) {
        const int action = pick(6);
        const QString name = QString::number(++made);
        if (action == 0 || model.empty()) {
          await(ProjectActions::createChapter(f.ref(), NewChapterRequest{kDraftId, "C" + name}));
          const Json chapters = f.cachedTree()["books"][0]["drafts"][0]["chapters"];
          model.push_back({Uuid::parse(jsonToQString(chapters.back()["id"].get<std::string>())), "C" + name, {}, true});
        } else if (action == 1) {
          ModelChapter& chapter = model[std::size_t(pick(int(model.size())))];
          const auto scene = await(ProjectActions::createScene(f.ref(), NewSceneRequest{chapter.id, "S" + name}));
          chapter.scenes.push_back({scene->id, "S" + name, ""});
        } else if (action == 2) {
          ModelChapter& chapter = model[std::size_t(pick(int(model.size())))];
          await(ProjectActions::renameChapter(f.ref(), chapter.id, "R" + name));
          chapter.title = "R" + name;
        } else if (action == 5 && model.size() > 1) {
          const std::size_t at = std::size_t(pick(int(model.size())));
          await(ProjectActions::deleteChapter(f.ref(), model[at].id, model[at].title));
          model.erase(model.begin() + std::ptrdiff_t(at));
        } else {
          ModelChapter& chapter = model[std::size_t(pick(int(model.size())))];
          if (chapter.scenes.empty()) continue;
          const std::size_t at = std::size_t(pick(int(chapter.scenes.size())));
          ModelScene& scene = chapter.scenes[at];
          if (action == 3) {
            await(ProjectActions::saveSceneContent(f.ref(), scene.id, "text " + name, 2, 1, 6));
            scene.content = "text " + name;
          } else if (action == 4) {
            await(ProjectActions::renameScene(f.ref(), scene.id, "T" + name));
            scene.title = "T" + name;
          } else {
            await(ProjectActions::deleteScene(f.ref(), scene.id, scene.title));
            chapter.scenes.erase(chapter.scenes.begin() + std::ptrdiff_t(at));
          }
        }
      }

      // Back online; replays fail now and then, and the studio is restarted now and then.
      f.tree.failMethod(failing[pick(int(failing.size()))]);
      f.goOnline();
      for (int attempt = 0; attempt < 10 && !f.stored().empty(); ++attempt) {
        ASSERT_TRUE(f.settled());
        if (f.stored().empty()) break;
        if (pick(3) == 0) f.tree.failMethod(failing[pick(int(failing.size()))]);
        if (pick(2) == 0) {
          f.restart();
          f.queue();
          qvtest::flushEvents();
        } else {
          await(f.queue().flush());
        }
      }
      ASSERT_TRUE(f.settled());
      ASSERT_TRUE(f.stored().empty()) << (f.queueState().lastError ? f.queueState().lastError->toStdString() : "");
      const Json server = f.tree.project();
      EXPECT_EQ(ProjectTreeServer::outline(server, f.tree.contents(), false).join("\n").toStdString(),
                outlineOf(model).join("\n").toStdString());
      // The tree the author sees again is the server's, and the model follows its ids from now on.
      await(f.c().future(initialLoadProvider));
      const Json cached = f.cachedTree();
      EXPECT_EQ(ProjectTreeServer::outline(cached, {}).join("\n").toStdString(),
                ProjectTreeServer::outline(server, {}).join("\n").toStdString());
      const Json chapters = server["books"][0]["drafts"][0]["chapters"];
      for (std::size_t i = 0; i < model.size(); ++i) {
        if (model[i].firstSceneComing) model[i].scenes.insert(model[i].scenes.begin(), ModelScene{{}, "Scene 1", ""});
        model[i].firstSceneComing = false;
        model[i].id = Uuid::parse(jsonToQString(chapters[i]["id"].get<std::string>()));
        for (std::size_t j = 0; j < model[i].scenes.size(); ++j)
          model[i].scenes[j].id = Uuid::parse(jsonToQString(chapters[i]["scenes"][j]["id"].get<std::string>()));
      }
    }
  }
}

}  // namespace
}  // namespace qv::test
