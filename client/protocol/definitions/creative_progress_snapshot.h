#pragma once

// CreativeProgressSnapshot: the current state of one document against its targets.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

enum class CreativeDocumentType { pictureBook, comicBook, screenplay };

enum class CreativeUnitKind { pages, panels };

struct CreativeProgressSnapshot {
  CreativeDocumentType documentType;
  Uuid documentId;
  std::int64_t wordCount;
  std::optional<std::int64_t> wordTarget{};
  std::int64_t unitCount;
  std::optional<std::int64_t> unitTarget{};
  CreativeUnitKind unitKind;
};

}  // namespace qv

QV_ENUM(qv::CreativeDocumentType, "CreativeDocumentType", "pictureBook", "comicBook", "screenplay");
QV_ENUM(qv::CreativeUnitKind, "CreativeUnitKind", "pages", "panels");
QV_RECORD(qv::CreativeProgressSnapshot, "CreativeProgressSnapshot", QV_REQ(documentType), QV_REQ(documentId),
          QV_REQ(wordCount), QV_OPT(wordTarget), QV_REQ(unitCount), QV_OPT(unitTarget), QV_REQ(unitKind));
