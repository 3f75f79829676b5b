// The manuscript tree through the studio's own client: what an author does first, with the orders,
// counts and cascades the tree keeps.

#include "tests/server/server_fixture.h"

#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/update_project_request.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/author_word_goal.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <set>

namespace qvtest {
namespace {

using namespace qv;

// Renders chapters as one comparable string each, so a single equality check covers chapter order,
// numbers, titles and scene order. Chapter 2 with one scene becomes "2:Low Tide[1.Scene 1]". A
// chapter whose scene list is absent and one whose list is empty both end in "[]", so a test that
// must tell them apart has to look at the optional itself.
QStringList titles(const std::vector<Chapter>& chapters) {
  QStringList out;
  for (const Chapter& c : chapters) {
    QStringList scenes;
    for (const Scene& s : c.scenes.value_or(std::vector<Scene>{})) scenes << QStringLiteral("%1.%2").arg(s.sceneNumber).arg(s.title);
    // The title and the joined scenes go in through one two-string arg call, which fills both
    // places in a single pass. Chained calls would let a "%3" inside a title be taken for a
    // placeholder.
    out << QStringLiteral("%1:%2[%3]").arg(c.chapterNumber).arg(c.title, scenes.join(u' '));
  }
  return out;
}

// The parameter the whole suite runs over: where the server under test keeps its database.
enum class Kept { inMemory, inAFile };

// A folder made before the server that keeps its database there.
struct DataFolder {
  // QTemporaryDir removes the folder when it is destroyed. As a member of the first base class it
  // goes after the server fixture, so the database file is not taken away from under a running
  // server.
  QTemporaryDir folder;
};

server::LocalServerOptions optionsFor(Kept kept, const QTemporaryDir& folder) {
  server::LocalServerOptions options = memoryServerOptions();
  // For inMemory the options stay as memoryServerOptions gave them, and the folder is left unused.
  if (kept == Kept::inAFile) options.databasePath = folder.filePath(QStringLiteral("studio.sqlite"));
  return options;
}

// In a file, the calls that only read run on a connection of their own, and a write is answered once its
// commit is on disk; every case holds for both.
class ManuscriptCalls : private DataFolder, public LocalServerTest, public ::testing::WithParamInterface<Kept> {
 protected:
  // Bases are built in the order they are listed, so DataFolder's folder exists by the time
  // optionsFor reads its path here. Listing LocalServerTest first would hand it a folder not yet
  // constructed. GetParam is static, so it may be called before the WithParamInterface base is
  // built.
  ManuscriptCalls() : LocalServerTest(optionsFor(GetParam(), folder)) {}

  // A new project's draft and the scenes of its one chapter: the first one and `more` added to it.
  struct Scenes {
    // A copy taken before the scenes in `more` are created, so its chapter lists the first scene
    // only. Use ids to reach the others.
    Draft draft;
    // The chapter's own first scene is at 0, and the names in `more` follow from 1 in the order
    // given.
    std::vector<Uuid> ids;
  };
  Scenes scenesOfANewBook(StudioSession& s, const QStringList& more) {
    const Project project = projectWithBook(s);
    Scenes out{project.books->front().drafts->front(), {}};
    out.ids.push_back(out.draft.chapters->front().scenes->front().id);
    for (const QString& name : more) {
      NewSceneRequest scene;
      scene.chapterId = out.draft.chapters->front().id;
      scene.name = name;
      out.ids.push_back(await(s.client->projects.createScene(scene))->id);
    }
    return out;
  }
};

TEST_P(ManuscriptCalls, ANewBookIsReadyToWriteAndTheTextComesBackWithItsCounts) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  ASSERT_EQ(project.books->size(), 1u);
  const Draft& draft = project.books->front().drafts->front();
  EXPECT_TRUE(draft.isActive);
  ASSERT_EQ(titles(*draft.chapters), QStringList{QStringLiteral("1:Chapter 1[1.Scene 1]")});
  const Scene scene = draft.chapters->front().scenes->front();

