/*
 * Turns a cover's stored name into an address: "a.png" is appended to the base as it is, with no
 * slash added.
 */
#include "studio/components/avatar/cover_image_url.h"

namespace qv {

QString coverImageBaseUrl() { return QStringLiteral("https://quorvanta.com/images/uploads/covers/"); }

std::optional<QString> coverImageUrl(const std::optional<QString>& name, const QString& baseUrl) {
  if (!name || name->isEmpty()) return std::nullopt;
  if (name->startsWith(QLatin1String("http"))) return *name;
  return baseUrl + *name;
}

}  // namespace qv
