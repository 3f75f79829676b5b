#pragma once

#include <qcoro/qcorotask.h>

namespace qv {

// Awaits a task for its completion (and its exception) only, dropping its value.
template <class T>
QCoro::Task<void> discardResult(QCoro::Task<T> task) {
  co_await std::move(task);
}

}  // namespace qv
