#pragma once

// Picking files without a nested event loop: the file dialog is opened window-modal and its answer
// awaited.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qv {

// Several existing files of any type; an empty list when the user cancels or `parent` goes away.
QCoro::Task<QStringList> pickFilesToOpen(QWidget* parent, QString nameFilter = {});
// One existing file; an empty text when the user cancels.
QCoro::Task<QString> pickFileToOpen(QWidget* parent, QString nameFilter = {});

}  // namespace qv
