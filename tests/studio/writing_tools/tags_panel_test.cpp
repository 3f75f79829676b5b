// The scene tags panel over the local server: listing, linking, unlinking and creating tags.

#include "client/protocol/client.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/shared_ref.h"
#include "studio/writing_panels/writing_tool_sources.h"
#include "studio/writing_tools/tags_panel.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>


using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

using Reply = FakeServer::Reply;

// The tag lists the panel reads, loaded from the server like the studio's own.
const state::Family<state::FutureProvider<SceneTagList>, std::optional<Uuid>> testSceneTagsProvider(
    [](state::SharedRef ref, std::optional<Uuid> sceneId) -> QCoro::Task<SceneTagList> {
      // A missing scene yields a task that already holds an empty list, so the panel sees a
      // loaded, empty answer and no call goes to the server. The outer lambda is not a coroutine
      // and just returns a task from either branch; the inner lambda exists to make one. It
      // captures nothing, so its coroutine does not depend on the temporary lambda object.
      if (!sceneId) return []() -> QCoro::Task<SceneTagList> { co_return SceneTagList{}; }();
      return ref->read(serverClientProvider)->sceneTags.getTagsForScene(*sceneId);
    },
    {.name = QStringLiteral("testSceneTagsProvider")});
// Keyed by a plain Uuid, so unlike the scene family it has no empty case: a caller must know the
// project before it can ask.
const state::Family<state::FutureProvider<SceneTagList>, Uuid> testProjectTagsProvider(
    [](state::Ref& ref, Uuid projectId) { return ref.read(serverClientProvider)->sceneTags.getAllTags(projectId); },
    {.name = QStringLiteral("testProjectTagsProvider")});

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// and references could dangle across the co_await. The invalidate comes after the server's answer,
// since a list read again earlier could still lack the new link. If the call throws, the cached
// list stays as it was.
QCoro::Task<void> link(state::SharedRef ref, Uuid sceneId, Uuid tagId) {
  co_await ref->read(serverClientProvider)->sceneTags.linkTagToScene(sceneId, tagId);
  ref->invalidate(testSceneTagsProvider(sceneId));
}
// Drops just the scene's list from the cache. The project's list needs no new read, because
// unlinking takes no tag away from the project.
QCoro::Task<void> unlink(state::SharedRef ref, Uuid sceneId, Uuid tagId) {
  co_await ref->read(serverClientProvider)->sceneTags.unlinkTagFromScene(sceneId, tagId);
  ref->invalidate(testSceneTagsProvider(sceneId));
}
// Creates first, because the link needs the id that the server gives in its answer. The project
// list is invalidated between the two calls, so a tag that was created shows up there even if
// linking it then throws.
QCoro::Task<void> createAndLink(state::SharedRef ref, Uuid projectId, Uuid sceneId, QString name) {
  SceneTag tag{};
  tag.projectId = projectId;
  tag.name = name;
  // A fixed time keeps the stored tag independent of the machine's clock.
  tag.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  const SceneTag made = co_await ref->read(serverClientProvider)->sceneTags.createTag(tag);
  ref->invalidate(testProjectTagsProvider(projectId));
  // Passing *ref gives the inner coroutine a SharedRef of its own. That call also invalidates the
  // scene's list, so this function does not have to.
  co_await link(*ref, sceneId, made.id);
}

// Fills in the five tag entries and leaves the others to the defaults. The two reading entries
// watch the families above, which is how an invalidate made by a writing entry gets back to the
// panel as a fresh list.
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

// Tags and links kept by the local server behind the double, made through its own calls. Faults only: a
// failed create.
struct TagServer {
  // Borrowed, and null until install() has run; add(), link() and stored() use it without a check.
  LocalBacking* backing = nullptr;
  // Looked at on each createTag call, so a test may switch it after the routes are installed.
  bool failCreate = false;

