#pragma once

// CreativeTarget: the address of a reviewable item.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

enum class CreativeAssetType { manuscript, screenplay, pictureBook, comicBook };

enum class CreativeNodeType { document, scene, block, page, panel, element };

struct CreativeTarget {
  Uuid projectId;
  CreativeAssetType assetType;
  Uuid assetId;
  CreativeNodeType nodeType;
  std::optional<Uuid> nodeId{};
  // Passed through unread.
  std::optional<QString> anchorJson{};
  // Passed through unread.
  std::optional<QString> revisionToken{};
};

}  // namespace qv

QV_ENUM(qv::CreativeAssetType, "CreativeAssetType", "manuscript", "screenplay", "pictureBook", "comicBook");
QV_ENUM(qv::CreativeNodeType, "CreativeNodeType", "document", "scene", "block", "page", "panel", "element");
QV_RECORD(qv::CreativeTarget, "CreativeTarget", QV_REQ(projectId), QV_REQ(assetType), QV_REQ(assetId), QV_REQ(nodeType),
          QV_OPT(nodeId), QV_OPT(anchorJson), QV_OPT(revisionToken));
