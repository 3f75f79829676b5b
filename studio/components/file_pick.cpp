/*
 * Runs the file dialogs as coroutines: a dialog is opened window-modal, the caller is suspended
 * until it finishes or is destroyed, and the chosen paths come back. The open and folder pickers
 * share one dialog routine, while saving sets up its own dialog with the same waiting and cleanup.
 * Opening a file goes on to read it on a worker thread under a size limit and turns a failed read
 * into a message. Writing is separate and synchronous: it replaces the target as a whole or
 * throws.
 */
#include "studio/components/file_pick.h"

#include "platform/core/errors.h"

#include "studio/components/snack_bar_host.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace qv {

namespace {

// The dialog's result once it finishes. A dialog that goes away unanswered (its window closed under
// it) counts as cancelled, so whoever waits goes on instead of waiting for ever.
QCoro::Task<int> finishedOrGone(QDialog* dialog) {
  // QPromise cannot be copied, but two connections each need a copy of `settle`, so they share one
  // promise.
  auto promise = std::make_shared<QPromise<int>>();
  QFuture<int> outcome = promise->future();
  promise->start();
  const auto settle = [promise](int result) {
    // An answered dialog settles twice: on `finished`, and again on `destroyed` once it is
    // deleted. The first result stands.
    if (promise->future().isFinished()) return;
    promise->addResult(result);
    promise->finish();
  };
  QObject::connect(dialog, &QDialog::finished, dialog, settle);
  QObject::connect(dialog, &QObject::destroyed, [settle] { settle(QDialog::Rejected); });
  co_return co_await outcome;
}

QCoro::Task<QStringList> runFileDialog(QWidget* parent, QString title, QString nameFilter, QFileDialog::FileMode mode) {
  if (!parent) co_return QStringList{};
  // The parent window owns the dialog and may delete it during the wait. The QPointer then turns
  // null, which is tested before the dialog is touched again.
  QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
  dialog->setFileMode(mode);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (mode == QFileDialog::Directory) dialog->setOption(QFileDialog::ShowDirsOnly);
  if (!nameFilter.isEmpty()) dialog->setNameFilter(nameFilter);
  dialog->open();
  const int result = co_await finishedOrGone(dialog.data());
  if (!dialog) co_return QStringList{};
  const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
  // Without this, each pick would leave a hidden dialog behind until the window itself goes.
  dialog->deleteLater();
  co_return files;
}

// "Title (*.a *.b)" for the extensions given without dots.
QString filterFor(const QStringList& extensions) {
  // {"png", "jpg"} gives "PNG, JPG (*.png *.jpg)".
  QStringList patterns;
  for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
  return QStringLiteral("%1 (%2)").arg(extensions.join(QStringLiteral(", ")).toUpper(), patterns.join(u' '));
}

QString sizeText(qint64 bytes) {
  constexpr qint64 mb = 1024 * 1024;
  // Whole units, rounded down: 1.5 MB shows as "1 MB". Below 1 KB the text still says "1 KB",
  // never zero.
  return bytes >= mb ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1 KB").arg(std::max<qint64>(1, bytes / 1024));
}

// Failures come back as text in `error` with `bytes` unset. An empty file is a success: `bytes` is
// then set and has length zero.
PickedFileRead readNow(const QString& path, qint64 maxBytes) {
  PickedFileRead picked{{QFileInfo(path).fileName(), std::nullopt}, {}};
  const QString name = picked.file.name;
  const QString tooLarge = QStringLiteral("\u201c%1\u201d is larger than %2, the largest file the studio opens.")
                               .arg(name, sizeText(maxBytes));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    picked.error = QStringLiteral("\u201c%1\u201d could not be read.").arg(name);
    return picked;
  }
  if (file.size() > maxBytes) {
    picked.error = tooLarge;
    return picked;
  }
  // A file that grows while it is read, or one without a size, stops at the limit too.
  QByteArray bytes = file.read(maxBytes + 1);
  // A read that fails part-way can still return some bytes, so the error is tested before the
  // length; otherwise a cut-off file would pass as whole.
  if (file.error() != QFileDevice::NoError) {
    picked.error = QStringLiteral("\u201c%1\u201d could not be read.").arg(name);
  } else if (bytes.size() > maxBytes) {
    // One byte more than the limit was asked for: with a limit of 100, getting 101 proves the file
    // too large, while exactly 100 is accepted.
    picked.error = tooLarge;
  } else {
    picked.file.bytes = std::move(bytes);
  }
  return picked;
}

}  // namespace