  // A scene that was never saved answers with no value, not with an empty text.
  EXPECT_FALSE(await(ada->client->projects.getSceneContent(scene.id)).has_value());
  const QString text = QStringLiteral(R"([{"insert":"The ferry left at dawn.\n"}])");
  // The three numbers are the word count, the change in words and the character count. The
  // sentence has 5 words, all of them new, and 24 characters with its line break.
  const auto savedAt = await(ada->client->projects.saveSceneContent(scene.id, text, 5, 5, 24));
  ASSERT_TRUE(savedAt.has_value());
  EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id)), text);
  const auto stamp = await(ada->client->projects.getSceneLastUpdated(scene.id));
  ASSERT_TRUE(stamp.has_value());
  // The save's answer and the later question must name the same moment. The stamp comes back as
  // text, so it is parsed before the two are compared.
  EXPECT_EQ(Timestamp::parseIso(*stamp), *savedAt);

  // Words roll up into the chapter, the draft, the project and the day's goal.
  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(draft.id));
  EXPECT_EQ(chapters.front().wordCount, 5);
  EXPECT_EQ(await(ada->client->projects.getDraftsForBook(project.books->front().id)).front().wordCount, 5);
  EXPECT_EQ(await(ada->client->projects.getProjectWordCount(project.id)).first, 5);
  // The scene now has 9 words, 4 more than before. The day's goal must read 5 + 4 = 9; adding the
  // full count of each save would give 5 + 9 = 14.
  await(ada->client->projects.saveSceneContent(scene.id, text, 9, 4, 40));
  const auto goal = await(ada->client->projects.getTodaysWordGoal(ada->profile.id));
  ASSERT_TRUE(goal.has_value());
  EXPECT_EQ(goal->currentWordCount, 9);

  // The tree goes out exactly as the record codec writes a project.
  NewChapterRequest more;
  // The second chapter and the part are there to give the tree more than one chapter and a filled
  // part list before its bytes are compared.
  more.draftId = draft.id;
  more.title = QStringLiteral("Low Tide");
  await(ada->client->projects.createChapter(more));
  await(ada->client->bookPart.createPart(draft.id, QStringLiteral("Part One")));
  const QByteArray body = QByteArrayLiteral(R"({"profileId":")") + ada->profile.id.toString().toUtf8() +
                          QByteArrayLiteral(R"(","method":"getAuthorCurrentProject"})");
  // Sent as a raw request with the session's own token, because the client would decode the answer
  // and the bytes themselves are what is checked.
  const auto reply = server.call(QStringLiteral("projects"), body, "Bearer " + ada->keys->current()->token.toUtf8());
  ASSERT_EQ(reply.status, 200);
  // Decoding the reply to a Project and writing it again must give the same bytes. A field the
  // codec does not know, a missing one or a different spelling of a value would show up here.
  EXPECT_EQ(reply.body, dumpJson(toJson(fromJson<Project>(parseJson(reply.body)))));
}

// An author who has written for many days has a goal record for each: the day's goal is today's only,
// and a save counts toward it alone, however many days came before.
TEST_P(ManuscriptCalls, ASaveCountsTowardTodaysGoalAloneAfterManyDaysOfGoals) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Scene scene = project.books->front().drafts->front().chapters->front().scenes->front();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  constexpr qint64 kDay = 24ll * 60 * 60 * 1000;
  // The older goals are put straight into the store so that they can bear past dates, all in one
  // transaction that has to be committed before the client's calls look for them.
  server.store().begin();
  // The nearest record is exactly 24 hours old, the closest case to being mistaken for today's; 30
  // and 400 days stand for a longer history.
  for (const qint64 daysAgo : {400, 30, 1}) {
    AuthorWordGoal day;
    day.authorId = ada->profile.id;
    day.currentWordCount = 700;
    day.createdAt = day.updatedAt = Timestamp::fromMillis(now - daysAgo * kDay);
    server::StoredRecord row;
    row.kind = QStringLiteral("AuthorWordGoal");
    row.id = day.id.toString();
    row.parent = row.owner = ada->profile.id.toString();
    // The sort value repeats the creation time in milliseconds, so the row's place in the order
    // agrees with the date inside its body.
    row.sort = day.createdAt->millis();
    row.body = QString::fromUtf8(dumpJson(toJson(day)));
    server.store().put(row);
  }
  server.store().commit();
  // Three goals exist, yet none is today's, so the answer is empty until the first save of the
  // day.
  EXPECT_FALSE(await(ada->client->projects.getTodaysWordGoal(ada->profile.id)).has_value());

  await(ada->client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Gulls over the quay.\n"}])"), 4, 4, 20));
  await(ada->client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Gulls over the quay, loud.\n"}])"), 5, 1, 26));
  const auto today = await(ada->client->projects.getTodaysWordGoal(ada->profile.id));
  ASSERT_TRUE(today.has_value());
  // The two saves report changes of 4 and 1, which makes 5. Had a save landed on an older record,
  // the count would be above 700.
  EXPECT_EQ(today->currentWordCount, 5);
  const auto history = await(ada->client->projects.getWordGoalHistory(ada->profile.id));
  // Three seeded days and one record for today: the second save adds to the record the first one
  // made and starts no other.
  ASSERT_EQ(history.size(), 4u);
  for (const AuthorWordGoal& day : history) {
    if (day.id != today->id) {
      EXPECT_EQ(day.currentWordCount, 700) << "an earlier day keeps its count";
    }
  }
}

