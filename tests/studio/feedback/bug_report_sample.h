#pragma once
// A bug report as the feedback tests start from: titled, described, filed at one fixed time.

#include "client/protocol/definitions/bug_report.h"
#include "platform/core/timestamp.h"

namespace qvtest {

inline qv::BugReport sampleReport(const char* title) {
  qv::BugReport r{};
  r.title = QString::fromLatin1(title);
  r.description = QStringLiteral("plain words");
  r.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
  return r;
}

}  // namespace qvtest
