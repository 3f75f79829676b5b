#pragma once

// One bug report or feature request, told apart by `type`.

#include "client/protocol/record.h"

namespace qv {

struct BugReport {
  Uuid id = Uuid::mint();
  std::optional<Uuid> authorId{};
  std::optional<QString> penName{};
  QString title;
  // Rich-text JSON; shown as plain text when it does not parse.
  QString description;
  std::optional<QString> platform{};
  std::optional<QString> appVersion{};
  // "bug" or "feature_request".
  QString type = QStringLiteral("bug");
  // "open", "in_progress" or "resolved".
  QString status = QStringLiteral("open");
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::BugReport, "BugReport", QV_DEF(id), QV_OPT(authorId), QV_OPT(penName), QV_REQ(title),
          QV_REQ(description), QV_OPT(platform), QV_OPT(appVersion), QV_DEF(type), QV_DEF(status),
          QV_REQ(createdAt));
