// Awaiting a task from a bench's loop: the event loop runs until it settles; a failure is thrown.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qvbench {

template <typename T>
T awaited(QCoro::Task<T> task) {
  // What the task settles to, in a slot the settling coroutine shares.
  struct Settled {
    std::optional<T> value;
    QString error;
  };
  auto settled = std::make_shared<Settled>();
  QEventLoop loop;
  auto settle = [](QCoro::Task<T> task, std::shared_ptr<Settled> out, QPointer<QEventLoop> loop) -> QCoro::Task<> {
    try {
      out->value = co_await std::move(task);
    } catch (const std::exception& e) {
      out->error = QString::fromUtf8(e.what());
    }
    if (loop) loop->quit();
  };
  auto running = settle(std::move(task), settled, &loop);
  if (!settled->value && settled->error.isEmpty()) loop.exec();
  if (!settled->value) throw std::runtime_error(settled->error.toStdString());
  return std::move(*settled->value);
}

}  // namespace qvbench
