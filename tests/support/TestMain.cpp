#include <gtest/gtest.h>

#include "mesh/MeshUnits.h"

namespace {
class UnitEnvironment : public ::testing::Environment {
public:
  void SetUp() override { vx::InitializeMeshUnits(); }
  void TearDown() override { vx::FinalizeMeshUnits(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new UnitEnvironment);
  return RUN_ALL_TESTS();
}