// A draft's chapters go out as their stored text with the scenes appended: the text must be the record
// codec's own, the counts must follow every save, and a stored chapter that holds a scene list already
// must get it replaced, never a second one.
// Studios' calls overlap: one writes scene after scene while another reads and writes a scene of its own.
// A read begun after a save was answered finds that save, whichever connection serves it, no read ever
// finds a text never saved, and saves that come while another is on its way to the disk all count.
TEST_P(ManuscriptCalls, AReadAfterAnAnsweredSaveFindsItWhileOtherCallsOverlap) {
  // One account with three sessions, so that the writing, the checking and the browsing go through
  // separate clients on the same book.
  auto writer = signUp(QStringLiteral("ada@example.test"));
  auto checker = signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  auto browser = signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  const Scenes book = scenesOfANewBook(*writer, {QStringLiteral("The Quay"), QStringLiteral("The Harbour Wall")});
  const Draft& draft = book.draft;
  const Uuid first = book.ids[0], second = book.ids[1], third = book.ids[2];

  // What the two studios' calls share, held by both coroutines.
  struct Overlap {
    QStringList mismatches;
    // Texts whose save has been answered. A reader may also meet older ones of these, since a read
    // can be overtaken by the next save.
    std::set<QString> saved;
    QString onItsWay;  // committed perhaps, but not answered yet
    bool writing = true;
    // Counts finished rounds of the browsing studio, so that the test can show there was
    // overlapping work at all.
    int browsed = 0;
  };
  const auto overlap = std::make_shared<Overlap>();
  // The coroutine takes what it needs as parameters and captures nothing: parameters are copied
  // into the coroutine's frame, while captures would stay in the lambda object. The shared pointer
  // keeps Overlap alive for as long as the coroutine runs.
  auto write = [](std::shared_ptr<Overlap> o, Client* writes, Client* checks, Uuid first, Uuid second) -> QCoro::Task<> {
    const auto textOf = [](int i) { return QStringLiteral(R"([{"insert":"Tide %1\n"}])").arg(i); };
    for (int i = 0; i < 30; ++i) {
      const Uuid scene = i % 2 ? second : first;
      // Must be set before the save goes out. The browsing studio can read the new text after its
      // commit but before the writer has its answer, and would otherwise report it as never saved.
      // The previous text is already in `saved` by now, so replacing it here loses nothing.
      o->onItsWay = textOf(i);
      co_await writes->projects.saveSceneContent(scene, textOf(i), 2, 1, 8);
      o->saved.insert(textOf(i));
      // Read through the other client, after the answer to the save: the text found must be this
      // one, not the scene's previous text.
      const auto seen = co_await checks->projects.getSceneContent(scene);
      if (seen != textOf(i)) o->mismatches << QStringLiteral("save %1 read back as %2").arg(i).arg(seen.value_or(QStringLiteral("nothing")));
    }
    o->writing = false;
  };
  auto browse = [](std::shared_ptr<Overlap> o, Client* browses, Uuid draftId, Uuid first, Uuid third) -> QCoro::Task<> {
    while (o->writing) {
      const auto chapters = co_await browses->projects.getChaptersAndScenesForDraft(draftId);
      // Saving text never adds or removes a scene, so the tree must show one chapter with three
      // scenes at whatever moment it is read.
      if (chapters.size() != 1 || chapters.front().scenes->size() != 3) o->mismatches << QStringLiteral("the tree changed shape");
      const auto text = co_await browses->projects.getSceneContent(first);
      // Three outcomes are right: no text yet, a text already answered, or the one on its way.
      // Anything else was never saved by the writer.
      if (text && !o->saved.count(*text) && *text != o->onItsWay) o->mismatches << QStringLiteral("read an unsaved ") + *text;
      // The browsing studio writes too, to a scene the writer never touches. Its saves compete
      // with the writer's without disturbing the texts compared above.
      co_await browses->projects.saveSceneContent(third, QStringLiteral(R"([{"insert":"Gulls\n"}])"), 3, 1, 6);
      ++o->browsed;
    }
  };
  // A QCoro task starts running when it is called, so browsing is already under way when the
  // writer begins on the next line.
  auto browsing = browse(overlap, browser->client.get(), draft.id, first, third);
  await(write(overlap, writer->client.get(), checker->client.get(), first, second), std::chrono::seconds(60));
  // The browsing loop looks at `writing` only at the top of a round, so it may still have calls to
  // finish after the writer is done.
  ASSERT_TRUE(pumpUntil([&] { return browsing.isReady(); }, std::chrono::seconds(20)));
  EXPECT_EQ(overlap->mismatches, QStringList{});
  EXPECT_GT(overlap->browsed, 0);
  // Every scene's last count, summed once.
  EXPECT_EQ(await(checker->client->projects.getChaptersAndScenesForDraft(draft.id)).front().wordCount, 7);
}