  void install(FakeServer& server) {
    backing = &LocalBacking::of(server);
    backing->actAs(kProfileId.toString());
    // These four get an empty handler, so the local server's own answers are what the panel sees.
    for (const char* method : {"getAllTags", "getTagsForScene", "linkTagToScene", "unlinkTagFromScene"})
      backing->route(QStringLiteral("sceneTags"), QString::fromLatin1(method), {});
    // A reply returned here is used in place of the server's, while nullopt lets the call go on to
    // the local server. The handler holds this, so the TagServer must stay at its address once
    // installed.
    backing->route(QStringLiteral("sceneTags"), QStringLiteral("createTag"),
                   [this](const FakeServer::Call&) -> std::optional<Reply> {
                     if (failCreate) return Reply::statusOnly(500, "{\"message\":\"tag store is down\"}");
                     return std::nullopt;
                   });
  }
  // A tag of the project, made on the server; its id.
  QString add(const QString& name) {
    SceneTag tag{};
    tag.projectId = kProjectId;
    tag.name = name;
    tag.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    // Goes straight to the local server and past the providers, so nothing is invalidated. Tags
    // added this way must be in place before the panel first reads its lists.
    const auto made = backing->call(QStringLiteral("sceneTags"), QStringLiteral("createTag"), Json{{"tag", toJson(tag)}});
    EXPECT_TRUE(made) << name.toStdString();
    // A failed create is recorded by the expectation above, and the test goes on with an empty id.
    return made ? jsonToQString(made->at("id").get<std::string>()) : QString();
  }
  void link(const QString& sceneId, const QString& tagId) {
    EXPECT_TRUE(backing->call(QStringLiteral("sceneTags"), QStringLiteral("linkTagToScene"),
                              Json{{"sceneId", sceneId.toStdString()}, {"tagId", tagId.toStdString()}}));
  }
  // The names of the tags the server lists, of the project or (with `sceneId`) linked to the scene.
  QStringList stored(const std::optional<Uuid>& sceneId = std::nullopt) const {
    // A call that gives no result reads as an empty list, so the loop below needs no case for it.
    const Json listed =
        (sceneId ? backing->call(QStringLiteral("sceneTags"), QStringLiteral("getTagsForScene"),
                                 Json{{"sceneId", sceneId->toString().toStdString()}})
                 : backing->call(QStringLiteral("sceneTags"), QStringLiteral("getAllTags"),
                                 Json{{"projectId", kProjectId.toString().toStdString()}}))
            .value_or(Json::array());
    QStringList out;
    for (const Json& tag : listed) out << jsonToQString(tag.at("name").get<std::string>());
    return out;
  }
};

// Routes and overrides have to be in place before restart(), which rebuilds the state that panels
// read through ref(). The window is a member of the derived fixture, so it and the panels it owns
// are destroyed before the base's server and state.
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
  // The window owns the panel, so tests hold a plain pointer and do not delete it.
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
  // Markup in a name must come back letter for letter, not be read as formatting.
  f.tags.add(QStringLiteral("<b>Storm</b>"));
  f.tags.link(kSceneId.toString(), hero);
  TagsPanel* panel = f.panel();
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedTags() == QStringList{QStringLiteral("Hero arc")}; }));
  // Waited for separately, because the scene's list and the project's list load on their own.
  // Three tags less the linked one leaves two.
  ASSERT_TRUE(pumpUntil([&] { return panel->otherProjectTags().size() == 2; }));
  // The expected order is that of creation; by character code, "<" would come before "F".
  EXPECT_EQ(panel->otherProjectTags(), (QStringList{QStringLiteral("Flashback"), QStringLiteral("<b>Storm</b>")}));

  // Two links are started without waiting in between, and neither may be lost: one linked tag plus
  // two makes three.
  panel->link(QStringLiteral("Flashback"));
  panel->link(QStringLiteral("<b>Storm</b>"));
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedTags().size() == 3; }));
  ASSERT_TRUE(pumpUntil([&] { return panel->projectMessage() == QStringLiteral("No other project tags available."); }));
  EXPECT_EQ(f.tags.stored(kSceneId).size(), 3);

  for (const char* name : {"Hero arc", "Flashback", "<b>Storm</b>"}) {
    panel->unlink(QString::fromLatin1(name));
    // Each removal is awaited before the next starts, so a failure points at one name.
    ASSERT_TRUE(pumpUntil([&] { return !panel->linkedTags().contains(QString::fromLatin1(name)); }));
  }
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedMessage() == QStringLiteral("No tags linked to this scene."); }));
  ASSERT_TRUE(pumpUntil([&] { return panel->otherProjectTags().size() == 3; })) << "unlinked tags return to the project list";
  EXPECT_TRUE(f.tags.stored(kSceneId).isEmpty());
  EXPECT_EQ(f.tags.stored().size(), 3) << "unlinking keeps the project's tags";
}

