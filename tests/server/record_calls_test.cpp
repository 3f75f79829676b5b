// The other endpoints' records through the studio's client: planning records with their cascades, scene
// comments and tags, plots as one tree, tasks, world-node mentions, notification choices and the search.

#include "tests/server/server_fixture.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/screenplay_revision_token.h"
#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/new_plot_part_request.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/new_plot_scene_request.h"
#include "client/protocol/definitions/notification_channel.h"
#include "client/protocol/definitions/notification_event_group.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/world_node_mention.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/user_notification_preference.h"
#include "client/protocol/definitions/visual_trait.h"
#include "tests/support/picture_host.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace qvtest {
namespace {

using namespace qv;

// One fixed moment serves as the creation and save time throughout, so no stored stamp depends on
// the clock. The blocks further down reopen the same unnamed namespace, which is why they can use
// it too.
const Timestamp kThen = Timestamp::fromMillis(1'700'000'000'000);

// Each test here starts from the same state: one signed-up author, her project with a book, and
// the first scene of that book. The override does not chain to a base SetUp, so signUp has to work
// with what the constructors have prepared.
class RecordCalls : public LocalServerTest {
 protected:
  void SetUp() override {
    ada = signUp(QStringLiteral("ada@example.test"));
    project = projectWithBook(*ada);
    // Each step takes the first entry without checking, so projectWithBook must answer with at
    // least one book, draft, chapter and scene loaded.
    scene = project.books->front().drafts->front().chapters->front().scenes->front();
  }
  // The session owns the client that the tests hold by reference as c, so it has to outlive their
  // calls. It is null until SetUp has run.
  std::unique_ptr<StudioSession> ada;
  Project project;
  Scene scene;
};

// Notes, timelines, world nodes and mentions are worked through in turn, sharing the fixture's
// project and scene. The note and timeline stages delete what they made; the two world nodes stay,
// because the mentions stage needs one.
TEST_F(RecordCalls, PlanningRecordsAreListedUpdatedAndDeletedWithWhatHangsUnderThem) {
  Client& c = *ada->client;
  Note note;
  note.projectId = project.id;
  note.name = QStringLiteral("Tide tables");
  note.createdAt = kThen;
  // The local note is replaced by the server's answer, so the update and the delete below work on
  // the record as it was stored.
  note = await(c.note.createNote(note));
  note.name = QStringLiteral("Tide tables, revised");
  EXPECT_EQ(await(c.note.updateNote(note)).name, "Tide tables, revised");
  ASSERT_EQ(await(c.note.getNotesForProject(project.id)).size(), 1u);
  EXPECT_TRUE(await(c.note.deleteNote(note.id)));
  EXPECT_TRUE(await(c.note.getNotesForProject(project.id)).empty());

  Timeline timeline;
  timeline.projectId = project.id;
  timeline.name = QStringLiteral("The crossing");
  timeline.delineationsCount = 4;
  timeline.createdAt = kThen;
  timeline = await(c.timeline.createTimeline(timeline));
  TimelineLane lane;
  lane.timelineId = timeline.id;
  lane.name = QStringLiteral("Mara");
  lane.color = QStringLiteral("#336699");
  lane.sortOrder = 0;
  lane.createdAt = kThen;
  lane = await(c.timeline.createTimelineLane(lane));
  // A lane cannot be filed under another author's timeline, nor under none.
  TimelineLane stray = lane;
  // The copy gets an id of its own, so that the refusal comes from the unknown timeline and not
  // from an id already taken by the stored lane.
  stray.id = Uuid::mint();
  stray.timelineId = Uuid::mint();
  EXPECT_THROW(await(c.timeline.createTimelineLane(stray)), RemoteCallException);
  TimelineEvent event;
  event.timelineId = timeline.id;
  event.laneId = lane.id;
  event.title = QStringLiteral("Ferry sinks");
  event.description = QString();
  event.createdAt = kThen;
  // Two scene ids are sent, one real and one just minted. A refusal would surface as an exception
  // and fail the test, so the unknown one has to be dropped quietly, leaving one link.
  await(c.timeline.createTimelineEvent(event, {scene.id, Uuid::mint()}, {}));
  const auto timelines = await(c.timeline.getTimelinesForProject(project.id));
  ASSERT_EQ(timelines.size(), 1u);
  // The sizes are asserted before the entries are read, because a failed ASSERT ends the test
  // before front() can touch an empty list.
  ASSERT_EQ(timelines.front().lanes->size(), 1u);
  ASSERT_EQ(timelines.front().events->size(), 1u);
  ASSERT_EQ(timelines.front().events->front().sceneLinks->size(), 1u);  // the unknown scene is left out
  EXPECT_EQ(timelines.front().events->front().sceneLinks->front().sceneId, scene.id);
  EXPECT_TRUE(await(c.timeline.deleteTimeline(timeline.id)));
  // The store is asked directly. Through the client, lanes and events are read as part of their
  // timeline, so leftovers of a deleted one would not show there.
  EXPECT_FALSE(server.store().record(QStringLiteral("TimelineLane"), lane.id.toString()).has_value());
  EXPECT_TRUE(server.store().children(QStringLiteral("TimelineEvent"), timeline.id.toString()).empty());

  WorldNode place;
  place.projectId = project.id;
  place.name = QStringLiteral("Vennick Pier");
  place.type = WorldNodeType::folder;
  place.sortOrder = 0;
  place.createdAt = kThen;
  place = await(c.world.createNode(place));
  // The copy keeps the pier's project, type, sort order and creation time; the new id and name set
  // it apart.
  WorldNode keeper = place;
  keeper.id = Uuid::mint();
  keeper.name = QStringLiteral("The Harbour Keeper");
  keeper = await(c.world.createNode(keeper));
  // The arguments are the node, its new parent and its place in the order, as the two checks on
  // the moved node show.
  EXPECT_TRUE(await(c.world.moveNode(keeper.id, place.id, 3)));
  const auto nodes = await(c.world.getAllNodes(project.id));
  ASSERT_EQ(nodes.size(), 2u);
  // The last node is taken to be the keeper: it was created second and now has order 3 against the
  // pier's 0, so either ordering puts it at the end.
  EXPECT_EQ(nodes.back().parentId, place.id);
  EXPECT_EQ(nodes.back().sortOrder, 3);

  // Mentions are the scene's whole set each time.
  WorldNodeMention mention;
  mention.worldNodeId = keeper.id;
  mention.sceneId = scene.id;
  mention.projectId = project.id;
  mention.charOffset = 4;
  // The length matches the text: "Keeper" has 6 characters, so the mention covers offsets 4 to 9.
  mention.charLength = 6;
  mention.matchedText = QStringLiteral("Keeper");
  mention.updatedAt = kThen;
  // The same mention is sent twice, id included, and must still count as one mentioned node.
  await(c.worldNodeMention.syncMentions(scene.id, {mention, mention}));
  EXPECT_EQ(await(c.worldNodeMention.getMentionedWorldNodes(scene.id)).size(), 1u);
  EXPECT_EQ(await(c.worldNodeMention.getMentionedScenes(keeper.id)).front().id, scene.id);
  // Since a sync replaces the set, an empty list is how a scene's mentions are cleared.
  await(c.worldNodeMention.syncMentions(scene.id, {}));
  EXPECT_TRUE(await(c.worldNodeMention.getMentionedWorldNodes(scene.id)).empty());
}

// A built-in template is told apart by having no project. The test copies one into the project,
// then tries to change and delete the original, and counts the templates to show that only the
// copy came and went.
TEST_F(RecordCalls, WorldTemplatesStartWithTheBuiltInOnesWhichCanBeClonedButNotChanged) {
  Client& c = *ada->client;
  auto templates = await(c.world.getTemplates(project.id));
  ASSERT_FALSE(templates.empty());
  const auto found = std::find_if(templates.begin(), templates.end(), [](const WorldNodeTemplate& t) {
    return t.type == WorldNodeType::character;
  });
  ASSERT_NE(found, templates.end());
  // The template is copied out because templates is assigned again below, which would leave the
  // iterator found pointing into a list that is gone.
  const std::optional<WorldNodeTemplate> character = *found;
  EXPECT_FALSE(character->projectId.has_value());
  EXPECT_FALSE(character->fields.empty());
  // The count is kept as a baseline instead of a fixed number, so adding a built-in template does
  // not break this test.
  const std::size_t builtIns = templates.size();

  WorldNodeTemplate clone = *character;
  // Without an id the save creates a new template. With the built-in one's id still in place it
  // would be taken as a change to that one, which is the case refused further down.
  clone.id.reset();
  clone.projectId = project.id;
  clone.name = QStringLiteral("Copy of ") + character->name;
  clone = await(c.world.saveTemplate(clone));
  templates = await(c.world.getTemplates(project.id));
  ASSERT_EQ(templates.size(), builtIns + 1);
  EXPECT_EQ(templates.back().id, clone.id);  // the project's own after the built-in ones
  EXPECT_EQ(templates.back().fields.size(), character->fields.size());

  WorldNodeTemplate changed = *character;
  // The built-in id is kept here, and naming the author's own project beside it must not turn the
  // change into an allowed one.
  changed.projectId = project.id;
  changed.name = QStringLiteral("Hero");
  EXPECT_THROW(await(c.world.saveTemplate(changed)), RemoteCallException);
  // Deleting a built-in template answers false, whereas saving over one throws, so callers have to
  // handle the two refusals differently.
  EXPECT_FALSE(await(c.world.deleteTemplate(*character->id)));
  EXPECT_TRUE(await(c.world.deleteTemplate(*clone.id)));
  templates = await(c.world.getTemplates(project.id));
  // Being back at the baseline shows both that the copy is gone and that the refused delete
  // removed nothing.
  ASSERT_EQ(templates.size(), builtIns);
  // Another author's project is not theirs to list.
  auto bea = signUp(QStringLiteral("bea@example.test"));
  EXPECT_THROW(await(bea->client->world.getTemplates(project.id)), RemoteCallException);
}

// Comments and replies come first, then tags. A tag belongs to the project and is tied to the
// scene by a separate link, so unlinking it is a different act from deleting it.
TEST_F(RecordCalls, CommentsTagsAndRepliesHangOnTheirScene) {
  Client& c = *ada->client;
  SceneComment comment;
  comment.sceneId = scene.id;
  comment.authorProfileId = ada->profile.id;
  comment.body = QStringLiteral("Too quiet here?");
  comment.createdAt = kThen;
  comment = await(c.comment.createComment(comment));
  // The reply names its parent by id alone and passes no scene, yet it has to turn up in the
  // scene's list below.
  const SceneComment reply = await(c.comment.replyToComment(comment.id, QStringLiteral("Keep it."), ada->profile.id, std::nullopt));
  EXPECT_EQ(reply.parentId, comment.id);
  // Being resolved is expressed by resolvedAt having a value, so reopening a comment must clear
  // the time and not merely set a flag.
  EXPECT_TRUE(await(c.comment.resolveComment(comment.id)).resolvedAt.has_value());
  EXPECT_FALSE(await(c.comment.unresolveComment(comment.id)).resolvedAt.has_value());
  // The two are the comment and its reply: the list is flat and counts replies beside the comments
  // they answer.
  EXPECT_EQ(await(c.comment.getCommentsForScene(scene.id)).size(), 2u);

  SceneTag tag;
  tag.projectId = project.id;
  tag.name = QStringLiteral("flashback");
  tag.createdAt = kThen;
  tag = await(c.sceneTags.createTag(tag));
  await(c.sceneTags.linkTagToScene(scene.id, tag.id));
  await(c.sceneTags.linkTagToScene(scene.id, tag.id));  // once is enough
  EXPECT_EQ(await(c.sceneTags.getTagsForScene(scene.id)).size(), 1u);
  EXPECT_TRUE(await(c.sceneTags.unlinkTagFromScene(scene.id, tag.id)));
  // The second unlink finds nothing to remove and answers false. Had linking twice stored two
  // links, this call would have removed the second one and answered true.
  EXPECT_FALSE(await(c.sceneTags.unlinkTagFromScene(scene.id, tag.id)));
}

// The plot is built from the top down, each request carrying the id from an earlier answer. The
// chapter is first made directly under the plot and put into the part afterwards, so it can
// outlive that part.
TEST_F(RecordCalls, APlotLoadsAsOneTreeAndDeletingAPartKeepsItsChapters) {
  Client& c = *ada->client;
  NewPlotRequest req;
  req.projectId = project.id;
  req.name = QStringLiteral("Three tides");
  const Plot plot = await(c.plot.createPlotFromRequest(req));
  NewPlotPartRequest partReq;
  partReq.plotId = plot.id;
  partReq.title = QStringLiteral("Act I");
  const PlotPart part = await(c.plot.createPlotPartFromRequest(partReq));
  NewPlotChapterRequest chapterReq;
  chapterReq.plotId = plot.id;
  chapterReq.title = QStringLiteral("The ferry");
  const PlotChapter chapter = await(c.plot.createPlotChapterFromRequest(chapterReq));
  NewPlotSceneRequest sceneReq;
  sceneReq.plotChapterId = chapter.id;
  sceneReq.title = QStringLiteral("Dawn departure");
  await(c.plot.createPlotSceneFromRequest(sceneReq));
  EXPECT_EQ(await(c.plot.assignChapterToPart(chapter.id, part.id)).plotPartId, part.id);

  // getPlot answers an optional, which is unwrapped at once. The copy is a snapshot, so it has to
  // be loaded again after the part is deleted.
  auto loaded = *await(c.plot.getPlot(plot.id));
  ASSERT_EQ(loaded.chapters->size(), 1u);
  EXPECT_EQ(loaded.chapters->front().scenes->front().title, "Dawn departure");
  EXPECT_EQ(loaded.parts->size(), 1u);
  EXPECT_TRUE(await(c.plot.deletePlotPart(part.id)));
  loaded = *await(c.plot.getPlot(plot.id));
  EXPECT_TRUE(loaded.parts->empty());
  ASSERT_EQ(loaded.chapters->size(), 1u);
  // Deleting the part clears the chapter's reference to it, so the chapter returns to standing
  // directly under the plot.
  EXPECT_FALSE(loaded.chapters->front().plotPartId.has_value());
  await(c.plot.archivePlot(plot.id));
  // Archiving takes the plot off the project's list, although nothing has deleted it.
  EXPECT_TRUE(await(c.plot.getPlotsForProject(project.id)).empty());

  // Threads hang on the project and not on a plot, so having archived the plot above makes no
  // difference here.
  const PlotThread thread = await(c.plotThread.createThread(project.id, QStringLiteral("Mara's debt"), QStringLiteral("#aa3311")));
  await(c.plotThread.setCell(thread.id, scene.id, QStringLiteral("owes the ferryman")));
  // A cell is identified by its thread and scene. The second call therefore overwrites "owes the
  // ferryman" with "pays", and the count below stays at one.
  EXPECT_EQ(await(c.plotThread.setCell(thread.id, scene.id, QStringLiteral("pays")))->note, "pays");
  ASSERT_EQ(await(c.plotThread.getCells(project.id)).size(), 1u);
  // A thread's cells go with it.
  await(c.plotThread.deleteThread(thread.id));
  EXPECT_TRUE(await(c.plotThread.getCells(project.id)).empty());
}

// Each stage first shows that an author's own record comes back. The search and the tasks are then
// tried from a second session, which must neither see nor change the first author's.
TEST_F(RecordCalls, TasksPreferencesAndTheSearchAreTheAuthors) {
  Client& c = *ada->client;
  Task task;
  task.title = QStringLiteral("Check the tide tables");
  task.description = QStringLiteral("Before chapter three");
  task.status = QStringLiteral("todo");
  task.priority = QStringLiteral("high");
  task.authorProfileId = ada->profile.id;
  task.createdAt = kThen;
  task = await(c.task.createTask(task, ada->profile.id));
  // The change is made on the task as the server returned it, so the update carries the stored id.
  task.status = QStringLiteral("done");
  EXPECT_EQ(await(c.task.updateTask(task))->status, "done");
  EXPECT_EQ(await(c.task.getTasks(ada->profile.id)).size(), 1u);

  await(c.notificationPreferences.setPreference(NotificationEventGroup::backup, NotificationChannel::none));
  // The same event group is set a second time: the later channel must replace the earlier one,
  // leaving a single preference.
  await(c.notificationPreferences.setPreference(NotificationEventGroup::backup, NotificationChannel::inApp));
  // No profile is passed, so whose preferences these are has to follow from the signed-in session.
  const auto preferences = await(c.notificationPreferences.getPreferences());
  ASSERT_EQ(preferences.size(), 1u);
  EXPECT_EQ(preferences.front().channel, NotificationChannel::inApp);

  // The word comes from the book that projectWithBook makes, so changing that text means changing
  // this search too.
  const auto hits = await(c.search.search(ada->profile.id, QStringLiteral("ferrywoman")));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits.front().resultType, "book");
  EXPECT_EQ(hits.front().sectionHint, "manuscript");
  auto wren = signUp(QStringLiteral("wren@example.test"));
  // The same word finds nothing for another author, although the book holding it was found just
  // above.
  EXPECT_TRUE(await(wren->client->search.search(wren->profile.id, QStringLiteral("ferrywoman"))).empty());
  EXPECT_TRUE(await(wren->client->task.getTasks(wren->profile.id)).empty());
  // The task still carries the first author's id and is sent through the other author's session,
  // so the refusal has to rest on who is calling.
  EXPECT_THROW(await(wren->client->task.updateTask(task)), RemoteCallException);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

using namespace qv;

// Unlike RecordCalls, this fixture prepares nothing: each test signs up its own author and makes
// its own project. The test on progress and reviews further down uses it as well.
class VisualCalls : public LocalServerTest {};

// One sheet goes through the life of its traits: saved with two, replaced by one, left alone by a
// call that omits them, cleared by an empty list, and finally unchanged by malformed calls. Each
// stage builds on the state left by the one before, so their order matters.
TEST_F(VisualCalls, ACharacterSheetKeepsTheTraitsSentBesideItAndGivesThemBackOnEveryRead) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;
  CharacterSheet sheet;
  sheet.projectId = project.id;
  sheet.name = QStringLiteral("Wren Halloway");
  sheet.createdAt = kThen;
  const auto trait = [&](const char* kind, const char* key, const char* value) {
    VisualTrait t;
    t.characterSheetId = Uuid::mint();  // whatever sheet a trait names, it is kept with the one it is sent with
    t.kind = QString::fromLatin1(kind);
    t.key = QString::fromLatin1(key);
    t.value = QString::fromLatin1(value);
    t.createdAt = kThen;
    return t;
  };
  // Traits are compared as text such as "build/height=tall", which leaves out ids and times but
  // keeps their order. A missing list and an empty one both come out as no entries.
  const auto shown = [](const std::optional<std::vector<VisualTrait>>& traits) {
    QStringList out;
    for (const VisualTrait& t : traits.value_or(std::vector<VisualTrait>{})) out << t.kind + u'/' + t.key + u'=' + t.value;
    return out;
  };
  const QStringList both{QStringLiteral("appearance/scarf=green wool"), QStringLiteral("build/height=tall")};

