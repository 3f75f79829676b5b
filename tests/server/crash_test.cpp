// The program killed outright in the middle of writes: every write it acknowledged is there after a
// restart, and the database is intact.

#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/key_provider.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <csignal>
#include <set>

namespace qvtest {
namespace {

using namespace qv;

// Runs the built server as a separate process, kills it with SIGKILL while writes are under way,
// and checks through a fresh process that the answered writes are still stored. Program starts the
// executable on a given database file and reads its address and first password from its output;
// signInTo turns these into a signed-in session. Both tests keep one order: start, write, kill,
// wait for the process to end, check the file directly, start again and compare. The database file
// carries the state from one process to the next, so its folder must outlive each Program.
struct Program {
  QProcess process;
  // Grows for as long as the process runs and is searched as a whole, so a line that arrives in
  // two reads still matches.
  QString output;
  QString apiUrl;
  // Stays empty when the output names no one-time password, which is how the first test tells a
  // first start from a later one.
  QString password;

  // Returns true once the program has printed its address, and false if it exits first or prints
  // nothing in 20 seconds. Port 0 lets the system pick a free port, so the address is known from
  // the output alone.
  bool start(const QString& database) {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../../server/quorvanta-local-server");
    process.setProgram(path);
    process.setArguments({QStringLiteral("--data"), database, QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--first-author"), QStringLiteral("ada@example.test")});
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [this] { output += QString::fromUtf8(process.readAllStandardOutput()); });
    process.start();
    // An early exit ends the wait too, so a program that fails at once does not cost the full 20
    // seconds; the match on "Serving" below then decides the result.
    if (!pumpUntil([&] { return output.contains(QStringLiteral("Serving ")) || process.state() == QProcess::NotRunning; },
                   std::chrono::seconds(20))) {
      return false;
    }
    const auto serving = QRegularExpression(QStringLiteral("Serving (\\S+)")).match(output);
    const auto first = QRegularExpression(QStringLiteral("one-time password: (\\S+)")).match(output);
    apiUrl = serving.captured(1);
    if (first.hasMatch()) password = first.captured(1);
    return serving.hasMatch();
  }
  // Lets no process outlive its scope, also when an ASSERT leaves the test early. After a test's
  // own kill and wait the process is NotRunning and nothing is done here.
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
};

// Builds the session by hand against a separate process. The manager is attached to the client and
// holds the sign-in before the profile is asked for. The address must be the one Program::start
// passes as the first author, and the account must already have a profile, because the result is
// dereferenced.
std::unique_ptr<StudioSession> signInTo(const QString& apiUrl, const QString& password) {
  auto s = std::make_unique<StudioSession>();
  s->client = std::make_unique<Client>(apiUrl, &s->clock);
  s->keys = std::make_unique<SignInManager>(s->secrets, s->clock);
  s->keys->attach(*s->client);
  const SignInResult result = await(s->client->emailIdp.login(QStringLiteral("ada@example.test"), password),
                                    std::chrono::seconds(20));
  await(s->keys->storeSignIn(result));
  s->profile = *await(s->client->author.getAuthorProfile(result.authUserId));
  return s;
}

TEST(CrashSafety, EveryAcknowledgedWriteSurvivesAKillDuringWrites) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString database = folder.filePath(QStringLiteral("server.sqlite"));
  // A fixed seed gives the same kill point and the same mix of writes on every run.
  QRandomGenerator random(23);
  // bounded(120) gives 0 to 119, so the kill falls at write 60 to 179, inside the loop's 200
  // turns.
  const int killAfter = 60 + int(random.bounded(120));