TEST(TagsPanel, ANameIsTrimmedCreatedAndLinkedAndTheFieldEmptiedAtOnce) {
  TagsFixture f;
  TagsPanel* panel = f.panel();
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedMessage() == QStringLiteral("No tags linked to this scene."); }));

  // An empty name and one of three spaces both count as blank.
  for (const char* blank : {"", "   "}) {
    panel->nameField()->setText(QString::fromLatin1(blank));
    panel->addButton()->click();
  }
  // Checking that no create was sent means something once the calls under way have been answered.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf(QStringLiteral("sceneTags"), QStringLiteral("createTag")).isEmpty());

  panel->nameField()->setText(QStringLiteral("  Midpoint  "));
  QTest::keyClick(panel->nameField(), Qt::Key_Return);
  // No events are processed between the key press and this check, so the field must be emptied by
  // the submit itself.
  EXPECT_EQ(panel->nameField()->text(), QString()) << "emptied before the server answers";
  ASSERT_TRUE(pumpUntil([&] { return panel->linkedTags() == QStringList{QStringLiteral("Midpoint")}; }));
  // Comparing the whole list also rules out a second create or untrimmed spaces.
  EXPECT_EQ(f.tags.stored(), QStringList{QStringLiteral("Midpoint")});
  EXPECT_EQ(f.tags.stored(kSceneId), QStringList{QStringLiteral("Midpoint")});
}

TEST(TagsPanel, AFailedCreateSaysWhyAndGivesTheNameBack) {
  TagsFixture f;
  // Set before the name is submitted, so the create gets status 500 from the route's handler.
  f.tags.failCreate = true;
  TagsPanel* panel = f.panel();
  // A name is submitted only once the project is known; on a busy machine it can load after the scene's tags.
  ASSERT_TRUE(pumpUntil([&] { return !panel->linkedMessage().isEmpty() && panel->projectSectionShown(); }));
  panel->nameField()->setText(QStringLiteral("Betrayal"));
  panel->addButton()->click();
  // Just the prefix is compared, which leaves the wording after it free.
  ASSERT_TRUE(pumpUntil([&] { return panel->errorText().startsWith(QStringLiteral("Error: ")); }));
  EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Betrayal"));
  EXPECT_TRUE(panel->linkedTags().isEmpty());

  // A name typed meanwhile is not overwritten.
  panel->nameField()->setText(QStringLiteral("Reunion"));
  panel->addButton()->click();
  // Typed before events run again, so the field is no longer empty when the failure arrives.
  panel->nameField()->setText(QStringLiteral("Aftermath"));
  // The count covers the whole test: the failed "Betrayal" and now "Reunion".
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf(QStringLiteral("sceneTags"), QStringLiteral("createTag")).size() == 2; }));
  // The failure has to reach the panel before the field is read, or the check would pass too
  // early.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Aftermath"));
  EXPECT_TRUE(f.tags.stored().isEmpty());
}

TEST(TagsPanel, WithoutASceneOrAProjectThePanelSaysSoOrHidesWhatNeedsThem) {
  TagsFixture f;
  TagsPanel* none = f.panel(std::nullopt);
  // Read without waiting: with no scene there is nothing to load first.
  EXPECT_EQ(none->placeholderText(), QStringLiteral("Select a scene to manage tags"));

  f.tree.setReachable(false);  // the project never loads
  // Restarting drops the project that may already be loaded, so the next panel has to ask the
  // unreachable tree.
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
