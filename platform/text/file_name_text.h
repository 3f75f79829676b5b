#pragma once

#include <QString>

namespace qv {

// A title without the characters file names cannot hold (< > : " / \ | ? * and control characters),
// trimmed.
QString fileNameSafeTitle(const QString& title);

}  // namespace qv