  // Holds titles taken from the server's answers, so a chapter gets in only after its call has
  // returned.
  std::vector<QString> acknowledged;
  QString password;
  Uuid draftId, sceneId;
  // Set just before its save is awaited. As the loop sends one write at a time, by the kill it is
  // the last answered text, or empty if no save was drawn.
  QString lastText;
  {
    Program program;
    ASSERT_TRUE(program.start(database)) << program.output.toStdString();
    ASSERT_FALSE(program.password.isEmpty());
    // Kept outside the block because the second start prints no password, yet the sign-in after it
    // needs one.
    password = program.password;
    auto ada = signInTo(program.apiUrl, program.password);
    NewProjectRequest req;
    req.authorProfile = ada->profile;
    req.name = QStringLiteral("Salt Roads");
    const Project project = await(ada->client->projects.createProject(req));
    NewBookRequest book;
    book.project = project;
    book.title = QStringLiteral("Ledger");
    const Book made = await(ada->client->projects.createBook(book));
    draftId = made.drafts->front().id;
    sceneId = made.drafts->front().chapters->front().scenes->front().id;

    for (int i = 0; i < 200; ++i) {
      if (i == killAfter) {
        // One more write on its way, and the program dies under it.
        NewChapterRequest last;
        last.draftId = draftId;
        last.title = QStringLiteral("in flight");
        // Never awaited, so its title is not recorded and the checks at the end accept it stored
        // or not.
        auto pending = ada->client->projects.createChapter(last);
        ::kill(pid_t(program.process.processId()), SIGKILL);
        // The process must be gone before the file is opened for the integrity check.
        ASSERT_TRUE(program.process.waitForFinished(10000));
        break;
      }
      // New chapters pile up while saves replace one scene's text, so the test covers both lost
      // records and an older text coming back.
      if (random.bounded(2) == 0) {
        NewChapterRequest chapter;
        chapter.draftId = draftId;
        chapter.title = QStringLiteral("Write %1").arg(i);
        chapter.skipInitialScene = true;
        acknowledged.push_back(await(ada->client->projects.createChapter(chapter)).title);
      } else {
        // In the raw string \n stays a backslash and an n, a JSON escape: turn 7 sends
        // [{"insert":"Text 7\n"}].
        lastText = QStringLiteral(R"([{"insert":"Text %1\n"}])").arg(i);
        await(ada->client->projects.saveSceneContent(sceneId, lastText, 2, 2, 10));
      }
    }
  }
  {
    // Opened only after the session and the program are gone, and closed by its own block before
    // the next program starts on the file.
    server::Store store(database);
    EXPECT_EQ(store.integrityCheck(), "ok");
  }
  Program again;
  ASSERT_TRUE(again.start(database)) << again.output.toStdString();
  EXPECT_TRUE(again.password.isEmpty());  // the first author exists already
  auto ada = signInTo(again.apiUrl, password);
  QStringList titles;
  for (const Chapter& c : await(ada->client->projects.getChaptersAndScenesForDraft(draftId))) titles << c.title;
  for (const QString& title : acknowledged) EXPECT_TRUE(titles.contains(title)) << title.toStdString();
  if (!lastText.isEmpty()) {
    EXPECT_EQ(await(ada->client->projects.getSceneContent(sceneId)), lastText);
  }
}

// A session's token, kept across the program's restarts (its session is in the database).
class KeptToken final : public KeyProvider {
 public:
  explicit KeptToken(QString value) : m_value(std::move(value)) {}
  // Gives the same header value for each request, so the token must stay valid through all the
  // rounds.
  QCoro::Task<std::optional<QString>> authorizationValue() override { co_return std::optional<QString>(m_value); }
  // Reports that nothing was renewed, so there is no second token to fall back on.
  QCoro::Task<RefreshResult> refresh(bool) override { co_return RefreshResult::skipped; }

