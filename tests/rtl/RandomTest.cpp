#include "rtl/Random.h"

#include <gtest/gtest.h>

#include <random>

using namespace vx;

namespace {

// First outputs of the reference MT19937 for seed 0.
TEST(Random, FollowsTheReferenceSequenceForSeedZero) {
  RandomRestart();
  EXPECT_EQ(RandomUInt32(), 2357136044u);
  EXPECT_EQ(RandomUInt32(), 2546248239u);
  EXPECT_EQ(RandomUInt32(), 3071714933u);
  RandomRestart();
  EXPECT_EQ(RandomInt(3), int32_t((uint64_t(2357136044u) * 3) >> 32));
  EXPECT_EQ(RandomFloat(), 2546248239.0 / 4294967296.0);
  RandomRestart();
}

// Past the first regeneration of the state (624 outputs), with both kinds
// of draw interleaved as the explosion effect draws them.
TEST(Random, DrawsFollowTheReferenceGeneratorAcrossStateRegenerations) {
  RandomRestart();
  std::mt19937 reference(0u);
  for (int i = 0; i < 2000; ++i) {
    const uint64_t d = reference();
    if (i % 5 == 0)
      ASSERT_EQ(RandomInt(3), int32_t((d * 3) >> 32)) << "draw " << i;
    else
      ASSERT_EQ(RandomFloat(), double(d) / 4294967296.0) << "draw " << i;
  }
  RandomRestart();
}

TEST(Random, RangesHold) {
  RandomRestart();
  for (int i = 0; i < 10000; ++i) {
    const int32_t k = RandomInt(3);
    EXPECT_GE(k, 0);
    EXPECT_LT(k, 3);
    const double f = RandomFloat();
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
  }
  RandomRestart();
}

}  // namespace
