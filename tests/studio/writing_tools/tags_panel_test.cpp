// The scene tags panel against the server double: listing, linking, unlinking and creating tags.

#include "client/protocol/client.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/shared_ref.h"
#include "studio/writing_panels/writing_tool_sources.h"
#include "studio/writing_tools/tags_panel.h"
#include "tests/studio/providers/manuscript_fixture.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

using Reply = FakeServer::Reply;

// The tag lists the panel reads, loaded from the server like the studio's own.
const state::Family<state::FutureProvider<SceneTagList>, std::optional<Uuid>> testSceneTagsProvider(
    [](state::SharedRef ref, std::optional<Uuid> sceneId) -> QCoro::Task<SceneTagList> {
      if (!sceneId) return []() -> QCoro::Task<SceneTagList> { co_return SceneTagList{}; }();
      return ref->read(serverClientProvider)->sceneTags.getTagsForScene(*sceneId);
    },
    {.name = QStringLiteral("testSceneTagsProvider")});
const state::Family<state::FutureProvider<SceneTagList>, Uuid> testProjectTagsProvider(
    [](state::Ref& ref, Uuid projectId) { return ref.read(serverClientProvider)->sceneTags.getAllTags(projectId); },
    {.name = QStringLiteral("testProjectTagsProvider")});

QCoro::Task<void> link(state::SharedRef ref, Uuid sceneId, Uuid tagId) {
  co_await ref->read(serverClientProvider)->sceneTags.linkTagToScene(sceneId, tagId);
  ref->invalidate(testSceneTagsProvider(sceneId));
}
QCoro::Task<void> unlink(state::SharedRef ref, Uuid sceneId, Uuid tagId) {
  co_await ref->read(serverClientProvider)->sceneTags.unlinkTagFromScene(sceneId, tagId);
  ref->invalidate(testSceneTagsProvider(sceneId));
}
QCoro::Task<void> createAndLink(state::SharedRef ref, Uuid projectId, Uuid sceneId, QString name) {
  SceneTag tag{};
  tag.projectId = projectId;
  tag.name = name;
  tag.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  const SceneTag made = co_await ref->read(serverClientProvider)->sceneTags.createTag(tag);
  ref->invalidate(testProjectTagsProvider(projectId));
  co_await link(*ref, sceneId, made.id);
}

WritingToolSources serverTagSources() {
  WritingToolSources s;
  s.sceneTags = [](state::ProviderWatcher& w, const std::optional<Uuid>& id) { return w.watch(testSceneTagsProvider(id)); };
  s.projectTags = [](state::ProviderWatcher& w, const Uuid& id) { return w.watch(testProjectTagsProvider(id)); };
  s.addTagToScene = [](state::Ref& ref, Uuid scene, Uuid tag) { return link(ref, scene, tag); };
  s.removeTagFromScene = [](state::Ref& ref, Uuid scene, Uuid tag) { return unlink(ref, scene, tag); };
  s.createAndLinkTag = [](state::Ref& ref, Uuid project, Uuid scene, QString name) {
    return createAndLink(ref, project, scene, std::move(name));
  };
  return withWritingToolDefaults(s);
}

// Tags and links kept by the server double.
struct TagServer {
  std::map<QString, QString> names;  // tag id -> name, in id order
  QStringList order;                 // tag ids in creation order
  std::map<QString, QStringList> links;  // scene id -> tag ids
  bool failCreate = false;

  Json tagJson(const QString& id) const {
    SceneTag tag{};
    tag.id = Uuid::parse(id);
    tag.projectId = kProjectId;
    tag.name = names.at(id);
    tag.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    return toJson(tag);
  }
  static QByteArray list(const Json& items) { return dumpJson(items); }

  void install(FakeServer& server) {
    server.handle(QStringLiteral("sceneTags"), QStringLiteral("getAllTags"), [this](const FakeServer::Call&) {
      Json items = Json::array();
      for (const QString& id : order) items.push_back(tagJson(id));
      return Reply::json(list(items));
    });
    server.handle(QStringLiteral("sceneTags"), QStringLiteral("getTagsForScene"), [this](const FakeServer::Call& call) {
      const QString scene = jsonToQString(parseJson(call.raw).at("sceneId").get<std::string>());
      Json items = Json::array();
      for (const QString& id : links[scene]) items.push_back(tagJson(id));
      return Reply::json(list(items));
    });
    server.handle(QStringLiteral("sceneTags"), QStringLiteral("createTag"), [this](const FakeServer::Call& call) {
      if (failCreate) return Reply::statusOnly(500, "{\"message\":\"tag store is down\"}");
      const Json tag = parseJson(call.raw).at("tag");
      const QString id = Uuid::mint().toString();
      names[id] = jsonToQString(tag.at("name").get<std::string>());
      order << id;
      return Reply::json(dumpJson(tagJson(id)));
    });
    server.handle(QStringLiteral("sceneTags"), QStringLiteral("linkTagToScene"), [this](const FakeServer::Call& call) {
      const Json body = parseJson(call.raw);
      const QString scene = jsonToQString(body.at("sceneId").get<std::string>());
      const QString tag = jsonToQString(body.at("tagId").get<std::string>());
      links[scene] << tag;
      SceneTagLink made{};
      made.sceneId = Uuid::parse(scene);
      made.tagId = Uuid::parse(tag);
      made.createdAt = Timestamp::fromMillis(1'700'000'000'000);
      return Reply::json(dumpJson(toJson(made)));
    });
    server.handle(QStringLiteral("sceneTags"), QStringLiteral("unlinkTagFromScene"), [this](const FakeServer::Call& call) {
      const Json body = parseJson(call.raw);
      links[jsonToQString(body.at("sceneId").get<std::string>())].removeAll(
          jsonToQString(body.at("tagId").get<std::string>()));
      return Reply::json("true");
    });
  }
  QString add(const QString& name) {
    const QString id = Uuid::mint().toString();
    names[id] = name;
    order << id;
    return id;
  }
};