// Calls that come while a save is on its way to the disk wait and then share one commit; each of them
// still succeeds or fails alone, and a failed one leaves nothing of what it began to write.
TEST_P(ManuscriptCalls, CallsThatWaitForACommitShareTheNextOneAndFailAlone) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Scenes book = scenesOfANewBook(*ada, {QStringLiteral("The Quay")});
  const Draft& draft = book.draft;
  const Uuid first = book.ids[0], second = book.ids[1];

  const QByteArray signedIn = "Bearer " + ada->keys->current()->token.toUtf8();
  // Builds the request body by hand so that the word count can be left out, which makes the server
  // refuse the call.
  const auto save = [](const Uuid& scene, const char* text, std::optional<int> words) {
    Json args = Json::object();
    args["method"] = "saveSceneContent";
    args["sceneId"] = scene.toString().toStdString();
    args["content"] = text;
    if (words) args["wordCount"] = *words;
    args["wordCountDiff"] = 1;
    args["characterCount"] = 12;
    return dumpJson(args);
  };
  // One request together with the HTTP status it must get.
  struct Sent {
    QByteArray body, authorization;
    int status;
  };
  const std::vector<Sent> calls{
      {save(first, "One", 3), signedIn, 200},
      // Fails after its text is written: no count.
      {save(first, "Two", std::nullopt), signedIn, 400},
      {save(second, "Three", 5), signedIn, 200},
      {save(second, "Four", 8), "Bearer not-a-token", 401},
  };
  // Zero means not answered yet. The list has its full size before the first call, since the
  // callbacks write into it by reference as the replies arrive.
  std::vector<int> statuses(calls.size(), 0);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The calls go out one after another without waiting for a reply, so the later ones can arrive
    // while the first is still being committed.
    server.callThen(QStringLiteral("projects"), calls[i].body, calls[i].authorization,
                    [&statuses, i](server::HttpReply reply) { statuses[i] = reply.status; });
  }
  ASSERT_TRUE(pumpUntil([&] { return std::count(statuses.begin(), statuses.end(), 0) == 0; }));
  std::vector<int> expected;
  for (const Sent& c : calls) expected.push_back(c.status);
  EXPECT_EQ(statuses, expected);
  // "Two" was aimed at the same scene and refused, so its text must be gone and the answered "One"
  // must still stand, although neighbouring calls succeeded.
  EXPECT_EQ(await(ada->client->projects.getSceneContent(first)), QStringLiteral("One"));
  EXPECT_EQ(await(ada->client->projects.getSceneContent(second)), QStringLiteral("Three"));
  // Only the two accepted saves count: 3 + 5 = 8. Had "Four" been let through with its 8 words,
  // the sum would be 11.
  EXPECT_EQ(await(ada->client->projects.getChaptersAndScenesForDraft(draft.id)).front().wordCount, 8);
}

