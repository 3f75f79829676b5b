#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// The file's text when it is valid UTF-8; throws FormatError otherwise (no silent replacement
// characters).
QString decodeUtf8Strictly(const QByteArray& bytes);

}  // namespace qv
