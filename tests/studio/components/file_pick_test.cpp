/*
 * Covers reading a picked file under a size limit and asking for a save path through a dialog.
 * Each operation is a coroutine that is awaited to its end before its result is checked. A refused
 * or unreadable file comes back as a result with no bytes and a message for the user, and a dialog
 * that is destroyed still has to resume its caller.
 */
#include "studio/components/file_pick.h"

#include "tests/support/await_task.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::await;

TEST(PickedFiles, AreReadUpToTheLimitAndALargerOneIsRefusedWithItsName) {
  QTemporaryDir dir;
  constexpr qint64 limit = 1024 * 1024;
  struct Case {
    const char* name;
    qint64 size;
    bool read;
    QString error;
  };
  // The limit is inclusive: 1048576 bytes are read and 1048577 are refused. An empty file still
  // yields bytes, of size 0, rather than none.
  const Case cases[] = {
      {"empty.fountain", 0, true, ""},
      {"at the limit.fdx", limit, true, ""},
      {"one byte over.docx", limit + 1, false,
       "\u201cone byte over.docx\u201d is larger than 1 MB, the largest file the studio opens."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    {
      // The inner scope closes the file, so its buffered bytes are on disk before the read.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(c.size, 'a'));
    }
    const PickedFileRead picked = await(readPickedFile(path, limit));
    EXPECT_EQ(picked.file.name, QString::fromUtf8(c.name));
    EXPECT_EQ(picked.file.bytes.has_value(), c.read);
    if (c.read) {
      EXPECT_EQ(picked.file.bytes->size(), c.size);
    }
    EXPECT_EQ(picked.error, c.error);
  }
  const PickedFileRead missing = await(readPickedFile(dir.filePath("gone.md")));
  EXPECT_FALSE(missing.file.bytes);
  EXPECT_EQ(missing.error, "\u201cgone.md\u201d could not be read.");
}

TEST(PickedFiles, ADialogThatGoesAwayWithItsWindowCountsAsCancelled) {
  auto* window = new QWidget;
  window->resize(800, 600);
  window->show();
  FilePicker picker;
  QCoro::Task<QString> saving = picker.saveFile(window, QStringLiteral("Save draft"), QStringLiteral("draft.txt"),
                                                QStringLiteral("txt"));
  QFileDialog* dialog = nullptr;
  // Wait until the dialog is on screen, so that the window is deleted while the save is still
  // pending.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return (dialog = window->findChild<QFileDialog*>()) && dialog->isVisible(); }));
  delete window;  // the dialog goes with it, never answered
  EXPECT_EQ(qvtest::await(std::move(saving), std::chrono::seconds(10)), QString()) << "the caller goes on";
}

}  // namespace
}  // namespace qv
