// Deep bone chains: every bone is an object list, so a chain of n bones
// nests n + 1 lists (the root list, then one per bone), and the reader's
// nesting limit bounds how long a chain an archive may hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "mesh/BinaryArchive.h"
#include "mesh/Skeleton.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/SkeletonFixtures.h"

namespace {

using namespace vx;
using vxtest::BoneChainName;
using vxtest::BoneChainRecord;

constexpr int32_t kDeepestChain = kMaxArchiveNesting - 1;

struct TChainCase {
  const char* name;
  int32_t bones;
  friend void PrintTo(const TChainCase& c, std::ostream* out) { *out << c.bones << " bones"; }
};

std::string CaseName(const ::testing::TestParamInfo<TChainCase>& info) { return info.param.name; }

class DeepChain : public ::testing::TestWithParam<TChainCase> {};

TEST_P(DeepChain, LoadsPosesCopiesAndStoresBackByteForByte) {
  const int32_t bones = GetParam().bones;
  TSkeleton built;
  vxtest::BuildBoneChain(built, bones);
  const std::string bytes = built.StoreToString();
  ASSERT_EQ(bytes, BoneChainRecord(bones));

  TSkeleton skeleton;
  skeleton.RestoreFromString(bytes);
  EXPECT_EQ(skeleton.CountBones(), bones + 1);
  TSkeletonBone* last = skeleton.FindBoneByName(BoneChainName(bones - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(skeleton.FindBoneById(bones - 1), last);

  // Each bone moves by its step from its parent: the last one lies at the
  // sum of all steps (whole and half numbers, so the float sums are exact).
  skeleton.SetCurrentFrame(*vxtest::BoneChainFrame(bones));
  skeleton.RootBones().UpdatePoseMatrices();
  TAffineVector sum{0, 0, 0};
  for (int32_t i = 0; i < bones; ++i) sum = VectorAdd(sum, vxtest::BoneChainStep(i));
  const TVector& position = last->PoseMatrix()[3];
  EXPECT_EQ(position.x, sum.x);
  EXPECT_EQ(position.y, sum.y);
  EXPECT_EQ(position.z, sum.z);

  TSkeleton copy;
  copy.CopyFrom(&skeleton);
  EXPECT_EQ(copy.CountBones(), bones + 1);
  EXPECT_EQ(skeleton.StoreToString(), bytes);
  EXPECT_EQ(copy.StoreToString(), bytes);
  skeleton.Clear();
  EXPECT_EQ(skeleton.CountBones(), 1);
}

INSTANTIATE_TEST_SUITE_P(Skeleton, DeepChain,
                         ::testing::Values(TChainCase{"Bones256", 256}, TChainCase{"DeepestAccepted", kDeepestChain}),
                         CaseName);

class TooDeepChain : public ::testing::TestWithParam<TChainCase> {};

TEST_P(TooDeepChain, IsRefusedAndLeavesNoBone) {
  const std::string bytes = BoneChainRecord(GetParam().bones);
  TSkeleton skeleton;
  try {
    skeleton.RestoreFromString(bytes);
    FAIL() << "read";
  } catch (const EReadError& e) {
    EXPECT_EQ(std::string(e.what()),
              "TBinaryReader, lists nested deeper than " + std::to_string(kMaxArchiveNesting));
  }
  EXPECT_EQ(skeleton.CountBones(), 1);
}

INSTANTIATE_TEST_SUITE_P(Skeleton, TooDeepChain,
                         ::testing::Values(TChainCase{"OneBeyondTheLimit", kDeepestChain + 1},
                                           TChainCase{"HundredThousandDeep", 100000}),
                         CaseName);

}  // namespace
