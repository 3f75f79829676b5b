#include "studio/components/file_pick.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace qv {

namespace {

QCoro::Task<QStringList> runFileDialog(QWidget* parent, QString nameFilter, QFileDialog::FileMode mode) {
  if (!parent) co_return QStringList{};
  QPointer<QFileDialog> dialog = new QFileDialog(parent->window());
  dialog->setFileMode(mode);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  if (!nameFilter.isEmpty()) dialog->setNameFilter(nameFilter);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return QStringList{};
  const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
  dialog->deleteLater();
  co_return files;
}

// "Title (*.a *.b)" for the extensions given without dots.
QString filterFor(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
  return QStringLiteral("%1 (%2)").arg(extensions.join(QStringLiteral(", ")).toUpper(), patterns.join(u' '));
}

}  // namespace

QCoro::Task<std::optional<PickedFileContent>> FilePicker::openFile(QWidget* parent, QString title, QStringList extensions) {
  if (!parent) co_return std::nullopt;
  QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilter(filterFor(extensions));
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
  dialog->deleteLater();
  if (files.isEmpty()) co_return std::nullopt;
  PickedFileContent picked{QFileInfo(files.first()).fileName(), std::nullopt};
  QFile file(files.first());
  if (file.open(QIODevice::ReadOnly)) picked.bytes = file.readAll();
  co_return picked;
}

QCoro::Task<QString> FilePicker::saveFile(QWidget* parent, QString title, QString defaultName, QString extension) {
  if (!parent) co_return QString();
  QPointer<QFileDialog> dialog = new QFileDialog(parent->window(), title);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(filterFor({extension}));
  dialog->setDefaultSuffix(extension);
  dialog->selectFile(defaultName);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return QString();
  const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
  dialog->deleteLater();
  co_return files.isEmpty() ? QString() : files.first();
}

const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider(
    [](state::Ref&) { return std::make_shared<FilePicker>(); }, {.name = QStringLiteral("filePickerProvider")});

QCoro::Task<QStringList> pickFilesToOpen(QWidget* parent, QString nameFilter) {
  QCoro::Task<QStringList> run = runFileDialog(parent, nameFilter, QFileDialog::ExistingFiles);
  QStringList files = co_await std::move(run);
  co_return files;
}

QCoro::Task<QString> pickFileToOpen(QWidget* parent, QString nameFilter) {
  QCoro::Task<QStringList> run = runFileDialog(parent, nameFilter, QFileDialog::ExistingFile);
  const QStringList files = co_await std::move(run);
  co_return files.isEmpty() ? QString() : files.first();
}

}  // namespace qv
