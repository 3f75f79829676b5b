#pragma once

#include "platform/async/task_fwd.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QObject;

namespace qv {

// Shows "Error <doing>: <error>" to the user. `context` is the object that started the action, or
// null when it is gone by the time the failure arrives.
using UserErrorReporter = std::function<void(QObject* context, const QString& message)>;

// Installs the reporter of user-action failures while the scope lives (the app shows them; tests
// record them). Without one, failures go to the warning log. The previous reporter comes back when
// the scope ends, so a test cannot leave its reporter to the next.
class UserErrorReporterScope {
 public:
  explicit UserErrorReporterScope(UserErrorReporter reporter);
  ~UserErrorReporterScope();
  UserErrorReporterScope(const UserErrorReporterScope&) = delete;
  UserErrorReporterScope& operator=(const UserErrorReporterScope&) = delete;

 private:
  UserErrorReporter m_previous;
};

// The readable text of an exception: qv::Error's message, what() of other exceptions.
QString describeException(const std::exception_ptr& error);

// What the author reads when work they started fails: `prefix` and the error ("Error creating node: "
// and "name taken"), or the message alone of something not available yet, since nothing failed then.
QString userFailureText(const QString& prefix, const std::exception_ptr& error);

namespace detail {
QCoro::Task<void> runUserAction(QPointer<QObject> context, QString doing, QCoro::Task<void> task);
QCoro::Task<void> runBackground(QString doing, QCoro::Task<void> task);

// `Void` is void; a parameter so that the return type depends on the template and this header needs
// only the declaration of Task.
template <class T, class Void = void>
QCoro::Task<Void> dropResult(QCoro::Task<T> task) {
  co_await task;
}
}  // namespace detail

// Starts work a user asked for from a slot or event handler, where nothing may throw into Qt's
// event loop: a failure is reported as "Error <doing>: <error>" instead of being lost.
template <class T>
void startUserAction(QObject* context, QString doing, QCoro::Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    detail::runUserAction(QPointer<QObject>(context), std::move(doing), std::move(task));
  } else {
    detail::runUserAction(QPointer<QObject>(context), std::move(doing),
                          detail::dropResult(std::move(task)));
  }
}

// Starts work nobody waits for; a failure becomes the debug line "Error <doing>: <error>, <stack>".
template <class T>
void startBackground(QString doing, QCoro::Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    detail::runBackground(std::move(doing), std::move(task));
  } else {
    detail::runBackground(std::move(doing), detail::dropResult(std::move(task)));
  }
}

}  // namespace qv