  const CharacterSheet saved = await(c.illustration.saveCharacterSheet(
      project.id, sheet, {trait("appearance", "scarf", "green wool"), trait("build", "height", "tall")}));
  EXPECT_EQ(shown(saved.traits), both);
  // The local sheet was not reassigned from the answer, so this also shows that the server kept
  // the id the sheet was made with. The comparison before it has already ruled out an empty loop.
  for (const VisualTrait& t : saved.traits.value_or(std::vector<VisualTrait>{})) EXPECT_EQ(t.characterSheetId, sheet.id);
  std::vector<CharacterSheet> listed = await(c.illustration.listCharacterSheets(project.id));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(shown(listed.front().traits), both) << "read back as saved";

  // Saved again with one trait edited and one removed, as the editor sends it: the list is replaced.
  VisualTrait edited = listed.front().traits->front();
  edited.value = QStringLiteral("red silk");
  // The sheet passed here still holds both old traits in its own field, while the list beside it
  // holds one. The answer having one trait shows that the list beside it decides.
  EXPECT_EQ(shown(await(c.illustration.saveCharacterSheet(project.id, listed.front(), {edited})).traits),
            QStringList{QStringLiteral("appearance/scarf=red silk")});
  listed = await(c.illustration.listCharacterSheets(project.id));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(shown(listed.front().traits), QStringList{QStringLiteral("appearance/scarf=red silk")});
  EXPECT_EQ(listed.front().traits->front().id, edited.id) << "a kept trait keeps its id";

