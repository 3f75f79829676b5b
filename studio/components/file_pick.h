#pragma once

// Picking files without a nested event loop: the file dialog is opened window-modal and its answer
// awaited.

#include "platform/async/task_fwd.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace qv {

// Several existing files of any type; an empty list when the user cancels or `parent` goes away.
QCoro::Task<QStringList> pickFilesToOpen(QWidget* parent, QString nameFilter = {});
// One existing file; an empty text when the user cancels.
QCoro::Task<QString> pickFileToOpen(QWidget* parent, QString nameFilter = {});

// A file the author picked, with its content (none when it could not be read).
struct PickedFileContent {
  QString name;  // the file name without its folder
  std::optional<QByteArray> bytes;
};

// The largest file the studio reads when the author picks one to open.
inline constexpr qint64 kMaxPickedFileBytes = 64LL * 1024 * 1024;
// A picked file as read, and why there is no content (in an author's words) when there is none.
struct PickedFileRead {
  PickedFileContent file;
  QString error;
};
// Reads a picked file on a worker thread, so a large or slow file never holds up the window; a file
// larger than `maxBytes` is not read ("“name” is larger than 64 MB, …").
QCoro::Task<PickedFileRead> readPickedFile(QString path, qint64 maxBytes = kMaxPickedFileBytes);

// Writes the whole file or nothing: a temporary file renamed over the chosen one. Throws Error with
// the system's reason when it cannot.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// The open and save dialogs of flows that tests drive with a fake.
class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // One existing file with one of the extensions (without dots), read whole (see readPickedFile);
  // none when cancelled. A file that cannot be read is reported to the author over `parent`.
  virtual QCoro::Task<std::optional<PickedFileContent>> openFile(QWidget* parent, QString title, QStringList extensions);
  // The paths of existing files with one of the extensions, in the order the dialog gives them, without
  // reading them; at most one unless `several`. Empty when cancelled.
  virtual QCoro::Task<QStringList> openPaths(QWidget* parent, QString title, QStringList extensions, bool several);
  // An existing folder; empty when cancelled.
  virtual QCoro::Task<QString> openFolder(QWidget* parent, QString title);
  // Where to write a file of that extension, proposing `defaultName`; empty when cancelled.
  virtual QCoro::Task<QString> saveFile(QWidget* parent, QString title, QString defaultName, QString extension);
};

// The system dialogs unless a test overrides it.
extern const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider;

}  // namespace qv