struct TagsFixture : ManuscriptFixture {
  TagServer tags;
  QWidget window;
  TagsFixture() {
    tags.install(server);
    extraOverrides.push_back(writingToolSourcesProvider.overrideWithValue(
        std::make_shared<const WritingToolSources>(serverTagSources())));
    restart();
    window.resize(400, 700);
    window.show();
  }
  TagsPanel* panel(std::optional<Uuid> scene = kSceneId) {
    auto* made = new TagsPanel(ref(), scene, &window);
    made->resize(320, 700);
    made->show();
    return made;
  }
};

TEST(TagsPanel, LinkedAndOtherProjectTagsAndLinkingAndUnlinking) {
  TagsFixture f;
  const QString hero = f.tags.add(QStringLiteral("Hero arc"));
  f.tags.add(QStringLiteral("Flashback"));
  f.tags.add(QStringLiteral("<b>Storm</b>"));
  f.tags.links[kSceneId.toString()] << hero;
  TagsPanel* panel = f.panel();
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedTags() == QStringList{QStringLiteral("Hero arc")}; }));
  ASSERT_TRUE(pumpUntil([&] { return panel->otherProjectTags().size() == 2; }));
  EXPECT_EQ(panel->otherProjectTags(), (QStringList{QStringLiteral("Flashback"), QStringLiteral("<b>Storm</b>")}));

  panel->link(QStringLiteral("Flashback"));
  panel->link(QStringLiteral("<b>Storm</b>"));
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedTags().size() == 3; }));
  ASSERT_TRUE(pumpUntil([&] { return panel->projectMessage() == QStringLiteral("No other project tags available."); }));

  for (const char* name : {"Hero arc", "Flashback", "<b>Storm</b>"}) {
    panel->unlink(QString::fromLatin1(name));
    ASSERT_TRUE(pumpUntil([&] { return !panel->linkedTags().contains(QString::fromLatin1(name)); }));
  }
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedMessage() == QStringLiteral("No tags linked to this scene."); }));
  ASSERT_TRUE(pumpUntil([&] { return panel->otherProjectTags().size() == 3; })) << "unlinked tags return to the project list";
}

TEST(TagsPanel, ANameIsTrimmedCreatedAndLinkedAndTheFieldEmptiedAtOnce) {
  TagsFixture f;
  TagsPanel* panel = f.panel();
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedMessage() == QStringLiteral("No tags linked to this scene."); }));

  for (const char* blank : {"", "   "}) {
    panel->nameField()->setText(QString::fromLatin1(blank));
    panel->addButton()->click();
  }
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf(QStringLiteral("sceneTags"), QStringLiteral("createTag")).isEmpty());

  panel->nameField()->setText(QStringLiteral("  Midpoint  "));
  QTest::keyClick(panel->nameField(), Qt::Key_Return);
  EXPECT_EQ(panel->nameField()->text(), QString()) << "emptied before the server answers";
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedTags() == QStringList{QStringLiteral("Midpoint")}; }));
  EXPECT_EQ(f.tags.names.begin()->second, QStringLiteral("Midpoint"));
}

TEST(TagsPanel, AFailedCreateSaysWhyAndGivesTheNameBack) {
  TagsFixture f;
  f.tags.failCreate = true;
  TagsPanel* panel = f.panel();
  // A name is submitted only once the project is known; on a busy machine it can load after the scene's tags.
  ASSERT_TRUE(pumpUntil([&] { return !panel->linkedMessage().isEmpty() && panel->projectSectionShown(); }));
  panel->nameField()->setText(QStringLiteral("Betrayal"));
  panel->addButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->errorText().startsWith(QStringLiteral("Error: ")); }));
  EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Betrayal"));
  EXPECT_TRUE(panel->linkedTags().isEmpty());

  // A name typed meanwhile is not overwritten.
  panel->nameField()->setText(QStringLiteral("Reunion"));
  panel->addButton()->click();
  panel->nameField()->setText(QStringLiteral("Aftermath"));
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf(QStringLiteral("sceneTags"), QStringLiteral("createTag")).size() == 2; }));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Aftermath"));
}

TEST(TagsPanel, WithoutASceneOrAProjectThePanelSaysSoOrHidesWhatNeedsThem) {
  TagsFixture f;
  TagsPanel* none = f.panel(std::nullopt);
  EXPECT_EQ(none->placeholderText(), QStringLiteral("Select a scene to manage tags"));

  f.tree.setReachable(false);  // the project never loads
  f.restart();
  TagsPanel* panel = f.panel();
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_FALSE(panel->projectSectionShown());
  panel->nameField()->setText(QStringLiteral("Orphan"));
  panel->addButton()->click();
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Orphan")) << "nothing happens without a project";
}

}  // namespace
