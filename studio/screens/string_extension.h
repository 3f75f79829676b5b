#pragma once

#include <QString>

namespace qv {

// The first character in upper case and every other one in lower case ("iN pROGRESS" -> "In progress");
// the empty text stays empty.
QString capitalize(const QString& text);

}  // namespace qv
