// The project export over the server double with a fake save dialog: no project, the progress lines,
// a cancelled save back to idle, the written archive and its name, and a failed call.

#include "studio/import_export/project_export_dialog.h"

#include "platform/archive/zip_archive.h"
#include "studio/components/file_pick.h"
#include "studio/import_export/import_export_looks.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/support/required_asset.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"

using namespace qv;
using qvtest::pumpUntil;

namespace {

// Drives the export dialog from opening to the written archive, with the save dialog replaced by
// ProjectSave. The fixture puts that picker in place, restarts the studio, loads the project and
// routes the planning lists; open then shows the dialog and hands back a task that is done once it
// closes. A test steers the outcome through the picker's answer and the server double's failures,
// and reads the result from the dialog, the snack bar and the file on disk.
class ProjectSave final : public FilePicker {
 public:
  // Left empty it stands for a cancelled save; a path makes the export write there.
  QString answer;
  QStringList asked;
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    // The three parts are joined into one string, so a single comparison checks title, proposed
    // name and ending together.
    asked << title + u'|' + defaultName + u'|' + extension;
    QString chosen = answer;
    co_return chosen;
  }
};

struct ProjectExportFixture : qvtest::EntityDialogFixture {
  std::shared_ptr<ProjectSave> save = std::make_shared<ProjectSave>();
  QTemporaryDir outDir{QDir::tempPath() + QStringLiteral("/qv-project-XXXXXX")};

  ProjectExportFixture() {
    // Has to be added before restart, which builds the studio with the overrides, and the project
    // is loaded only after that.
    extraOverrides.push_back(filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(save)));
    restart();
    loadProject();
    const std::vector<std::pair<const char*, const char*>> lists{
        {"world", "getAllNodes"},           {"planningFolder", "getFoldersForProject"},
        {"mindMap", "getMindMapsForProject"}, {"researchBoard", "getResearchBoardsForProject"},
        {"timeline", "getTimelinesForProject"}, {"plot", "getPlotsForProject"},
        {"note", "getNotesForProject"}};
    // The project's planning lists come from the local server, which holds none of them here.
    for (const auto& [endpoint, method] : lists)
      qvtest::LocalBacking::of(server).route(QString::fromLatin1(endpoint), QString::fromLatin1(method), {});
  }

  // Without a project the dialog turns to the current one; a given project is used in its place.
  // The pending task is stored with the caller, who needs it to see when the dialog has closed.
  ProjectExportDialog* open(std::optional<Project> project, qvtest::Pending<void>& shown) {
    shown = qvtest::start(ProjectExportDialog::show(&window, state::SharedRef(ref()), std::move(project)));
    return dialog<ProjectExportDialog>();
  }
};

TEST(ProjectExportDialog, WithoutAProjectThereIsNothingToExport) {
  ProjectExportFixture f;
  // The context is cleared before the restart, so the new studio starts without it. Awaiting the
  // initial load makes sure the dialog sees the settled state and not one still loading.
  f.appContext.reset();  // signed out: no current project
  f.restart();
  ASSERT_FALSE(qvtest::await(f.c().future(initialLoadProvider)));
  qvtest::Pending<void> shown;
  ProjectExportDialog* d = f.open(std::nullopt, shown);
  EXPECT_EQ(d->introLine()->text(), "No project is currently open.");
  EXPECT_FALSE(d->exportButton()->isEnabled());
}

TEST(ProjectExportDialog, ExportsTheCurrentProjectOrSaysWhyNot) {
  ProjectExportFixture f;
  qvtest::Pending<void> shown;
  ProjectExportDialog* d = f.open(std::nullopt, shown);
  EXPECT_EQ(d->introLine()->text(), "Export \"Saga\" as a ZIP archive that mirrors your workspace structure.");
  ASSERT_TRUE(d->exportButton()->isEnabled());

  // A cancelled save comes back to the idle view without a word.
  d->exportButton()->click();
  // Checked straight after the click, before any further events run: the dialog has to be busy at
  // once.
  EXPECT_TRUE(d->exporting());
  // Both conditions are needed, since the question is recorded while the export is still under
  // way.
  ASSERT_TRUE(pumpUntil([&] { return f.save->asked.size() == 1 && !d->exporting(); }));
  EXPECT_EQ(f.save->asked.first(), "Save Project Export|Saga.zip|zip");
  EXPECT_TRUE(d->exportButton()->isVisible());
  // The cancelled run has still read the scene's text and the notes once each, so cancelling does
  // not mean that nothing was fetched.
  EXPECT_EQ(f.callsOf("projects", "getSceneContent"), 1);
  EXPECT_EQ(f.callsOf("note", "getNotesForProject"), 1);

  f.tree.failMethod(QStringLiteral("getSceneContent"));
  d->exportButton()->click();
  // Accepts any wording after the prefix. The dialog stays open after the failure and the same
  // button is used for the next try.
  ASSERT_TRUE(f.snackShows(QStringLiteral("Export failed: Internal server error")) || f.snack().startsWith("Export failed: "))
      << f.snack().toStdString();
  EXPECT_FALSE(d->exporting());

  // The chosen name differs from the proposed "Saga.zip", so the message below shows that it
  // reports the file really written. Only this successful run closes the dialog.
  f.save->answer = f.outDir.path() + QStringLiteral("/Saga archive.zip");
  d->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_TRUE(f.snackShows(QStringLiteral("Exported \"Saga archive.zip\" successfully.")));
  QFile written(f.save->answer);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  ZipReader zip(written.readAll());
  EXPECT_FALSE(zip.entryNames().empty());

  // The standard reader finds the archive sound.
  QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
  // The first search looks in /usr/bin alone; this one goes through the usual search path if
  // nothing was found there.
  if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  QV_REQUIRE_INSTALLED(!python.isEmpty(), "python3");
  QProcess check;
  check.start(python, {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), f.save->answer});
  // False if the program did not start or ran past a minute, so the exit code is read only from a
  // finished process.
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
}

TEST(ProjectExportDialog, AGivenProjectWithoutScenesAndWithoutANameStillExports) {
  ProjectExportFixture f;
  Project bare = qv::test::sampleProject();
  // None of these characters can stand in a Windows file name. Nothing usable is left, so the
  // proposed name falls back to "Project.zip".
  bare.name = QStringLiteral("?:*");
  // An empty list of books leaves no scene to read, hence the zero calls for scene content; the
  // archive is written all the same.
  bare.books = std::vector<Book>{};
  f.save->answer = f.outDir.path() + QStringLiteral("/Project.zip");
  qvtest::Pending<void> shown;
  ProjectExportDialog* d = f.open(bare, shown);
  d->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_EQ(f.save->asked, QStringList{"Save Project Export|Project.zip|zip"});
  EXPECT_EQ(f.callsOf("projects", "getSceneContent"), 0);
  ASSERT_TRUE(QFileInfo::exists(f.save->answer));
}

}  // namespace