 private:
  QString m_value;
};

// Many kills, each while several writes are on their way: after every one the database is intact, and
// every write answered in any round is there, as is the scene's last answered text (or the one in flight).
TEST(CrashSafety, KilledAgainAndAgainDuringWritesTheServerKeepsEveryAnsweredWrite) {
  constexpr int kRounds = 50;
  constexpr int kLanes = 4;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString database = folder.filePath(QStringLiteral("server.sqlite"));
  QRandomGenerator random(41);

  QString token;
  Uuid draftId, sceneId;
  {
    Program program;
    ASSERT_TRUE(program.start(database)) << program.output.toStdString();
    auto ada = signInTo(program.apiUrl, program.password);
    // The header's whole value, scheme included, because KeptToken hands it out unchanged.
    token = QStringLiteral("Bearer ") + ada->keys->current()->token;
    NewProjectRequest req;
    req.authorProfile = ada->profile;
    req.name = QStringLiteral("Salt Roads");
    NewBookRequest book;
    book.project = await(ada->client->projects.createProject(req));
    book.title = QStringLiteral("Ledger");
    const Book made = await(ada->client->projects.createBook(book));
    draftId = made.drafts->front().id;
    sceneId = made.drafts->front().chapters->front().scenes->front().id;
  }

  // What the writers and the rounds share, held by each writer's coroutine as well.
  struct Writes {
    // Titles from all rounds together; each round checks the whole set again, not just the last
    // round's part.
    std::set<QString> answered;
    // The last text answered and the last text sent. They differ while a save is on its way, and
    // either may be on disk after a kill.
    QString lastText, inFlightText;
    bool killed = false;
    int running = 0;
    // Counts answered chapters of this round; text saves do not add to it.
    int answeredNow = 0;
  };
  // Shared ownership keeps the state alive for a writer that is still suspended when a failed
  // ASSERT leaves the test.
  const auto kept = std::make_shared<Writes>();
  QElapsedTimer took;
  took.start();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Program program;
    ASSERT_TRUE(program.start(database)) << program.output.toStdString();
    // Declared before the client, which is given a plain pointer to it, so it is destroyed after
    // the client.
    KeptToken key(token);
    Client client(program.apiUrl);
    client.setKeyProvider(&key);

    // What the rounds before were answered is all there.
    std::set<QString> titles;
    for (const Chapter& c : await(client.projects.getChaptersAndScenesForDraft(draftId))) titles.insert(c.title);
    for (const QString& title : kept->answered) ASSERT_TRUE(titles.count(title)) << title.toStdString();
    const QString stored = await(client.projects.getSceneContent(sceneId)).value_or(QString());
    // Empty in the first round, when nothing has been saved yet. Later, if text 5 was answered and
    // text 6 was sent before the kill, either one may be stored.
    if (!kept->lastText.isEmpty()) {
      EXPECT_TRUE(stored == kept->lastText || stored == kept->inFlightText) << stored.toStdString();
    }
    // What is on disk now is what the next round's text must keep or replace: a write that was on its way
    // at the kill may have landed.
    kept->lastText = stored;

    // Writers keep a write each on its way; the program is killed once some of them are answered.
    kept->killed = false;
    // Set before the writers start, since each takes one off when it ends.
    kept->running = kLanes;
    kept->answeredNow = 0;
    // Captures nothing on purpose: parameters are copied into the coroutine's frame, while
    // captures would stay in the lambda object. The client comes as a plain pointer, so the round
    // must wait for the writers before the client goes.
    auto chapters = [](std::shared_ptr<Writes> w, Client* client, Uuid draftId, int round, int lane) -> QCoro::Task<> {
      for (int i = 0; !w->killed; ++i) {
        NewChapterRequest chapter;
        chapter.draftId = draftId;
        // Round, lane and number make each title unique, so the set counts every answered write
        // once.
        chapter.title = QStringLiteral("Round %1 lane %2 write %3").arg(round).arg(lane).arg(i);
        chapter.skipInitialScene = true;
        try {
          const Chapter made = co_await client->projects.createChapter(chapter);
          if (w->killed) break;
          w->answered.insert(made.title);
          ++w->answeredNow;
        } catch (const std::exception&) {
          // The lost connection after the kill ends the writer here. If errors stop all lanes
          // before the kill, the wait for killAt times out and fails the test.
          break;
        }
      }
      --w->running;
    };
    auto texts = [](std::shared_ptr<Writes> w, Client* client, Uuid sceneId, int round) -> QCoro::Task<> {
      for (int i = 0; !w->killed; ++i) {
        const QString text = QStringLiteral(R"([{"insert":"Round %1 text %2\n"}])").arg(round).arg(i);
        // Recorded before the call goes out, or a save that landed without an answer would look
        // like a wrong text in the next round.
        w->inFlightText = text;
        try {
          co_await client->projects.saveSceneContent(sceneId, text, 4, 0, 16);
          if (w->killed) break;
          w->lastText = text;
        } catch (const std::exception&) {
          break;
        }
      }
      --w->running;
    };
    std::vector<QCoro::Task<>> writers;
    // Lanes 1 to 3 create chapters and the text writer is the fourth, which matches the running
    // count of kLanes.
    for (int lane = 1; lane < kLanes; ++lane) writers.push_back(chapters(kept, &client, draftId, round, lane));
    writers.push_back(texts(kept, &client, sceneId, round));
    // 1 to 12, so each round has at least one answered chapter before its kill.
    const int killAt = 1 + int(random.bounded(12));
    ASSERT_TRUE(pumpUntil([&] { return kept->answeredNow >= killAt; }, std::chrono::seconds(20)));
    ::kill(pid_t(program.process.processId()), SIGKILL);
    // Nothing answered after the kill counts: the answer may have been on its way before it.
    kept->killed = true;
    ASSERT_TRUE(program.process.waitForFinished(10000));
    // The writers use this round's client, so all of them must have ended before it is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return kept->running == 0; }, std::chrono::seconds(20)));
    server::Store store(database);
    ASSERT_EQ(store.integrityCheck(), "ok");
  }
  // A round checks only what earlier rounds were answered, so the chapters of the last round are
  // checked by this extra start.
  Program last;
  ASSERT_TRUE(last.start(database)) << last.output.toStdString();
  KeptToken key(token);
  Client client(last.apiUrl);
  client.setKeyProvider(&key);
  std::set<QString> titles;
  for (const Chapter& c : await(client.projects.getChaptersAndScenesForDraft(draftId))) titles.insert(c.title);
  for (const QString& title : kept->answered) EXPECT_TRUE(titles.count(title)) << title.toStdString();
  // Follows from killAt being at least 1: fifty rounds with unique titles give fifty entries or
  // more.
  EXPECT_GE(kept->answered.size(), std::size_t(kRounds));
  std::printf("%d kills, %zu answered writes kept, %.1f s\n", kRounds, kept->answered.size(), took.elapsed() / 1000.0);
}

}  // namespace
}  // namespace qvtest