  // A call naming no traits at all (an older studio's) leaves the kept ones; an empty list clears them.
  const QByteArray authorization = "Bearer " + ada->keys->current()->token.toUtf8();
  CharacterSheet renamed = listed.front();
  renamed.name = QStringLiteral("Wren Halloway the Elder");
  // The sheet's own traits are removed as well, so that neither the sheet nor the call mentions
  // any. The body is built by hand because the client call takes a list of traits as an argument.
  renamed.traits.reset();
  Json bare = Json::object();
  bare["method"] = "saveCharacterSheet";
  bare["projectId"] = project.id.toStdString();
  bare["sheet"] = toJson(renamed);
  // This call goes straight to the server and answers with a status instead of throwing, so the
  // status has to be checked here.
  ASSERT_EQ(server.call(QStringLiteral("illustration"), dumpJson(bare), authorization).status, 200);
  listed = await(c.illustration.listCharacterSheets(project.id));
  EXPECT_EQ(listed.front().name, QStringLiteral("Wren Halloway the Elder"));
  EXPECT_EQ(shown(listed.front().traits), QStringList{QStringLiteral("appearance/scarf=red silk")});
  // The empty braces are a list with no entries, which is different from the missing field above:
  // that one kept the trait, this one removes it.
  await(c.illustration.saveCharacterSheet(project.id, listed.front(), {}));
  EXPECT_TRUE(shown(await(c.illustration.listCharacterSheets(project.id)).front().traits).isEmpty());

