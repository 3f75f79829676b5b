/*
 * Feeds a file's path and seven of its stat values into a running hash that the caller finishes.
 */
#include "studio/theme/file_state.h"

#include <QCryptographicHash>

#include <sys/stat.h>

#include <array>

namespace qv {

void addFileState(QCryptographicHash& hash, const QByteArray& path, const struct stat& st) {
  hash.addData(path);
  const std::array<qint64, 7> fields{qint64(st.st_size),         qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
                                     qint64(st.st_ctim.tv_sec),  qint64(st.st_ctim.tv_nsec), qint64(st.st_ino),
                                     qint64(st.st_dev)};
  // Seven qint64 fields add 56 bytes in the host's byte order, whatever widths struct stat uses.
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(fields.data()), sizeof fields));
}

}  // namespace qv
