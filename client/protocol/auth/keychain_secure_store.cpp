/*
 * Stores, loads and deletes secrets in the system keyring through QtKeychain jobs. Each operation
 * builds one job for the store's service name and the given key, suspends until the job has
 * finished, then turns its error code into a value, a normal return or a thrown Error.
 */
#include "client/protocol/auth/keychain_secure_store.h"

#include "platform/core/errors.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace qv {
namespace {

// Deletion waits for the event loop, because the coroutine can resume and drop the job while the
// job is still emitting finished.
struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};
template <class J>
using JobPtr = std::unique_ptr<J, DeleteLater>;

template <class J>
JobPtr<J> makeJob(const QString& service, const QString& key) {
  JobPtr<J> job(new J(service));
  // QtKeychain would otherwise delete the job by itself after finished, while the callers still
  // need errorString and textData.
  job->setAutoDelete(false);
  job->setKey(key);
  return job;
}

QCoro::Task<QKeychain::Error> finish(QKeychain::Job* job) {
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  co_return job->error();
}

[[noreturn]] void fail(const char* doing, const QString& reason) {
  // The reason is the keyring's own text; it never carries the stored value.
  throw Error(QStringLiteral("Secure storage could not %1: %2").arg(QLatin1String(doing), reason));
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
  const QKeychain::Error error = co_await finish(job.get());
  // A missing entry is an ordinary answer, kept apart from an entry that holds an empty string.
  if (error == QKeychain::EntryNotFound) co_return std::nullopt;
  if (error != QKeychain::NoError) fail("read", job->errorString());
  co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
  job->setTextData(value);
  const QKeychain::Error error = co_await finish(job.get());
  if (error != QKeychain::NoError) fail("write", job->errorString());
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
  const QKeychain::Error error = co_await finish(job.get());
  // Removing a key that is not there counts as done, so remove can be repeated.
  if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) fail("remove", job->errorString());
}

}  // namespace qv