  // Traits are read with care: a list of something else, or far too many, is refused and changes nothing.
  struct Refused {
    // The label is printed when a case fails, so the loop's message tells which payload was let
    // through.
    const char* what;
    Json traits;
  };
  Json many = Json::array();
  // Each of the 201 entries is a complete trait, so what this case tries is their number and not
  // their shape.
  for (int i = 0; i < 201; ++i) many.push_back(toJson(trait("look", "mark", "freckle")));
  const std::vector<Refused> refused{{"not a list", Json("scarf")},
                                     {"a list of texts", Json::array({"scarf"})},
                                     {"a trait without its value", Json::array({Json{{"kind", "look"}, {"key", "eyes"}}})},
                                     {"more traits than a sheet keeps", many}};
  for (const Refused& r : refused) {
    // The call is a copy of the one accepted above with status 200, and differs from it in the
    // traits alone. That ties each 400 to the payload under test.
    Json call = bare;
    call["traits"] = r.traits;
    EXPECT_EQ(server.call(QStringLiteral("illustration"), dumpJson(call), authorization).status, 400) << r.what;
  }
  // The sheet had no traits before the loop, so one accepted entry from a refused list would show
  // here.
  EXPECT_TRUE(shown(await(c.illustration.listCharacterSheets(project.id)).front().traits).isEmpty());
}

