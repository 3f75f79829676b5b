#pragma once

// WorldNodeType: the kind of a world node.
// Members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

enum class WorldNodeType {
  folder,
  character,
  location,
  language,
  religion,
  education,
  food,
  species,
  time,
  historicalEvent,
  magic,
  weapon,
  armor,
  business,
  transportation,
  commerce,
  war,
  government,
  flora,
  fauna,
  culture,
  sport
};

}  // namespace qv

QV_ENUM(qv::WorldNodeType, "WorldNodeType", "folder", "character", "location", "language", "religion", "education",
        "food", "species", "time", "historicalEvent", "magic", "weapon", "armor", "business", "transportation",
        "commerce", "war", "government", "flora", "fauna", "culture", "sport");
