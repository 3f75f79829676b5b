/*
 * Keeps short secrets encrypted under one 32-byte key that the constructor reads from a file,
 * makes there, or holds in memory only. Sealing draws a nonce, encrypts under that key and yields
 * prefixed Base64 text; opening takes the same layout apart and gives the secret back only if the
 * authentication tag fits. Both directions must be given the same bound text, since it goes into
 * the tag without being stored in the result. Setup failures and failed sealing throw StoreError,
 * whereas a value that does not open is an ordinary empty result.
 */
#include "server/local/key_vault.h"

#include "server/local/call_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv::server {

namespace key_vault {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Marks the layout of a sealed value; text without it is turned away by open before any decoding.
const QString kPrefix = QStringLiteral("v1:");

QByteArray vaultRandom(int count) {
  QByteArray out(count, '\0');
  // The buffer starts as zeros, so a failed draw must throw: a predictable key, or a nonce used
  // twice under one key, would undo what GCM protects.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1) {
    throw StoreError(QStringLiteral("The system's random source did not answer"));
  }
  return out;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Writes a new key file that only its owner can read, from the first byte on.
void makeKeyFile(const QString& path, const QByteArray& key) {
  QDir().mkpath(QFileInfo(path).absolutePath());
#ifdef Q_OS_UNIX
  // O_EXCL makes this fail when the file has appeared since the constructor looked, so a key that
  // values may already be sealed under is not overwritten.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw StoreError(QStringLiteral("The AI key file %1 could not be made").arg(path));
  // A short write counts as a failure too, and fsync has the key on disk before the constructor
  // goes on to use it.
  const bool written = ::write(fd, key.constData(), std::size_t(key.size())) == key.size();
  const bool closed = ::fsync(fd) == 0 && ::close(fd) == 0;
  if (!written || !closed) {
    // A partial file left behind would be found at the next start and refused there for its
    // length, so it is taken away.
    QFile::remove(path);
    throw StoreError(QStringLiteral("The AI key file %1 could not be written").arg(path));
  }
#else
  QFile file(path);
  // NewOnly refuses an existing file as O_EXCL does, and the rights are narrowed before the key is
  // written.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(key) != key.size()) {
    throw StoreError(QStringLiteral("The AI key file %1 could not be made").arg(path));
  }
#endif
}

}  // namespace
}  // namespace key_vault

KeyVault::KeyVault(const QString& keyFile) {
  using namespace key_vault;
  if (keyFile.isEmpty()) {
    // Such a key ends with this object, so values sealed under it cannot be opened after a
    // restart.
    m_key = vaultRandom(kKeyBytes);
    return;
  }
  if (!QFileInfo::exists(keyFile)) makeKeyFile(keyFile, vaultRandom(kKeyBytes));
  QFile file(keyFile);
  if (!file.open(QIODevice::ReadOnly)) throw StoreError(QStringLiteral("The AI key file %1 could not be read").arg(keyFile));
  // One byte more than a key is asked for, so that a file that is too long shows up as 33 bytes
  // instead of passing with its first 32.
  m_key = file.read(kKeyBytes + 1);
  if (m_key.size() != kKeyBytes) throw StoreError(QStringLiteral("The AI key file %1 does not hold a key").arg(keyFile));
  // A copy restored with looser rights is closed again.
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (file.permissions() & others) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// OPENSSL_cleanse is used because a plain memset on memory about to be freed may be optimised
// away.
KeyVault::~KeyVault() { OPENSSL_cleanse(m_key.data(), std::size_t(m_key.size())); }

QString KeyVault::keyFileFor(const QString& databasePath, const QString& uploadsPath) {
  const QString name = QStringLiteral("ai-keys.key");
  // For a database address the folder comes from the uploads path: "/srv/app/uploads" gives
  // "/srv/app/ai-keys.key".
  if (databasePath.startsWith(QStringLiteral("postgresql://"))) {
    return uploadsPath.isEmpty() ? QString() : QFileInfo(uploadsPath).absolutePath() + u'/' + name;
  }
  if (databasePath.isEmpty()) return {};
  return QFileInfo(databasePath).absolutePath() + u'/' + name;
}

QString KeyVault::seal(const QString& secret, const QString& boundTo) const {
  using namespace key_vault;
  const QByteArray plain = secret.toUtf8();
  const QByteArray aad = boundTo.toUtf8();
  const QByteArray nonce = vaultRandom(kNonceBytes);
  QByteArray out = nonce;
  // GCM cipher text is as long as the plain text, so a 20-byte secret takes 12 + 20 + 16 = 48
  // bytes, which is 64 Base64 characters plus the prefix.
  out.resize(kNonceBytes + plain.size() + kTagBytes);
  auto* cipher = reinterpret_cast<unsigned char*>(out.data()) + kNonceBytes;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int total = 0;
  // The order matters: nonce length before the nonce itself, associated data (null output) before
  // the plain text, and the tag only once the final call has succeeded.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(m_key.constData()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()),
                        int(aad.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const unsigned char*>(plain.constData()),
                        int(plain.size())) == 1 &&
      (total = length, EVP_EncryptFinal_ex(ctx.get(), cipher + total, &length) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + plain.size()) == 1;
  if (!ok) throw StoreError(QStringLiteral("A key could not be sealed"));
  return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> KeyVault::open(const QString& sealed, const QString& boundTo) const {
  using namespace key_vault;
  if (!sealed.startsWith(kPrefix)) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // Fewer than 28 bytes cannot hold nonce and tag, and would make the cipher length below
  // negative.
  if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const QByteArray& data = decoded.decoded;
  const qsizetype cipherBytes = data.size() - kNonceBytes - kTagBytes;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
  const QByteArray aad = boundTo.toUtf8();
  QByteArray plain(cipherBytes, '\0');
  QByteArray tag = data.right(kTagBytes);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  // The tag must be set before the final call, which is where it is compared; until then the
  // decrypted bytes are unproven.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(m_key.constData()), bytes) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()),
                        int(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytes + kNonceBytes,
                        int(cipherBytes)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
  if (!ok) {
    // The update call has already written decrypted bytes here even when the tag then fails, so
    // they are wiped and not returned.
    OPENSSL_cleanse(plain.data(), std::size_t(plain.size()));
    return std::nullopt;
  }
  return QString::fromUtf8(plain);
}

}  // namespace qv::server
