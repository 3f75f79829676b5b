// Awaiting a task from a bench's loop: the event loop runs until it settles; a failure is thrown.
#pragma once

#include <QEventLoop>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace qvbench {

template <typename T>
T awaited(QCoro::Task<T> task) {
  std::optional<T> value;
  QString error;
  QEventLoop loop;
  auto settle = [](QCoro::Task<T> task, std::optional<T>* value, QString* error, QEventLoop* loop) -> QCoro::Task<> {
    try {
      *value = co_await std::move(task);
    } catch (const std::exception& e) {
      *error = QString::fromUtf8(e.what());
    }
    loop->quit();
  };
  auto running = settle(std::move(task), &value, &error, &loop);
  if (!value && error.isEmpty()) loop.exec();
  if (!value) throw std::runtime_error(error.toStdString());
  return std::move(*value);
}

}  // namespace qvbench
