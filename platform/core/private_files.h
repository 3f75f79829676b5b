#pragma once

// The author's files (manuscripts in the cache, the profile, preferences) are for the author's
// account alone: folders 0700, files 0600.

#include <QFileDevice>
#include <QString>

namespace qv {

inline constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
inline constexpr QFileDevice::Permissions kPrivateFolderPermissions =
    kPrivateFilePermissions | QFileDevice::ExeOwner | QFileDevice::ExeUser;

// Creates the folder (with missing parents) and narrows it to the owner. False when it cannot be made.
bool makePrivateFolder(const QString& path);
// Narrows an existing file to the owner; nothing when it does not exist.
void makeFilePrivate(const QString& path);

}  // namespace qv