// A save may carry a token made from the blocks the caller last saw, and the server refuses it
// when the script has moved on. The second half follows a season: its episodes, their order, and
// what deleting it takes along.
TEST_F(VisualCalls, AScreenplaySaveOnAStaleVersionIsRefusedAsChangedElsewhere) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;
  const ScreenplayDocument document = await(c.screenplay.createDocument(project.id, QStringLiteral("Pier at Dusk"), kThen));
  // The blocks all get sort order 0 on purpose; the check on the second block expects 1, so the
  // position in the list decides the order that is stored.
  auto block = [](const char* type, const char* text) {
    ScreenplayBlock b;
    b.elementType = QString::fromLatin1(type);
    b.text = QString::fromLatin1(text);
    b.sortOrder = 0;
    b.createdAt = kThen;
    return b;
  };
  const std::vector<ScreenplayBlock> first{block("sceneHeading", "EXT. PIER - DUSK"), block("action", "Gulls.")};
  // The token of an empty list describes a script without blocks, which is what a newly created
  // document is, so this first save is accepted.
  const ScreenplayDocument saved =
      await(c.screenplay.saveBlocks(document.id, first, kThen, screenplayRevisionToken({})));
  ASSERT_EQ(saved.blocks->size(), 2u);
  EXPECT_EQ(saved.blocks->at(1).sortOrder, 1);
  // Another studio saved on top of the first version: this one's token names the empty script.
  try {
    await(c.screenplay.saveBlocks(document.id, {block("action", "Rain.")}, kThen, screenplayRevisionToken({})));
    // This line is reached when the save did not throw. The message is checked below as well,
    // since a refusal for some other reason would raise the same type of exception.
    FAIL() << "a stale save went through";
  } catch (const RemoteCallException& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("changed elsewhere"), Qt::CaseInsensitive)) << e.message().toStdString();
  }
  // This token is made from the blocks the server answered with, so it matches the two-block
  // script, and the same save that was refused is now accepted.
  EXPECT_NO_THROW(await(c.screenplay.saveBlocks(document.id, {block("action", "Rain.")}, kThen, screenplayRevisionToken(*saved.blocks))));
  // The offline queue replays without a token.
  EXPECT_NO_THROW(await(c.screenplay.saveBlocks(document.id, first, kThen)));

  const ScreenplaySeason season = await(c.screenplay.createSeason(project.id, QStringLiteral("Season One"), 0, kThen));
  await(c.screenplay.createEpisodeDocument(season.id, QStringLiteral("S1E1"), QStringLiteral("Low Water"), 0, kThen));
  const ScreenplayDocument second =
      await(c.screenplay.createEpisodeDocument(season.id, QStringLiteral("S1E2"), QStringLiteral("High Water"), 1, kThen));
  auto board = await(c.screenplay.getSeasonBoard(season.id));
  ASSERT_EQ(board.size(), 2u);
  // Each entry of the board brings its own document, so an episode's script can be reached without
  // a further call.
  EXPECT_EQ(board[1].document->id, second.id);
  // The second episode moves to place 0. The board in hand is a copy, so it is fetched again
  // before the new order is checked.
  await(c.screenplay.moveEpisode(board[1].id, 0, kThen));
  board = await(c.screenplay.getSeasonBoard(season.id));
  // The code travels with the episode and is not renumbered: "S1E2" now stands first.
  EXPECT_EQ(board[0].code, "S1E2");
  await(c.screenplay.deleteSeason(season.id));
  // Deleting the season takes its episodes' scripts along. The lookup then answers an empty
  // optional and does not throw.
  EXPECT_FALSE(await(c.screenplay.getDocument(second.id)).has_value());
}

// The studio finds picture books, comics and scripts only in the current project it loads: they come
// with it, a script without its blocks, a season with its episodes.
TEST_F(VisualCalls, TheCurrentProjectCarriesItsPictureBooksComicsScriptsAndSeasons) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;
  PictureBookDocument story;
  story.projectId = project.id;
  story.title = QStringLiteral("Moss and the Moon");
  story.trimWidthPt = 576;
  story.trimHeightPt = 576;
  story.createdAt = kThen;
  story = await(c.pictureBook.createDocument(story));
  ComicBookDocument comic;
  comic.projectId = project.id;
  comic.title = QStringLiteral("Gull Patrol");
  comic.trimWidthPt = 477;
  comic.trimHeightPt = 738;
  comic.createdAt = kThen;
  comic = await(c.comicBook.createDocument(comic));
  ComicBookSpread spread;
  spread.documentId = comic.id;
  spread.sortOrder = 0;
  spread.createdAt = kThen;
  // The answer is left unassigned on purpose: comic keeps the revision from before this save, and
  // the check below expects the loaded one to be exactly one higher.
  await(c.comicBook.saveDocumentLayout(comic, {spread}));
  const ScreenplayDocument pilot = await(c.screenplay.createDocument(project.id, QStringLiteral("Pier at Dusk"), kThen));
  ScreenplayBlock block;
  block.elementType = QStringLiteral("action");
  block.text = QStringLiteral("Gulls circle the pier.");
  block.createdAt = kThen;
  // A block is stored so that its absence from the loaded project means something; with an empty
  // script the later check on blocks would prove little.
  await(c.screenplay.saveBlocks(pilot.id, {block}, kThen));
  const ScreenplaySeason season = await(c.screenplay.createSeason(project.id, QStringLiteral("Season One"), 0, kThen));
  const ScreenplayDocument episode =
      await(c.screenplay.createEpisodeDocument(season.id, QStringLiteral("S1E1"), QStringLiteral("Low Water"), 0, kThen));

  const auto current = await(c.projects.getAuthorCurrentProject(ada->profile.id));
  ASSERT_TRUE(current.has_value());
  // An absent list is read as an empty one, so a missing part shows up as a wrong size and the
  // test stops before anything is dereferenced.
  ASSERT_EQ(current->books.value_or(std::vector<Book>{}).size(), 1u);
  ASSERT_EQ(current->pictureBookDocuments.value_or(std::vector<PictureBookDocument>{}).size(), 1u);
  EXPECT_EQ(current->pictureBookDocuments->front().id, story.id);
  EXPECT_EQ(current->pictureBookDocuments->front().title, "Moss and the Moon");
  ASSERT_EQ(current->comicBookDocuments.value_or(std::vector<ComicBookDocument>{}).size(), 1u);
  EXPECT_EQ(current->comicBookDocuments->front().title, "Gull Patrol");
  EXPECT_EQ(current->comicBookDocuments->front().revision, comic.revision + 1) << "the saved document, not the first";
  const auto scripts = current->screenplayDocuments.value_or(std::vector<ScreenplayDocument>{});
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].id, pilot.id);
  EXPECT_FALSE(scripts[0].episodeId.has_value());
  EXPECT_FALSE(scripts[0].blocks.has_value()) << "blocks load with the open script";
  EXPECT_EQ(scripts[1].id, episode.id);
  ASSERT_EQ(current->screenplaySeasons.value_or(std::vector<ScreenplaySeason>{}).size(), 1u);
  const auto episodes = current->screenplaySeasons->front().episodes.value_or(std::vector<ScreenplayEpisode>{});
  ASSERT_EQ(episodes.size(), 1u);
  // The script and the season's episode are loaded in separate lists, and this id is what joins
  // them. The standalone pilot above has none.
  EXPECT_EQ(scripts[1].episodeId, episodes.front().id);
  EXPECT_EQ(episodes.front().code, "S1E1");

  // The listing of full projects is a separate call and must bring the comics as well.
  const auto full = await(c.projects.getFullProjectsForAuthor(ada->profile.id));
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full.front().comicBookDocuments.value_or(std::vector<ComicBookDocument>{}).size(), 1u);

  QStringList found;
  // A single letter is searched because each of the four titles contains it. Hits of other kinds,
  // such as the book, may match too and are filtered out.
  for (const SearchResult& hit : await(c.search.search(ada->profile.id, QStringLiteral("a"))))
    if (hit.resultType == u"comicBook" || hit.resultType == u"pictureBook" || hit.resultType == u"screenplayDocument")
      found << hit.resultType + QLatin1Char(' ') + hit.title;
  // Sorting makes the comparison independent of the order in which the search ranks its hits.
  found.sort();
  EXPECT_EQ(found, (QStringList{"comicBook Gull Patrol", "pictureBook Moss and the Moon",
                                "screenplayDocument Low Water", "screenplayDocument Pier at Dusk"}));
}

