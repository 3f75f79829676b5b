#include "studio/components/file_pick.h"

#include <QFileDialog>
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

}  // namespace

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
