#pragma once

#include <QString>

#include <optional>

namespace qv {

// The package format ("deb" or "rpm") for the distribution an os-release text describes, judged by
// its ID and then its ID_LIKE entries; nothing for distributions of neither family.
std::optional<QString> parseLinuxPackageFormat(QStringView text);

// Reads the os-release file at `path` whole; nothing when it is absent, unreadable or not UTF-8.
std::optional<QString> detectLinuxPackageFormat(
    const QString& path = QStringLiteral("/etc/os-release"));

}  // namespace qv
