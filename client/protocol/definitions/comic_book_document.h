#pragma once

// ComicBookDocument: one comic book of a project.

#include "client/protocol/record.h"

namespace qv {

struct ComicBookSpread;
struct IllustrationAsset;
struct Project;

struct ComicBookDocument {
  Uuid id = Uuid::mint();
  Uuid projectId;
  Nested<Project> project{};
  QString title;
  std::optional<QString> creator{};
  QString language = QStringLiteral("en");
  std::optional<QString> publisher{};
  std::optional<QString> isbn{};
  std::optional<Timestamp> publicationDate{};
  std::optional<Uuid> coverAssetId{};
  Nested<IllustrationAsset> coverAsset{};
  std::optional<QString> printCoverJson{};
  // Lengths ending in Pt are typographic points.
  double trimWidthPt;
  double trimHeightPt;
  double bleedPt = 0.0;
  double safeMarginPt = 0.0;
  QString defaultBackground = QStringLiteral("#FFFFFF");
  // "rightToLeft" or anything else for left to right.
  QString readingDirection = QStringLiteral("leftToRight");
  std::int64_t revision = 0;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
  std::optional<std::vector<ComicBookSpread>> spreads{};
};

}  // namespace qv

QV_RECORD(qv::ComicBookDocument, "ComicBookDocument", QV_DEF(id), QV_REQ(projectId), QV_OPT(project), QV_REQ(title),
          QV_OPT(creator), QV_DEF(language), QV_OPT(publisher), QV_OPT(isbn), QV_OPT(publicationDate),
          QV_OPT(coverAssetId), QV_OPT(coverAsset), QV_OPT(printCoverJson), QV_REQ(trimWidthPt), QV_REQ(trimHeightPt),
          QV_DEF(bleedPt), QV_DEF(safeMarginPt), QV_DEF(defaultBackground), QV_DEF(readingDirection), QV_DEF(revision),
          QV_REQ(createdAt), QV_OPT(updatedAt), QV_OPT(spreads));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