// Studios of three authors at once, three of each author's on one chapter: every save and every new scene
// that was answered is what the database holds afterwards, the chapter's count
// is the sum of its scenes' last counts, and no call fails. A save is read back at once by another of the
// author's studios.
TEST_P(ManuscriptCalls, ManyStudiosAtOnceKeepEveryAnsweredWrite) {
  constexpr int kStudiosEach = 3;
  constexpr int kRounds = 24;
  struct Studio {
    std::unique_ptr<StudioSession> session;
    Draft draft;
    Uuid scene;  // written by this studio alone
    // Set only after the save was answered, as is lastWords, so the two describe what the database
    // has to hold at the end.
    QString lastText;
    qint64 lastWords = 0;
    std::vector<std::pair<Uuid, QString>> made;
    bool done = false;
  };
  std::vector<Studio> studios;
  for (const QString& name : {QStringLiteral("wren"), QStringLiteral("ottoline"), QStringLiteral("perrin")}) {
    const QString email = name + QStringLiteral("@example.test");
    auto first = signUp(email);
    const Scenes book = scenesOfANewBook(*first, {});
    for (int k = 0; k < kStudiosEach; ++k) {
      // The author's first studio keeps the session from signing up; the other two sign in to the
      // same account. All three get a copy of the same draft and so work on one chapter.
      Studio studio{k == 0 ? std::move(first) : signIn(email, QStringLiteral("Quiet#Harbour7")), book.draft, {}, {}, 0, {}, false};
      NewSceneRequest own;
      own.chapterId = book.draft.chapters->front().id;
      own.name = QStringLiteral("Studio %1").arg(studios.size());
      studio.scene = await(studio.session->client->projects.createScene(own))->id;
      studios.push_back(std::move(studio));
    }
  }

  // What the running studios share, kept alive by each of them; the list stays as it is while they run.
  struct Shared {
    std::vector<Studio> studios;
    QStringList failures;
  };
  auto shared = std::make_shared<Shared>();
  shared->studios = std::move(studios);
  // Each studio is named by its index into the shared list. The references taken inside stay in
  // use across every co_await, which is why the list must not grow or be moved while a studio
  // runs.
  auto run = [](std::shared_ptr<Shared> shared, int index) -> QCoro::Task<> {
    std::vector<Studio>& studios = shared->studios;
    QStringList& failures = shared->failures;
    Studio& studio = studios[std::size_t(index)];
    EndpointProjects& projects = studio.session->client->projects;
    for (int round = 0; round < kRounds; ++round) {
      // A failed call is noted and the studio goes on to its next round. An exception leaving the
      // coroutine would keep `done` false and let the test wait out its whole limit.
      try {
        const QString text = QStringLiteral(R"([{"insert":"Studio %1, round %2\n"}])").arg(index).arg(round);
        co_await projects.saveSceneContent(studio.scene, text, round + 1, 1, 20);
        studio.lastText = text;
        studio.lastWords = round + 1;
        // Read back by another studio of the same author, on connections of its own.
        const std::size_t sibling = std::size_t(index - index % kStudiosEach + (index + 1) % kStudiosEach);
        const auto back = co_await studios[sibling].session->client->projects.getSceneContent(studio.scene);
        if (back != text) failures << QStringLiteral("studio %1 read round %2 back as %3").arg(index).arg(round).arg(back.value_or(QStringLiteral("nothing")));
        // True in rounds 1, 5, 9, 13, 17 and 21: six new scenes per studio, the kRounds / 4
        // expected below. That equality needs kRounds to be a multiple of 4.
        if (round % 4 == 1) {
          NewSceneRequest scene;
          scene.chapterId = studio.draft.chapters->front().id;
          scene.name = QStringLiteral("Studio %1, scene %2").arg(index).arg(round);
          const auto made = co_await projects.createScene(scene);
          if (made) studio.made.emplace_back(made->id, scene.name);
        }
        if (round % 3 == 2) {
          const auto chapters = co_await projects.getChaptersAndScenesForDraft(studio.draft.id);
          // Only the number of chapters is fixed here; the scene list may grow at any moment
          // because the sibling studios add to it.
          if (chapters.size() != 1) failures << QStringLiteral("studio %1 saw %2 chapters").arg(index).arg(chapters.size());
        }
      } catch (const std::exception& e) {
        failures << QStringLiteral("studio %1, round %2: %3").arg(index).arg(round).arg(QString::fromUtf8(e.what()));
      }
    }
    studio.done = true;
  };
  std::vector<QCoro::Task<>> running;
  for (std::size_t i = 0; i < shared->studios.size(); ++i) running.push_back(run(shared, int(i)));
  ASSERT_TRUE(pumpUntil([&] {
    return std::all_of(shared->studios.begin(), shared->studios.end(), [](const Studio& s) { return s.done; });
  }, std::chrono::seconds(120)));
  EXPECT_EQ(shared->failures, QStringList{});
  // The list can be moved back now that each studio has set `done`, its last use of the references
  // it held.
  studios = std::move(shared->studios);

  // Lets the store finish what it still has to do, one step per call until it reports nothing
  // left, before the test looks at it directly.
  while (server.store().settle()) {
  }
  EXPECT_EQ(server.store().integrityCheck(), QStringLiteral("ok"));
  for (std::size_t i = 0; i < studios.size(); ++i) {
    SCOPED_TRACE("studio " + std::to_string(i));
    const Studio& studio = studios[i];
    // Asked of the store itself, so the check does not lean on the client calls that the studios
    // used.
    const auto stored = server.store().sceneText(studio.scene.toString());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->content, studio.lastText);
    EXPECT_EQ(studio.made.size(), std::size_t(kRounds / 4));
    for (const auto& [id, name] : studio.made) {
      const auto row = server.store().record(QStringLiteral("Scene"), id.toString());
      ASSERT_TRUE(row.has_value()) << name.toStdString();
      EXPECT_EQ(row->json().value("title", std::string()), name.toStdString());
    }
  }
  // Each author's chapter: every scene its studios made, and the sum of the counts they last saved.
  for (std::size_t first = 0; first < studios.size(); first += kStudiosEach) {
    const auto chapters = await(studios[first].session->client->projects.getChaptersAndScenesForDraft(studios[first].draft.id));
    ASSERT_EQ(chapters.size(), 1u);
    qint64 words = 0;
    std::size_t scenes = 1;  // the book's first scene
    for (std::size_t i = first; i < first + kStudiosEach; ++i) {
      words += studios[i].lastWords;
      // Each studio has its own scene and six made ones. With the book's first scene that is 1 + 3
      // * 7 = 22 scenes, and the words are 3 * 24 = 72, since the made scenes never got a text.
      scenes += 1 + studios[i].made.size();
    }
    EXPECT_EQ(chapters.front().scenes->size(), scenes);
    EXPECT_EQ(chapters.front().wordCount, words);
  }
}