// A comic counts its saves in a revision number, and a layout save must come from the current one.
// Where the screenplay uses a token made from its content, here the document that is sent carries
// the number itself.
TEST_F(VisualCalls, AComicLayoutSavedFromAnOldRevisionIsRefused) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;
  ComicBookDocument comic;
  comic.projectId = project.id;
  comic.title = QStringLiteral("Gull Patrol");
  comic.trimWidthPt = 477;
  comic.trimHeightPt = 738;
  comic.createdAt = kThen;
  comic = await(c.comicBook.createDocument(comic));
  ComicBookSpread spread;
  spread.documentId = comic.id;
  spread.sortOrder = 0;
  spread.createdAt = kThen;
  // The answer goes into a new variable, so comic still holds the old revision. If that is n, the
  // stored one is now n + 1, and the next save from comic arrives with n.
  const ComicBookDocument saved = await(c.comicBook.saveDocumentLayout(comic, {spread}));
  EXPECT_EQ(saved.revision, comic.revision + 1);
  EXPECT_EQ(await(c.comicBook.getSpreads(comic.id)).size(), 1u);
  try {
    // The stale save carries an empty layout, so if it were applied the stored spread would
    // vanish. The count after the catch would then be 0 and not 1.
    await(c.comicBook.saveDocumentLayout(comic, {}));
    FAIL() << "a stale layout went through";
  } catch (const RemoteCallException& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("changed elsewhere"), Qt::CaseInsensitive));
  }
  EXPECT_EQ(await(c.comicBook.getSpreads(comic.id)).size(), 1u);
}

// A picture book's version is known by the time of its last save: saves coming within one millisecond
// of each other still each leave a version of their own, so a save from the one before is refused and
// the newer layout kept. The saves are made in process, many to a millisecond.
TEST_F(VisualCalls, APictureBookSavedFromAVersionSinceSavedOverIsRefusedHoweverQuicklyTheSavesCome) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  PictureBookDocument book;
  book.projectId = project.id;
  book.title = QStringLiteral("Moss and the Moon");
  book.trimWidthPt = 576;
  book.trimHeightPt = 576;
  book.createdAt = kThen;
  // The document is kept as the JSON the server answered with, so its version goes back in the
  // next save just as it came. The later rounds carry on from here.
  Json latest = toJson(await(ada->client->pictureBook.createDocument(book)));
  const QByteArray authorization = "Bearer " + ada->keys->current()->token.toUtf8();
  PictureBookSpread spread;
  // The local book was not reassigned from the answer, so this relies on the server keeping the id
  // the book was made with.
  spread.documentId = book.id;
  spread.sortOrder = 0;
  spread.createdAt = kThen;
  // The request is put together by hand and sent straight to the server, so a test can pair any
  // version with any layout and read the plain status.
  const auto save = [&](const Json& version, Json spreads) {
    const Json args{{"document", version}, {"spreads", std::move(spreads)}, {"method", "saveDocumentLayout"}};
    return server.call(QStringLiteral("pictureBook"), dumpJson(args), authorization);
  };
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    // Two saves one after the other, the second on the first's version; then one on the first's again.
    const auto first = save(latest, Json::array());
    ASSERT_EQ(first.status, 200);
    // This save stands on the version just answered by the first one and stores one spread, while
    // the first stored none. The two layouts can therefore be told apart by their count.
    const auto second = save(parseJson(first.body), Json::array({toJson(spread)}));
    ASSERT_EQ(second.status, 200);
    latest = parseJson(second.body);
    // The next round sends this document beside a separate list of spreads, so the layout is
    // dropped from it and the list alone says what to store.
    latest.erase("spreads");
    const auto stale = save(parseJson(first.body), Json::array());
    ASSERT_EQ(stale.status, 400) << "a save from an old version went through";
    EXPECT_TRUE(stale.body.contains("changed elsewhere"));
    // Each round's first save empties the layout, so the one spread found here comes from this
    // round's second save. Had the stale save been applied, there would be none.
    ASSERT_EQ(await(ada->client->pictureBook.getSpreads(book.id)).size(), 1u) << "the newer layout was kept";
  }
}

