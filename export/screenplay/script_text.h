#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace qv {

// Text helpers shared by the screenplay file formats. Trimming removes the white space set of
// isTrimmedSpace (platform/richtext), not QChar::isSpace, so files read the same as the server reads them.
QStringView scriptTrimmed(QStringView text);
QStringView scriptTrimmedEnd(QStringView text);
QStringView scriptTrimmedStart(QStringView text);

// The lines of a text whose lines may end in CR LF, CR or LF; always at least one (possibly empty) line.
QStringList scriptLines(const QString& text);

}  // namespace qv