TEST_P(ManuscriptCalls, ChaptersGoOutAsTheCodecWritesThemWithCountsThatFollowEverySave) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  auto& projects = ada->client->projects;
  const Draft& draft = project.books->front().drafts->front();
  const Scene first = draft.chapters->front().scenes->front();
  NewChapterRequest more;
  more.draftId = draft.id;
  more.title = QStringLiteral("Low Tide");
  const Chapter second = await(projects.createChapter(more));
  NewSceneRequest scene;
  scene.chapterId = second.id;
  scene.name = QStringLiteral("Crossing by Night");
  const Scene crossing = *await(projects.createScene(scene));
  NewChapterRequest empty;
  empty.draftId = draft.id;
  empty.title = QStringLiteral("Slack Water");
  // This chapter stays without scenes, to see how an empty one is sent.
  empty.skipInitialScene = true;
  await(projects.createChapter(empty));

  const QString text = QStringLiteral(R"([{"insert":"Gulls over the slipway.\n"}])");
  // The scene and counts to save, followed by what the first two chapters and the draft must show
  // afterwards.
  struct Save {
    Uuid scene;
    qint64 words, characters;
    qint64 chapter0, chapter1, draftWords, draftCharacters;
  };
  // The third save keeps its counts, so nothing above the scene changes.
  const std::vector<Save> saves{{first.id, 4, 22, 4, 0, 4, 22},
                                {crossing.id, 7, 40, 4, 7, 11, 62},
                                {crossing.id, 7, 40, 4, 7, 11, 62},
                                {first.id, 0, 0, 0, 7, 7, 40}};
  for (const Save& save : saves) {
    // The change in words is given as 0 each time, yet the totals must still follow: they come
    // from the scenes' own counts, not from the reported change.
    await(projects.saveSceneContent(save.scene, text, save.words, 0, save.characters));
    const auto chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].wordCount, save.chapter0);
    EXPECT_EQ(chapters[1].wordCount, save.chapter1);
    EXPECT_EQ(chapters[2].wordCount, 0);
    // The list must be present and empty; a chapter without scenes is not sent with the field left
    // out.
    ASSERT_TRUE(chapters[2].scenes.has_value());
    EXPECT_TRUE(chapters[2].scenes->empty());
    const Draft counted = await(projects.getDraftsForBook(project.books->front().id)).front();
    EXPECT_EQ(counted.wordCount, save.draftWords);
    EXPECT_EQ(counted.characterCount, save.draftCharacters);
  }

  const QByteArray authorization = "Bearer " + ada->keys->current()->token.toUtf8();
  const QByteArray body = QByteArrayLiteral(R"({"draftId":")") + draft.id.toString().toUtf8() +
                          QByteArrayLiteral(R"(","method":"getChaptersAndScenesForDraft"})");
  auto reply = server.call(QStringLiteral("projects"), body, authorization);
  ASSERT_EQ(reply.status, 200);
  const Json sent = parseJson(reply.body);
  ASSERT_EQ(sent.size(), 3u);
  for (const Json& chapter : sent) EXPECT_EQ(dumpJson(chapter), dumpJson(toJson(fromJson<Chapter>(chapter))));

  // A chapter stored with a list of its own (an empty one) gets the scenes in its place.
  auto stored = *server.store().record(QStringLiteral("Chapter"), second.id.toString());
  Json withList = stored.json();
  withList["scenes"] = Json::array();
  stored.body = QString::fromUtf8(dumpJson(withList));
  server.store().put(stored);
  reply = server.call(QStringLiteral("projects"), body, authorization);
  ASSERT_EQ(reply.status, 200);
  // Counted in the raw bytes, one for each of the three chapters, because a key written twice in
  // one object could vanish in parsing.
  EXPECT_EQ(reply.body.count(QByteArrayLiteral("\"scenes\":")), 3);
  const Json replaced = parseJson(reply.body);
  ASSERT_EQ(replaced.size(), 3u);
  const Chapter lowTide = fromJson<Chapter>(replaced[1]);
  // The scene the chapter was created with comes first, then the one added to it.
  ASSERT_EQ(lowTide.scenes->size(), 2u);
  EXPECT_EQ(lowTide.scenes->at(1).id, crossing.id);
}