// An illustration a comic or picture book of the project still shows is kept, and the refusal names the
// book; once no stored layout shows it, it goes.
TEST_F(VisualCalls, AnIllustrationABookStillShowsIsNotDeleted) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;
  // The three uploads have identical bytes and differ in name alone, yet each must become an asset
  // with its own id. The counts below rely on that.
  const auto upload = [&](const char* name) {
    return await(c.fileUpload.uploadPictureBookIllustration(pngBytes(Qt::darkCyan), QString::fromLatin1(name), project.id));
  };
  const IllustrationAsset gull = upload("gull.png"), lamp = upload("lamp.png"), spare = upload("spare.png");

  ComicBookDocument comic;
  comic.projectId = project.id;
  comic.title = QStringLiteral("Gull Patrol");
  comic.trimWidthPt = 477;
  comic.trimHeightPt = 738;
  comic.createdAt = kThen;
  comic = await(c.comicBook.createDocument(comic));
  ComicBookSpread spread;
  spread.documentId = comic.id;
  spread.sortOrder = 0;
  spread.createdAt = kThen;
  ComicBookPage page;
  // The ids exist before anything is sent, so spread, page and element can be linked locally and
  // saved in a single call.
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.createdAt = kThen;
  ComicElement art;
  art.pageId = page.id;
  art.type = QStringLiteral("artwork");
  art.geometryJson = QStringLiteral(R"({"x":0,"y":0,"width":1,"height":1,"rotationDegrees":0})");
  // The asset id inside this payload text is the one thing tying the comic to the gull, so finding
  // out whether a picture is in use means reading the payloads.
  art.payloadJson = QStringLiteral(R"({"assetId":"%1"})").arg(gull.id.toString());
  art.createdAt = kThen;
  // A frame whose payload no longer reads does not hold anything back.
  ComicElement unreadable = art;
  unreadable.id = Uuid::mint();
  unreadable.payloadJson = QStringLiteral("[not json");
  page.elements = std::vector<ComicElement>{art};
  // Pages and elements are stored by copy. A later change to page does not reach spread until it
  // is assigned again, which is why both steps are repeated further down.
  spread.pages = std::vector<ComicBookPage>{page};
  // The comic is replaced by the answer because its layout is saved once more below, and that save
  // needs the current revision. The picture book is saved a single time and can skip this.
  comic = await(c.comicBook.saveDocumentLayout(comic, {spread}));

  PictureBookDocument book;
  book.projectId = project.id;
  book.title = QStringLiteral("Moss and the Lamp");
  book.trimWidthPt = 576;
  book.trimHeightPt = 576;
  book.createdAt = kThen;
  book = await(c.pictureBook.createDocument(book));
  PictureBookSpread bookSpread;
  bookSpread.documentId = book.id;
  bookSpread.sortOrder = 0;
  bookSpread.createdAt = kThen;
  PictureBookPage bookPage;
  bookPage.spreadId = bookSpread.id;
  bookPage.sortOrder = 0;
  bookPage.createdAt = kThen;
  PictureBookPageElement image;
  image.pageId = bookPage.id;
  image.type = QStringLiteral("image");
  image.geometryJson = art.geometryJson;
  image.payloadJson = QStringLiteral(R"({"assetId":"%1"})").arg(lamp.id.toString());
  image.createdAt = kThen;
  bookPage.elements = std::vector<PictureBookPageElement>{image};
  bookSpread.pages = std::vector<PictureBookPage>{bookPage};
  await(c.pictureBook.saveDocumentLayout(book, {bookSpread}));

  // The whole message is compared, quotation marks included, because it has to name the book that
  // holds the picture: one case is held by a comic, the other by a picture book.
  const struct {
    IllustrationAsset asset;
    const char* refusal;
  } shown[] = {{gull, "Bad request: Used by \u201CGull Patrol\u201D"},
                {lamp, "Bad request: Used by \u201CMoss and the Lamp\u201D"}};
  for (const auto& each : shown) {
    SCOPED_TRACE(each.asset.originalFileName.toStdString());
    try {
      await(c.pictureBook.deleteAsset(each.asset.id));
      // This records a failure without leaving the test, so the second picture is still tried if
      // the first one was wrongly deleted.
      ADD_FAILURE() << "an illustration in use was deleted";
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(each.refusal));
    }
  }
  EXPECT_TRUE(await(c.pictureBook.deleteAsset(spare.id)));
  // Three were uploaded and the unused one is gone. The two that remain show that the refused
  // deletes removed nothing.
  EXPECT_EQ(await(c.pictureBook.getAssetsForProject(project.id)).size(), 2u);

  // The comic's pages let the gull go (keeping a frame that cannot be read): now it can be deleted.
  page.elements = std::vector<ComicElement>{unreadable};
  spread.pages = std::vector<ComicBookPage>{page};
  await(c.comicBook.saveDocumentLayout(comic, {spread}));
  EXPECT_TRUE(await(c.pictureBook.deleteAsset(gull.id)));
  std::vector<IllustrationAsset> left = await(c.pictureBook.getAssetsForProject(project.id));
  ASSERT_EQ(left.size(), 1u);
  // The lamp is still shown by the picture book, so letting go of the gull must not have touched
  // it.
  EXPECT_EQ(left[0].id, lamp.id);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

using namespace qv;

class Uploads : public LocalServerTest {
 protected:
  // Fetches an address with a plain GET, without the studio's client or its authorization, and
  // answers the status with the body. When no HTTP answer arrives the status attribute is empty
  // and reads as 0, so it cannot pass for a 200 or a 404.
  std::pair<int, QByteArray> get(const QString& url) {
    QNetworkAccessManager network;
    // The reply is declared after the manager and so is destroyed before it, while the manager
    // that made it still exists.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  }
};

TEST_F(Uploads, AnUploadIsServedAtTheAddressItAnswersAndNothingElseIs) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Width and height differ, so that mixing them up would show in the pixel sizes checked below.
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");

  // The file name tries to climb out of its folder. The address in the answer must still lie under
  // uploads/, whatever the name says.
  const QString url = await(ada->client->fileUpload.uploadAvatar(png, QStringLiteral("../../me.png")));
  ASSERT_TRUE(url.startsWith(server.apiUrl().toString() + QStringLiteral("uploads/")));
  // The body is compared byte for byte, so the avatar has to be served as it was sent and not
  // encoded anew.
  EXPECT_EQ(get(url), std::make_pair(200, png));
  // %2F is an encoded slash, so the path decodes to one that climbs two folders up. It must be
  // answered like a missing file.
  EXPECT_EQ(get(server.apiUrl().toString() + QStringLiteral("uploads/..%2F..%2Fserver.sqlite")).first, 404);
  EXPECT_EQ(get(server.apiUrl().toString() + QStringLiteral("projects")).first, 404);

