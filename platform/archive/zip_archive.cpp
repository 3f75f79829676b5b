/*
 * Writes and reads ZIP archives in memory through libzip, whose functions are looked up in a
 * shared library at run time. A writer checks its attributes on construction, collects entries,
 * and calls libzip only in finish(), which builds the archive in a memory source and reads the
 * bytes back. A reader opens its archive in the constructor and keeps it open until destruction,
 * so listing, lookup and reading share one handle. Failures to open, write or read an archive
 * surface as FormatError.
 */
#include "platform/archive/zip_archive.h"

#include "platform/core/errors.h"
#include "platform/core/shared_library.h"
#include "shared_library_names.h"

#include <QDate>

#include <zip.h>

#include <memory>

namespace qv {

namespace zip_archive_detail {
namespace {

// libzip's functions, looked up when the first archive is read or written (imports and exports only).
struct LibZip {
  // Must stay the first member: members are initialised in declaration order, and each pointer
  // below is looked up through it.
  SharedLibrary library{QV_LIBZIP_SONAME};
// decltype takes only the function's type from zip.h, so nothing here makes the program link
// libzip; the stringised name is the symbol looked up.
#define QV_LIBZIP_FUNCTION(name) const decltype(&::name) name = library.function<decltype(&::name)>(#name)
  QV_LIBZIP_FUNCTION(zip_close);
  QV_LIBZIP_FUNCTION(zip_discard);
  QV_LIBZIP_FUNCTION(zip_error_fini);
  QV_LIBZIP_FUNCTION(zip_error_init);
  QV_LIBZIP_FUNCTION(zip_error_strerror);
  QV_LIBZIP_FUNCTION(zip_fclose);
  QV_LIBZIP_FUNCTION(zip_file_add);
  QV_LIBZIP_FUNCTION(zip_file_set_dostime);
  QV_LIBZIP_FUNCTION(zip_file_set_external_attributes);
  QV_LIBZIP_FUNCTION(zip_file_strerror);
  QV_LIBZIP_FUNCTION(zip_fopen_index);
  QV_LIBZIP_FUNCTION(zip_fread);
  QV_LIBZIP_FUNCTION(zip_get_name);
  QV_LIBZIP_FUNCTION(zip_get_num_entries);
  QV_LIBZIP_FUNCTION(zip_open_from_source);
  QV_LIBZIP_FUNCTION(zip_set_file_compression);
  QV_LIBZIP_FUNCTION(zip_source_buffer);
  QV_LIBZIP_FUNCTION(zip_source_buffer_create);
  QV_LIBZIP_FUNCTION(zip_source_close);
  QV_LIBZIP_FUNCTION(zip_source_free);
  QV_LIBZIP_FUNCTION(zip_source_keep);
  QV_LIBZIP_FUNCTION(zip_source_open);
  QV_LIBZIP_FUNCTION(zip_source_read);
  QV_LIBZIP_FUNCTION(zip_strerror);
#undef QV_LIBZIP_FUNCTION
};

// Opened once; a failed open throws and is tried again by the next archive.
const LibZip& libzip() {
  static const LibZip loaded;
  return loaded;
}

// Years since 1980 fill the top 7 bits, then come 4 bits of month and 5 of day: 1 January 2000
// gives (20 << 9) | (1 << 5) | 1 = 10273. The ZipWriter constructor keeps the year offset within 0
// to 127, so no field runs into another.
constexpr std::uint16_t dosDate(const ZipWriter::EntryAttributes& a) {
  return static_cast<std::uint16_t>(((a.year - 1980) << 9) | (a.month << 5) | a.day);
}
// The hour sits above 6 bits of minute; the low 5 bits, which count two-second steps, stay 0.
// 13:45 gives 26624 + 1440 = 28064.
constexpr std::uint16_t dosTime(const ZipWriter::EntryAttributes& a) {
  return static_cast<std::uint16_t>((a.hour << 11) | (a.minute << 5));
}

// The external attributes of a regular Unix file with `mode`: the st_mode in the upper half.
constexpr zip_uint32_t unixAttributes(std::uint16_t mode) { return (zip_uint32_t{0100000} | mode) << 16; }

QString describe(zip_error_t* error) { return QString::fromUtf8(libzip().zip_error_strerror(error)); }

// Drops one reference; libzip destroys the source when the last one goes.
struct SourceCloser {
  void operator()(zip_source_t* source) const { libzip().zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceCloser>;

struct FileCloser {
  void operator()(zip_file_t* file) const { libzip().zip_fclose(file); }
};

// Reads chunk by chunk until a read gives 0. The source is closed again on success and on a failed
// read, while the caller keeps its reference.
QByteArray readWholeSource(zip_source_t* source) {
  if (libzip().zip_source_open(source) < 0) throw FormatError(QStringLiteral("Could not write the archive"));
  QByteArray out;
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t n = libzip().zip_source_read(source, chunk, sizeof chunk);
    if (n < 0) {
      libzip().zip_source_close(source);
      throw FormatError(QStringLiteral("Could not write the archive"));
    }
    if (n == 0) break;
    out.append(chunk, static_cast<qsizetype>(n));
  }
  libzip().zip_source_close(source);
  return out;
}

}  // namespace
}  // namespace zip_archive_detail

ZipWriter::ZipWriter(EntryAttributes attributes) : m_attributes(attributes) {
  const auto& a = m_attributes;
  const QDate date(a.year, a.month, a.day);
  // The seven-bit year offset ends at 2107. QDate also refuses days such as 30 February, for which
  // the error carries an empty value instead of the year.
  if (a.year < 1980 || a.year > 2107 || !date.isValid()) {
    throw ArgumentError::forField(QStringLiteral("year"), date.isValid() ? QString::number(a.year) : QString(),
                                  QStringLiteral("An archive date must lie between 1980 and 2107."));
  }
  if (a.hour < 0 || a.hour > 23 || a.minute < 0 || a.minute > 59) {
    throw ArgumentError::forField(QStringLiteral("hour"), QStringLiteral("%1:%2").arg(a.hour).arg(a.minute),
                                  QStringLiteral("An archive time must be a time of day."));
  }
  // Higher bits would mix with the file type that unixAttributes() ORs in. The error writes the
  // mode in octal, so 01755 reads "1755".
  if (a.unixMode && *a.unixMode > 0777) {
    throw ArgumentError::forField(QStringLiteral("unixMode"), QString::number(*a.unixMode, 8),
                                  QStringLiteral("A file mode holds permission bits only."));
  }
}

// Only stores the entry. A name added twice is accepted here but makes finish() throw, because
// zip_file_add() is called without its overwrite flag.
void ZipWriter::add(const QString& name, QByteArray data, Compression compression) {
  m_entries.push_back({name, std::move(data), compression});
}

QByteArray ZipWriter::finish() const {
  using namespace zip_archive_detail;
  zip_error_t error;
  libzip().zip_error_init(&error);
  SourcePtr target(libzip().zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!target) throw FormatError(QStringLiteral("Could not write the archive: ") + describe(&error));
  zip_t* archive = libzip().zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
  if (!archive) throw FormatError(QStringLiteral("Could not write the archive: ") + describe(&error));
  // The archive takes over one reference on close; keep ours to read the bytes back.
  libzip().zip_source_keep(target.get());
  // Always throws. Callers turn zip_strerror() into a QString first, since that text belongs to
  // the archive discarded here.
  auto fail = [&](const QString& what) {
    const QString message = QStringLiteral("Could not write the archive: ") + what;
    libzip().zip_discard(archive);
    throw FormatError(message);
  };
  for (const Entry& entry : m_entries) {
    // The last argument, 0, tells libzip not to free the bytes. They are read as late as
    // zip_close(), so they must stay in place until then; m_entries holds them.
    zip_source_t* data = libzip().zip_source_buffer(archive, entry.data.constData(),
                                           static_cast<zip_uint64_t>(entry.data.size()), 0);
    if (!data) fail(QString::fromUtf8(libzip().zip_strerror(archive)));
    const QByteArray name = entry.name.toUtf8();
    const zip_int64_t index = libzip().zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8);
    // libzip takes over the data source only when the add succeeds, so after a failure it is freed
    // here.
    if (index < 0) {
      libzip().zip_source_free(data);
      fail(QString::fromUtf8(libzip().zip_strerror(archive)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const zip_int32_t method = entry.compression == Compression::deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    if (libzip().zip_set_file_compression(archive, i, method, 0) < 0 ||
        libzip().zip_file_set_dostime(archive, i, dosTime(m_attributes), dosDate(m_attributes), 0) < 0) {
      fail(QString::fromUtf8(libzip().zip_strerror(archive)));
    }
    if (m_attributes.unixMode &&
        libzip().zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, unixAttributes(*m_attributes.unixMode)) < 0) {
      fail(QString::fromUtf8(libzip().zip_strerror(archive)));
    }
  }
  // A failed close leaves the archive open, so fail() can still discard it. After a successful one
  // the handle is gone and our own reference keeps the target readable.
  if (libzip().zip_close(archive) < 0) fail(QString::fromUtf8(libzip().zip_strerror(archive)));
  return readWholeSource(target.get());
}

// libzip gets a pointer into m_bytes, not a copy, so m_bytes must not change while the archive is
// open. The destructor does not run when this throws, so until the open succeeds SourcePtr frees
// the source.
ZipReader::ZipReader(const QByteArray& bytes) : m_bytes(bytes) {
  using namespace zip_archive_detail;
  // libzip takes an empty buffer for a new, empty archive; an empty file is no archive at all.
  if (m_bytes.isEmpty()) throw FormatError(QStringLiteral("Not a ZIP archive: the file is empty"));
  zip_error_t error;
  libzip().zip_error_init(&error);
  SourcePtr source(libzip().zip_source_buffer_create(m_bytes.constData(), static_cast<zip_uint64_t>(m_bytes.size()), 0,
                                            &error));
  if (!source) throw FormatError(QStringLiteral("Not a ZIP archive: ") + describe(&error));
  m_archive = libzip().zip_open_from_source(source.get(), ZIP_RDONLY, &error);
  if (!m_archive) {
    // The text is copied before zip_error_fini() releases what it may point to.
    const QString message = QStringLiteral("Not a ZIP archive: ") + describe(&error);
    libzip().zip_error_fini(&error);
    throw FormatError(message);
  }
  source.release();  // owned by the archive now
}

ZipReader::~ZipReader() {
  using namespace zip_archive_detail;
  if (m_archive) libzip().zip_discard(m_archive);
}

std::vector<QString> ZipReader::entryNames() const {
  using namespace zip_archive_detail;
  std::vector<QString> out;
  const zip_int64_t count = libzip().zip_get_num_entries(m_archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entryName = libzip().zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // A missing name becomes an empty string rather than being skipped, so list positions stay
    // equal to the indexes read() takes.
    out.push_back(entryName ? QString::fromUtf8(entryName) : QString());
  }
  return out;
}

// Compares the stored name bytes with the UTF-8 form of `name`, without the encoding guess
// entryNames() makes. With duplicate names the lowest index wins.
std::optional<std::int64_t> ZipReader::find(const QString& name) const {
  using namespace zip_archive_detail;
  const QByteArray wanted = name.toUtf8();
  const zip_int64_t count = libzip().zip_get_num_entries(m_archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entryName = libzip().zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (entryName && wanted == entryName) return i;
  }
  return std::nullopt;
}

QByteArray ZipReader::read(std::int64_t index, std::int64_t maxBytes) const {
  using namespace zip_archive_detail;
  // An index outside the archive, negative ones included, gives null here and so a FormatError.
  std::unique_ptr<zip_file_t, FileCloser> file(libzip().zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) throw FormatError(QStringLiteral("Could not read the archive: ") + QString::fromUtf8(libzip().zip_strerror(m_archive)));
  QByteArray out;
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t n = libzip().zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      throw FormatError(QStringLiteral("Could not read the archive: ") +
                        QString::fromUtf8(libzip().zip_file_strerror(file.get())));
    }
    if (n == 0) break;
    // Checked before appending, so `out` never exceeds the cap, and an entry of exactly maxBytes
    // passes. With a cap of 1048576, sixteen full chunks of 65536 fit and one more byte throws.
    if (out.size() + n > maxBytes) {
      throw ZipEntryTooLargeError(QStringLiteral("The archive holds a part larger than %1 MB").arg(maxBytes / (1024 * 1024)));
    }
    out.append(chunk, static_cast<qsizetype>(n));
  }
  return out;
}

}  // namespace qv