TEST_P(ManuscriptCalls, ChaptersAndScenesKeepTheirOrderThroughCreatesMovesAndDeletes) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Draft draft = project.books->front().drafts->front();
  auto& projects = ada->client->projects;
  for (const char* title : {"Low Tide", "The Lantern", "Salt"}) {
    NewChapterRequest req;
    req.draftId = draft.id;
    req.title = QString::fromLatin1(title);
    // Only "Salt" starts without a scene; the other two get the usual first one.
    req.skipInitialScene = QLatin1String(title) == QLatin1String("Salt");
    await(projects.createChapter(req));
  }
  auto chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
  ASSERT_EQ(titles(chapters), (QStringList{"1:Chapter 1[1.Scene 1]", "2:Low Tide[1.Scene 1]", "3:The Lantern[1.Scene 1]",
                                           "4:Salt[]"}));
  NewSceneRequest scene;
  scene.chapterId = chapters[1].id;
  scene.name = QStringLiteral("Night Crossing");
  const Scene crossing = *await(projects.createScene(scene));
  // With true the scene moves up one place, and the answer is the chapter's scene list in its new
  // order.
  const auto moved = await(projects.reorderScene(crossing.id, true));
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].title, "Night Crossing");
  EXPECT_EQ(moved[0].sortOrder, 0);
  // Moving the first scene up changes nothing.
  EXPECT_EQ(await(projects.reorderScene(crossing.id, true))[0].id, crossing.id);

  // Deleting the first chapter must close the gap: the chapters behind it are numbered from 1
  // again, and their sort orders from 0.
  await(projects.deleteChapter(chapters[0].id));
  chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
  EXPECT_EQ(titles(chapters), (QStringList{"1:Low Tide[1.Night Crossing 2.Scene 1]", "2:The Lantern[1.Scene 1]", "3:Salt[]"}));
  for (std::size_t i = 0; i < chapters.size(); ++i) EXPECT_EQ(chapters[i].sortOrder, qint64(i));
  // The deleted chapter's scenes went with it.
  EXPECT_THROW(await(projects.getSceneContent(project.books->front().drafts->front().chapters->front().scenes->front().id)),
               RemoteCallException);

  await(projects.renameScene(crossing.id, QStringLiteral("Crossing by Night")));
  // The synopsis and the status are sent in separate calls, each leaving the other null, so the
  // second call would show it if a null wiped the stored synopsis.
  await(projects.updateSceneSynopsis(crossing.id, QStringLiteral("Mara rows alone."), std::nullopt));
  const auto updated = await(projects.updateSceneSynopsis(crossing.id, std::nullopt, QStringLiteral("revised")));
  ASSERT_TRUE(updated.has_value());
  EXPECT_EQ(updated->title, "Crossing by Night");
  EXPECT_EQ(updated->summary, "Mara rows alone.");  // a field sent as null stays
  EXPECT_EQ(updated->status, "revised");
  // moved[1] is the original "Scene 1", pushed to second place by the reorder above.
  await(projects.deleteScene(moved[1].id));
  EXPECT_EQ(titles(await(projects.getChaptersAndScenesForDraft(draft.id)))[0], "1:Low Tide[1.Crossing by Night]");
}

TEST_P(ManuscriptCalls, DraftsCopyTheirTextAndOneStaysActive) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Book book = project.books->front();
  const Draft first = book.drafts->front();
  const Scene scene = first.chapters->front().scenes->front();
  auto& projects = ada->client->projects;
  await(projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Ink\n"}])"), 1, 1, 3));

  NewDraftRequest copy;
  copy.bookId = book.id;
  copy.name = QStringLiteral("Second Pass");
  copy.sourceDraftId = first.id;
  const Draft second = await(projects.createDraft(copy));
  EXPECT_FALSE(second.isActive);
  EXPECT_EQ(second.baseDraftId, first.id);
  EXPECT_EQ(second.wordCount, 1);
  const auto copied = await(projects.getChaptersAndScenesForDraft(second.id));
  ASSERT_EQ(titles(copied), QStringList{"1:Chapter 1[1.Scene 1]"});
  const Scene copiedScene = copied.front().scenes->front();
  // The copied scene has an id of its own and brings the text along, so the two drafts do not
  // share a scene.
  EXPECT_NE(copiedScene.id, scene.id);
  EXPECT_EQ(await(projects.getSceneContent(copiedScene.id)), QStringLiteral(R"([{"insert":"Ink\n"}])"));

  NewDraftRequest empty;
  empty.bookId = book.id;
  empty.name = QStringLiteral("Blank");
  empty.skipInitialContent = true;
  const Draft blank = await(projects.createDraft(empty));
  EXPECT_TRUE(await(projects.getChaptersAndScenesForDraft(blank.id)).empty());

  await(projects.setDraftActive(second.id));
  // Asks the server afresh at each call and lists all active drafts, so two active at once would
  // show as well as none.
  auto active = [&] {
    QStringList names;
    for (const Draft& d : await(projects.getDraftsForBook(book.id))) {
      if (d.isActive) names << d.name;
    }
    return names;
  };
  EXPECT_EQ(active(), QStringList{"Second Pass"});
  await(projects.deleteDraft(second.id));
  // Deleting the active draft makes another one active. Two are left, and it is "First Draft" that
  // takes over, not "Blank".
  EXPECT_EQ(active(), QStringList{"First Draft"});
}

