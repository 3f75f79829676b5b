#pragma once

// One page handed to the batch illustration dialog: its id, its number over the whole book (from 1)
// and the book's aspect word, "square", "portrait" or "landscape".

#include "platform/core/uuid.h"

#include <QString>

namespace qv {

struct BatchIllustrationPage {
  Uuid pageId;
  int pageNumber = 0;
  QString aspectRatio;
};

}  // namespace qv
