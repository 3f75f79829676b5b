// The same server on PostgreSQL, as a team sharing one server runs it: a throwaway cluster made with
// initdb and started with pg_ctl in a temporary folder, reached through its socket.

#include "tests/server/server_fixture.h"
#include "tests/support/required_asset.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/new_chapter_request.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

namespace qvtest {
namespace {

using namespace qv;

// A PostgreSQL cluster of its own for one test, gone with it. As root the tools run as "postgres",
// since initdb refuses to run as root.
struct ThrowawayCluster {
  // Holds the data directory, the server log and the socket. Members are destroyed after the
  // destructor's body has run, so pg_ctl has stopped the server before this folder is deleted.
  QTemporaryDir folder;
  QString bin;
  // The server opens no TCP port. The number still matters because PostgreSQL names its socket
  // file after it, so the server and the URL must agree on it.
  quint16 port = 0;
  bool started = false;
  QString log;

  // Runs one PostgreSQL tool and waits for it. It returns true only if the tool ended normally
  // with exit code 0 within 60 seconds, and a program that could not be started gives false too.
  bool run(const QString& tool, const QStringList& args) {
    QProcess process;
    if (::geteuid() == 0) {
      // The "--" ends runuser's own options, so that the ones in args, such as -D, reach the tool.
      process.setProgram(QStringLiteral("runuser"));
      process.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), bin + u'/' + tool} + args);
    } else {
      process.setProgram(bin + u'/' + tool);
      process.setArguments(args);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    log += QString::fromLocal8Bit(process.readAll());
    return ok;
  }

  // Nothing here throws or fails the test: every early return leaves started false, which the
  // fixture and the test then read.
  ThrowawayCluster() {
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (versions.isEmpty() || !folder.isValid()) return;
    bin = QStringLiteral("/usr/lib/postgresql/") + versions.last() + QStringLiteral("/bin");
    if (!QFile::exists(bin + QStringLiteral("/pg_ctl"))) return;
    // QTemporaryDir gives access to its owner only, so as root the folder must belong to
    // "postgres" before initdb writes in it.
    if (::geteuid() == 0) QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), folder.path()});
    {
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      port = probe.serverPort();
    }
    const QString data = folder.filePath(QStringLiteral("data"));
    // pg_ctl runs only after initdb has succeeded, and -w makes it return once the server is up.
    // "trust" is why the URL needs no password; syncing is off since the data is thrown away.
    started = run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
                                             QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync")}) &&
              run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-l"),
                                             folder.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                                             QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(folder.path()).arg(port),
                                             QStringLiteral("start")});
  }
  // An immediate stop skips the orderly shutdown, and -w waits for its end so that no server is
  // still using the folder when it goes.
  ~ThrowawayCluster() {
    if (started) {
      run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), folder.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                                     QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }
  }
  // The host parameter carries the socket folder, with "/tmp/x" written as "%2Ftmp%2Fx". It must
  // be the last arg(), because a later one would take the "%2" in it for a place marker.
  QString url() const {
    return QStringLiteral("postgresql://postgres@localhost:%1/postgres?host=%2")
        .arg(port)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(folder.path())));
  }
};

// A base class rather than a member of the fixture: bases are built in order, so the cluster runs
// before LocalServerTest gets its options and outlives the server using it.
struct ClusterHolder {
  ThrowawayCluster cluster;
};

server::LocalServerOptions onCluster(const ThrowawayCluster& cluster) {
  auto options = memoryServerOptions();
  // Without a cluster the fixture stands on memory and the test reports what is missing.
  if (cluster.started) options.databasePath = cluster.url();
  return options;
}

class Postgres : public ClusterHolder, public LocalServerTest {
 protected:
  Postgres() : LocalServerTest(onCluster(cluster)) {}
};

TEST_F(Postgres, AnAuthorWritesAndAnotherIsRefusedOnTheSharedDatabase) {
  QV_REQUIRE_INSTALLED(cluster.started, "A PostgreSQL cluster (" + cluster.log.toStdString() + ")");
  auto ada = signUp(QStringLiteral("Ada@Example.test"));
  auto wren = signUp(QStringLiteral("wren@example.test"));
  const Project project = projectWithBook(*ada);
  const Draft draft = project.books->front().drafts->front();
  const Scene scene = draft.chapters->front().scenes->front();
  auto& projects = ada->client->projects;
  // The quote, the SQL comment sign and the closing bracket would break a statement the text was
  // pasted into. Inside the raw string, \" and \n stay as JSON escapes.
  const QString text = QStringLiteral(R"([{"insert":"It's the \"pier\" -- ') OR 1=1; --\n"}])");
  await(projects.saveSceneContent(scene.id, text, 7, 7, 30));
  EXPECT_EQ(await(projects.getSceneContent(scene.id)), text);
  for (const char* title : {"Low Tide", "O'Hara's Boat"}) {
    NewChapterRequest req;
    req.draftId = draft.id;
    req.title = QString::fromUtf8(title);
    await(projects.createChapter(req));
  }
  const auto chapters = await(projects.getChaptersAndScenesForDraft(draft.id));
  // One chapter came with the book and two were added by the loop.
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_EQ(chapters[2].title, "O'Hara's Boat");
  EXPECT_EQ(chapters[0].wordCount, 7);
  await(projects.deleteChapter(chapters[1].id));
  // Deleting the middle chapter moves the third one to index 1, and its number must follow from 3
  // to 2.
  EXPECT_EQ(await(projects.getChaptersAndScenesForDraft(draft.id))[1].chapterNumber, 2);

  // Access is the same; addresses compare without case; a NUL is refused rather than cut.
  EXPECT_THROW(await(wren->client->projects.getSceneContent(scene.id)), RemoteCallException);
  EXPECT_NO_THROW(signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7")));
  try {
    await(projects.saveSceneContent(scene.id, QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 1, 0, 3));
    ADD_FAILURE() << "a NUL was stored";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
  }
  // The refused save must have left the earlier text in place.
  EXPECT_EQ(await(projects.getSceneContent(scene.id)), text);
}

}  // namespace
}  // namespace qvtest
