#pragma once

#include <QByteArray>

class QCryptographicHash;
struct stat;

namespace qv {

// Adds a file's path and what a rewrite or replacement changes (size, modification and change times,
// inode, device) to `hash`, for caches named after the files they were made from: a file rewritten
// even with its old modification time names another entry.
void addFileState(QCryptographicHash& hash, const QByteArray& path, const struct stat& st);

}  // namespace qv
