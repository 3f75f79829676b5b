#pragma once

// LinkMetadata: the preview of a web page, as the server returns it when a research board looks up a link typed into a
// board element.

#include "client/protocol/record.h"

namespace qv {

struct LinkMetadata {
  QString url;
  std::optional<QString> title{};
  std::optional<QString> description{};
  std::optional<QString> image{};
};

}  // namespace qv

QV_RECORD(qv::LinkMetadata, "LinkMetadata", QV_REQ(url), QV_OPT(title), QV_OPT(description), QV_OPT(image));
