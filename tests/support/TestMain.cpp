/*
 * Runs all tests under one global environment that initializes the mesh and effects units before
 * any test and finalizes them afterwards in reverse order.
 */
#include <gtest/gtest.h>

#include "effects/EffectsUnits.h"
#include "mesh/MeshUnits.h"

namespace {
class UnitEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    vx::InitializeMeshUnits();
    vx::InitializeEffectsUnits();
  }
  void TearDown() override {
    vx::FinalizeEffectsUnits();
    vx::FinalizeMeshUnits();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new UnitEnvironment);
  return RUN_ALL_TESTS();
}
