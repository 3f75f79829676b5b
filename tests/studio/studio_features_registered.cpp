// Every studio test program starts with the features registered the way the studio's start-up
// registers them, so a test sees the same update rules as the running studio.

#include "studio/app/studio_features.h"

#include <gtest/gtest.h>

namespace {

class StudioFeatures : public ::testing::Environment {
 public:
  void SetUp() override { qv::registerStudioFeatures(); }
};

[[maybe_unused]] ::testing::Environment* const kStudioFeatures = ::testing::AddGlobalTestEnvironment(new StudioFeatures);

}  // namespace
