#include "studio/services/release_version.h"

#include <QList>

namespace qv {

namespace {

// An optional sign followed by decimal digits and nothing else; anything else (or an overflow)
// counts 0, as the release server's version texts expect ("2.0.1-beta" reads as 2.0.0).
qint64 decimalOrZero(QStringView text) {
  qsizetype start = 0;
  if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) start = 1;
  if (start == text.size()) return 0;
  for (qsizetype i = start; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
  }
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  return ok ? value : 0;
}

}  // namespace

int compareVersions(QStringView a, QStringView b) {
  const auto piecesA = a.split(u'.');
  const auto piecesB = b.split(u'.');
  for (int i = 0; i < 3; ++i) {
    const qint64 x = i < piecesA.size() ? decimalOrZero(piecesA[i]) : 0;
    const qint64 y = i < piecesB.size() ? decimalOrZero(piecesB[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

qint64 parseBuildNumber(QStringView text) { return decimalOrZero(text); }

bool isNewerRelease(QStringView releaseVersion, qint64 releaseBuild, QStringView runningVersion,
                    qint64 runningBuild) {
  const int order = compareVersions(releaseVersion, runningVersion);
  if (order == 0) return releaseBuild > runningBuild;
  return order > 0;
}

}  // namespace qv
