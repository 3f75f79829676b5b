#pragma once

#include "platform/core/errors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct zip;

namespace qv {

// Builds a ZIP archive in memory. Entries keep the order they were added in and carry one fixed
// modification time, so equal contents give equal bytes.
class ZipWriter {
 public:
  enum class Compression { stored, deflate };

  // What every entry of one archive carries besides its bytes: the modification time (MS-DOS form,
  // whole even seconds from 1980 on; 1 January 2000, 00:00 unless told otherwise) and, when given, the
  // permission bits of a regular Unix file (0644), which readers such as unzip apply on extraction.
  struct EntryAttributes {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    std::optional<std::uint16_t> unixMode{};
  };

  ZipWriter() = default;
  // Throws ArgumentError for a time an MS-DOS stamp cannot hold or a mode beyond 0777.
  explicit ZipWriter(EntryAttributes attributes);

  void add(const QString& name, QByteArray data, Compression compression = Compression::deflate);
  // The archive's bytes. Throws FormatError if the archive cannot be written.
  QByteArray finish() const;

 private:
  struct Entry {
    QString name;
    QByteArray data;
    Compression compression;
  };
  std::vector<Entry> m_entries;
  EntryAttributes m_attributes{};
};

// An entry that inflates past the size its reader accepts (a FormatError, so callers that catch any
// damage still do; readers that must tell a zip bomb from a damaged file catch this first).
class ZipEntryTooLargeError : public FormatError {
 public:
  using FormatError::FormatError;
};

// Reads entries of a ZIP archive held in memory. Nothing is written to disk.
class ZipReader {
 public:
  // Throws FormatError when the bytes are not a ZIP archive.
  explicit ZipReader(const QByteArray& bytes);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Every entry's name, in the archive's order.
  std::vector<QString> entryNames() const;
  // Index of the first entry whose name is exactly `name`, if any.
  std::optional<std::int64_t> find(const QString& name) const;
  // The entry's uncompressed bytes. Throws FormatError when it is damaged, ZipEntryTooLargeError when
  // it would grow past `maxBytes` (the size a header claims is not trusted; reading stops at the cap).
  QByteArray read(std::int64_t index, std::int64_t maxBytes) const;

 private:
  QByteArray m_bytes;  // libzip reads from this buffer while the archive is open
  ::zip* m_archive = nullptr;
};

}  // namespace qv
