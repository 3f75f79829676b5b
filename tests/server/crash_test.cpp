// The program killed outright in the middle of writes: every write it acknowledged is there after a
// restart, and the database is intact.

#include "tests/server/server_fixture.h"
#include "client/protocol/definitions/new_chapter_request.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace qvtest {
namespace {

using namespace qv;

struct Program {
  QProcess process;
  QString output;
  QString apiUrl;
  QString password;

  bool start(const QString& database) {
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../../server/quorvanta-local-server");
    process.setProgram(path);
    process.setArguments({QStringLiteral("--data"), database, QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--first-author"), QStringLiteral("ada@example.test")});
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [this] { output += QString::fromUtf8(process.readAllStandardOutput()); });
    process.start();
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
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
};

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
  QRandomGenerator random(23);
  const int killAfter = 60 + int(random.bounded(120));

  std::vector<QString> acknowledged;
  QString password;
  Uuid draftId, sceneId;
  QString lastText;
  {
    Program program;
    ASSERT_TRUE(program.start(database)) << program.output.toStdString();
    ASSERT_FALSE(program.password.isEmpty());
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
        auto pending = ada->client->projects.createChapter(last);
        ::kill(pid_t(program.process.processId()), SIGKILL);
        ASSERT_TRUE(program.process.waitForFinished(10000));
        break;
      }
      if (random.bounded(2) == 0) {
        NewChapterRequest chapter;
        chapter.draftId = draftId;
        chapter.title = QStringLiteral("Write %1").arg(i);
        chapter.skipInitialScene = true;
        acknowledged.push_back(await(ada->client->projects.createChapter(chapter)).title);
      } else {
        lastText = QStringLiteral(R"([{"insert":"Text %1\n"}])").arg(i);
        await(ada->client->projects.saveSceneContent(sceneId, lastText, 2, 2, 10));
      }
    }
  }
  {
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

}  // namespace
}  // namespace qvtest
