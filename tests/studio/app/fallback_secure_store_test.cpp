/*
 * Checks what the store wrapper does when the store beneath it throws on read and write: a read
 * gives nothing, a written value can still be read back, and the user gets a single message.
 */
#include "studio/app/fallback_secure_store.h"

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A desktop without a keyring: every call fails with the keyring library's own words.
class BrokenKeyring final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString) override {
    throw Error(QStringLiteral("Secure storage could not read: Unknown error"));
    // This line is not reached, but it makes the function a coroutine, so the error is kept in the
    // task and rethrown where the task is awaited, not at the call.
    co_return std::nullopt;
  }
  QCoro::Task<> write(QString, QString) override {
    throw Error(QStringLiteral("Secure storage could not write: Unknown error"));
    co_return;
  }
  QCoro::Task<> remove(QString) override { co_return; }
};

TEST(FallbackSecureStore, WithoutAKeyringTheAuthorIsToldInPlainWordsOnceAndTheSignInLastsTheSession) {
  FakeClock clock;
  QStringList told;
  FallbackSecureStore store(std::make_unique<BrokenKeyring>(), clock, [&](QString message) { told << message; });
  EXPECT_EQ(qvtest::await(store.read(QStringLiteral("session"))), std::nullopt);
  qvtest::await(store.write(QStringLiteral("session"), QStringLiteral("sealed")));
  EXPECT_EQ(qvtest::await(store.read(QStringLiteral("session"))), std::optional<QString>("sealed"));
  EXPECT_TRUE(store.usesMemory());
  // Three calls have run by now, so a list of exactly one message shows that the later ones did
  // not repeat it.
  EXPECT_EQ(told, QStringList{"Your sign-in cannot be remembered on this computer because no system keyring is "
                              "available. You will stay signed in until Quorvanta Studio closes."});
}

}  // namespace
}  // namespace qv
