#pragma once

#include <QString>

namespace qv {

// Compares two version texts by their first three dot-separated pieces; a piece that is not a decimal
// integer, or is missing, counts 0. Answers -1, 0 or 1 (a's side first).
int compareVersions(QStringView a, QStringView b);

// A build number as the package information reports it; text that is not a decimal integer counts 0.
qint64 parseBuildNumber(QStringView text);

// Whether a release is newer than the running application: by version, and by build number when
// the versions compare equal.
bool isNewerRelease(QStringView releaseVersion, qint64 releaseBuild, QStringView runningVersion,
                    qint64 runningBuild);

}  // namespace qv
