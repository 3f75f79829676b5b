#pragma once

#include <QString>

#include <optional>

namespace qv {

// Where uploaded cover images live: the image server's origin followed by the covers path.
QString coverImageBaseUrl();

// The address of a cover image: nothing for an absent or empty name, a web address unchanged, and a
// bare file name under `baseUrl` (which ends in "/images/uploads/covers/").
std::optional<QString> coverImageUrl(const std::optional<QString>& name, const QString& baseUrl = coverImageBaseUrl());

}  // namespace qv
