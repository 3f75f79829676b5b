#pragma once

// Small cover compositions for the tests: a text and an image element with every field set, and a
// composition holding them.

#include "export/cover/cover_composition.h"

namespace qv::test {

inline const QString kFrontArt = QStringLiteral("6f1d2c3b-4a59-4e68-9d7c-8b9a0f1e2d3c");
inline const QString kBackArt = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

inline CoverTextElement textElement(const QString& id, CoverSurface surface, std::int64_t sortOrder,
                                    const QString& text = QStringLiteral("The Lantern Keeper")) {
  CoverTextElement e;
  e.id = id;
  e.surface = surface;
  e.sortOrder = sortOrder;
  e.x = 0.1;
  e.y = 0.1;
  e.width = 0.8;
  e.height = 0.2;
  e.text = text;
  e.fontKey = QStringLiteral("liberationSerif");
  e.fontSizePt = 24;
  e.lineHeight = 1.2;
  e.color = QStringLiteral("#112233");
  return e;
}

inline CoverImageElement imageElement(const QString& id, CoverSurface surface, std::int64_t sortOrder,
                                      const QString& assetId) {
  CoverImageElement e;
  e.id = id;
  e.surface = surface;
  e.sortOrder = sortOrder;
  e.x = 0.1;
  e.y = 0.1;
  e.width = 0.8;
  e.height = 0.8;
  e.assetId = assetId;
  return e;
}

// Nothing on the covers but their colours.
inline CoverComposition blankComposition() { return CoverComposition{}; }

}  // namespace qv::test
