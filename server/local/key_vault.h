#pragma once

// The secrets authors give the server (their keys for AI platforms) are kept sealed: AES-256-GCM under one
// key of the server's own, with a fresh random nonce for every value and the row the value belongs to bound
// in as associated data, so a sealed value copied onto another author's row does not open. The server's key
// lives in a file of its own (mode 0600), made on the first start beside the database, never in it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv::server {

class KeyVault {
 public:
  // The key in `keyFile`, made there when the file does not exist yet; an empty path keeps a random key in
  // memory only (a database in memory, or a folder that goes with the server). Throws StoreError when the
  // file cannot be read or made, or does not hold a key.
  explicit KeyVault(const QString& keyFile);
  ~KeyVault();
  KeyVault(const KeyVault&) = delete;
  KeyVault& operator=(const KeyVault&) = delete;

  // Where the server keeps its key for a database: beside a SQLite file, beside the uploads folder of a
  // PostgreSQL database; empty (memory only) for a database in memory or a temporary uploads folder.
  static QString keyFileFor(const QString& databasePath, const QString& uploadsPath);

  // "v1:" and the Base64 of nonce, cipher text and tag.
  QString seal(const QString& secret, const QString& boundTo) const;
  // The secret, or none when the value was not sealed by this key for this row (or was altered).
  std::optional<QString> open(const QString& sealed, const QString& boundTo) const;

 private:
  QByteArray m_key;
};

}  // namespace qv::server
