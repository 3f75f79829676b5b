/*
 * Runs coroutine tasks that nobody awaits and turns their failures into text. User actions go to
 * the installed reporter, or to the warning log when there is none; background work goes to the
 * debug log. The reporter lives in one process-wide slot that UserErrorReporterScope swaps, so
 * scopes must end in the reverse order of their creation.
 */
#include "platform/async/user_action.h"

#include "platform/core/not_available.h"

#include <QDebug>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace qv {
namespace {

UserErrorReporter& reporterSlot() {
  static UserErrorReporter reporter;
  return reporter;
}

}  // namespace

UserErrorReporterScope::UserErrorReporterScope(UserErrorReporter reporter)
    : m_previous(std::exchange(reporterSlot(), std::move(reporter))) {}

UserErrorReporterScope::~UserErrorReporterScope() { reporterSlot() = std::move(m_previous); }

// `error` must not be null, as rethrowing a null exception_ptr is undefined. Error is caught
// before std::exception, its base, to use the stored QString.
QString describeException(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QString userFailureText(const QString& prefix, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NotAvailableError& e) {
    return e.message();
  } catch (...) {
    return prefix + describeException(error);
  }
}

namespace detail {

// The parameters are taken by value so that they live in the coroutine frame across suspension.
// The reporter is looked up when the failure arrives, not when the action starts.
QCoro::Task<void> runUserAction(QPointer<QObject> context, QString doing, QCoro::Task<void> task) {
  std::exception_ptr failure;
  try {
    co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  const QString message = userFailureText(QStringLiteral("Error %1: ").arg(doing), failure);
  if (const auto& reporter = reporterSlot()) {
    reporter(context.data(), message);
  } else {
    qWarning().noquote() << message;
  }
}

QCoro::Task<void> runBackground(QString doing, QCoro::Task<void> task) {
  std::exception_ptr failure;
  try {
    co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // C++ exceptions carry no stack of their throw site; the line keeps its shape for log readers.
  qDebug().noquote() << QStringLiteral("Error %1: %2, %3")
                            .arg(doing, describeException(failure), QStringLiteral("<no stack>"));
}

}  // namespace detail
}  // namespace qv
