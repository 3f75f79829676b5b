#pragma once

// WorldNodeTemplateField: one custom field of a template.

#include "client/protocol/record.h"

namespace qv {

struct WorldNodeTemplateField {
  QString name;
  QString label;
  QString fieldType;
  std::optional<std::vector<QString>> options{};
};

}  // namespace qv

QV_RECORD(qv::WorldNodeTemplateField, "WorldNodeTemplateField", QV_REQ(name), QV_REQ(label), QV_REQ(fieldType),
          QV_OPT(options));