TEST_P(ManuscriptCalls, PartsHoldChaptersUntilTheyGo) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  const Draft draft = project.books->front().drafts->front();
  const Chapter chapter = draft.chapters->front();
  const BookPart one = await(ada->client->bookPart.createPart(draft.id, QStringLiteral("Part One")));
  const BookPart two = await(ada->client->bookPart.createPart(draft.id, QStringLiteral("Part Two")));
  EXPECT_EQ(await(ada->client->bookPart.assignChapterToPart(chapter.id, one.id)).partId, one.id);
  // Puts "Part Two" in front while the chapter still belongs to "Part One".
  await(ada->client->bookPart.reorderParts({two.id, one.id}));
  await(ada->client->bookPart.renamePart(one.id, QStringLiteral("The Shore"), QStringLiteral("Before")));
  // Deleting a part must not delete its chapters: the chapter stays in the draft and only loses
  // its part id.
  await(ada->client->bookPart.deletePart(one.id));
  const Project tree = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
  const Draft& after = tree.books->front().drafts->front();
  ASSERT_EQ(after.parts->size(), 1u);
  EXPECT_EQ(after.parts->front().title, "Part Two");
  EXPECT_EQ(after.parts->front().sortOrder, 0);
  EXPECT_FALSE(after.chapters->front().partId.has_value());
}

TEST_P(ManuscriptCalls, BooksAndProjectsGoWithEverythingInThem) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  auto& projects = ada->client->projects;
  NewBookRequest second;
  second.project = project;
  second.title = QStringLiteral("Orchard Keepers");
  second.skipInitialDraft = true;
  const Book orchard = await(projects.createBook(second));
  // Sort orders count from 0, so the second book gets 1. It moves down to 0 once the first book is
  // deleted.
  EXPECT_EQ(orchard.sortOrder, 1);
  EXPECT_TRUE(await(projects.getDraftsForBook(orchard.id)).empty());
  await(projects.renameBook(orchard.id, QStringLiteral("The Orchard Keepers")));
  await(projects.deleteBook(project.books->front().id));
  const auto books = await(projects.getBooksForProject(project.id));
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books.front().title, "The Orchard Keepers");
  EXPECT_EQ(books.front().sortOrder, 0);

  EXPECT_TRUE(await(projects.togglePinProject(project.id))->isPinned);
  UpdateProjectRequest rename;
  rename.projectId = project.id;
  rename.name = QStringLiteral("Vennick Road");
  EXPECT_EQ(await(projects.updateProject(rename))->name, "Vennick Road");
  await(projects.deleteProject(project.id));
  EXPECT_TRUE(await(projects.getProjectsForAuthor(ada->profile)).empty());
  EXPECT_FALSE(await(projects.getAuthorCurrentProject(ada->profile.id)).has_value());
  // The rows are counted in the table itself, because the client calls could hide records left
  // behind. Zero means that no record of any kind still carries this project's id.
  QSqlQuery count = server.store().run(QStringLiteral("SELECT count(*) FROM records WHERE project = ?"), {project.id.toString()});
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0).toInt(), 0);
}

TEST_P(ManuscriptCalls, WorkThatCannotHappenHereSaysSoInPlainWords) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const Project project = projectWithBook(*ada);
  try {
    await(ada->client->illustration.generate(project.id, QStringLiteral("a ferry"), QStringLiteral("1:1"), 1, {}, {}, {}));
    // Reached only when the call returns without throwing, which would mean the server claimed to
    // have made an image.
    FAIL() << "generated an image";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    // The full wording is compared, prefix included, because this message is what tells the author
    // why nothing was generated.
    EXPECT_EQ(e.message(), "Bad request: Image generation is not available on this server");
  }
}

// Runs each test once per store. The function gives the runs readable names, which GoogleTest
// needs to be unique and made of letters, digits and underscores; without it they would be
// numbered.
INSTANTIATE_TEST_SUITE_P(Stores, ManuscriptCalls, ::testing::Values(Kept::inMemory, Kept::inAFile),
                         [](const ::testing::TestParamInfo<Kept>& info) {
                           return info.param == Kept::inMemory ? std::string("InMemory") : std::string("InAFile");
                         });

}  // namespace
}  // namespace qvtest
