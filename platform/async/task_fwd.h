#pragma once

// The coroutine task's name without its definition, for headers that only declare functions that
// return or take one. A file that calls, awaits or starts a task includes <qcoro/qcorotask.h> itself,
// so files that never touch a task do not compile the coroutine machinery.

namespace QCoro {
template <typename T>
class Task;
}  // namespace QCoro
