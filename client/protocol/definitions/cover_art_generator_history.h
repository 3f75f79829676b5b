#pragma once

// CoverArtGeneratorHistory: one past run of the cover-art generator.

#include "client/protocol/record.h"

namespace qv {

struct CoverArtGeneratorHistory {
  Uuid id = Uuid::mint();
  Uuid authorId;
  QString genre;
  QString mood;
  QString artStyle;
  QString colorPalette;
  QString imageSize;
  std::optional<QString> mainSubject{};
  std::optional<QString> bookTitle{};
  std::optional<QString> penName{};
  bool isBackCover = false;
  QString prompt;
  // Plain base64 of the image file, not the bytes form.
  QString imageBase64;
  std::optional<Timestamp> createdAt{};
};

}  // namespace qv

QV_RECORD(qv::CoverArtGeneratorHistory, "CoverArtGeneratorHistory", QV_DEF(id), QV_REQ(authorId), QV_REQ(genre),
          QV_REQ(mood), QV_REQ(artStyle), QV_REQ(colorPalette), QV_REQ(imageSize), QV_OPT(mainSubject),
          QV_OPT(bookTitle), QV_OPT(penName), QV_DEF(isBackCover), QV_REQ(prompt), QV_REQ(imageBase64),
          QV_OPT(createdAt));
