#pragma once

// An image the server fetched from a URL and keeps. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct CachedImage {
  Uuid id = Uuid::mint();
  QString urlHash;
  QString sourceUrl;
  QString mimeType;
  QByteArray data;
  Timestamp fetchedAt;
};

}  // namespace qv

QV_RECORD(qv::CachedImage, "CachedImage", QV_DEF(id), QV_REQ(urlHash), QV_REQ(sourceUrl), QV_REQ(mimeType),
          QV_REQ(data), QV_REQ(fetchedAt));