  const Project project = projectWithBook(*ada);
  const IllustrationAsset asset =
      await(ada->client->fileUpload.uploadPictureBookIllustration(png, QStringLiteral("harbour.png"), project.id));
  // The call passes no dimensions, so 3 and 2 have to be read from the picture itself.
  EXPECT_EQ(asset.pixelWidth, 3);
  EXPECT_EQ(asset.pixelHeight, 2);
  EXPECT_EQ(await(ada->client->pictureBook.getAssetsForProject(project.id)).size(), 1u);
  // The name ends in .png but the bytes are no picture, so the content and not the extension has
  // to decide.
  EXPECT_THROW(await(ada->client->fileUpload.uploadPictureBookIllustration(QByteArray("not a picture"),
                                                                           QStringLiteral("x.png"), project.id)),
               RemoteCallException);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

using namespace qv;

// A single script is the subject of three things: a progress count taken from its blocks, a review
// thread and a chain of revisions. The reviews and revisions find it through the same target
// record, so a change to how targets are matched affects both.
TEST_F(VisualCalls, ProgressCountsTheScriptAndReviewThreadsAndRevisionsFollowTheirTarget) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  Client& c = *ada->client;
  const ScreenplayDocument script = await(c.screenplay.createDocument(project.id, QStringLiteral("Pier"), kThen));
  ScreenplayBlock action;
  action.elementType = QStringLiteral("action");
  action.text = QStringLiteral("Gulls wheel over the ferry's wake.");
  action.sortOrder = 0;
  action.createdAt = kThen;
  await(c.screenplay.saveBlocks(script.id, {action}, kThen));
  const auto progress = await(c.creativeProgress.updateCreativeProgressTargets(CreativeDocumentType::screenplay, script.id,
                                                                               1000, std::nullopt, CreativeUnitKind::pages));
  // The six words are Gulls, wheel, over, the, ferry's and wake: the apostrophe does not split a
  // word and the full stop adds none.
  EXPECT_EQ(progress.wordCount, 6);
  EXPECT_EQ(progress.wordTarget, 1000);
  EXPECT_EQ(await(c.creativeProgress.getCreativeProgress(CreativeDocumentType::screenplay, script.id)).wordTarget, 1000);

  CreativeTarget target;
  target.projectId = project.id;
  target.assetType = CreativeAssetType::screenplay;
  target.assetId = script.id;
  // The node type is the document, so the thread concerns the whole script and no single block is
  // named.
  target.nodeType = CreativeNodeType::document;
  CreativeReviewThread draft;
  draft.target = target;
  draft.authorProfileId = ada->profile.id;
  draft.body = QStringLiteral("Open on the gulls?");
  draft.createdAt = kThen;
  const CreativeReviewThread thread = await(c.creativeReview.createThread(draft));
  // The draft sets no pen name; it is filled in on the way back from the author's profile.
  EXPECT_EQ(thread.authorPenName, "ada");
  EXPECT_EQ(await(c.creativeReview.reply(thread.id, QStringLiteral("Yes."))).parentId, thread.id);
  EXPECT_TRUE(await(c.creativeReview.resolve(thread.id, true)).resolvedAt.has_value());
  // The thread and its reply are counted side by side, as with scene comments, and a resolved
  // thread stays on the list.
  EXPECT_EQ(await(c.creativeReview.listThreads(target)).size(), 2u);

  const CreativeRevision first = await(c.creativeReview.createRevision(target, QStringLiteral("Manual snapshot"), QStringLiteral("[]")));
  EXPECT_TRUE(first.digest.startsWith(QStringLiteral("sha256:")));
  const CreativeRevision second = await(c.creativeReview.createRevision(target, QStringLiteral("Later"), QStringLiteral("[1]")));
  // The caller passes no parent. The server links a new revision to the latest one of the same
  // target, so the order of the two calls matters.
  EXPECT_EQ(second.parentId, first.id);
  const auto revisions = await(c.creativeReview.listRevisions(target));
  ASSERT_EQ(revisions.size(), 2u);
  // Revisions are listed newest first, which puts the second one in front.
  EXPECT_EQ(revisions.front().id, second.id);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

using namespace qv;

// Nothing is prepared here either, because which author signs up first is part of what the test is
// about.
class CommunityCalls : public LocalServerTest {};

// Two authors take part: the first to sign up reviews what is posted, the second comments and
// votes. Posts and comments have to be approved before the listing below can show and count them.
TEST_F(CommunityCalls, BlogsAndTheBoardWorkOnceTheFirstAuthorApproves) {
  // This sign-up has to come first: being the first author is what lets ada approve posts and
  // comments below, so swapping the two lines would break the test.
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const Blog blog = await(ada->client->blog.createBlog(ada->profile.id, QStringLiteral("Notes from Vennick Pier!"), std::nullopt));
  // The name is lower-cased, its spaces become hyphens and the exclamation mark is dropped.
  EXPECT_EQ(blog.slug, "notes-from-vennick-pier");
  const BlogPost draft = await(ada->client->blog.createPost(blog.id, {QStringLiteral("craft")}));
  // No title is passed when the post is created, so it starts with this default one.
  EXPECT_EQ(draft.title, "Untitled Post");
  EXPECT_EQ(await(ada->client->blog.publishPost(draft.id)).status, BlogPostStatus::published);
  EXPECT_THROW(await(wren->client->blog.publishPost(draft.id)), RemoteCallException);

  const DiscussionPost post = await(ada->client->discussion.createPost(ada->profile.id, QStringLiteral("Tide tables?"),
                                                                       QStringLiteral("Where do you find them?"), {QStringLiteral("research")}));
  // Even the moderator's own post starts as pending and has to be approved like the others.
  EXPECT_EQ(post.status, DiscussionStatus::pending);
  await(ada->client->discussion.approvePost(post.id, ada->profile.id));
  const DiscussionComment comment =
      await(wren->client->discussion.createComment(wren->profile.id, post.id, QStringLiteral("The harbour office.")));
  await(ada->client->discussion.approveComment(comment.id, ada->profile.id));
  await(wren->client->discussion.votePost(wren->profile.id, post.id, 1));
  await(wren->client->discussion.votePost(wren->profile.id, post.id, 1));  // one vote per author
  const auto posts = await(wren->client->discussion.getPosts(QStringLiteral("research"), std::nullopt));
  ASSERT_EQ(posts.size(), 1u);
  // The two equal votes above must count as one, so the total is 1 and not 2.
  EXPECT_EQ(posts.front().upvotes, 1);
  EXPECT_EQ(posts.front().commentCount, 1);
  EXPECT_EQ(await(ada->client->discussion.getComments(post.id)).size(), 1u);
  // Only moderators review, and someone voting as another author is refused.
  EXPECT_THROW(await(wren->client->discussion.getPendingPosts(wren->profile.id)), RemoteCallException);
  // The profile id belongs to ada but the session is wren's, and the vote must be judged by the
  // session.
  EXPECT_THROW(await(wren->client->discussion.votePost(ada->profile.id, post.id, -1)), RemoteCallException);
}

}  // namespace
}  // namespace qvtest
