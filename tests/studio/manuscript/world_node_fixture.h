#pragma once

// A manuscript editor with a scripted world: the project's nodes, templates and link visibility come
// from a fake the test changes, and the mention reports reach the local server behind the double.
// Faults only: a failed report and slow ones.

#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "studio/manuscript/manuscript_editor_features.h"
#include "studio/manuscript/world_node_mention_scanner.h"
#include "studio/world_building/world_node_sources.h"
#include "server/local/store.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/server_double/local_backing.h"

namespace qv::test {

// Waits until nothing the editors started is still on its way: saves, and the reloads a save starts,
// would otherwise end after the server and the client are gone.
inline void quiesce(EditorFixture& f) {
  for (const auto& editor : f.editors) EditorFixture::settled(*editor);
  for (const Uuid& id : {kSceneId, kSecondSceneId}) {
    pumpUntil([&] { return !f.c().read(sceneContentProvider(id)).isLoading(); });
    pumpUntil([&] { return !f.c().read(sceneLastUpdatedProvider(id)).isLoading(); });
  }
}

class FakeWorld : public WorldNodeSources {
 public:
  std::optional<std::vector<WorldNode>> list;
  std::vector<WorldNodeTemplate> templateList;
  WorldNodeLinksVisibility mode = WorldNodeLinksVisibility::always;

  std::optional<std::vector<WorldNode>> nodes(const Uuid&) const override { return list; }
  std::optional<std::vector<WorldNodeTemplate>> templates(const Uuid&) const override { return templateList; }
  WorldNodeLinksVisibility visibility() const override { return mode; }

  void setMode(WorldNodeLinksVisibility next) {
    mode = next;
    emit visibilityChanged();
  }
  void setNodes(std::optional<std::vector<WorldNode>> next) {
    list = std::move(next);
    emit worldChanged();
  }
};

inline WorldNode worldNode(const char* id, const QString& name, WorldNodeType type = WorldNodeType::character,
                           std::vector<QString> tags = {}) {
  WorldNode node{};
  node.id = fixedId(id);
  node.projectId = kProjectId;
  node.name = name;
  node.type = type;
  node.sortOrder = 0;
  node.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  if (!tags.empty()) node.tags = std::move(tags);
  return node;
}

struct WorldFixture : EditorFixture {
  std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();

  explicit WorldFixture(const QString& stored) {
    extraOverrides.push_back(worldNodeSourcesProvider.overrideWith([w = world](state::Ref&) {
      return std::shared_ptr<WorldNodeSources>(w);
    }));
    extraOverrides.push_back(manuscriptEditorSeamsOverride());
    restart();
    tree.editElsewhere(kSceneId.toString(), stored);
    // The local server keeps the scene's mentions, of the nodes the studio's world shows.
    serveMentions();
    qvtest::LocalBacking::of(server).route(QStringLiteral("worldNodeMention"), QStringLiteral("getMentionedWorldNodes"), {});
  }

  // The local server takes the scene's mention reports (again, after a fault the test injected), its
  // answers held back `delayMs`.
  void serveMentions(int delayMs = 0) {
    qvtest::LocalBacking::of(server).route(
        QStringLiteral("worldNodeMention"), QStringLiteral("syncMentions"), {}, [this](Json&) { mirrorWorld(); }, {},
        [delayMs] { return delayMs; });
  }

  // The nodes of the studio's world, made on the server through its own call where it lacks them.
  void mirrorWorld() {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    for (const WorldNode& node : world->list.value_or(std::vector<WorldNode>{})) {
      if (backing.store().record(QStringLiteral("WorldNode"), node.id.toString())) continue;
      Json args = Json::object();
      args["node"] = toJson(node);
      EXPECT_TRUE(backing.call(QStringLiteral("world"), QStringLiteral("createNode"), args)) << node.name.toStdString();
    }
  }
  // The names of the nodes the server holds as mentioned in the scene.
  QStringList storedMentions() {
    Json args = Json::object();
    args["sceneId"] = kSceneId.toString().toStdString();
    QStringList out;
    if (const auto answer = qvtest::LocalBacking::of(server).call(QStringLiteral("worldNodeMention"),
                                                                  QStringLiteral("getMentionedWorldNodes"), args))
      for (const Json& node : *answer) out << jsonToQString(node.at("name").get<std::string>());
    out.sort();
    return out;
  }

  // Reports and saves still on their way would end after the server and the client are gone.
  ~WorldFixture() {
    for (const auto& editor : editors) pumpUntil([&] { return !scanner(*editor).isReporting(); });
    quiesce(*this);
  }

  // Opens the editor and waits for the step after the load that starts the scene's first scan.
  DocumentEditor& openReady(std::optional<DocumentEditorConfig> c = std::nullopt) {
    DocumentEditor& e = open(c ? std::move(*c) : config(kSceneId));
    EXPECT_TRUE(pumpUntil([&] { return e.state().revision() >= 1; })) << "the load did not finish";
    return e;
  }

  static RichTextEditor& controller(DocumentEditor& e) { return *e.state().controllerFor(kSceneId); }
  static QString content(DocumentEditor& e) { return writeQuillDocument(controller(e).delta()); }
  static WorldNodeMentionScanner& scanner(DocumentEditor& e) { return WorldNodeMentionScanner::of(e.state()); }

  // Runs what is already queued, then waits until no report of the editor's scanner is on its way
  // (nor waiting behind one), so the count of reports is final.
  static bool reportsDone(DocumentEditor& e) {
    qvtest::flushEvents();
    return qvtest::pumpUntil([&] { return !scanner(e).isReporting(); });
  }

  QList<qvtest::FakeServer::Call> reports() const {
    return server.callsOf(QStringLiteral("worldNodeMention"), QStringLiteral("syncMentions"));
  }
  Json lastReport() const { return reports().isEmpty() ? Json() : parseJson(reports().back().raw); }
  int linkedReloads() const {
    return int(server.callsOf(QStringLiteral("worldNodeMention"), QStringLiteral("getMentionedWorldNodes")).size());
  }
};

}  // namespace qv::test