QCoro::Task<PickedFileRead> readPickedFile(QString path, qint64 maxBytes) {
  QFuture<PickedFileRead> reading = QtConcurrent::run(&readNow, path, maxBytes);
  co_return co_await reading;
}

// A cancel gives no value at all; a failed read gives a value with the file's name but no bytes.
QCoro::Task<std::optional<PickedFileContent>> FilePicker::openFile(QWidget* parent, QString title, QStringList extensions) {
  // The widget may go away during the dialog or the read; the message is then dropped.
  QPointer<QWidget> where = parent;
  QCoro::Task<QStringList> picking = runFileDialog(parent, title, filterFor(extensions), QFileDialog::ExistingFile);
  const QStringList files = co_await std::move(picking);
  if (files.isEmpty()) co_return std::nullopt;
  PickedFileRead picked = co_await readPickedFile(files.first());
  if (!picked.file.bytes && where) {
    SnackBarHost::showMessage(where, picked.error, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
  }
  co_return std::move(picked.file);
}

QCoro::Task<QStringList> FilePicker::openPaths(QWidget* parent, QString title, QStringList extensions, bool several) {
  QCoro::Task<QStringList> picking = runFileDialog(parent, title, filterFor(extensions),
                                                   several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QStringList files = co_await std::move(picking);
  files.removeAll(QString());
  co_return files;
}

QCoro::Task<QString> FilePicker::openFolder(QWidget* parent, QString title) {
  QCoro::Task<QStringList> picking = runFileDialog(parent, title, {}, QFileDialog::Directory);
  const QStringList folders = co_await std::move(picking);
  co_return folders.isEmpty() ? QString() : folders.first();
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw Error(file.errorString());
  // A throw before the commit makes QSaveFile discard its temporary file, so an existing target
  // keeps its old content.
  if (file.write(bytes) != bytes.size()) throw Error(file.errorString());
  if (!file.commit()) throw Error(file.errorString());
}

// Only chooses the path; the caller does the writing.
QCoro::Task<QString> FilePicker::saveFile(QWidget* parent, QString title, QString defaultName, QString extension) {
  if (!parent) co_return QString();
  QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(filterFor({extension}));
  // A name typed without an ending gets this one: "book" becomes "book.pdf" for "pdf".
  dialog->setDefaultSuffix(extension);
  dialog->selectFile(defaultName);
  dialog->open();
  const int result = co_await finishedOrGone(dialog.data());
  if (!dialog) co_return QString();
  const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
  dialog->deleteLater();
  co_return files.isEmpty() ? QString() : files.first();
}

const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider(
    [](state::Ref&) { return std::make_shared<FilePicker>(); }, {.name = QStringLiteral("filePickerProvider")});

// `nameFilter` is a ready dialog filter such as "Images (*.png *.jpg)", not a list of extensions;
// an empty one sets no filter.
QCoro::Task<QStringList> pickFilesToOpen(QWidget* parent, QString nameFilter) {
  QCoro::Task<QStringList> run = runFileDialog(parent, {}, nameFilter, QFileDialog::ExistingFiles);
  QStringList files = co_await std::move(run);
  co_return files;
}

QCoro::Task<QString> pickFileToOpen(QWidget* parent, QString nameFilter) {
  QCoro::Task<QStringList> run = runFileDialog(parent, {}, nameFilter, QFileDialog::ExistingFile);
  const QStringList files = co_await std::move(run);
  co_return files.isEmpty() ? QString() : files.first();
}

}  // namespace qv
