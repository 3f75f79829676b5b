/*
 * Describes one search hit, whose breadcrumb and project id may be missing.
 */
#pragma once

// SearchResult: one hit of the search.

#include "client/protocol/record.h"

namespace qv {

struct SearchResult {
  // No fresh id is minted, so it must come with the hit.
  Uuid id;
  QString resultType;
  QString title;
  std::optional<QString> breadcrumb{};
  QString sectionHint;
  std::optional<Uuid> projectId{};
};

}  // namespace qv

QV_RECORD(qv::SearchResult, "SearchResult", QV_REQ(id), QV_REQ(resultType), QV_REQ(title), QV_OPT(breadcrumb),
          QV_REQ(sectionHint), QV_OPT(projectId));
