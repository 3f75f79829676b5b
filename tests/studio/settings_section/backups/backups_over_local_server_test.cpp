// The backups card over the real local server in this process: the author sees the server's own folder
// as the one storage, makes a folder and a schedule through the editor and its folder picker, backs up
// at once, and the archive is in the folder on the server's computer.

#include "studio/settings_section/backup_settings_card.h"

#include "server/local/backup_folders.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/settings_section/backup_folder_picker_dialog.h"
#include "studio/settings_section/backup_schedule_editor_dialog.h"
#include "studio/settings_section/backup_schedule_tile.h"
#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/definitions/backup_schedule.h"
#include "tests/support/screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace qvtest {
namespace backups_over_server_test {
namespace {

using namespace qv;

class BackupsOverLocalServer : public StudioOverLocalServer {
 protected:
  BackupSettingsCard* card = nullptr;

  void open() {
    restart();
    // At its own height at the top of the window, as the settings page's column places it.
    auto* column = new QVBoxLayout(window.get());
    card = new BackupSettingsCard(ref(), window.get());
    column->addWidget(card);
    column->addStretch(1);
    card->show();
  }
  bool shows(const QString& text) const {
    for (QLabel* label : card->findChildren<QLabel*>())
      if (label->isVisibleTo(card) && label->text().contains(text)) return true;
    return false;
  }
  template <class D>
  D* topDialog() {
    D* found = nullptr;
    pumpUntil([&] { return (found = dynamic_cast<D*>(DialogHost::of(window.get())->topDialog())) != nullptr; });
    return found;
  }
  QString folderOfAuthor() {
    return server.backups().folders().root() + u'/' + author->profile.id.toString();
  }
};

TEST_F(BackupsOverLocalServer, TheAuthorSchedulesABackupBacksUpAtOnceAndFindsTheArchive) {
  currentProject();
  open();
  // The server's folder is the account, with where it is; the cloud services cannot be linked here, and
  // the card says so.
  ASSERT_TRUE(pumpUntil([&] {
    return shows(QStringLiteral("This server's folder")) && shows(QDir::toNativeSeparators(folderOfAuthor())) &&
           shows(QStringLiteral("It cannot link Google Drive, Dropbox or OneDrive."));
  }));
  for (auto service : {CloudStorageProvider::googleDrive, CloudStorageProvider::dropbox, CloudStorageProvider::oneDrive})
    EXPECT_FALSE(card->connectButton(service)->isEnabled());
  EXPECT_TRUE(card->findChildren<QPushButton*>(QStringLiteral("backupDisconnect")).isEmpty());
  ASSERT_TRUE(pumpUntil([&] { return card->addScheduleButton()->isEnabled(); }));
  keepScreenshot(card, QStringLiteral("backup-card-empty"));

  QTest::mouseClick(card->addScheduleButton(), Qt::LeftButton);
  auto* editor = topDialog<BackupScheduleEditorDialog>();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->accountList()->currentText().startsWith(QStringLiteral("This server's folder")));
  ASSERT_TRUE(pumpUntil([&] { return editor->projectList()->isEnabled() && editor->projectList()->count() == 2; }));
  // The project, chosen from the keyboard: the one after "All projects".
  editor->projectList()->setFocus();
  QTest::keyClick(editor->projectList(), Qt::Key_Down);
  EXPECT_EQ(editor->projectList()->currentText(), QStringLiteral("Fennel Harbour"));

  // The folder picker lists the folder's subfolders: none yet, so the author makes one and goes into it.
  QTest::mouseClick(editor->chooseFolderButton(), Qt::LeftButton);
  auto* picker = topDialog<BackupFolderPickerDialog>();
  ASSERT_NE(picker, nullptr);
  // The label is shown by a queued call after the listing arrives: wait for the text itself.
  ASSERT_TRUE(pumpUntil([&] { return picker->bodyText().contains(QStringLiteral("No subfolders here.")); }));
  QTest::mouseClick(picker->newFolderButton(), Qt::LeftButton);
  auto* name = topDialog<BackupFolderNameDialog>();
  ASSERT_NE(name, nullptr);
  auto* field = name->findChild<QLineEdit*>(QStringLiteral("backupFolderName"));
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("Nightly"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return picker->folderRows().size() == 1 && !picker->isLoading(); }));
  EXPECT_TRUE(QFileInfo(folderOfAuthor() + QStringLiteral("/Nightly")).isDir());
  QTest::mouseClick(picker->folderRows().front(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return picker->useButton()->text() == QStringLiteral("Use \"Nightly\""); }));
  QTest::mouseClick(picker->useButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return editor->folderText() == QStringLiteral("Nightly"); }));
  keepScreenshot(editor, QStringLiteral("backup-editor"));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

  ASSERT_TRUE(pumpUntil([&] { return card->messageText() == QStringLiteral("Backup schedule created."); }));
  BackupScheduleTile* tile = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return card->tiles().size() == 1 && (tile = card->tiles().front()); }));
  EXPECT_EQ(tile->lastRunText(), QStringLiteral("Not run yet"));

  QTest::mouseClick(tile->runButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return tile->lastRunText() == QStringLiteral("Last backup succeeded"); }));
  ASSERT_TRUE(pumpUntil(
      [&] { return SnackBarHost::of(window.get())->currentText() == QStringLiteral("Backup complete — 1 file(s) uploaded."); }));
  keepScreenshot(card, QStringLiteral("backup-card-after-run"));

  // What the server stored and wrote.
  const std::vector<BackupSchedule> stored = await(client().backup.listSchedules());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].destinationFolderId, QStringLiteral("Nightly"));
  EXPECT_EQ(stored[0].lastRunStatus, BackupRunStatus::success);
  ASSERT_TRUE(stored[0].projectId.has_value());
  const QStringList zips = QDir(folderOfAuthor() + QStringLiteral("/Nightly")).entryList({QStringLiteral("*.zip")}, QDir::Files);
  ASSERT_EQ(zips.size(), 1);
  EXPECT_TRUE(zips[0].startsWith(QStringLiteral("Fennel Harbour "))) << zips[0].toStdString();
}

}  // namespace
}  // namespace backups_over_server_test
}  // namespace qvtest
